/*
 * Works on monitor rectangles in device pixels and keeps no state between calls. A monitor is
 * chosen by the area it shares with the window, then by distance; the visible part of a box comes
 * from cutting it to its window, then to each monitor, and joining the pieces. Rectangles that
 * merely touch share nothing.
 */
#include "platform/screens.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vellora {

namespace {
constexpr Bounds kNoMonitorReported{0, 0, 1920, 1080};

// Both extents must be positive: rectangles apart on both axes give two negative numbers, whose
// product would pass for an area.
int64_t overlap(const Bounds& a, const Bounds& b) {
    const int64_t w = std::min(right_of(a), right_of(b)) - std::max(a.left, b.left);
    const int64_t h = std::min(bottom_of(a), bottom_of(b)) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// How far apart two rectangles are, squared; 0 when they touch or overlap.
int64_t gap(const Bounds& a, const Bounds& b) {
    const int64_t dx = std::max({0, b.left - right_of(a), a.left - right_of(b)});
    const int64_t dy = std::max({0, b.top - bottom_of(a), a.top - bottom_of(b)});
    return dx * dx + dy * dy;
}
}  // namespace

Bounds desktop_of(const std::vector<Bounds>& monitors) {
    if (monitors.empty()) return kNoMonitorReported;
    int left = monitors[0].left, top = monitors[0].top;
    int right = right_of(monitors[0]), bottom = bottom_of(monitors[0]);
    for (const Bounds& m : monitors) {
        left = std::min(left, m.left);
        top = std::min(top, m.top);
        right = std::max(right, right_of(m));
        bottom = std::max(bottom, bottom_of(m));
    }
    return {left, top, right - left, bottom - top};
}

Bounds monitor_holding(const std::vector<Bounds>& monitors, const Bounds& window) {
    if (monitors.empty()) return kNoMonitorReported;
    const Bounds* best = &monitors[0];
    int64_t best_overlap = overlap(*best, window);
    int64_t best_gap = gap(*best, window);
    for (const Bounds& m : monitors) {
        const int64_t o = overlap(m, window), g = gap(m, window);
        // Distance counts only while no monitor shares area with the window, and the strict
        // comparisons leave ties to the earlier one. With monitors from 0 to 1920 and 1920 to
        // 3840, a window from 1800 to 2200 shares 120 and 280 columns, so the second wins.
        if (o > best_overlap || (best_overlap == 0 && o == 0 && g < best_gap)) {
            best = &m;
            best_overlap = o;
            best_gap = g;
        }
    }
    return *best;
}

Bounds seen_in_box(const std::vector<Bounds>& monitors, const Bounds& window, const Bounds& box) {
    // The box on the screen, cut to its window.
    const int left = window.left + std::max(box.left, 0), top = window.top + std::max(box.top, 0);
    const int right = window.left + std::min(right_of(box), window.width);
    const int bottom = window.top + std::min(bottom_of(box), window.height);
    // Starts inside out, so the first visible piece sets all four edges and later ones can only
    // widen them.
    int seen_left = right, seen_top = bottom, seen_right = left, seen_bottom = top;
    for (const Bounds& m : monitors) {
        const int l = std::max(left, m.left), t = std::max(top, m.top);
        const int r = std::min(right, right_of(m)), b = std::min(bottom, bottom_of(m));
        if (r <= l || b <= t) continue;
        seen_left = std::min(seen_left, l);
        seen_top = std::min(seen_top, t);
        seen_right = std::max(seen_right, r);
        seen_bottom = std::max(seen_bottom, b);
    }
    if (seen_right <= seen_left || seen_bottom <= seen_top) return {};
    // The origin is the corner of the uncut box: with window.left 100 and box.left -10, a piece
    // starting at 100 is reported at 10.
    const int origin_x = window.left + box.left, origin_y = window.top + box.top;
    return {seen_left - origin_x, seen_top - origin_y, seen_right - seen_left, seen_bottom - seen_top};
}

bool shown_by_a_monitor(const std::vector<Bounds>& monitors, const Bounds& window) {
    return std::any_of(monitors.begin(), monitors.end(),
                       [&](const Bounds& m) { return overlap(m, window) > 0; });
}

}  // namespace vellora
