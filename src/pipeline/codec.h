// Picture decoding and scaling. The kinds users bring (JPEG, PNG, WebP, GIF, TIFF, BMP) are
// decoded by the pipeline's own decoders, the same on every face; a face's codec adds its
// platform's readers for rarer kinds (Qt's here, WIC on Windows) and scales.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/decoders.h"
#include "pipeline/image.h"
#include "platform/bounds.h"

namespace vellora {

class Codec {
public:
    virtual ~Codec() = default;
    // Pixel size from the file's header, as the picture is seen (upright); nullopt when it is
    // no picture this codec reads.
    std::optional<PixelSize> measure(const std::string& path);
    // The same from encoded picture bytes.
    std::optional<PixelSize> measure_bytes(std::string_view bytes);
    // One part of the picture (upright source pixels; all of it when empty) at 1/reduction of
    // its size, that is, the part's size divided by reduction and rounded up, never held whole
    // at full size where the format allows. Safe on any thread.
    std::optional<Image> decode_part(std::string_view bytes, int reduction, const Bounds& part);
    // Whether a part at the top of these bytes decodes without the rows below it.
    bool decodes_top_alone(std::string_view bytes);
    // The first frame, decoded once and kept with the picture; nullptr when it cannot be decoded.
    const Image* decode(const Picture& picture);
    // Smooth scaling to w × h (both at least 1).
    virtual Image scale(const Image& source, int w, int h) = 0;

    // The same for a picture, whatever holds its bytes: a file held open is read as it is
    // decoded, and one written to since it was opened decodes to nothing rather than to another
    // picture. A decode ends early, with nullopt, once its watch is dropped, where its decoder
    // can, and tells the watch of the rows it has on its way where it decodes top first.
    std::optional<PixelSize> measure_picture(const Picture& picture);
    virtual std::optional<Image> decode_picture_part(const Picture& picture, int reduction, const Bounds& part,
                                                     const DecodeWatch* watch = nullptr);
    virtual bool picture_top_decodes_alone(const Picture& picture);
    // An animated picture's frames, composed; empty for a still one.
    std::vector<AnimationFrame> animation(const Picture& picture);

protected:
    // The platform's readers, for the kinds the pipeline does not decode.
    virtual std::optional<PixelSize> measure_other(const std::string& path) = 0;
    virtual std::optional<PixelSize> measure_other_bytes(std::string_view bytes) = 0;
    virtual std::optional<Image> decode_other_part(std::string_view bytes, int reduction, const Bounds& part) = 0;
    virtual bool other_top_decodes_alone(std::string_view) { return false; }
};

}  // namespace vellora
