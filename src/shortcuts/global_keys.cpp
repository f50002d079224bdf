/*
 * Turns the settings' shortcuts into keys grabbed from the desktop, carries out the action of a
 * pressed one, and words those in use and those not taken. take_global_shortcuts fills two lists
 * in AppState, global_actions and global_keys, that run in parallel: the index given to
 * on_global_key is a place in both. It has to run first, since the help lines and the key handler
 * read what it leaves there. A refused shortcut keeps its place with an empty key, so the indices
 * of the others stay right.
 */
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
// Stepping down stops here, above 0, so that repeated presses cannot take the opacity to nothing.
constexpr int kLeastOpacity = 25;

// How the help window names each action.
const std::string& shown_name(GlobalAction action) {
    // The last action leaves the switch for the return below it, so each path returns a text.
    // Without a default label, compilers can warn of an action that has no case.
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

// How each reason a shortcut is not taken is told: on standard error in the settings file's
// words, in the help window in the user's language.
struct Untaken {
    // Compared with the reason of each refusal, to gather the shortcuts refused for the same one.
    KeyRefusal why;
    const char* told;
    Text shown;
};
// A refusal is worded through its row here, so a new KeyRefusal value needs a row to be told of.
// The rows' order is the order of the lines.
constexpr Untaken kRefusals[] = {
    {KeyRefusal::Held, "global shortcuts another program holds, left to it", Text::GlobalKeysRefused},
    {KeyRefusal::NoSuchKey, "global shortcuts this keyboard has no key for", Text::GlobalKeysNoSuchKey},
};
// Sharing is found in the settings before anything is grabbed, so it is no KeyRefusal and has its
// text apart.
constexpr const char* kSharedTold = "global shortcuts set for more than one action, kept by the first";

// The separator goes before an item once something has been written: "a" and "b" with ", " give
// "a, b", and no items give an empty string.
std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string all;
    for (const std::string& item : items) all += (all.empty() ? "" : std::string(separator)) + item;
    return all;
}

// Silent for an empty list, so callers need not test whether there is anything to tell.
void tell(const char* what, const std::vector<std::string>& which) {
    if (!which.empty()) std::fprintf(stderr, "vellora: %s: %s\n", what, joined(which, ", ").c_str());
}

// "Ctrl+Alt+J (click_through, next_picture)"
std::string told(const Shortcut& keys, const std::vector<GlobalAction>& actions) {
    std::vector<std::string> names;
    for (GlobalAction action : actions) names.emplace_back(action_name(action));
    return shortcut_text(keys) + " (" + joined(names, ", ") + ")";
}

// Needs s.global_keys as it was grabbed: the refused keys are copied from it here, before
// take_global_shortcuts empties them.
void tell_refused(AppState& s, const std::vector<RefusedKey>& refused) {
    s.refused_global_keys.clear();
    for (const RefusedKey& r : refused) {
        const auto action = static_cast<GlobalAction>(s.global_actions[r.index]);
        s.refused_global_keys.push_back({action, s.global_keys[r.index], r.why});
    }
    for (const Untaken& reason : kRefusals) {
        std::vector<std::string> said;
        for (const AppState::RefusedShortcut& r : s.refused_global_keys)
            if (r.why == reason.why) said.push_back(told(r.keys, {r.action}));
        tell(reason.told, said);
    }
}

// The list is worded before it is moved into the state, because nothing may be read from it
// afterwards.
void tell_shared(AppState& s, std::vector<SharedShortcut> shared) {
    std::vector<std::string> said;
    for (const SharedShortcut& keys : shared) said.push_back(told(keys.keys, keys.actions));
    tell(kSharedTold, said);
    s.shared_global_keys = std::move(shared);
}

// The help window's line of these, listed; empty when there are none.
std::string shown_line(Text line, const std::vector<std::string>& items) {
    return items.empty() ? std::string() : text_with(line, {joined(items, text(Text::ListSeparator))});
}

std::string shown_refused(const AppState::RefusedShortcut& refused) {
    return text_with(Text::GlobalKeyAndAction, {shortcut_text(refused.keys), shown_name(refused.action)});
}

std::string shown_shared(const SharedShortcut& shared) {
    std::vector<std::string> names;
    for (GlobalAction action : shared.actions)
        names.push_back(text_with(Text::GlobalActionInList, {shown_name(action)}));
    return text_with(Text::GlobalKeyAndAction, {shortcut_text(shared.keys), joined(names, text(Text::ListSeparator))});
}

// Existence is tested first, so a window that is not loaded is not asked whether it is visible.
bool picture_shows(AppState& s) { return s.rt.exists(PictureWindow) && s.rt.window(PictureWindow).visible(); }

