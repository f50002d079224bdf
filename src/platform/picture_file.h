// Reading a picture file: its bytes, checked by decoding them.
#pragma once

#include <optional>
#include <string>

#include "platform/codec.h"
#include "platform/image.h"

namespace vellora {

// The file as picture bytes when they decode to a picture of at least 1 × 1; empty otherwise.
// A small picture decoded whole for any part of it (not a JPEG) is checked by that decode, and
// keeps it, to be shown sharp at once. Of any other only its top rows are decoded, at an eighth:
// a check that costs a few milliseconds at any size (a JPEG decoder stops where the part ends),
// where decoding all of it takes 20 ms at 2 megapixels and a tenth of a second at 24. Its box
// decodes what it shows, while the window is being shown.
Picture read_picture(Codec& codec, const std::string& path);

// As read_picture, decoded whole at the size a box box_width wide shows, and keeping the decode:
// within the memory a whole picture may take, or beside parts on a screen of this size.
Picture read_picture_for_box(Codec& codec, const std::string& path, int box_width,
                             std::optional<PixelSize> screen = {});

}  // namespace vellora
