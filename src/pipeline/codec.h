// Picture decoding and scaling: a service of the platform (Qt's readers here, WIC on Windows).
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "pipeline/image.h"
#include "platform/bounds.h"

namespace vellora {

class Codec {
public:
    virtual ~Codec() = default;
    // Pixel size from the file's header; nullopt when it is no picture this codec reads.
    virtual std::optional<PixelSize> measure(const std::string& path) = 0;
    // The first frame, decoded once and kept with the picture; nullptr when it cannot be decoded.
    const Image* decode(const Picture& picture);
    // Smooth scaling to w × h (both at least 1).
    virtual Image scale(const Image& source, int w, int h) = 0;
    // Size of encoded picture bytes from their header; nullopt when they are no picture this
    // codec reads.
    virtual std::optional<PixelSize> measure_bytes(std::string_view bytes) = 0;
    // One part of the picture (source pixels; all of it when empty) at 1/reduction of its size,
    // that is, the part's size divided by reduction and rounded up, never held whole at full
    // size where the format allows. Safe on any thread.
    virtual std::optional<Image> decode_part(std::string_view bytes, int reduction,
                                             const Bounds& part) = 0;
    // Whether a part at the top of these bytes decodes without the rows below it (a JPEG stored
    // upright), where other pictures are decoded whole for any part of them.
    virtual bool decodes_top_alone(std::string_view) { return false; }

    // The same for a picture, whatever holds its bytes: a JPEG file is read as it is decoded, and
    // one written to since it was opened decodes to nothing rather than to another picture.
    std::optional<PixelSize> measure_picture(const Picture& picture);
    // A JPEG's decode ends early, with nullopt, once dropped is set; other formats decode whole.
    std::optional<Image> decode_picture_part(const Picture& picture, int reduction, const Bounds& part,
                                             const std::atomic<bool>* dropped = nullptr);
    virtual bool picture_top_decodes_alone(const Picture& picture);
};

}  // namespace vellora
