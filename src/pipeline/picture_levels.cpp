/*
 * Turns the sizes of a picture, its box and the screen into what to decode: a power-of-two
 * reduction for the whole picture, and a rectangle of source pixels for the part on view. Both
 * reduction searches measure candidates with reduced, so they agree on rounding. part_ahead joins
 * two source_part results, and covers compares such rectangles. No state is kept between calls.
 */
#include "pipeline/picture_levels.h"

#include <algorithm>
#include <cmath>

#include "platform/screens.h"

namespace vellora {

namespace {
// The sum is taken in 64 bits, so a side near the int limit does not overflow; 1001 by 8 gives
// 1008 / 8 = 126.
int ceil_div(int64_t a, int b) { return static_cast<int>((a + b - 1) / b); }
}  // namespace

int64_t pixels_of(PixelSize s) { return static_cast<int64_t>(s.width) * s.height; }

PixelSize reduced(PixelSize source, int reduction) {
    return {ceil_div(source.width, reduction), ceil_div(source.height, reduction)};
}

int reduction_covering(PixelSize source, PixelSize box) {
    int reduction = 1;
    // A 4000 × 3000 source for a 900 × 700 box passes 2000 × 1500 and 1000 × 750, then stops at
    // 500 × 375: the result is 4. An empty box never stops it before kLargestReduction.
    while (reduction < kLargestReduction) {
        const PixelSize next = reduced(source, reduction * 2);
        if (next.width < box.width || next.height < box.height) break;
        reduction *= 2;
    }
    return reduction;
}

int64_t whole_budget_beside_parts(PixelSize box, PixelSize screen) {
    if (box.width <= screen.width && box.height <= screen.height) return kWholeLevelBudget;
    // The lower bound of 1 keeps the budget positive when no screen size is known.
    return std::clamp<int64_t>(pixels_of(screen) / 2, 1, kWholeLevelBudget);
}

PixelSize largest_monitor(const std::vector<Bounds>& monitors) {
    PixelSize largest{};
    for (const Bounds& m : monitors)
        if (pixels_of({m.width, m.height}) > pixels_of(largest)) largest = {m.width, m.height};
    return largest;
}

int whole_reduction(PixelSize source, PixelSize box, int64_t budget) {
    int reduction = reduction_covering(source, box);
    // A 12000 × 8000 source shown at full size goes from 96 to 24 to 6 million pixels, so 4 is
    // returned. At kLargestReduction the result may still exceed the budget.
    while (reduction < kLargestReduction && pixels_of(reduced(source, reduction)) > budget)
        reduction *= 2;
    return reduction;
}

Bounds source_part(PixelSize source, PixelSize box, const Bounds& visible, int reduction,
                   double margin) {
    if (box.width <= 0 || box.height <= 0) return {};
    const double sx = static_cast<double>(source.width) / box.width;
    const double sy = static_cast<double>(source.height) / box.height;
    const double margin_x = visible.width * margin, margin_y = visible.height * margin;
    auto align_down = [reduction](double v) { return static_cast<int>(std::floor(v / reduction)) * reduction; };
    auto align_up = [reduction](double v) { return static_cast<int>(std::ceil(v / reduction)) * reduction; };
    // Edges round outwards: with reduction 16, a span from 200 to 1400 becomes 192 to 1408.
    // Cutting to the picture may leave the right or bottom edge unaligned.
    const int left = std::max(0, align_down((visible.left - margin_x) * sx));
    const int top = std::max(0, align_down((visible.top - margin_y) * sy));
    const int right = std::min(source.width, align_up((right_of(visible) + margin_x) * sx));
    const int bottom = std::min(source.height, align_up((bottom_of(visible) + margin_y) * sy));
    return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

PixelSize zoomed_out(PixelSize box, double zoom) {
    return {std::max(1, static_cast<int>(box.width / zoom)), std::max(1, static_cast<int>(box.height / zoom))};
}

Bounds part_ahead(PixelSize source, PixelSize box, const Bounds& visible, int reduction) {
    const Bounds now = source_part(source, box, visible, reduction);
    const Bounds later = source_part(source, zoomed_out(box, kZoomOutAhead), visible, reduction);
    // Both parts are aligned to the same reduction, so the smaller left and top stay aligned too.
    const int left = std::min(now.left, later.left), top = std::min(now.top, later.top);
    return {left, top, std::max(right_of(now), right_of(later)) - left,
            std::max(bottom_of(now), bottom_of(later)) - top};
}

bool covers(const Bounds& a, const Bounds& b) {
    return a.left <= b.left && a.top <= b.top && right_of(a) >= right_of(b) &&
           bottom_of(a) >= bottom_of(b);
}

}  // namespace vellora
