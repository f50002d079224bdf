// The effect pass over whole pixel rows: every target pixel written exactly once.
#pragma once

#include <cstdint>

#include "pipeline/image.h"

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

// target takes source's pixels mirrored or greyed; both are width × height (the smaller of the
// two sizes is used if they differ).
void run_pixel_pass(const Image& source, Image& target, int kind);

}  // namespace vellora
