// The EXIF orientation of a picture: how its stored pixels must be turned to stand upright.
#pragma once

#include <optional>
#include <string_view>

#include "pipeline/image.h"

namespace vellora {

// 1 (as stored) to 8, from the first EXIF block in the JPEG's header; 1 when there is none or
// it cannot be read. Reads only what the header holds; bytes may be the file's beginning alone.
int exif_orientation(std::string_view jpeg);
// The same from an EXIF block as PNG's eXIf and WebP's EXIF chunks hold it: TIFF's structure,
// after "Exif\0\0" or not.
int exif_block_orientation(std::string_view block);

// What stands a picture of that orientation upright: mirrored left to right or not, then turned
// clockwise by quarter turns.
struct UprightSteps {
    bool mirrored = false;
    int quarter_turns = 0;
};
UprightSteps upright_steps(int orientation);
Image stand_upright(const Image& stored, int orientation);
// Whether the orientation swaps the picture's width and height.
inline bool turns_a_quarter(int orientation) { return orientation >= 5 && orientation <= 8; }

// The part (upright source pixels; all when empty) of a whole upright picture decoded at
// 1 / reduction; nullopt when the part lies outside it.
std::optional<Image> part_of_upright(Image upright, int reduction, const Bounds& part);

}  // namespace vellora
