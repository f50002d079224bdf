// What a picture box draws over its picture to help the user see proportions and values: where
// its grid lines go, and its value study. The same on every surface.
#pragma once

#include <cstdint>
#include <vector>

#include "pipeline/image.h"

namespace vellora {

// What a picture box adds to the picture it shows, on the screen only (never in a snapshot): a
// grid of lines tied to the picture, and the picture's grey levels reduced to a few values.
struct PictureAids {
    enum class Grid { None, Thirds, Fourths, SquaresEightAcross };
    Grid grid = Grid::None;
    int value_levels = 0;  // 0: the picture as it is; else 2, 3 or 5 values
    bool operator==(const PictureAids&) const = default;
};

struct GridLines {
    std::vector<int> across;  // x of each vertical line, in the box
    std::vector<int> down;    // y of each horizontal line, in the box
};

// Thirds and fourths divide the box; square cells are an eighth of its width, rows of them as
// many as start within its height. Lines fall on the nearest whole pixel.
GridLines grid_lines(PictureAids::Grid grid, int width, int height);

// The value study: a grey level (as the grey effect makes it) in `levels` equal bands, each shown
// as one of `levels` evenly spaced values from black to white: band = level * levels / 256,
// value = band * 255 / (levels - 1). levels is 2 to 8.
uint32_t study_value(uint32_t grey_level, int levels);
// A row of 0xAARRGGBB pixels to their study values, alpha kept; from and to may be the same row.
void value_study_row(const uint32_t* from, uint32_t* to, int width, int levels);
// A whole image's value study.
Image value_study(const Image& image, int levels);

}  // namespace vellora
