#include "platform/win32/wic_codec.h"

#include <shlwapi.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "pipeline/picture_levels.h"
#include "pipeline/reduced_rows.h"
#include "platform/files.h"
#include "platform/win32/utf.h"

namespace vellora {

namespace {

template <typename T>
struct Com {
    T* p = nullptr;
    ~Com() {
        if (p) p->Release();
    }
    T** out() { return &p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// What one decode may hold in all: its pixels at 4 bytes each, and the frame its decoder makes.
constexpr int64_t kDecodeBudget = kMostPixelsDecoded * 4;
// The most rows copied out of WIC at a time: a converter keeps its own copy of what it is asked
// for.
constexpr UINT kRowsACopy = 64;

// COM on the calling thread: pictures are also read ahead on a thread of the runtime's own.
void use_com_on_this_thread() {
    thread_local const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    (void)joined;
}

}  // namespace

struct WicCodec::FirstFrame {
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    UINT width = 0, height = 0;
};

WicCodec::WicCodec() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                     IID_PPV_ARGS(&factory_));
}

WicCodec::~WicCodec() {
    if (factory_) factory_->Release();
}

IWICBitmapDecoder* WicCodec::decoder_for(std::string_view bytes) {
    if (!factory_ || bytes.empty()) return nullptr;
    use_com_on_this_thread();
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                                        static_cast<UINT>(bytes.size()));
    if (!stream) return nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    factory_->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnLoad, &decoder);
    stream->Release();
    return decoder;
}

std::optional<PixelSize> WicCodec::measure_other(const std::string& path) {
    if (!factory_) return std::nullopt;
    Com<IWICBitmapDecoder> decoder;
    if (FAILED(factory_->CreateDecoderFromFilename(widen(path).c_str(), nullptr, GENERIC_READ,
                                                   WICDecodeMetadataCacheOnDemand, decoder.out())))
        return std::nullopt;
    Com<IWICBitmapFrameDecode> frame;
    UINT w = 0, h = 0;
    if (FAILED(decoder->GetFrame(0, frame.out())) || FAILED(frame->GetSize(&w, &h)) || !w || !h)
        return std::nullopt;
    return PixelSize{static_cast<int>(w), static_cast<int>(h)};
}

std::optional<Image> WicCodec::pixels_of(IWICBitmapSource* source) {
    Com<IWICFormatConverter> converter;
    if (FAILED(factory_->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(source, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                     nullptr, 0.0, WICBitmapPaletteTypeCustom)))
        return std::nullopt;
    UINT w = 0, h = 0;
    if (FAILED(converter->GetSize(&w, &h)) || !w || !h ||
        static_cast<int64_t>(w) * h > kMostPixelsDecoded)
        return std::nullopt;
    Image image(static_cast<int>(w), static_cast<int>(h));
    // A copy's bytes are counted in 32 bits: a row of over 2^24 pixels is copied fewer at a time.
    const UINT per_copy = static_cast<UINT>(std::clamp<int64_t>(UINT_MAX / (int64_t{w} * 4), 1, kRowsACopy));
    for (UINT top = 0; top < h; top += per_copy) {
        const UINT rows = std::min(per_copy, h - top);
        const WICRect band{0, static_cast<INT>(top), static_cast<INT>(w), static_cast<INT>(rows)};
        if (FAILED(converter->CopyPixels(&band, w * 4, rows * w * 4, reinterpret_cast<BYTE*>(image.row(static_cast<int>(top))))))
            return std::nullopt;
    }
    return image;
}

// The bytes of the frame as its decoder makes it, in its own pixel format (32 bits a pixel where
// WIC does not tell).
int64_t WicCodec::frame_bytes(IWICBitmapSource* frame, UINT w, UINT h) {
    WICPixelFormatGUID format{};
    Com<IWICComponentInfo> info;
    Com<IWICPixelFormatInfo> pixel;
    UINT bits = 0;
    if (FAILED(frame->GetPixelFormat(&format)) || FAILED(factory_->CreateComponentInfo(format, info.out())) ||
        FAILED(info->QueryInterface(IID_PPV_ARGS(pixel.out()))) || FAILED(pixel->GetBitsPerPixel(&bits)) || !bits)
        bits = 32;
    return (int64_t{w} * bits + 31) / 32 * 4 * h;
}


// The first frame of the bytes and its size; false when they hold no picture WIC reads.
bool WicCodec::open_first_frame(std::string_view bytes, FirstFrame& out) {
    out.decoder.p = decoder_for(bytes);
    return out.decoder && SUCCEEDED(out.decoder->GetFrame(0, out.frame.out())) &&
           SUCCEEDED(out.frame->GetSize(&out.width, &out.height)) && out.width && out.height;
}

std::optional<PixelSize> WicCodec::measure_other_bytes(std::string_view bytes) {
    FirstFrame first;
    if (!open_first_frame(bytes, first)) return std::nullopt;
    return PixelSize{static_cast<int>(first.width), static_cast<int>(first.height)};
}

