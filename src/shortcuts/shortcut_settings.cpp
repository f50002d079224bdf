/*
 * Holds the table of actions with their default keys, reads the settings file's lines into one
 * Shortcut for each action, and writes shortcuts back as text. shortcuts_from_settings starts from
 * the defaults and replaces those for which parse_shortcut finds keys. shared_shortcuts then works
 * on the finished array, whose index is the action's enum value. Key 0 means off throughout.
 * parse_shortcut and shortcut_text use the same key names, so a written shortcut can be read
 * again.
 */
#include "shortcuts/shortcut_settings.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "app/settings.h"
#include "input/key_codes.h"
#include "platform/events.h"
#include "platform/text.h"

namespace vellora {

namespace {
// The rows of kActions must stand in the order of GlobalAction, because row_of uses the enum value
// as the index.
struct ActionRow {
    GlobalAction action;
    std::string_view name;
    Shortcut keys;
    std::string_view what;  // for the file's comment
};

constexpr int kCtrlAlt = kCtrl + kAlt;
constexpr int kKeyPeriod = 190, kKeyComma = 188;

// Clear of what the common desktops bind already: Ctrl+Alt+arrows switch workspaces on GNOME and
// KDE, Ctrl+Alt+T opens a terminal, Ctrl+Alt+Delete and Ctrl+Alt+L belong to the session.
constexpr ActionRow kActions[] = {
    {GlobalAction::ClickThrough, "click_through", {kKeyC, kCtrlAlt}, "click-through on and off"},
    {GlobalAction::MoreOpaque, "more_opaque", {kKeyPageUp, kCtrlAlt}, "opacity a step more"},
    {GlobalAction::LessOpaque, "less_opaque", {kKeyPageDown, kCtrlAlt}, "opacity a step less"},
    {GlobalAction::NextPicture, "next_picture", {kKeyPeriod, kCtrlAlt}, "the folder's next picture"},
    {GlobalAction::PreviousPicture, "previous_picture", {kKeyComma, kCtrlAlt}, "the folder's previous picture"},
    {GlobalAction::HidePicture, "hide_picture", {kKeyH, kCtrlAlt}, "hide and show the picture"},
    {GlobalAction::SampleColour, "sample_colour", {kKeyS, kCtrlAlt}, "copy the picture's colour under the pointer"},
};

struct KeyName {
    std::string_view name;
    int key;
};
// Read in both directions: key_of looks for the name, shortcut_text for the code. The latter takes
// the first row with the code, so another spelling of a key belongs below the one to be written.
constexpr KeyName kKeyNames[] = {
    {"PageUp", kKeyPageUp}, {"PageDown", kKeyPageDown}, {"Home", kKeyHome},     {"End", kKeyEnd},
    {"Insert", kKeyInsert}, {"Delete", kKeyDelete},     {"Left", kKeyLeft},     {"Right", kKeyRight},
    {"Up", kKeyUp},         {"Down", kKeyDown},         {"Space", kKeySpace},   {"Enter", kKeyEnter},
    {"Pause", 19},          {".", kKeyPeriod},          {",", kKeyComma},       {";", 186},
    {"=", 187},             {"-", kKeyMinus},           {"/", 191},             {"`", 192},
    {"[", kKeyBracketLeft}, {"\\", 220},                {"]", kKeyBracketRight}, {"'", 222},
};
struct ModifierName {
    std::string_view name;
    int modifier;
};
// Control and Super are further spellings for reading; shortcut_text has its own list, so Super+J
// is written as Win+J.
constexpr ModifierName kModifierNames[] = {
    {"Ctrl", kCtrl}, {"Control", kCtrl}, {"Alt", kAlt}, {"Shift", kShift}, {"Win", kWin}, {"Super", kWin},
};

std::optional<int> key_of(std::string_view name) {
    // The casts matter: the character functions are undefined for a negative char, which a byte of
    // non-ASCII text may be.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        return std::toupper(static_cast<unsigned char>(name[0]));  // VK codes of letters and digits
    for (const KeyName& k : kKeyNames)
        if (same_letters(k.name, name)) return k.key;
    // A lone F was taken as a letter above. For "F12" number becomes 1, then 12, giving kKeyF1 +
    // 11; "F0" and "F25" fail the range test and name no key.
    if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
        int number = 0;
        for (char c : name.substr(1)) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            number = number * 10 + (c - '0');
        }
        if (number >= 1 && number <= 24) return kKeyF1 - 1 + number;
    }
    return std::nullopt;
}

const ActionRow& row_of(GlobalAction action) { return kActions[static_cast<size_t>(action)]; }
}  // namespace

std::string_view action_name(GlobalAction action) { return row_of(action).name; }

Shortcut default_shortcut(GlobalAction action) { return row_of(action).keys; }

