// What a picture box draws over its picture to help the user see proportions and values: where
// its grid lines go, and its value study. The same on every surface.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pipeline/image.h"
#include "platform/bounds.h"

namespace vellora {

// What a picture box adds to the picture it shows, on the screen only (never in a snapshot): a
// grid of lines tied to the picture, the picture's grey levels reduced to a few values, and the
// time left of a timed practice picture as a bar along the bottom edge of what shows, and a frame
// while clicks pass through it.
struct PictureAids {
    enum class Grid { None, Thirds, Fourths, SquaresEightAcross };
    Grid grid = Grid::None;
    int value_levels = 0;         // 0: the picture as it is; else 2, 3 or 5 values
    int countdown = -1;           // thousandths of the time left; -1: no countdown
    bool countdown_ends = false;  // its last seconds: the bar takes its warning colour
    bool frame = false;           // click-through: a frame in the red dot's colour round what shows
    bool operator==(const PictureAids&) const = default;
    // The same but for the countdown: only its strip needs drawing anew.
    bool same_beside_countdown(const PictureAids& other) const {
        return grid == other.grid && value_levels == other.value_levels && frame == other.frame;
    }
};

struct GridLines {
    std::vector<int> across;  // x of each vertical line, in the box
    std::vector<int> down;    // y of each horizontal line, in the box
};

// Thirds and fourths divide the box; square cells are an eighth of its width, rows of them as
// many as start within its height. Lines fall on the nearest whole pixel.
GridLines grid_lines(PictureAids::Grid grid, int width, int height);

// The countdown bar along the bottom of the part of the box that shows (box coordinates): a dark
// band, as long as the time left is of the whole time, with a light line above it so that it
// reads on any picture. The strip is where it can lie at all, for drawing it anew alone.
inline constexpr int kCountdownBarHeight = 5;
struct CountdownBar {
    Bounds strip;  // the whole width it shrinks from
    Bounds light;  // the light line: the bar's top row
    Bounds dark;   // below it
    bool ends = false;
};
std::optional<CountdownBar> countdown_bar(const Bounds& shown, const PictureAids& aids);

// The value study: a grey level (as the grey effect makes it) in `levels` equal bands, each shown
// as one of `levels` evenly spaced values from black to white: band = level * levels / 256,
// value = band * 255 / (levels - 1). levels is 2 to 8.
uint32_t study_value(uint32_t grey_level, int levels);
// A row of 0xAARRGGBB pixels to their study values, alpha kept; from and to may be the same row.
void value_study_row(const uint32_t* from, uint32_t* to, int width, int levels);
// A whole image's value study.
Image value_study(const Image& image, int levels);

}  // namespace vellora
