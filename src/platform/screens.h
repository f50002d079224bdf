// The desktop as its monitors make it up: rectangles in device pixels, the primary one first.
// A monitor may lie left of or above the primary one (negative coordinates), and monitors of
// different sizes leave parts of their bounding rectangle that no monitor shows.
#pragma once

#include <vector>

#include "platform/bounds.h"

namespace vellora {

inline int right_of(const Bounds& b) { return b.left + b.width; }
inline int bottom_of(const Bounds& b) { return b.top + b.height; }

// The smallest rectangle that holds every monitor; one 1920 × 1080 screen when there is none.
Bounds desktop_of(const std::vector<Bounds>& monitors);

// The monitor that shows the largest part of the window; when none shows any, the nearest one
// (the primary one on a tie).
Bounds monitor_holding(const std::vector<Bounds>& monitors, const Bounds& window);

// The part of a box in a window (box in the window's coordinates) that is in the window and on a
// monitor, in the box's coordinates: the smallest rectangle that holds it on every monitor.
Bounds seen_in_box(const std::vector<Bounds>& monitors, const Bounds& window, const Bounds& box);

// The area of the window that some monitor shows is not empty.
bool shown_by_a_monitor(const std::vector<Bounds>& monitors, const Bounds& window);

}  // namespace vellora
