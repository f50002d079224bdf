#include "pipeline/png_codec.h"

#include <spng.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "pipeline/exif.h"
#include "pipeline/picture_levels.h"
#include "pipeline/reduced_rows.h"
#include "platform/screens.h"

namespace vellora::png {

namespace {
// What the chunks beside the pixels may take: text, colour profiles, unknown chunks. A picture
// with more is refused rather than read.
constexpr size_t kLargestChunk = 64u << 20;
constexpr size_t kChunkCache = 64u << 20;

// The source read forward from its beginning, as libspng asks for it.
struct Stream {
    PictureSource& source;
    uint64_t at = 0;
};

int read_stream(spng_ctx*, void* user, void* into, size_t length) {
    Stream& stream = *static_cast<Stream*>(user);
    const size_t given = stream.source.read_at(stream.at, static_cast<char*>(into), length);
    stream.at += given;
    return given == length ? 0 : SPNG_IO_EOF;
}

// One decode's libspng context over a source, its header read.
class Png {
public:
    explicit Png(PictureSource& source) : stream_{source}, ctx_(spng_ctx_new(0)) {
        if (!ctx_ || spng_set_png_stream(ctx_.get(), read_stream, &stream_) ||
            spng_set_chunk_limits(ctx_.get(), kLargestChunk, kChunkCache) || spng_get_ihdr(ctx_.get(), &ihdr_))
            return;
        read_ = ihdr_.width > 0 && ihdr_.height > 0;
        spng_exif exif{};
        if (spng_get_exif(ctx_.get(), &exif) == 0 && exif.data)
            orientation_ = exif_block_orientation(std::string_view(exif.data, exif.length));
    }
    bool read() const { return read_; }
    spng_ctx* ctx() { return ctx_.get(); }
    int width() const { return static_cast<int>(ihdr_.width); }
    int height() const { return static_cast<int>(ihdr_.height); }
    int orientation() const { return orientation_; }
    bool interlaced() const { return ihdr_.interlace_method != 0; }
    // Gamma as a browser applies it: from gAMA only where no sRGB or colour profile says more.
    int decode_flags() {
        uint8_t intent = 0;
        spng_iccp iccp{};
        const bool described = spng_get_srgb(ctx(), &intent) == 0 || spng_get_iccp(ctx(), &iccp) == 0;
        return SPNG_DECODE_TRNS | (described ? 0 : SPNG_DECODE_GAMMA);
    }

private:
    struct Free {
        void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
    };
    Stream stream_;
    std::unique_ptr<spng_ctx, Free> ctx_;
    spng_ihdr ihdr_{};
    bool read_ = false;
    int orientation_ = 1;
};

// The clip's columns of an RGBA8 row, as 0xAARRGGBB, into row y of the reduced rows: a run of
// pixels at a time, so that however wide the picture, no more than a run is held converted.
void add_row(ReducedRows& rows, int y, const uint8_t* rgba, const Bounds& clip) {
    constexpr int kRun = 4096;
    uint32_t run[kRun];
    for (int x = 0; x < clip.width; x += kRun) {
        const int count = std::min(kRun, clip.width - x);
        const uint8_t* p = rgba + (static_cast<size_t>(clip.left) + x) * 4;
        for (int i = 0; i < count; ++i, p += 4)
            run[i] = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        rows.add(y, x, run, count);
    }
}

// Rows decoded one at a time, down to the clip's last: the rows above it are decoded and passed
// over, as a PNG's rows can only be read in order. A file that ends early keeps what decoded.
bool reduce_rows(Png& png, const Bounds& clip, ReducedRows& rows, const DecodeWatch* watch) {
    std::vector<uint8_t> row(static_cast<size_t>(png.width()) * 4);
    if (spng_decode_image(png.ctx(), nullptr, 0, SPNG_FMT_RGBA8, png.decode_flags() | SPNG_DECODE_PROGRESSIVE))
        return false;
    for (int y = 0; y < bottom_of(clip); ++y) {
        if (watch && watch->is_dropped()) return false;
        const int result = spng_decode_row(png.ctx(), row.data(), row.size());
        if (result != 0 && result != SPNG_EOI) return y > clip.top;
        if (y >= clip.top) add_row(rows, y - clip.top, row.data(), clip);
    }
    return true;
}

// An interlaced picture comes a pass at a time, each pass over all its rows: it is decoded whole,
// within the budget, then reduced.
bool reduce_interlaced(Png& png, const Bounds& clip, ReducedRows& rows) {
    size_t bytes = 0;
    if (spng_decoded_image_size(png.ctx(), SPNG_FMT_RGBA8, &bytes)) return false;
    // Left unset: the pages a file too short for its header never fills are never touched.
    const std::unique_ptr<uint8_t[]> whole(new (std::nothrow) uint8_t[bytes]);
    if (!whole || spng_decode_image(png.ctx(), whole.get(), bytes, SPNG_FMT_RGBA8, png.decode_flags())) return false;
    const size_t stride = static_cast<size_t>(png.width()) * 4;
    for (int y = 0; y < clip.height; ++y) add_row(rows, y, whole.get() + stride * static_cast<size_t>(clip.top + y), clip);
    return true;
}

// The part of the picture as it is stored, at the reduction.
std::optional<Image> decode_stored(Png& png, int reduction, const Bounds& part, const DecodeWatch* watch) {
    const Bounds clip = part_within(part, {png.width(), png.height()});
    if (clip.width <= 0 || clip.height <= 0) return std::nullopt;
    // What the decode holds: the reduced rows, and a row of the picture as libspng gives it, or
    // for an interlaced picture all of it.
    const int64_t given = int64_t{png.width()} * 4 * (png.interlaced() ? png.height() : 1);
    if (ReducedRows::bytes_held(clip.width, clip.height, reduction) + given > kMostPixelsDecoded * 4) return std::nullopt;
    ReducedRows rows(clip.width, clip.height, reduction, watch);
    const bool decoded = png.interlaced() ? reduce_interlaced(png, clip, rows) : reduce_rows(png, clip, rows, watch);
    if (!decoded) return std::nullopt;
    return rows.finished();
}
}  // namespace

std::optional<PixelSize> measure(PictureSource& source) {
    Png png(source);
    if (!png.read()) return std::nullopt;
    if (turns_a_quarter(png.orientation())) return PixelSize{png.height(), png.width()};
    return PixelSize{png.width(), png.height()};
}

std::optional<Image> decode_part(PictureSource& source, int reduction, const Bounds& part,
                                 const DecodeWatch* watch) {
    Png png(source);
    if (!png.read() || reduction < 1) return std::nullopt;
    if (png.orientation() == 1) return decode_stored(png, reduction, part, watch);
    std::optional<Image> stored = decode_stored(png, reduction, {}, watch);
    if (!stored) return std::nullopt;
    return part_of_upright(stand_upright(*stored, png.orientation()), reduction, part);
}

bool decodes_top_alone(PictureSource& source) {
    Png png(source);
    return png.read() && !png.interlaced() && png.orientation() == 1;
}

}  // namespace vellora::png
