/*
 * Steers the picture window's place among others and away from the pointer. The two toggles each
 * flip one state, a property of the window or the stored avoid_mode. The avoidance step handles
 * the axes one after the other: it moves the window, then pulls it back if it crossed the monitor
 * edge it was heading for.
 */
#include "overlay/stacking.h"

#include "platform/text.h"
#include "ui/names.h"

namespace vellora {

void toggle_always_on_top(AppState& s) {
    WindowProps window = s.rt.window(PictureWindow);
    window.set_always_on_top(flipped(window.always_on_top()));
}

// Any value other than 1 counts as off and becomes 1.
void toggle_avoidance(AppState& s) { s.avoid_mode = s.avoid_mode == 1 ? 0 : 1; }

// The window stops at the edges of the monitor that shows most of it.
void avoid_pointer(AppState& s, int x, int y) {
    constexpr int kStep = 5;
    WindowProps window = s.rt.window(PictureWindow);
    ControlProps picture = s.rt.control(PictureWindow, 图片框1);

    const int hx = floor_int(picture.width() / 2.0);
    if (x > hx) {
        window.set_left(window.left() - kStep);
        const Bounds monitor = s.rt.monitor_of(PictureWindow);
        // Checked after the step, for the edge moved towards: from 3 with the monitor at 0, the
        // step gives -2 and the window ends at 0.
        if (window.left() < monitor.left) window.set_left(monitor.left);
    } else {
        window.set_left(window.left() + kStep);
        const Bounds monitor = s.rt.monitor_of(PictureWindow);
        if (window.left() + window.width() > right_of(monitor))
            window.set_left(right_of(monitor) - window.width());
    }

    const int hy = floor_int(picture.height() / 2.0);
    if (y > hy) {
        window.set_top(window.top() - kStep);
        const Bounds monitor = s.rt.monitor_of(PictureWindow);
        if (window.top() < monitor.top) window.set_top(monitor.top);
    } else {
        window.set_top(window.top() + kStep);
        const Bounds monitor = s.rt.monitor_of(PictureWindow);
        if (window.top() + window.height() > bottom_of(monitor))
            window.set_top(bottom_of(monitor) - window.height());
    }
}

}  // namespace vellora
