#include "overlay/stacking.h"

#include "platform/text.h"
#include "ui/names.h"

namespace vellora {

void toggle_always_on_top(AppState& s) {
    WindowProps window = s.rt.window(PictureWindow);
    window.set_always_on_top(flipped(window.always_on_top()));
}

void toggle_avoidance(AppState& s) { s.avoid_mode = s.avoid_mode == 1 ? 0 : 1; }

void avoid_pointer(AppState& s, int x, int y) {
    constexpr int kStep = 5;
    WindowProps window = s.rt.window(PictureWindow);
    ControlProps picture = s.rt.control(PictureWindow, 图片框1);

    const int hx = floor_int(picture.width() / 2.0);
    if (x > hx) {
        window.set_left(window.left() - kStep);
        if (window.left() < 0) window.set_left(0);
    } else {
        window.set_left(window.left() + kStep);
        if (window.left() + window.width() > s.rt.screen_width())
            window.set_left(s.rt.screen_width() - window.width());
    }

    const int hy = floor_int(picture.height() / 2.0);
    if (y > hy) {
        window.set_top(window.top() - kStep);
        if (window.top() < 0) window.set_top(0);
    } else {
        window.set_top(window.top() + kStep);
        if (window.top() + window.height() > s.rt.screen_height())
            window.set_top(s.rt.screen_height() - window.height());
    }
}

}  // namespace vellora
