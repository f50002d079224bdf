// WebP through libwebp, the same on both faces: lossy and lossless, with alpha, decoded scaled and
// cropped by libwebp itself; an EXIF chunk stands the picture upright, and an animation's frames
// are composed by libwebp's demuxer and animation decoder.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "pipeline/decoders.h"
#include "pipeline/image.h"
#include "pipeline/picture_source.h"
#include "platform/bounds.h"

namespace vellora::webp {

// As PictureDecoder says.
std::optional<PixelSize> measure(PictureSource& source);
std::optional<Image> decode_part(PictureSource& source, int reduction, const Bounds& part,
                                 const DecodeWatch* watch);
bool decodes_top_alone(PictureSource& source);
std::vector<AnimationFrame> animation(PictureSource& source);

}  // namespace vellora::webp
