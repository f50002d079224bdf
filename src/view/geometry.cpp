#include "view/geometry.h"

#include <algorithm>
#include <cstdint>

#include "platform/text.h"
#include "ui/names.h"

namespace vellora {

namespace {
constexpr int kNarrowestWindow = 20;
constexpr int kOnScreenMargin = 10;

WindowProps window_of(AppState& s) { return s.rt.window(PictureWindow); }
ControlProps picture_of(AppState& s) { return s.rt.control(PictureWindow, 图片框1); }

// A picture more than 409.6 times as tall as it is wide cannot keep its proportions at the
// narrowest window: its box stops at the largest side and the picture is squeezed into it. No
// box is less than a pixel high.
int height_for_width(const AppState& s, int width) { return std::clamp(height_at_width(s, width), 1, kLargestSide); }
}  // namespace

int height_at_width(const AppState& s, int width) {
    if (s.source_width <= 0) return floor_int(static_cast<double>(s.aspect) * width);
    const int64_t height = int64_t{width} * s.source_height / s.source_width;
    return static_cast<int>(std::clamp<int64_t>(height, INT32_MIN, INT32_MAX));
}

bool picture_fully_shown(AppState& s) { return picture_of(s).width() == window_of(s).width(); }

// Never below the narrowest window: the two bounds would each undo the other in the fit.
int widest_for_picture(const AppState& s) {
    if (s.aspect <= 1.0f || s.source_height <= 0) return kLargestSide;
    return std::max(static_cast<int>(int64_t{kLargestSide} * s.source_width / s.source_height), kNarrowestWindow);
}

void fit_picture_to_window(AppState& s) {
    WindowProps window = window_of(s);
    ControlProps picture = picture_of(s);
    picture.set_left(0);
    picture.set_top(0);
    if (window.width() < kNarrowestWindow) window.set_width(kNarrowestWindow);
    if (window.width() > widest_for_picture(s)) window.set_width(widest_for_picture(s));
    picture.set_width(window.width());
    // A picture that was never measured has no aspect: the window keeps its height.
    picture.set_height(s.aspect != 0.0f ? height_for_width(s, picture.width()) : window.height());
    window.set_height(picture.height());
    s.fit_width = picture.width();
}

namespace {
// Pulls a window that left the area back so that 10 pixels of it lie inside the area's left and
// top edges; past the right and bottom edges only once its left (top) edge lies beyond them.
void keep_window_in(AppState& s, const Bounds& area) {
    WindowProps window = window_of(s);
    if (window.left() > right_of(area)) window.set_left(right_of(area) - kOnScreenMargin);
    if (window.left() < area.left + kOnScreenMargin - window.width())
        window.set_left(area.left + kOnScreenMargin - window.width());
    if (window.top() > bottom_of(area)) window.set_top(bottom_of(area) - kOnScreenMargin);
    if (window.top() < area.top + kOnScreenMargin - window.height())
        window.set_top(area.top + kOnScreenMargin - window.height());
}

Bounds window_bounds(AppState& s) {
    WindowProps w = window_of(s);
    return {w.left(), w.top(), w.width(), w.height()};
}
}  // namespace

// The desktop first; a window then left in a corner of it that no monitor shows (monitors of
// different sizes) comes back to the nearest monitor.
void keep_window_on_screen(AppState& s) {
    keep_window_in(s, s.rt.desktop());
    const std::vector<Bounds> monitors = s.rt.monitors();
    if (!shown_by_a_monitor(monitors, window_bounds(s)))
        keep_window_in(s, monitor_holding(monitors, window_bounds(s)));
}

void shrink_window_by_quarter(AppState& s) {
    WindowProps window = window_of(s);
    window.set_width(floor_int(window.width() - window.width() / 4.0));
    if (window.width() < kNarrowestWindow) window.set_width(kNarrowestWindow);
}

void grow_window_by_quarter(AppState& s) {
    WindowProps window = window_of(s);
    window.set_width(floor_int(window.width() + window.width() / 4.0));
    const int monitor_width = s.rt.monitor_of(PictureWindow).width;
    if (window.width() > monitor_width) window.set_width(monitor_width);
}

void change_window_width(AppState& s, int delta) {
    WindowProps window = window_of(s);
    window.set_width(window.width() + delta);
}

void set_window_width_from_pointer(AppState& s, int x) {
    window_of(s).set_width(floor_int(x * 3.0 / 2.0));
}

void zoom_picture_in(AppState& s) {
    ControlProps picture = picture_of(s);
    picture.set_left(picture.left() - 25);
    picture.set_top(picture.top() - 25);
    picture.set_width(std::min(picture.width() + 50, widest_for_picture(s)));
    picture.set_height(height_for_width(s, picture.width()));
}

void zoom_picture_out(AppState& s) {
    WindowProps window = window_of(s);
    ControlProps picture = picture_of(s);
    picture.set_width(picture.width() - 50);
    if (picture.width() < window.width()) picture.set_width(window.width());
    picture.set_height(height_for_width(s, picture.width()));
    if (picture.height() < window.height()) picture.set_height(window.height());
    picture.set_left(picture.left() + 25);
    picture.set_top(picture.top() + 25);
    if (picture.left() > 0) picture.set_left(0);
    if (picture.top() > 0) picture.set_top(0);
}

void magnify_at_pointer(AppState& s, int x, int y) {
    WindowProps window = window_of(s);
    ControlProps picture = picture_of(s);
    picture.set_width(std::min(truncate_int(static_cast<double>(window.width()) + x),
                               widest_for_picture(s)));
    picture.set_height(std::min(height_at_width(s, picture.width()), kLargestSide));
    picture.set_left(truncate_int(-x / 2.0));
    picture.set_top(truncate_int(-y / 2.0));
    if (picture.width() < window.width()) picture.set_width(window.width());
    if (picture.height() < window.height()) picture.set_height(window.height());
    if (picture.left() > 0) picture.set_left(0);
    if (picture.top() > 0) picture.set_top(0);
    if (picture.left() + picture.width() < window.width()) picture.set_left(0);
    if (picture.top() + picture.height() < window.height()) picture.set_top(0);
}

void pan_picture(AppState& s, PanDirection direction, int step) {
    WindowProps window = window_of(s);
    ControlProps picture = picture_of(s);
    switch (direction) {
        case PanDirection::Up:
            if (picture.top() < 0) {
                picture.set_top(picture.top() + step);
                if (picture.top() > 0) picture.set_top(0);
            }
            break;
        case PanDirection::Left:
            if (picture.left() < 0) {
                picture.set_left(picture.left() + step);
                if (picture.left() > 0) picture.set_left(0);
            }
            break;
        case PanDirection::Down:
            if (picture.top() + picture.height() > window.height()) {
                picture.set_top(picture.top() - step);
                if (picture.top() + picture.height() < window.height())
                    picture.set_top(window.height() - picture.height());
            }
            break;
        case PanDirection::Right:
            if (picture.left() + picture.width() > window.width()) {
                picture.set_left(picture.left() - step);
                if (picture.left() + picture.width() < window.width())
                    picture.set_left(window.width() - picture.width());
            }
            break;
    }
}

}  // namespace vellora