void switch_click_through(AppState& s) {
    // The window's own state decides, not a flag kept here, so a press reverses click-through
    // however it was last switched.
    const WindowState* picture = s.rt.state(PictureWindow);
    if (!picture) return;
    if (picture->transparent_for_input())
        release_click_through(s);
    else
        apply_click_through_style(s);
}

void step_opacity(AppState& s, int step) {
    const WindowState* picture = s.rt.state(PictureWindow);
    // Near the ends a step is cut short: 30 less 25 is raised to 25, and 250 plus 25 is lowered to
    // 255.
    if (picture) apply_opacity(s, std::clamp(picture->shown_opacity() + step, kLeastOpacity, 255));
}

// The arrow key stands for the direction; a running practice session gets it in place of the
// folder.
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
        // A picture window that does not exist counts as not showing, so show_picture is called
        // then too.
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
    tell_shared(s, shared_shortcuts(shortcuts));
    s.global_actions.clear();
    s.global_keys.clear();
    for (int action = 0; action < kGlobalActions; ++action) {
        const Shortcut keys = shortcuts[static_cast<size_t>(action)];
        // Looks through the keys taken so far. If actions 0 and 3 are both set to Ctrl+Alt+J,
        // action 3 is skipped and index 3 then holds action 4, so an index is not an action's
        // number.
        const bool earlier_actions = std::find(s.global_keys.begin(), s.global_keys.end(), keys) != s.global_keys.end();
        if (keys.key == 0 || earlier_actions) continue;  // off, or kept by the first action given them
        s.global_actions.push_back(action);
        s.global_keys.push_back(keys);
    }
    // Built in the order of global_keys, which lets a refusal's index be used on both lists.
    std::vector<GlobalKey> described;
    for (size_t i = 0; i < s.global_keys.size(); ++i)
        described.push_back({s.global_keys[i], text_with(Text::GlobalDescription,
                                                         {shown_name(static_cast<GlobalAction>(s.global_actions[i]))})});
    const std::vector<RefusedKey> refused = s.rt.grab_global_keys(described);
    tell_refused(s, refused);
    // Emptied, not erased: erasing would shift the later entries away from the indices they were
    // grabbed under. It comes after tell_refused, which still needs the keys.
    for (const RefusedKey& r : refused) s.global_keys[r.index] = {};  // not ours
}

std::string global_shortcuts_line(const AppState& s) {
    std::string line;
    for (size_t i = 0; i < s.global_keys.size(); ++i) {
        // Refused entries were left with key 0 and are passed over.
        if (s.global_keys[i].key == 0) continue;
        if (!line.empty()) line += text(Text::LineSeparator);
        line += shortcut_text(s.global_keys[i]) + " " + shown_name(static_cast<GlobalAction>(s.global_actions[i]));
    }
    return line.empty() ? line : text_with(Text::GlobalKeysLine, {line});
}

std::string untaken_shortcuts_lines(const AppState& s) {
    std::vector<std::string> lines;
    // Drops the empty lines, so a reason without shortcuts leaves no blank line in the text.
    const auto add = [&lines](std::string line) {
        if (!line.empty()) lines.push_back(std::move(line));
    };
    for (const Untaken& reason : kRefusals) {
        std::vector<std::string> refused;
        for (const AppState::RefusedShortcut& r : s.refused_global_keys)
            if (r.why == reason.why) refused.push_back(shown_refused(r));
        add(shown_line(reason.shown, refused));
    }
    std::vector<std::string> shared;
    for (const SharedShortcut& keys : s.shared_global_keys) shared.push_back(shown_shared(keys));
    add(shown_line(Text::GlobalKeysShared, shared));
    return joined(lines, "\r\n");
}

void on_global_key(AppState& s, size_t index) {
    // An index past the list is ignored, as both lists are read with it below.
    if (index >= s.global_keys.size()) return;
    const Shortcut keys = s.global_keys[index];
    // The system's focus at the press, not the program's last news of it: a press just after the
    // user went on in another program is that program's. The rules first: they ask the system nothing.
    if (picture_key_has_a_rule(s, keys.key, keys.modifiers) && s.rt.has_system_focus(PictureWindow)) {
        on_picture_key_down(s, keys.key, keys.modifiers);
        return;
    }
    // The red dot's rules go by the key alone; the modifiers are not passed on as they are for the
    // picture.
    if (marker_key_has_a_rule(keys.key) && s.rt.has_system_focus(MarkerWindow)) {
        on_marker_key_down(s, keys.key);
        return;
    }
    run(s, static_cast<GlobalAction>(s.global_actions[index]));
}

}  // namespace vellora
