// A huge JPEG decoded small with bounded memory. libjpeg decodes at most an eighth of a picture's
// size by itself; a picture whose eighth is still more than a box may keep (its header may claim
// up to 65500 × 65500) is reduced further as it is decoded, a row of eighths at a time, so that
// nothing larger than the result is ever held.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/image.h"

namespace vellora {

// What libjpeg may take for one decode beyond the rows it works on: a progressive picture keeps
// all its coefficients, and one too large for this is refused rather than decoded.
inline constexpr int64_t kJpegWorkingMemory = 256ll * 1024 * 1024;

// The JPEG's pixels as stored (not turned upright), whole, at 1 / reduction of its size:
// ceil(width / reduction) × ceil(height / reduction), each pixel the mean of the pixels it
// stands for. reduction is a multiple of 8. A file whose data ends early gives what decodes, the
// rest grey. nullopt when the bytes are no JPEG libjpeg can decode.
std::optional<Image> decode_jpeg_reduced(std::string_view bytes, int reduction);

}  // namespace vellora
