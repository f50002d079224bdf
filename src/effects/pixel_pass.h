// The effect pass over whole pixel rows: every target pixel written exactly once.
#pragma once

#include <cstdint>

#include "platform/image.h"

namespace vellora {

enum EffectKind : int32_t {
    kNoEffect = 0,
    kFlipHorizontal = 1,
    kFlipVertical = 2,
    kFlipBoth = 3,
    kDesaturate = 4,
};

// Colour word to colour word: floor((30 R + 59 G + 11 B) / 100) on all three channels.
uint32_t grey(uint32_t colour);

// The value study: a grey level (as grey() makes it) in `levels` equal bands, each shown as one
// of `levels` evenly spaced values from black to white: band = level * levels / 256, value =
// band * 255 / (levels - 1). levels is 2 to 8.
uint32_t study_value(uint32_t grey_level, int levels);
// A row of 0xAARRGGBB pixels to their study values, alpha kept; from and to may be the same row.
void value_study_row(const uint32_t* from, uint32_t* to, int width, int levels);

// target takes source's pixels mirrored or greyed; both are width × height (the smaller of the
// two sizes is used if they differ).
void run_pixel_pass(const Image& source, Image& target, int kind);

}  // namespace vellora
