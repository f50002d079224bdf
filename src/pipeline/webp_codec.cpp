#include "pipeline/webp_codec.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "pipeline/exif.h"
#include "pipeline/picture_levels.h"
#include "pipeline/reduced_rows.h"
#include "platform/screens.h"

namespace vellora::webp {

namespace {
int ceil_div(int a, int b) { return (a + b - 1) / b; }

WebPData data_of(std::string_view bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

struct Features {
    WebPBitstreamFeatures bitstream{};
    int orientation = 1;
};

uint32_t little_endian(const char* bytes) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

// The EXIF chunk of an extended file, where its orientation is: it comes after the pixels, so
// the chunks are walked by their headers, never read whole.
int orientation_of(PictureSource& source) {
    constexpr uint8_t kExifFlag = 0x08;
    char header[21];
    if (source.read_at(0, header, sizeof header) < sizeof header || std::string_view(header + 12, 4) != "VP8X" ||
        !(static_cast<unsigned char>(header[20]) & kExifFlag))
        return 1;
    const uint64_t end = std::min<uint64_t>(source.size(), uint64_t{little_endian(header + 4)} + 8);
    for (uint64_t at = 12; at + 8 <= end;) {
        char chunk[8];
        if (source.read_at(at, chunk, 8) < 8) return 1;
        const uint32_t size = little_endian(chunk + 4);
        if (std::string_view(chunk, 4) == "EXIF") {
            std::string block(std::min<uint64_t>(size, end - at - 8), '\0');
            block.resize(source.read_at(at + 8, block.data(), block.size()));
            return exif_block_orientation(block);
        }
        at += 8 + uint64_t{size} + (size & 1);
    }
    return 1;
}

// The features libwebp finds in the first bytes, where the headers are.
std::optional<Features> features_of(PictureSource& source) {
    constexpr size_t kHeaderBytes = 64 * 1024;
    const std::string start = source.start(kHeaderBytes);
    Features f;
    if (WebPGetFeatures(reinterpret_cast<const uint8_t*>(start.data()), start.size(), &f.bitstream) != VP8_STATUS_OK ||
        f.bitstream.width <= 0 || f.bitstream.height <= 0)
        return std::nullopt;
    f.orientation = orientation_of(source);
    return f;
}

// A cut at the picture's own size starts on even pixels (libwebp starts it there), and takes a
// pixel or two more on every side where the picture has them: a lossy picture's colours are
// smoothed across its blocks as they decode, and a cut without the pixels around it comes out
// otherwise at its edges. What is more is left out after.
Bounds cut_with_margin(const Bounds& clip, PixelSize picture) {
    const int left = std::max(clip.left - 2, 0) & ~1, top = std::max(clip.top - 2, 0) & ~1;
    const int right = std::min(right_of(clip) + 2, picture.width), bottom = std::min(bottom_of(clip) + 2, picture.height);
    return {left, top, right - left, bottom - top};
}

// Reduced, libwebp scales the cut to the reduced size as one, each pixel the mean of what it
// covers.
std::optional<Image> decode_still(std::string_view bytes, PixelSize picture, int reduction, const Bounds& clip) {
    const Bounds cut = reduction == 1 ? cut_with_margin(clip, picture) : clip;
    const int extra_x = clip.left - cut.left, extra_y = clip.top - cut.top;
    const int width = reduction == 1 ? cut.width : ceil_div(clip.width, reduction);
    const int height = reduction == 1 ? cut.height : ceil_div(clip.height, reduction);
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return std::nullopt;
    config.options.use_cropping = 1;
    config.options.crop_left = cut.left;
    config.options.crop_top = cut.top;
    config.options.crop_width = cut.width;
    config.options.crop_height = cut.height;
    if (reduction > 1) {
        config.options.use_scaling = 1;
        config.options.scaled_width = width;
        config.options.scaled_height = height;
    }
    Image image(width, height, 0u);
    config.output.colorspace = MODE_BGRA;  // 0xAARRGGBB in memory, as our pixels are
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<uint8_t*>(image.pixels.data());
    config.output.u.RGBA.stride = width * 4;
    config.output.u.RGBA.size = image.pixels.size() * 4;
    const VP8StatusCode status =
        WebPDecode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) return std::nullopt;
    if (reduction > 1 || (image.width == clip.width && image.height == clip.height)) return image;
    // The margin left out where the pixels lie, each row moved up to its place: never a second
    // copy of the part.
    for (int y = 0; y < clip.height; ++y)
        std::memmove(image.pixels.data() + static_cast<size_t>(y) * clip.width, image.row(y + extra_y) + extra_x,
                     static_cast<size_t>(clip.width) * sizeof(uint32_t));
    image.width = clip.width;
    image.height = clip.height;
    image.pixels.resize(static_cast<size_t>(clip.width) * clip.height);
    return image;
}

// An animation decoder over the bytes, its canvas within the budget.
struct AnimDecoder {
    struct Free {
        void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
    };
    std::unique_ptr<WebPAnimDecoder, Free> decoder;
    WebPAnimInfo info{};

