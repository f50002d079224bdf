#include "shortcuts/global_keys.h"

#include <algorithm>
#include <cstdio>

#include "app/settings.h"
#include "input/key_codes.h"
#include "input/keys.h"
#include "overlay/click_through.h"
#include "overlay/transparency.h"
#include "platform/files.h"
#include "practice/session.h"
#include "sampler/loupe.h"
#include "shortcuts/shortcut_settings.h"
#include "ui/names.h"
#include "ui/texts.h"
#include "view/folder.h"

namespace vellora {

namespace {
constexpr int kOpacityStep = 25;
constexpr int kLeastOpacity = 25;

// How the help window names each action.
const std::string& shown_name(GlobalAction action) {
    switch (action) {
        case GlobalAction::ClickThrough: return text(Text::GlobalClickThrough);
        case GlobalAction::MoreOpaque: return text(Text::GlobalMoreOpaque);
        case GlobalAction::LessOpaque: return text(Text::GlobalLessOpaque);
        case GlobalAction::NextPicture: return text(Text::GlobalNextPicture);
        case GlobalAction::PreviousPicture: return text(Text::GlobalPreviousPicture);
        case GlobalAction::HidePicture: return text(Text::GlobalHidePicture);
        case GlobalAction::SampleColour: break;
    }
    return text(Text::GlobalSampleColour);
}

void tell_refused(AppState& s, const std::vector<size_t>& refused) {
    std::string said;
    s.refused_global_keys.clear();
    for (size_t index : refused) {
        const auto action = static_cast<GlobalAction>(s.global_actions[index]);
        said += (said.empty() ? "" : ", ") + shortcut_text(s.global_keys[index]) + " (" + std::string(action_name(action)) + ")";
        s.refused_global_keys.push_back({s.global_actions[index], s.global_keys[index]});
    }
    std::fprintf(stderr, "vellora: global shortcuts another program holds, left to it: %s\n", said.c_str());
}

bool picture_shows(AppState& s) { return s.rt.exists(PictureWindow) && s.rt.window(PictureWindow).visible(); }

void switch_click_through(AppState& s) {
    const WindowState* picture = s.rt.state(PictureWindow);
    if (!picture) return;
    if (picture->transparent_for_input())
        release_click_through(s);
    else
        apply_click_through_style(s);
}

void step_opacity(AppState& s, int step) {
    const WindowState* picture = s.rt.state(PictureWindow);
    if (picture) apply_opacity(s, std::clamp(picture->shown_opacity() + step, kLeastOpacity, 255));
}

void step_picture(AppState& s, int key) {
    if (!picture_shows(s)) return;
    if (practice_running(s))
        practice_step(s, key);
    else
        step_folder(s, key);
}

void run(AppState& s, GlobalAction action) {
    switch (action) {
        case GlobalAction::ClickThrough: switch_click_through(s); break;
        case GlobalAction::MoreOpaque: step_opacity(s, kOpacityStep); break;
        case GlobalAction::LessOpaque: step_opacity(s, -kOpacityStep); break;
        case GlobalAction::NextPicture: step_picture(s, kKeyRight); break;
        case GlobalAction::PreviousPicture: step_picture(s, kKeyLeft); break;
        case GlobalAction::HidePicture:
            if (picture_shows(s))
                hide_picture(s);
            else
                show_picture(s);
            break;
        case GlobalAction::SampleColour: copy_colour_under_pointer(s); break;
    }
}
}  // namespace

void take_global_shortcuts(AppState& s) {
    const GlobalShortcuts shortcuts = shortcuts_from_settings(read_settings(s));
    s.global_actions.clear();
    s.global_keys.clear();
    for (int action = 0; action < kGlobalActions; ++action) {
        if (shortcuts[static_cast<size_t>(action)].key == 0) continue;
        s.global_actions.push_back(action);
        s.global_keys.push_back(shortcuts[static_cast<size_t>(action)]);
    }
    std::vector<GlobalKey> described;
    for (size_t i = 0; i < s.global_keys.size(); ++i)
        described.push_back({s.global_keys[i], text_with(Text::GlobalDescription,
                                                         {shown_name(static_cast<GlobalAction>(s.global_actions[i]))})});
    const std::vector<size_t> refused = s.rt.grab_global_keys(described);
    if (refused.empty()) return;
    tell_refused(s, refused);
    for (size_t index : refused) s.global_keys[index] = {};  // another program's
}

std::string global_shortcuts_line(const AppState& s) {
    std::string line;
    for (size_t i = 0; i < s.global_keys.size(); ++i) {
        if (s.global_keys[i].key == 0) continue;
        if (!line.empty()) line += text(Text::LineSeparator);
        line += shortcut_text(s.global_keys[i]) + " " + shown_name(static_cast<GlobalAction>(s.global_actions[i]));
    }
    return line.empty() ? line : text_with(Text::GlobalKeysLine, {line});
}

std::string refused_shortcuts_line(const AppState& s) {
    std::string shown;
    for (const auto& [action, keys] : s.refused_global_keys) {
        if (!shown.empty()) shown += text(Text::ListSeparator);
        shown += text_with(Text::GlobalKeyRefused, {shortcut_text(keys), shown_name(static_cast<GlobalAction>(action))});
    }
    return shown.empty() ? shown : text_with(Text::GlobalKeysRefused, {shown});
}

void on_global_key(AppState& s, size_t index) {
    if (index >= s.global_keys.size()) return;
    const Shortcut keys = s.global_keys[index];
    if (s.rt.has_focus(PictureWindow) && picture_key_has_a_rule(s, keys.key, keys.modifiers)) {
        on_picture_key_down(s, keys.key, keys.modifiers);
        return;
    }
    if (s.rt.has_focus(MarkerWindow) && marker_key_has_a_rule(keys.key)) {
        on_marker_key_down(s, keys.key);
        return;
    }
    run(s, static_cast<GlobalAction>(s.global_actions[index]));
}

}  // namespace vellora
