/*
 * Routes the picture window's mouse events by the modifiers held. These are compared as exact
 * values, so a combination such as Ctrl+Alt matches none of the single-modifier cases and takes
 * the branch for everything else, if there is one.
 */
#include "input/mouse.h"

#include "aids/drawing_aids.h"
#include "effects/effects.h"
#include "overlay/click_through.h"
#include "overlay/stacking.h"
#include "overlay/transparency.h"
#include "platform/events.h"
#include "sampler/loupe.h"
#include "ui/names.h"
#include "view/geometry.h"

namespace vellora {

// Only the sign of the delta counts: toward the user (< 0) enlarges, away (> 0) shrinks.
// A locked window keeps its size: only the magnifier works then.
void on_picture_wheel(AppState& s, int delta, int modifiers) {
    // Zero has no direction and would otherwise pass for a turn away and shrink the window.
    if (delta == 0) return;
    const bool toward_user = delta < 0;
    if (window_locked(s) && modifiers != kAlt) return;
    // Ctrl gives fine steps of 1 in place of 80.
    if (modifiers == kCtrl)
        change_window_width(s, toward_user ? 1 : -1);
    else if (modifiers == kAlt)
        toward_user ? zoom_picture_in(s) : zoom_picture_out(s);
    else
        change_window_width(s, toward_user ? 80 : -80);
}

// At most one branch runs per move. Holding Ctrl also suspends avoidance, so the window does not
// dodge the pointer that is sizing it.
void on_picture_mouse_move(AppState& s, int x, int y, int modifiers) {
    pointer_over_picture(s, x, y);
    if (modifiers == kAlt)
        magnify_at_pointer(s, x, y);
    else if (modifiers == kShift)
        set_opacity_from_pointer(s, x);
    else if (modifiers == kCtrl && !window_locked(s))
        set_window_width_from_pointer(s, x);
    else if (modifiers != kCtrl && s.avoid_mode == 1 && !window_locked(s))
        avoid_pointer(s, x, y);
    // Runs after the branches, which may have moved or resized the window.
    place_marker(s);
}

void on_picture_double_click(AppState& s, int modifiers) {
    if (modifiers == kAlt)
        hide_picture_by_double_click(s);
    else
        toggle_loaded_result(s);
}

void on_picture_left_up(AppState& s) {
    s.rt.control(PictureWindow, 图像信息标签).set_visible(0);
    copy_sampled_colour(s);
}

void on_picture_right_down(AppState& s) { s.rt.popup_menu(PictureWindow, PictureMenu); }

}  // namespace vellora
