// Scaling with the Windows Imaging Component, and its readers for the rarer kinds the pipeline
// does not decode itself.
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
    Image scale(const Image& source, int w, int h) override;

    // A device-independent bitmap as the clipboard holds it (CF_DIB), encoded as PNG; empty
    // when it cannot be read.
    std::string png_from_dib(std::string_view dib);

protected:
    std::optional<PixelSize> measure_other(const std::string& path) override;
    std::optional<PixelSize> measure_other_bytes(std::string_view bytes) override;
    // WIC's formats decode whole for any part.
    std::optional<Image> decode_other_part(std::string_view bytes, int reduction, const Bounds& part) override;

private:
    struct FirstFrame;
    bool open_first_frame(std::string_view bytes, FirstFrame& out);
    IWICBitmapDecoder* decoder_for(std::string_view bytes);
    std::optional<Image> pixels_of(IWICBitmapSource* source);
    int64_t frame_bytes(IWICBitmapSource* frame, UINT w, UINT h);
    IWICImagingFactory* factory_ = nullptr;
};

}  // namespace vellora
