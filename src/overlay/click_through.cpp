/*
 * Swaps the picture window with a small marker window, and gives the picture the extended style
 * that lets mouse clicks fall through it. Outside click-through one window stands in for the
 * other; in click-through hiding and showing toggle the picture alone. Which path runs hangs on
 * two flags in the shared state, picture_window_closed and click_through. Release rebuilds the
 * picture window instead of clearing its style bits.
 */
#include "overlay/click_through.h"

#include "aids/drawing_aids.h"
#include "platform/user32.h"
#include "sampler/loupe.h"
#include "ui/names.h"

namespace vellora {

namespace {
constexpr int kMarkerOffset = 15;

void toggle_picture_visible(AppState& s) {
    WindowProps picture = s.rt.window(PictureWindow);
    picture.set_visible(flipped(picture.visible()));
}

enum class MarkerFirst { No, Yes };

// A closed window has to be loaded again before its visibility can matter, so that case comes
// first. In click-through a request to show is a toggle: a picture already visible gets hidden.
void show_picture_in_order(AppState& s, MarkerFirst marker_first) {
    if (s.picture_window_closed == 1) {
        s.rt.load_window(PictureWindow, false);
    } else if (s.click_through == 1) {
        toggle_picture_visible(s);
    } else if (marker_first == MarkerFirst::Yes) {
        s.rt.window(MarkerWindow).set_visible(0);
        s.rt.window(PictureWindow).set_visible(1);
    } else {
        s.rt.window(PictureWindow).set_visible(1);
        s.rt.window(MarkerWindow).set_visible(0);
    }
}
}  // namespace

void apply_click_through_style(AppState& s) {
    s.rt.activate_window(MarkerWindow);
    NativeHandle handle = s.rt.native_handle(PictureWindow);
    // The current style is read first and the two bits are OR-ed in, so the window's other
    // extended styles survive.
    s.ex_style = GetWindowLongA(handle, GWL_EXSTYLE);
    s.ex_style |= WS_EX_LAYERED;
    s.ex_style |= WS_EX_TRANSPARENT;
    SetWindowLongA(handle, GWL_EXSTYLE, s.ex_style);
    s.rt.focus_window(MarkerWindow);
    s.rt.window(MarkerWindow).set_visible(1);
    apply_drawing_aids(s);  // the frame that tells clicks pass through
}

void enter_click_through(AppState& s) {
    apply_click_through_style(s);
    s.click_through = 1;
}

void release_click_through(AppState& s) {
    if (s.picture_window_closed == 1) {
        show_picture(s);
        return;
    }
    WindowProps picture = s.rt.window(PictureWindow);
    // The bounds are read before the destroy, while there is still a window to ask.
    s.saved_bounds = {picture.left(), picture.top(), picture.width(), picture.height()};
    s.rt.destroy_window(PictureWindow);
    s.rt.load_window(PictureWindow, false);
}

void show_picture(AppState& s) { show_picture_in_order(s, MarkerFirst::No); }

void show_picture_by_double_click(AppState& s) { show_picture_in_order(s, MarkerFirst::Yes); }

void hide_picture(AppState& s) {
    stop_sampling(s);
    if (s.click_through == 1) {
        toggle_picture_visible(s);
        return;
    }
    s.rt.window(PictureWindow).set_visible(0);
    s.rt.window(MarkerWindow).set_visible(1);
}

void hide_picture_by_double_click(AppState& s) {
    // In click-through hide_picture may bring the picture back into view, so the label is left
    // alone there.
    if (s.click_through == 0) s.rt.control(PictureWindow, 图像信息标签).set_visible(0);
    hide_picture(s);
}

void on_marker_moved(AppState& s) {
    WindowProps marker = s.rt.window(MarkerWindow);
    // The red dot carries the picture along, unless the user locked the picture's place.
    if (s.rt.has_focus(MarkerWindow) && !window_locked(s)) {
        WindowProps picture = s.rt.window(PictureWindow);
        // A marker at left 100 puts the picture at 115; place_marker does the reverse sum, so both
        // must use the same offset.
        picture.set_left(marker.left() + kMarkerOffset);
        picture.set_top(marker.top() + kMarkerOffset);
    }
    // Not past the desktop's left and top edges (0, 0 on a single screen).
    const Bounds desktop = s.rt.desktop();
    if (marker.left() < desktop.left) marker.set_left(desktop.left);
    if (marker.top() < desktop.top) marker.set_top(desktop.top);
}

void place_marker(AppState& s) {
    WindowProps marker = s.rt.window(MarkerWindow);
    WindowProps picture = s.rt.window(PictureWindow);
    marker.set_left(picture.left() - kMarkerOffset);
    marker.set_top(picture.top() - kMarkerOffset);
}

void popup_marker_menu(AppState& s) { s.rt.popup_menu(MarkerWindow, MarkerMenu); }

}  // namespace vellora
