// TIFF through libtiff, the same on both faces: strips and tiles read a part at a time and reduced
// as they come; every colour kind libtiff reads as RGBA, turned upright by its Orientation tag.
#pragma once

#include <optional>
#include <string_view>


#include "pipeline/decoders.h"
#include "pipeline/image.h"
#include "pipeline/picture_source.h"
#include "platform/bounds.h"

namespace vellora::tiff {

// As PictureDecoder says.
std::optional<PixelSize> measure(PictureSource& source);
std::optional<Image> decode_part(PictureSource& source, int reduction, const Bounds& part,
                                 const DecodeWatch* watch);
bool decodes_top_alone(PictureSource& source);

}  // namespace vellora::tiff
