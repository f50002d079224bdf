// Stretching a part of an image to a size, each pixel sampled at its centre between the four
// nearest: for enlargements, and for reductions down to a half (a picture box keeps halved copies
// for smaller boxes). Where a system draws a stretched image slowly, it is stretched here and
// copied as it is.
#pragma once

#include "pipeline/image.h"

namespace vellora {

// The part of source from (left, top), width_in × height_in source pixels (fractions allowed),
// stretched to width × height.
Image stretched(const Image& source, double left, double top, double width_in, double height_in, int width,
                int height);

}  // namespace vellora
