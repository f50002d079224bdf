// Picture decoding and scaling with the Windows Imaging Component (PNG, GIF, TIFF); JPEG and BMP
// are the pipeline's own decoders.
#pragma once

#include <wincodec.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/codec.h"

namespace vellora {

class WicCodec : public Codec {
public:
    WicCodec();
    ~WicCodec() override;
    std::optional<PixelSize> measure(const std::string& path) override;
    Image scale(const Image& source, int w, int h) override;
    std::optional<PixelSize> measure_bytes(std::string_view bytes) override;
    // A JPEG stored upright, a BMP stored top row first; WIC's other formats decode whole for
    // any part.
    bool decodes_top_alone(std::string_view bytes) override;
    std::optional<Image> decode_part(std::string_view bytes, int reduction,
                                     const Bounds& part) override;

    // The frames of an animated picture (GIF) composed onto its canvas, with their delays in
    // milliseconds; empty for a still picture.
    struct Frame {
        Image image;
        int delay_ms = 100;
    };
    std::vector<Frame> animation(const Picture& picture);

    // A device-independent bitmap as the clipboard holds it (CF_DIB), encoded as PNG; empty
    // when it cannot be read.
    std::string png_from_dib(std::string_view dib);

private:
    struct FirstFrame;
    bool open_first_frame(std::string_view bytes, FirstFrame& out);
    IWICBitmapDecoder* decoder_for(std::string_view bytes);
    std::optional<Image> pixels_of(IWICBitmapSource* source);
    int64_t frame_bytes(IWICBitmapSource* frame, UINT w, UINT h);
    IWICImagingFactory* factory_ = nullptr;
};

}  // namespace vellora
