// Reading a picture file: its bytes, checked by decoding them, with the decode kept as a first
// look at the picture.
#pragma once

#include <string>

#include "platform/codec.h"
#include "platform/image.h"

namespace vellora {

// The file as picture bytes when they decode to a picture of at least 1 × 1; empty otherwise.
// A small picture is decoded whole, to be shown sharp at once; a larger one at an eighth of its
// size, a check that costs little (JPEG reduces as it decodes) and a first look while the size it
// is shown at is decoded.
Picture read_picture(Codec& codec, const std::string& path);

// As read_picture, decoded whole at the size a box box_width wide shows (within the memory a
// whole picture may take).
Picture read_picture_for_box(Codec& codec, const std::string& path, int box_width);

}  // namespace vellora
