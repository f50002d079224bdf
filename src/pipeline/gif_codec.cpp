#include "pipeline/gif_codec.h"

namespace vellora::gif {

std::optional<PixelSize> measure(PictureSource&) { return std::nullopt; }
std::optional<Image> decode_part(PictureSource&, int, const Bounds&, const std::atomic<bool>*) { return std::nullopt; }
bool decodes_top_alone(PictureSource&) { return false; }
std::vector<AnimationFrame> animation(PictureSource&) { return {}; }

}  // namespace vellora::gif
