// The global shortcuts: what each does, its keys by default, and the settings file's lines that
// change them. Keys are Windows virtual-key codes with the event modifiers, as every surface
// delivers them; a surface grabs them from the system in its own way.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events.h"

namespace vellora {

enum class GlobalAction {
    ClickThrough,
    MoreOpaque,
    LessOpaque,
    NextPicture,
    PreviousPicture,
    HidePicture,
    SampleColour,
};
inline constexpr int kGlobalActions = 7;

using GlobalShortcuts = std::array<Shortcut, kGlobalActions>;

// The action's name in the settings file ("click_through"), and its keys by default.
std::string_view action_name(GlobalAction action);
Shortcut default_shortcut(GlobalAction action);
GlobalShortcuts default_shortcuts();

// "Ctrl+Alt+C" and its like: modifiers, then one key (a letter, a digit, F1 to F24, a named key
// such as PageUp, or one of . , ; / ' [ ] - =). Letters and names in any case; spaces around the
// parts allowed. An empty text turns the shortcut off; nullopt for what names no keys.
std::optional<Shortcut> parse_shortcut(std::string_view text);
// As parse_shortcut reads it back: "Ctrl+Alt+PageUp"; empty when off.
std::string shortcut_text(const Shortcut& shortcut);

// The settings file's `action = keys` lines. A line for no action, or with keys that name none,
// leaves that action at its default; blank lines and lines starting with # or ; say nothing.
GlobalShortcuts shortcuts_from_settings(std::string_view settings);
// The file as the program writes it when there is none: every action at its default, explained.
std::string default_settings_text();

// Keys the settings give to more than one action, and those actions in their order: the first
// of them keeps the keys, and the others go without.
struct SharedShortcut {
    Shortcut keys;
    std::vector<GlobalAction> actions;
    bool operator==(const SharedShortcut&) const = default;
};
std::vector<SharedShortcut> shared_shortcuts(const GlobalShortcuts& shortcuts);

}  // namespace vellora
