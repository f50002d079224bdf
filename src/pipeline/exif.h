// The EXIF orientation of a JPEG: how its stored pixels must be turned to stand upright.
#pragma once

#include <string_view>

#include "pipeline/image.h"

namespace vellora {

// 1 (as stored) to 8, from the first EXIF block in the JPEG's header; 1 when there is none or
// it cannot be read. Reads only what the header holds; bytes may be the file's beginning alone.
int exif_orientation(std::string_view jpeg);

// What stands a picture of that orientation upright: mirrored left to right or not, then turned
// clockwise by quarter turns.
struct UprightSteps {
    bool mirrored = false;
    int quarter_turns = 0;
};
UprightSteps upright_steps(int orientation);
Image stand_upright(const Image& stored, int orientation);

}  // namespace vellora
