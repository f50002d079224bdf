/*
 * Builds decoding, measuring and cutting out on one primitive, decode_bytes. decode stores its
 * result or its failure in the Picture, so later calls answer from there; the other two store
 * nothing and decode the whole image on each call.
 */
#include "platform/codec.h"

#include <algorithm>

namespace vellora {

// The pointer belongs to the picture's data; the caller must not free it.
const Image* Codec::decode(const Picture& picture) {
    if (picture.empty() || picture.decode_failed()) return nullptr;
    if (const Image* done = picture.image()) return done;
    std::optional<Image> image = decode_bytes(picture.encoded());
    if (!image || image->empty()) {
        picture.mark_undecodable();
        return nullptr;
    }
    picture.attach_decoded(std::make_shared<const Image>(std::move(*image)));
    return picture.image();
}

std::optional<PixelSize> Codec::measure_bytes(const std::string& bytes) {
    std::optional<Image> whole = decode_bytes(bytes);
    if (!whole || whole->empty()) return std::nullopt;
    return PixelSize{whole->width, whole->height};
}

std::optional<Image> Codec::decode_part(const std::string& bytes, int reduction, const Bounds& part) {
    std::optional<Image> whole = decode_bytes(bytes);
    if (!whole || whole->empty()) return std::nullopt;
    // A part without a positive width and height means the whole image. What reaches past the
    // right or bottom edge is cut off.
    Bounds cut = part.width > 0 && part.height > 0 ? part : Bounds{0, 0, whole->width, whole->height};
    cut.width = std::min(cut.width, whole->width - cut.left);
    cut.height = std::min(cut.height, whole->height - cut.top);
    if (cut.left < 0 || cut.top < 0 || cut.width <= 0 || cut.height <= 0) return std::nullopt;
    Image piece(cut.width, cut.height);
    for (int y = 0; y < cut.height; ++y)
        std::copy_n(whole->row(cut.top + y) + cut.left, cut.width, piece.row(y));
    // Rounded up so that a leftover strip still gets a pixel: 101 wide at reduction 2 gives 51.
    const int w = (cut.width + reduction - 1) / reduction, h = (cut.height + reduction - 1) / reduction;
    return reduction == 1 ? piece : scale(piece, w, h);
}

}  // namespace vellora