    // libwebp makes two canvases as it opens an animation, the frame shown and the one before:
    // the canvas the header claims is weighed first, both in the budget.
    explicit AnimDecoder(std::string_view bytes) {
        WebPBitstreamFeatures claimed;
        if (WebPGetFeatures(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &claimed) != VP8_STATUS_OK ||
            int64_t{claimed.width} * claimed.height * 2 > kMostPixelsDecoded)
            return;
        WebPAnimDecoderOptions options;
        if (!WebPAnimDecoderOptionsInit(&options)) return;
        options.color_mode = MODE_BGRA;
        const WebPData data = data_of(bytes);
        decoder.reset(WebPAnimDecoderNew(&data, &options));
        if (decoder && !WebPAnimDecoderGetInfo(decoder.get(), &info)) decoder.reset();
    }
    explicit operator bool() const { return decoder != nullptr; }
    int width() const { return static_cast<int>(info.canvas_width); }
    int height() const { return static_cast<int>(info.canvas_height); }
    // The next frame composed on the canvas, and when it ends (milliseconds from the start).
    const uint32_t* next(int& ends_at) {
        uint8_t* canvas = nullptr;
        if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &ends_at)) return nullptr;
        return reinterpret_cast<const uint32_t*>(canvas);
    }
};

// The first frame of an animation, as a still.
std::optional<Image> decode_first_frame(std::string_view bytes, int reduction, const Bounds& clip) {
    AnimDecoder anim(bytes);
    int ends_at = 0;
    const uint32_t* canvas = anim ? anim.next(ends_at) : nullptr;
    if (!canvas) return std::nullopt;
    ReducedRows rows(clip.width, clip.height, reduction);
    for (int y = 0; y < clip.height; ++y)
        rows.add(y, 0, canvas + static_cast<size_t>(clip.top + y) * anim.width() + clip.left, clip.width);
    return rows.finished();
}

// libwebp holds a lossless picture whole at its own size as it decodes it, whatever the part and
// the reduction (its pixels may copy any pixel before them), as it does an animation's canvas: a
// large one decodes alone, so that several at once never hold a gigabyte each.
bool held_whole_by_libwebp(const Features& f) {
    constexpr int64_t kLargeHeldWhole = 16'000'000;
    return (f.bitstream.format == 2 || f.bitstream.has_animation) &&
           int64_t{f.bitstream.width} * f.bitstream.height > kLargeHeldWhole;
}

std::optional<Image> decode_stored(std::string_view bytes, const Features& f, int reduction, const Bounds& part) {
    const Bounds clip = part_within(part, {f.bitstream.width, f.bitstream.height});
    if (clip.width <= 0 || clip.height <= 0) return std::nullopt;
    if (ReducedRows::bytes_held(clip.width, clip.height, reduction) > kMostPixelsDecoded * 4) return std::nullopt;
    static std::mutex one_held_whole;
    std::unique_lock alone(one_held_whole, std::defer_lock);
    if (held_whole_by_libwebp(f)) alone.lock();
    return f.bitstream.has_animation ? decode_first_frame(bytes, reduction, clip)
                                     : decode_still(bytes, {f.bitstream.width, f.bitstream.height}, reduction, clip);
}
}  // namespace

std::optional<PixelSize> measure(PictureSource& source) {
    const std::optional<Features> f = features_of(source);
    if (!f) return std::nullopt;
    if (turns_a_quarter(f->orientation)) return PixelSize{f->bitstream.height, f->bitstream.width};
    return PixelSize{f->bitstream.width, f->bitstream.height};
}

std::optional<Image> decode_part(PictureSource& source, int reduction, const Bounds& part,
                                 const DecodeWatch*) {
    const std::optional<Features> f = features_of(source);
    if (!f || reduction < 1) return std::nullopt;
    const std::string_view bytes = source.whole();
    if (f->orientation == 1) return decode_stored(bytes, *f, reduction, part);
    std::optional<Image> stored = decode_stored(bytes, *f, reduction, {});
    if (!stored) return std::nullopt;
    return part_of_upright(stand_upright(*stored, f->orientation), reduction, part);
}

bool decodes_top_alone(PictureSource& source) {
    const std::optional<Features> f = features_of(source);
    return f && f->orientation == 1 && !f->bitstream.has_animation;
}

std::vector<AnimationFrame> animation(PictureSource& source) {
    const std::optional<Features> f = features_of(source);
    if (!f || !f->bitstream.has_animation) return {};
    AnimDecoder anim(source.whole());
    if (!anim || anim.info.frame_count < 2 ||
        int64_t{anim.width()} * anim.height() * anim.info.frame_count > kLargestAnimationPixels ||
        anim.info.frame_count > kMostAnimationFrames)
        return {};
    std::vector<AnimationFrame> frames;
    int ended = 0;
    for (uint32_t i = 0; i < anim.info.frame_count; ++i) {
        int ends_at = 0;
        const uint32_t* canvas = anim.next(ends_at);
        if (!canvas) break;
        Image image(anim.width(), anim.height());
        std::copy_n(canvas, image.pixels.size(), image.pixels.data());
        frames.push_back({std::move(image), std::max(ends_at - ended, 20)});
        ended = ends_at;
    }
    if (frames.size() < 2) return {};
    for (AnimationFrame& frame : frames) frame.image = stand_upright(frame.image, f->orientation);
    return frames;
}

}  // namespace vellora::webp
