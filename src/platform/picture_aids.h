// Where a picture box's grid lines go: the same on every surface.
#pragma once

#include <vector>

#include "platform/definitions.h"

namespace vellora {

struct GridLines {
    std::vector<int> across;  // x of each vertical line, in the box
    std::vector<int> down;    // y of each horizontal line, in the box
};

// Thirds and fourths divide the box; square cells are an eighth of its width, rows of them as
// many as start within its height. Lines fall on the nearest whole pixel.
GridLines grid_lines(PictureAids::Grid grid, int width, int height);

}  // namespace vellora