// The part of the frame, reduced as its rows come: WIC converts bands of whole rows to our
// pixels (a cut of palette indexes smaller than a byte need not start on a whole byte, which
// WIC's decoders cannot do), and the part's columns of each go into the result.
std::optional<Image> WicCodec::decode_other_part(std::string_view bytes, int reduction, const Bounds& part) {
    FirstFrame first;
    if (!open_first_frame(bytes, first)) return std::nullopt;
    const UINT w = first.width, h = first.height;
    if (int64_t{w} * h > kMostPixelsDecoded) return std::nullopt;
    IWICBitmapSource* frame = first.frame.p;
    WICRect cut{0, 0, static_cast<INT>(w), static_cast<INT>(h)};
    if (part.width > 0 && part.height > 0) {
        cut = {part.left, part.top, std::min(part.width, static_cast<int>(w) - part.left),
               std::min(part.height, static_cast<int>(h) - part.top)};
        if (cut.X < 0 || cut.Y < 0 || cut.Width <= 0 || cut.Height <= 0) return std::nullopt;
    }
    // WIC's decoders of the formats left to it make their whole frame before any of it is
    // copied, and it is held beside ours and the reducer's sums; each band of whole rows copied
    // out is held too, and the converter's own copy of it in the frame's format. All of it must
    // stay within the budget, counted before anything is made: the bands are as many rows as the
    // rest leaves room for, up to kRowsACopy, and a picture whose single row will not fit counts
    // as undecodable.
    const int64_t frame_row = frame_bytes(frame, w, 1), row = int64_t{w} * 4;
    const int64_t held = frame_row * h + ReducedRows::bytes_held(cut.Width, cut.Height, reduction);
    const int64_t room = (kDecodeBudget - held) / (row + frame_row);
    const UINT band_rows = static_cast<UINT>(std::clamp<int64_t>(room, 1, std::min<int64_t>(kRowsACopy, cut.Height)));
    if (held + (row + frame_row) * band_rows > kDecodeBudget || row * band_rows > UINT_MAX) return std::nullopt;
    Com<IWICFormatConverter> converter;
    if (FAILED(factory_->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return std::nullopt;
    ReducedRows rows(cut.Width, cut.Height, reduction);
    std::vector<uint32_t> band(static_cast<size_t>(w) * band_rows);
    for (INT top = cut.Y; top < cut.Y + cut.Height; top += static_cast<INT>(band_rows)) {
        const UINT count = std::min(band_rows, static_cast<UINT>(cut.Y + cut.Height - top));
        const WICRect whole_rows{0, top, static_cast<INT>(w), static_cast<INT>(count)};
        if (FAILED(converter->CopyPixels(&whole_rows, w * 4, static_cast<UINT>(row * count), reinterpret_cast<BYTE*>(band.data()))))
            return std::nullopt;
        for (UINT i = 0; i < count; ++i)
            rows.add(top - cut.Y + static_cast<int>(i), 0, band.data() + static_cast<size_t>(i) * w + cut.X, cut.Width);
    }
    return rows.finished();
}

Image WicCodec::scale(const Image& source, int w, int h) {
    if (source.empty() || w <= 0 || h <= 0 || !factory_)
        return Image(std::max(w, 0), std::max(h, 0));
    Com<IWICBitmap> bitmap;
    Com<IWICBitmapScaler> scaler;
    if (FAILED(factory_->CreateBitmapFromMemory(
            static_cast<UINT>(source.width), static_cast<UINT>(source.height),
            GUID_WICPixelFormat32bppBGRA, static_cast<UINT>(source.width * 4),
            static_cast<UINT>(source.pixels.size() * 4),
            const_cast<BYTE*>(reinterpret_cast<const BYTE*>(source.pixels.data())),
            bitmap.out())) ||
        FAILED(factory_->CreateBitmapScaler(scaler.out())) ||
        FAILED(scaler->Initialize(bitmap.p, static_cast<UINT>(w), static_cast<UINT>(h),
                                  WICBitmapInterpolationModeFant)))
        return Image(w, h);
    std::optional<Image> scaled = pixels_of(scaler.p);
    return scaled ? std::move(*scaled) : Image(w, h);
}

namespace {
// The file a DIB would be: a file header in front, saying where the pixels start.
std::string bmp_file_of(std::string_view dib) {
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.data(), sizeof header);
    const size_t colours = header.biClrUsed ? header.biClrUsed : header.biBitCount <= 8 ? size_t{1} << header.biBitCount : 0;
    const size_t masks = header.biSize == sizeof(BITMAPINFOHEADER) && header.biCompression == BI_BITFIELDS ? 12 : 0;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfSize = static_cast<DWORD>(sizeof file + dib.size());
    file.bfOffBits = static_cast<DWORD>(sizeof file + header.biSize + masks + colours * 4);
    std::string bmp(reinterpret_cast<const char*>(&file), sizeof file);
    bmp.append(dib);
    return bmp;
}

std::string stream_bytes(IStream* stream) {
    STATSTG stat{};
    HGLOBAL global = nullptr;
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || FAILED(GetHGlobalFromStream(stream, &global)))
        return {};
    const void* data = GlobalLock(global);
    std::string bytes = data ? std::string(static_cast<const char*>(data), static_cast<size_t>(stat.cbSize.QuadPart)) : std::string();
    GlobalUnlock(global);
    return bytes;
}
}  // namespace

std::string WicCodec::png_from_dib(std::string_view dib) {
    if (!factory_ || dib.size() < sizeof(BITMAPINFOHEADER)) return {};
    const std::string bmp = bmp_file_of(dib);
    Com<IWICBitmapDecoder> decoder;
    decoder.p = decoder_for(bmp);
    Com<IWICBitmapFrameDecode> frame;
    Com<IStream> stream;
    Com<IWICBitmapEncoder> encoder;
    Com<IWICBitmapFrameEncode> out;
    if (!decoder || FAILED(decoder->GetFrame(0, frame.out())) ||
        FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.out())) ||
        FAILED(factory_->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) ||
        FAILED(encoder->Initialize(stream.p, WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(out.out(), nullptr)) || FAILED(out->Initialize(nullptr)) ||
        FAILED(out->WriteSource(frame.p, nullptr)) || FAILED(out->Commit()) || FAILED(encoder->Commit()))
        return {};
    return stream_bytes(stream.p);
}

}  // namespace vellora
