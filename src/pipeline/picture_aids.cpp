/*
 * Works out, without keeping state between calls, where the overlays of a picture box lie and what
 * its value study looks like. Grid lines and countdown bar come back in box coordinates for the
 * caller to draw; the study runs an image through a small table of greys, row by row.
 */
#include "pipeline/picture_aids.h"

#include <algorithm>
#include <cmath>

#include "pipeline/pixel_rows.h"

namespace vellora {

GridLines grid_lines(PictureAids::Grid grid, int width, int height) {
    GridLines lines;
    if (grid == PictureAids::Grid::None || width <= 0 || height <= 0) return lines;
    const auto at = [](double position) { return static_cast<int>(std::lround(position)); };
    if (grid == PictureAids::Grid::SquaresEightAcross) {
        const double cell = width / 8.0;
        for (int i = 1; i < 8; ++i) lines.across.push_back(at(cell * i));
        // Ends only because cell is positive, which the check on width ensures. An 800 × 450 box
        // gets rows at 100, 200, 300 and 400.
        for (int j = 1; at(cell * j) < height; ++j) lines.down.push_back(at(cell * j));
        return lines;
    }
    const int parts = grid == PictureAids::Grid::Thirds ? 3 : 4;
    for (int i = 1; i < parts; ++i) {
        lines.across.push_back(at(width * static_cast<double>(i) / parts));
        lines.down.push_back(at(height * static_cast<double>(i) / parts));
    }
    return lines;
}

std::optional<CountdownBar> countdown_bar(const Bounds& shown, const PictureAids& aids) {
    if (aids.countdown < 0 || shown.width <= 0 || shown.height < kCountdownBarHeight) return std::nullopt;
    const int top = shown.top + shown.height - kCountdownBarHeight;
    // A strip 1920 wide with countdown 250 gives length 480; more than 1000 counts as full, and 0
    // leaves an empty bar in its strip.
    const int length = static_cast<int>(static_cast<int64_t>(shown.width) * std::min(aids.countdown, 1000) / 1000);
    return CountdownBar{{shown.left, top, shown.width, kCountdownBarHeight},
                        {shown.left, top, length, 1},
                        {shown.left, top + 1, length, kCountdownBarHeight - 1},
                        aids.countdown_ends};
}

uint32_t study_value(uint32_t grey_level, int levels) {
    // With 3 levels, grey 100 falls in band 300 >> 8 = 1 and becomes 127.
    const uint32_t band = grey_level * static_cast<uint32_t>(levels) >> 8;
    return band * 255 / static_cast<uint32_t>(levels - 1);
}

// Fills its table by study_value's formula, so the two must change together. More than 8 levels
// would overrun the table.
void value_study_row(const uint32_t* from, uint32_t* to, int width, int levels) {
    uint32_t values[8] = {};  // each band's value, as a grey pixel without alpha
    for (int band = 0; band < levels; ++band)
        values[band] = static_cast<uint32_t>(band) * 255 / static_cast<uint32_t>(levels - 1) * 0x010101u;
    banded_row(from, to, width, values, levels);
}

Image value_study(const Image& image, int levels) {
    Image studied(image.width, image.height);
    for (int y = 0; y < image.height; ++y) value_study_row(image.row(y), studied.row(y), image.width, levels);
    return studied;
}

}  // namespace vellora
