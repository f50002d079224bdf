#include "pipeline/tiff_codec.h"

namespace vellora::tiff {

std::optional<PixelSize> measure(PictureSource&) { return std::nullopt; }
std::optional<Image> decode_part(PictureSource&, int, const Bounds&, const std::atomic<bool>*) { return std::nullopt; }
bool decodes_top_alone(PictureSource&) { return false; }

}  // namespace vellora::tiff
