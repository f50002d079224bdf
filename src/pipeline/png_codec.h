// PNG through libspng, the same on both faces: decoded a row at a time from its file (interlaced
// pictures a pass at a time), reduced and cut to a part as the rows come, never held larger than
// the part at its reduction. 16-bit, palette, grey and transparent-colour pictures come out as a
// browser shows them, gamma included; an eXIf block stands the picture upright.
#pragma once

#include <optional>
#include <string_view>


#include "pipeline/decoders.h"
#include "pipeline/image.h"
#include "pipeline/picture_source.h"
#include "platform/bounds.h"

namespace vellora::png {

// As PictureDecoder says.
std::optional<PixelSize> measure(PictureSource& source);
std::optional<Image> decode_part(PictureSource& source, int reduction, const Bounds& part,
                                 const DecodeWatch* watch);
bool decodes_top_alone(PictureSource& source);

}  // namespace vellora::png
