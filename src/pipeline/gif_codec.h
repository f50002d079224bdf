// GIF through giflib, the same on both faces: the first frame composed onto the logical screen for
// a still, and every frame composed with its disposal and delay for an animation.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "pipeline/decoders.h"
#include "pipeline/image.h"
#include "pipeline/picture_source.h"
#include "platform/bounds.h"

namespace vellora::gif {

// As PictureDecoder says.
std::optional<PixelSize> measure(PictureSource& source);
std::optional<Image> decode_part(PictureSource& source, int reduction, const Bounds& part,
                                 const DecodeWatch* watch);
bool decodes_top_alone(PictureSource& source);
std::vector<AnimationFrame> animation(PictureSource& source);

}  // namespace vellora::gif
