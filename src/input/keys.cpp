/*
 * Maps keys to actions for the picture window and the red dot. A key press on the picture walks a
 * table of key ranges and conditions and runs the rows that match, while picture_key_has_a_rule
 * asks the same table without running anything. Key release ends what is shown or active only
 * while a key is held, such as the labels and colour sampling. The red dot has just two keys,
 * tested directly.
 */
#include "input/keys.h"

#include <algorithm>
#include <iterator>

#include "aids/drawing_aids.h"
#include "app/lifecycle.h"
#include "effects/effects.h"
#include "effects/pixel_pass.h"
#include "help/help_window.h"
#include "input/key_codes.h"
#include "overlay/click_through.h"
#include "overlay/stacking.h"
#include "overlay/transparency.h"
#include "platform/events.h"
#include "platform/text.h"
#include "practice/session.h"
#include "sampler/loupe.h"
#include "shortcuts/global_keys.h"
#include "ui/names.h"
#include "ui/texts.h"
#include "view/folder.h"
#include "view/geometry.h"
#include "view/incoming.h"
#include "view/loading.h"

namespace vellora {

namespace {

// CtrlAlone and NoModifiers look at the modifiers of the key event; PictureFullyShown and Unlocked
// look at the program's state and ignore modifiers, as Always does.
enum class When { Always, CtrlAlone, PictureFullyShown, NoModifiers, Unlocked };

// Both ends of the key range are included, so a row for a single key names it twice. The action is
// a plain function pointer, which a lambda converts to only if it captures nothing.
struct KeyRow {
    int first_key;
    int last_key;
    When when;
    void (*action)(AppState& s, int key);
};

// Every row whose key and condition match runs, top to bottom; conditions are tested when the
// row is reached, after the rows above it ran. X ends the program, so nothing runs after it.
const KeyRow kPictureKeyTable[] = {
    {kKeyF, kKeyF, When::Always, [](AppState& s, int) { show_info_label(s); }},
    {kKeyC, kKeyC, When::Always, [](AppState& s, int) { apply_click_through_style(s); }},
    {kKeySpace, kKeySpace, When::Always, [](AppState& s, int) { make_opaque(s); }},
    {kKeyR, kKeyR, When::CtrlAlone, [](AppState& s, int) { open_picture(s); }},
    {kKeyH, kKeyH, When::CtrlAlone, [](AppState& s, int) { hide_picture(s); }},
    {kKeyMinus, kKeyMinus, When::Unlocked, [](AppState& s, int) { shrink_window_by_quarter(s); }},
    {kKeyNumpadPlus, kKeyNumpadPlus, When::Unlocked, [](AppState& s, int) { grow_window_by_quarter(s); }},
    {kKeyF1, kKeyF1, When::Always, [](AppState& s, int) { show_shortcut_label(s); }},
    {kKeyR, kKeyR, When::Always, [](AppState& s, int) { toggle_avoidance(s); }},
    {kKeyF2, kKeyF2, When::Always, [](AppState& s, int) { open_help_window(s); }},
    {kKeyX, kKeyX, When::Always, [](AppState& s, int) { close_and_exit(s); }},
    {kKeyB, kKeyB, When::Always, [](AppState& s, int) { toggle_always_on_top(s); }},
    {kKey1, kKey9, When::Always, apply_digit_opacity},
    {kKey0, kKey0, When::Always, apply_digit_opacity},
    {kKeyLeft, kKeyDown, When::Always, arrow_rule},
    {kKeyPageDown, kKeyPageDown, When::Always, [](AppState& s, int) { zoom_picture_in(s); }},
    {kKeyPageUp, kKeyPageUp, When::Always, [](AppState& s, int) { zoom_picture_out(s); }},
    {kKeyHome, kKeyHome, When::PictureFullyShown, [](AppState& s, int) { effect_command(s, kFlipHorizontal); }},
    {kKeyEnd, kKeyEnd, When::PictureFullyShown, [](AppState& s, int) { effect_command(s, kFlipVertical); }},
    {kKeyDelete, kKeyDelete, When::PictureFullyShown, [](AppState& s, int) { effect_command(s, kFlipBoth); }},
    {kKeyInsert, kKeyInsert, When::PictureFullyShown, [](AppState& s, int) { effect_command(s, kDesaturate); }},
    {kKeyH, kKeyH, When::Unlocked, [](AppState& s, int) { restore_unturned_picture(s); }},
    {kKeyV, kKeyV, When::CtrlAlone, [](AppState& s, int) { paste_picture(s); }},
    {kKeyG, kKeyG, When::NoModifiers, [](AppState& s, int) { cycle_grid(s); }},
    {kKeyL, kKeyL, When::NoModifiers, [](AppState& s, int) { toggle_lock(s); }},
    {kKeyV, kKeyV, When::NoModifiers, [](AppState& s, int) { cycle_value_study(s); }},
    {kKeyBracketLeft, kKeyBracketLeft, When::NoModifiers, [](AppState& s, int) { turn_picture(s, -1); }},
    {kKeyBracketRight, kKeyBracketRight, When::NoModifiers, [](AppState& s, int) { turn_picture(s, 1); }},
    {kKeyT, kKeyT, When::NoModifiers, [](AppState& s, int) { toggle_practice(s); }},
    {kKeyP, kKeyP, When::NoModifiers, [](AppState& s, int) { toggle_practice_pause(s); }},
    {kKeyS, kKeyS, When::NoModifiers, [](AppState& s, int) { start_sampling(s); }},
};

bool holds(AppState& s, When when, int modifiers) {
    switch (when) {
        case When::Always: return true;
        // An exact match: Ctrl with Shift or Alt does not count.
        case When::CtrlAlone: return modifiers == kCtrl;
        case When::PictureFullyShown: return picture_fully_shown(s);
        case When::NoModifiers: return modifiers == 0;
        case When::Unlocked: return !window_locked(s);
    }
    return false;
}

PanDirection pan_direction(int arrow_key) {
    switch (arrow_key) {
        case kKeyUp: return PanDirection::Up;
        case kKeyDown: return PanDirection::Down;
        case kKeyLeft: return PanDirection::Left;
        // The key table passes arrow_rule codes 37 to 40 only, which leaves the right arrow for
        // the default.
        default: return PanDirection::Right;
    }
}

}  // namespace

// There is no stop at the first match, so rows for one key add up. Ctrl+R opens a picture and then
// also toggles avoidance, because the second R row holds with any modifiers; Ctrl+V pastes, plain
// V cycles the value study, and Shift+V matches nothing.
void on_picture_key_down(AppState& s, int key, int modifiers) {
    for (const KeyRow& row : kPictureKeyTable)
        if (key >= row.first_key && key <= row.last_key && holds(s, row.when, modifiers))
            row.action(s, key);
}

void on_picture_key_up(AppState& s, int key) {
    // Ctrl and Shift hide the label too; they are the modifiers with which moving the mouse
    // changes the width and the opacity.
    if (key == kKeyF || key == kKeyCtrl || key == kKeyShift)
        s.rt.control(PictureWindow, 图像信息标签).set_visible(0);
    if (key == kKeyF1) s.rt.control(PictureWindow, 快捷键透明标签).set_visible(0);
    // Starting needs S without modifiers, but stopping does not ask for them, so sampling ends
    // even if Ctrl was pressed in the meantime.
    if (key == kKeyS) stop_sampling(s);
}

// Agrees with on_picture_key_down although that one tests conditions between actions: the first
// matching row is reached before any action has changed the state. An arrow key counts as having a
// rule even when arrow_rule then finds nothing to do.
bool picture_key_has_a_rule(AppState& s, int key, int modifiers) {
    return std::any_of(std::begin(kPictureKeyTable), std::end(kPictureKeyTable), [&](const KeyRow& row) {
        return key >= row.first_key && key <= row.last_key && holds(s, row.when, modifiers);
    });
}

// Must name the same keys as on_marker_key_down below.
bool marker_key_has_a_rule(int key) { return key == kKeySpace || key == kKeyC; }

void on_marker_key_down(AppState& s, int key) {
    if (key == kKeySpace) show_picture(s);
    if (key == kKeyC) release_click_through(s);
}

void show_info_label(AppState& s) {
    ControlProps label = s.rt.control(PictureWindow, 图像信息标签);
    ControlProps picture = s.rt.control(PictureWindow, 图片框1);
    // Rounded down, so 100 appears only at full opacity: 128 gives 50 and 254 gives 99. Dividing
    // by 255.0 keeps the fraction that a whole-number division would lose.
    const int percent = floor_int(s.alpha / 255.0 * 100);
    label.set_visible(1);
    label.set_title(text_with(Text::PictureInfo, {to_text(s.source_width), to_text(s.source_height),
                                                  to_text(picture.width()), to_text(picture.height()), to_text(percent)}));
    label.set_height(40);
}

void show_shortcut_label(AppState& s) {
    ControlProps label = s.rt.control(PictureWindow, 快捷键透明标签);
    WindowProps window = s.rt.window(PictureWindow);
    const std::string global = global_shortcuts_line(s);
    // Starts from the text in the label's definition, not from its present title, so that pressing
    // F1 again does not add the global shortcuts a second time.
    if (!global.empty()) label.set_title(s.rt.state(PictureWindow)->control(快捷键透明标签)->def->text + "\r\n" + global);
    label.set_visible(1);
    // Fitted at each press, as the window may have changed size since the last one.
    label.set_width(window.width());
    label.set_height(window.height());
}

// A fully shown picture has nothing to pan, so the arrows step instead, through the practice while
// one is running and otherwise through the folder. Panning compares widths only: a picture 800
// wide in a window of 600 moves by 15 a press, while one that is not wider than the window stays
// put.
void arrow_rule(AppState& s, int key) {
    constexpr int kPanStep = 15;
    ControlProps picture = s.rt.control(PictureWindow, 图片框1);
    if (picture_fully_shown(s) && practice_running(s))
        practice_step(s, key);
    else if (picture_fully_shown(s))
        step_folder(s, key);
    else if (picture.width() > s.rt.window(PictureWindow).width())
        pan_picture(s, pan_direction(key), kPanStep);
}

}  // namespace vellora
