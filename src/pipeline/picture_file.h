// Reading a picture file: its bytes (or its file held open), checked by decoding them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pipeline/codec.h"
#include "pipeline/image.h"

namespace vellora {

// The picture when it decodes to a picture of at least 1 × 1; empty otherwise.
// A small picture decoded whole for any part of it (one whose top does not decode alone) is checked by that decode, and
// keeps it, to be shown sharp at once. Of any other only its top rows are decoded, at an eighth:
// a check that costs a few milliseconds at any size (a JPEG decoder stops where the part ends),
// where decoding all of it takes 20 ms at 2 megapixels and a tenth of a second at 24. Its box
// decodes what it shows, while the window is being shown.
Picture checked_picture(Codec& codec, Picture picture);

// The file as a picture, unchecked: a kind the pipeline decodes a part at a time held open, to be
// read by each decode, any other file read whole. Empty when it cannot be read, is larger than a picture file
// may be, or is of a kind the pipeline decodes and its header does not read.
Picture open_picture_file(const std::string& path);

// The file as a picture, checked (checked_picture).
Picture read_picture(Codec& codec, const std::string& path);

// The whole picture as a box box_width wide shows it: within the memory a whole picture may
// take, or beside parts on a screen of this size. The decode kept already when that is as
// fine; none when the picture does not decode.
std::optional<Picture::Preview> decode_for_box(Codec& codec, const Picture& picture,
                                               const Picture::Preview& kept, int box_width,
                                               std::optional<PixelSize> screen = {});

// The part of the picture that a box box_width wide shows within screens_from_box (the monitors
// as seen from the box's top-left), decoded sharp, where the whole picture kept beside parts on
// a screen of this size is coarser than the box shows it; none where it is not, or where the
// picture does not decode.
std::optional<Picture::SharpPart> decode_sharp_for_box(Codec& codec, const Picture& picture, int box_width,
                                                       PixelSize screen, const Bounds& screens_from_box);

}  // namespace vellora
