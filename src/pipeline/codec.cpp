/*
 * Decodes a picture on first request and keeps the outcome, image or failure, in the data its
 * copies share, so later calls skip the decoding.
 */
#include "pipeline/codec.h"

namespace vellora {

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

}  // namespace vellora