GlobalShortcuts default_shortcuts() {
    GlobalShortcuts all;
    for (const ActionRow& row : kActions) all[static_cast<size_t>(row.action)] = row.keys;
    return all;
}

std::optional<Shortcut> parse_shortcut(std::string_view text) {
    text = trimmed(text);
    // Off is a valid result with key 0, unlike nullopt, which makes the caller keep what it had.
    if (text.empty()) return Shortcut{};
    Shortcut shortcut;
    // The key is the last part; a "+" key itself is not offered, so every + separates.
    for (;;) {
        // "ctrl + alt+pageup" is cut into "ctrl", "alt" and "pageup". Without a further plus,
        // substr takes the whole rest, which must be the key; "Ctrl+" leaves an empty rest and so
        // gives nullopt.
        const size_t plus = text.find('+');
        const std::string_view part = trimmed(text.substr(0, plus));
        if (plus == std::string_view::npos) {
            const std::optional<int> key = key_of(part);
            if (!key) return std::nullopt;
            shortcut.key = *key;
            return shortcut;
        }
        const auto modifier = std::find_if(std::begin(kModifierNames), std::end(kModifierNames),
                                           [&](const ModifierName& m) { return same_letters(m.name, part); });
        // A part before a plus has to be a modifier, so "C+Ctrl" is turned down at its first part.
        if (modifier == std::end(kModifierNames)) return std::nullopt;
        // Or-ing lets a modifier be named twice without harm, as in "Ctrl+Control+J".
        shortcut.modifiers |= modifier->modifier;
        text.remove_prefix(plus + 1);
    }
}

std::string shortcut_text(const Shortcut& shortcut) {
    if (shortcut.key == 0) return {};
    std::string text;
    // The modifiers come in this order however they were typed: "shift+ctrl+f5" is written as
    // "Ctrl+Shift+F5".
    for (const auto& [name, modifier] : {std::pair{"Ctrl", kCtrl}, std::pair{"Alt", kAlt},
                                         std::pair{"Shift", kShift}, std::pair{"Win", kWin}})
        if (shortcut.modifiers & modifier) text += std::string(name) + "+";
    const int key = shortcut.key;
    // The key codes of letters and digits equal their ASCII characters, so the code is appended as
    // it is.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return text + static_cast<char>(key);
    if (key >= kKeyF1 && key < kKeyF1 + 24) return text + "F" + std::to_string(key - kKeyF1 + 1);
    for (const KeyName& k : kKeyNames)
        if (k.key == key) return text + std::string(k.name);
    // A key without a name gives an empty text, and the modifiers gathered so far are dropped with
    // it.
    return {};
}

GlobalShortcuts shortcuts_from_settings(std::string_view settings) {
    GlobalShortcuts shortcuts = default_shortcuts();
    for (const SettingLine& line : setting_lines(settings)) {
        const auto row = std::find_if(std::begin(kActions), std::end(kActions),
                                      [&](const ActionRow& r) { return same_letters(r.name, line.name); });
        if (row == std::end(kActions)) continue;
        // An empty value arrives as a Shortcut with key 0 and turns the action off; unreadable
        // keys change nothing. Of two readable lines for one action, the later one counts.
        if (const std::optional<Shortcut> keys = parse_shortcut(line.value)) shortcuts[static_cast<size_t>(row->action)] = *keys;
    }
    return shortcuts;
}

std::vector<SharedShortcut> shared_shortcuts(const GlobalShortcuts& shortcuts) {
    std::vector<SharedShortcut> shared;
    for (size_t first = 0; first < shortcuts.size(); ++first) {
        const Shortcut keys = shortcuts[first];
        const auto earlier = shortcuts.begin() + static_cast<std::ptrdiff_t>(first);
        // Each group is gathered once, at its first action. For the keys J, K, J, J the first pass
        // gathers actions 0, 2 and 3, and the passes at 2 and 3 are skipped. Without the test for
        // 0, actions turned off would count as sharing.
        if (keys.key == 0 || std::find(shortcuts.begin(), earlier, keys) != earlier) continue;
        SharedShortcut these{keys, {}};
        for (size_t i = first; i < shortcuts.size(); ++i)
            if (shortcuts[i] == keys) these.actions.push_back(static_cast<GlobalAction>(i));
        if (these.actions.size() > 1) shared.push_back(std::move(these));
    }
    return shared;
}

std::string default_settings_text() {
    std::string text =
        "# Vellora's settings. Global shortcuts work whichever program has the keyboard:\n"
        "# action = keys, such as Ctrl+Alt+C; an empty value turns one off.\n";
    // The keys go through shortcut_text, so the file shows them in a form parse_shortcut reads,
    // such as "click_through = Ctrl+Alt+C".
    for (const ActionRow& row : kActions)
        text += "\n# " + std::string(row.what) + "\n" + std::string(row.name) + " = " + shortcut_text(row.keys) + "\n";
    return text;
}

}  // namespace vellora
