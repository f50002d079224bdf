// The picture's own colour under a point of its box: the file's pixel at its full resolution,
// through the turns and mirrors shown, or an effect result's pixel while that shows; never the
// screen's pixel of the scaled, semi-transparent window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/app_state.h"

namespace vellora {

inline constexpr int kSampledSide = 11;  // the loupe's pixels across

struct ColourSample {
    uint32_t colour = 0;  // 0xAARRGGBB of the pixel under the point
    // The pixels around it as they show, row by row; the one under the point in the middle.
    std::array<uint32_t, kSampledSide * kSampledSide> around{};
};

// At (x, y) of the picture box; none where no picture shows or it cannot be read.
std::optional<ColourSample> sample_picture(AppState& s, int x, int y);

// The colour as the loupe tells it: "#1A2B3C", "R 26  G 43  B 60", "210°  57%  24%" (hue,
// saturation, value) and the grey level in percent by the grey effect's own formula.
struct ColourTexts {
    std::string hex, rgb, hsv, grey;
};
ColourTexts colour_texts(uint32_t colour);

// The loupe beside a pointer at (x, y) of the screen: below and right of it, on the other side
// of it where the monitor ends, and never past the monitor.
Bounds loupe_bounds(int x, int y, PixelSize loupe, const Bounds& monitor);

}  // namespace vellora
