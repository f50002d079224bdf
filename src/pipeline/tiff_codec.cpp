#include "pipeline/tiff_codec.h"

#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "pipeline/exif.h"
#include "pipeline/picture_levels.h"
#include "pipeline/reduced_rows.h"
#include "platform/screens.h"

namespace vellora::tiff {

namespace {
// The most one strip or tile may take decoded, and the most the pixels of the rows read at once
// may take: a header may claim a strip as large as the picture, and each is read whole.
constexpr uint64_t kLargestBlock = 64u << 20;
// What libtiff may allocate at once besides: a strip's compressed bytes, its tables.
constexpr tmsize_t kLargestAllocation = 2 * kLargestBlock;
// Rows read fewer than a strip or tile at a time start on a multiple of this: subsampled YCbCr
// keeps its rows in blocks of up to four.
constexpr int kRowBlock = 4;

// The source as libtiff reads it, through its client procedures; nothing is written.
struct Stream {
    PictureSource& source;
    uint64_t at = 0;
    bool failed = false;  // libtiff has reported an error
};

Stream& stream_of(thandle_t handle) { return *static_cast<Stream*>(handle); }

tmsize_t read_stream(thandle_t handle, void* into, tmsize_t size) {
    Stream& stream = stream_of(handle);
    if (size <= 0) return 0;
    const size_t given = stream.source.read_at(stream.at, static_cast<char*>(into), static_cast<size_t>(size));
    stream.at += given;
    return static_cast<tmsize_t>(given);
}

tmsize_t write_nothing(thandle_t, void*, tmsize_t) { return 0; }

toff_t seek_stream(thandle_t handle, toff_t offset, int whence) {
    Stream& stream = stream_of(handle);
    const uint64_t from = whence == SEEK_CUR ? stream.at : whence == SEEK_END ? stream.source.size() : 0;
    const int64_t signed_offset = static_cast<int64_t>(offset);  // libtiff passes a negative one as its two's complement
    if (signed_offset < 0 && static_cast<uint64_t>(-signed_offset) > from) return static_cast<toff_t>(-1);
    stream.at = from + offset;
    return stream.at;
}

int close_stream(thandle_t) { return 0; }
toff_t stream_size(thandle_t handle) { return stream_of(handle).source.size(); }
int map_nothing(thandle_t, void**, toff_t*) { return 0; }
void unmap_nothing(thandle_t, void*, toff_t) {}

// libtiff's errors fail the decode; they and its warnings stay off the console. Each handle
// keeps its own, so decodes on several threads never share them.
int note_error(TIFF*, void* stream, const char*, const char*, va_list) {
    static_cast<Stream*>(stream)->failed = true;
    return 1;
}
int pass_over_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct OptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
struct TiffClose {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

// One decode's libtiff handle over a source, its first directory read.
class Tiff {
public:
    explicit Tiff(PictureSource& source) : stream_{source} {
        const std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
        if (!options) return;
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), note_error, &stream_);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), pass_over_warning, nullptr);
        TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kLargestAllocation);
        tif_.reset(TIFFClientOpenExt("picture", "rm", &stream_, read_stream, write_nothing, seek_stream, close_stream,
                                     stream_size, map_nothing, unmap_nothing, options.get()));
        uint32_t width = 0, height = 0;
        uint16_t orientation = ORIENTATION_TOPLEFT;
        if (!tif_ || !TIFFGetField(tif(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif(), TIFFTAG_IMAGELENGTH, &height))
            return;
        if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX) return;
        TIFFGetFieldDefaulted(tif(), TIFFTAG_ORIENTATION, &orientation);
        stored_ = {static_cast<int>(width), static_cast<int>(height)};
        orientation_ = orientation >= 1 && orientation <= 8 ? orientation : 1;
    }
    bool read() const { return stored_.width > 0; }
    TIFF* tif() const { return tif_.get(); }
    bool failed() const { return stream_.failed; }
    PixelSize stored() const { return stored_; }
    int orientation() const { return orientation_; }
    bool within_budget() const { return pixels_of(stored_) <= kMostPixelsDecoded; }

private:
    Stream stream_;
    std::unique_ptr<TIFF, TiffClose> tif_;
    PixelSize stored_;
    int orientation_ = 1;
};

uint16_t field_of(TIFF* tif, ttag_t tag) {
    uint16_t value = 0;
    TIFFGetFieldDefaulted(tif, tag, &value);
    return value;
}

// How the picture is cut: in strips the picture's width across, or in tiles.
struct Blocks {
    bool tiled = false;
    int width = 0, height = 0;
};

std::optional<Blocks> blocks_of(const Tiff& t) {
    TIFF* tif = t.tif();
    Blocks b;
    b.tiled = TIFFIsTiled(tif);
    uint32_t width = static_cast<uint32_t>(t.stored().width), height = 0;
    if (b.tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &height);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &height);
        height = std::min(height, static_cast<uint32_t>(t.stored().height));
    }
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX) return std::nullopt;
    b.width = static_cast<int>(width), b.height = static_cast<int>(height);
    // What one takes decoded, every plane of it.
    const uint64_t plane = b.tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
    const bool separate = field_of(tif, TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE;
    if (plane == 0 || plane * (separate ? field_of(tif, TIFFTAG_SAMPLESPERPIXEL) : 1) > kLargestBlock) return std::nullopt;
    return b;
}

// Reads a band of the stored picture, its top on a strip's or tile's or a multiple of kRowBlock
// rows below it, its left on a tile's, as 0xAARRGGBB, top row first.
class PixelReader {
public:
    virtual ~PixelReader() = default;
    virtual bool read(const Bounds& band, uint32_t* out) = 0;
};

// libtiff's packed ABGR as a pixel of ours, its colour divided by its alpha where libtiff
// multiplied it.
uint32_t argb_of(uint32_t abgr, bool multiplied) {
    const uint32_t a = TIFFGetA(abgr);
    uint32_t r = TIFFGetR(abgr), g = TIFFGetG(abgr), b = TIFFGetB(abgr);
    if (a == 0) return 0;
    if (a < 255 && multiplied) {
        const auto divided = [a](uint32_t c) { return std::min(255u, (c * 255 + a / 2) / a); };
        r = divided(r), g = divided(g), b = divided(b);
    }
    return a << 24 | r << 16 | g << 8 | b;
}

// libtiff 4.5.0 refuses an uncompressed tile its own read buffer, grown a kilobyte at a time, does
// not hold exactly; given a buffer of exactly a tile's bytes, it reads the tiles into that.
void give_tile_buffer(TIFF* tif, std::vector<unsigned char>& buffer) {
    if (!TIFFIsTiled(tif) || field_of(tif, TIFFTAG_COMPRESSION) != COMPRESSION_NONE) return;
    buffer.resize(static_cast<size_t>(TIFFTileSize64(tif)));
    TIFFReadBufferSetup(tif, buffer.data(), static_cast<tmsize_t>(buffer.size()));
}

// Every kind libtiff turns to RGBA itself: palette, grey and min-is-white, RGB, YCbCr, 8-bit
// CMYK, CIELab, 16-bit samples, either alpha. Its rows come as stored: the orientation asked for
// is the picture's own.
class RgbaReader final : public PixelReader {
public:
    explicit RgbaReader(TIFF* tif) {
        char message[1024];
        began_ = TIFFRGBAImageBegin(&image_, tif, 1, message);
        if (!began_) return;
        give_tile_buffer(tif, tile_);
        image_.req_orientation = image_.orientation;
        show_lab_white_as_white();
        // Unassociated alpha is multiplied in as libtiff reads it, but for contiguous grey: that
        // it passes as it is stored.
        const bool grey = image_.photometric == PHOTOMETRIC_MINISBLACK || image_.photometric == PHOTOMETRIC_MINISWHITE;
        multiplied_ = !(image_.alpha == EXTRASAMPLE_UNASSALPHA && grey && image_.isContig);
    }
    ~RgbaReader() override {
        if (began_) TIFFRGBAImageEnd(&image_);
    }
    RgbaReader(const RgbaReader&) = delete;
    RgbaReader& operator=(const RgbaReader&) = delete;
    bool began() const { return began_; }

    bool read(const Bounds& band, uint32_t* out) override {
        image_.col_offset = band.left;
        image_.row_offset = band.top;
        if (!TIFFRGBAImageGet(&image_, out, static_cast<uint32_t>(band.width), static_cast<uint32_t>(band.height)))
            return false;
        std::transform(out, out + static_cast<size_t>(band.width) * band.height, out,
                       [this](uint32_t abgr) { return argb_of(abgr, multiplied_); });
        return true;
    }

private:
    // libtiff shows CIELab on sRGB from the reference white the file names (D50 where it names
    // none) without adapting it to the display's: its white came out yellow (255, 252, 222). Its
    // conversion is set up again relative to sRGB's own white, D65, as browsers show Lab.
    void show_lab_white_as_white() {
        if (image_.photometric != PHOTOMETRIC_CIELAB || !image_.cielab) return;
        const TIFFDisplay display = image_.cielab->display;
        float d65[3] = {95.047f, 100.0f, 108.883f};
        TIFFCIELabToRGBInit(image_.cielab, &display, d65);
    }

    TIFFRGBAImage image_{};
    bool began_ = false;
    bool multiplied_ = true;
    std::vector<unsigned char> tile_;
};

// How the samples of a kind libtiff does not turn to RGBA are laid out and what they mean.
struct Samples {
    uint16_t photometric = 0;
    int bits = 0;
    bool floating = false;  // 32-bit IEEE floats, 0 to 1
    int per_pixel = 0;
    int colours = 0;        // 1 grey, 3 RGB, 4 CMYK
    int alpha = -1;         // the sample that is alpha, or none
    bool associated = false;
    bool separate = false;  // a plane for each sample
};

int colours_of(TIFF* tif, uint16_t photometric) {
    switch (photometric) {
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_MINISWHITE: return 1;
        case PHOTOMETRIC_RGB: return 3;
        case PHOTOMETRIC_SEPARATED: return field_of(tif, TIFFTAG_INKSET) == INKSET_CMYK ? 4 : 0;
        default: return 0;
    }
}

// Grey, RGB and CMYK of any depth up to 16 bits (12-bit, 16-bit CMYK) or of 32-bit floats,
// either planar configuration; nullopt for any other kind.
std::optional<Samples> samples_of(TIFF* tif) {
    Samples s;
    s.photometric = field_of(tif, TIFFTAG_PHOTOMETRIC);
    s.bits = field_of(tif, TIFFTAG_BITSPERSAMPLE);
    const uint16_t format = field_of(tif, TIFFTAG_SAMPLEFORMAT);
    s.floating = format == SAMPLEFORMAT_IEEEFP;
    s.per_pixel = field_of(tif, TIFFTAG_SAMPLESPERPIXEL);
    s.colours = colours_of(tif, s.photometric);
    s.separate = field_of(tif, TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE;
    const bool whole_numbers = format == SAMPLEFORMAT_UINT && s.bits >= 1 && s.bits <= 16;
    if (!(whole_numbers || (s.floating && s.bits == 32)) || s.colours == 0 || s.per_pixel < s.colours)
        return std::nullopt;
    uint16_t extra = 0;
    uint16_t* meanings = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &meanings) && extra > 0 && s.per_pixel > s.colours &&
        (meanings[0] == EXTRASAMPLE_ASSOCALPHA || meanings[0] == EXTRASAMPLE_UNASSALPHA)) {
        s.alpha = s.colours;
        s.associated = meanings[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    return s;
}

float clamped(float v) { return v > 0 ? std::min(v, 1.0f) : 0.0f; }  // NaN too is 0
uint32_t eight_bits(float v) { return static_cast<uint32_t>(clamped(v) * 255 + 0.5f); }

// Sample index of a row, 0 to 1: floats and 16 bits as libtiff gives them, in the machine's order;
// any other depth packed, its first bit highest.
float sample_at(const Samples& s, const unsigned char* row, int64_t index) {
    if (s.floating) {
        float v;
        std::memcpy(&v, row + index * 4, sizeof v);
        return clamped(v);
    }
    if (s.bits == 16) {
        uint16_t v;
        std::memcpy(&v, row + index * 2, sizeof v);
        return v / 65535.0f;
    }
    const uint64_t bit = static_cast<uint64_t>(index) * s.bits;
    const unsigned char* p = row + bit / 8;
    const int shift = static_cast<int>(bit % 8), bytes = (shift + s.bits + 7) / 8;
    uint32_t window = 0;
    for (int i = 0; i < bytes; ++i) window = window << 8 | p[i];
    const uint32_t top = (1u << s.bits) - 1;
    return static_cast<float>(window >> (bytes * 8 - shift - s.bits) & top) / static_cast<float>(top);
}

// The rows of one strip or tile: a row of each plane, or of the one holding every sample.
struct BlockRows {
    std::vector<const unsigned char*> planes;  // a plane for each sample when separate
    int64_t stride = 0;                        // the bytes a row of a plane takes

    float sample(const Samples& s, int row, int x, int which) const {
        const int64_t at = row * stride;
        if (s.separate) return sample_at(s, planes[which] + at, x);
        return sample_at(s, planes[0] + at, int64_t{x} * s.per_pixel + which);
    }
};

uint32_t pixel_at(const Samples& s, const BlockRows& block, int row, int x) {
    const auto sample = [&](int which) { return block.sample(s, row, x, which); };
    float r, g, b;
    switch (s.photometric) {
        case PHOTOMETRIC_MINISBLACK: r = g = b = sample(0); break;
        case PHOTOMETRIC_MINISWHITE: r = g = b = 1 - sample(0); break;
        case PHOTOMETRIC_RGB: r = sample(0), g = sample(1), b = sample(2); break;
        default: {  // CMYK: each ink takes its share of what black leaves
            const float white = 1 - sample(3);
            r = (1 - sample(0)) * white, g = (1 - sample(1)) * white, b = (1 - sample(2)) * white;
        }
    }
    const float a = s.alpha >= 0 ? sample(s.alpha) : 1.0f;
    if (a <= 0) return 0;
    if (s.associated) r /= a, g /= a, b /= a;
    return eight_bits(a) << 24 | eight_bits(r) << 16 | eight_bits(g) << 8 | eight_bits(b);
}

// The kinds TIFFRGBAImage refuses, read a strip or tile at a time with TIFFReadEncodedStrip and
// TIFFReadEncodedTile and turned to pixels here.
class SampleReader final : public PixelReader {
public:
    SampleReader(TIFF* tif, const Samples& samples, const Blocks& blocks) : tif_(tif), s_(samples), blocks_(blocks) {
        const int planes = s_.separate ? std::min(s_.per_pixel, s_.alpha >= 0 ? s_.alpha + 1 : s_.colours) : 1;
        const uint64_t plane_bytes = blocks_.tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
        buffers_.assign(static_cast<size_t>(planes), std::vector<unsigned char>(static_cast<size_t>(plane_bytes)));
        rows_.stride = static_cast<int64_t>(blocks_.tiled ? TIFFTileRowSize64(tif) : TIFFScanlineSize64(tif));
        for (const std::vector<unsigned char>& plane : buffers_) rows_.planes.push_back(plane.data());
    }

    bool read(const Bounds& band, uint32_t* out) override {
        const int block_top = band.top / blocks_.height * blocks_.height;
        for (int left = band.left; left < right_of(band); left += blocks_.width) {
            if (!load(left, band, block_top)) return false;
            const int columns = std::min(blocks_.width, right_of(band) - left);
            for (int y = band.top; y < bottom_of(band); ++y) {
                uint32_t* to = out + static_cast<size_t>(y - band.top) * band.width + (left - band.left);
                for (int x = 0; x < columns; ++x) to[x] = pixel_at(s_, rows_, y - block_top, blocks_.tiled ? x : left + x);
            }
        }
        return true;
    }

private:
    // Every plane of the strip or tile at (left, band.top), as far down as the band reaches.
    bool load(int left, const Bounds& band, int block_top) {
        const uint32_t x = static_cast<uint32_t>(left), y = static_cast<uint32_t>(band.top);
        const tmsize_t wanted = static_cast<tmsize_t>(rows_.stride * (bottom_of(band) - block_top));
        for (size_t p = 0; p < buffers_.size(); ++p) {
            const uint16_t plane = static_cast<uint16_t>(p);
            void* into = buffers_[p].data();
            const tmsize_t got = blocks_.tiled ? TIFFReadEncodedTile(tif_, TIFFComputeTile(tif_, x, y, 0, plane), into,
                                                                     static_cast<tmsize_t>(buffers_[p].size()))
                                               : TIFFReadEncodedStrip(tif_, TIFFComputeStrip(tif_, y, plane), into, wanted);
            if (got < wanted) return false;
        }
        return true;
    }

    TIFF* tif_;
    Samples s_;
    Blocks blocks_;
    std::vector<std::vector<unsigned char>> buffers_;
    BlockRows rows_;
};

// The reader for the picture's kind: libtiff's own where it reads the kind, else ours; nullptr
// where neither does.
std::unique_ptr<PixelReader> reader_for(const Tiff& t, const Blocks& blocks) {
    auto rgba = std::make_unique<RgbaReader>(t.tif());
    if (rgba->began()) return rgba;
    const std::optional<Samples> samples = samples_of(t.tif());
    if (!samples) return nullptr;
    return std::make_unique<SampleReader>(t.tif(), *samples, blocks);
}

// How the clip is read: the blocks it lies in, the columns read with it (a strip's are the
// picture's width across, a tile's begin on its left edge), and the rows read at once: a strip's
// or tile's, or as many as kLargestBlock allows in whole blocks of kRowBlock.
struct Reading {
    Blocks blocks;
    int left = 0, span = 0;
    int rows = 0;
};

std::optional<Reading> reading_for(const Tiff& t, const Bounds& clip) {
    const std::optional<Blocks> blocks = blocks_of(t);
    if (!blocks) return std::nullopt;
    Reading r{*blocks, 0, t.stored().width, 0};
    if (blocks->tiled) {
        r.left = clip.left / blocks->width * blocks->width;
        const int64_t right = (int64_t{right_of(clip)} + blocks->width - 1) / blocks->width * blocks->width;
        r.span = static_cast<int>(std::min<int64_t>(right, t.stored().width)) - r.left;
    }
    const int64_t fit = static_cast<int64_t>(kLargestBlock / 4) / r.span;
    r.rows = fit >= blocks->height ? blocks->height : static_cast<int>(fit / kRowBlock * kRowBlock);
    if (r.rows == 0) return std::nullopt;  // not even a few rows fit
    return r;
}

// The strips or tiles the clip covers, from the top, a band of rows at a time: read, then
// reduced, then let go.
bool reduce_blocks(const Tiff& t, PixelReader& reader, const Reading& r, const Bounds& clip, ReducedRows& rows,
                   const DecodeWatch* watch) {
    std::vector<uint32_t> band(static_cast<size_t>(r.span) * r.rows);
    const int height = r.blocks.height;
    for (int block = clip.top / height * height; block < bottom_of(clip); block += height) {
        const int end = std::min(block + height, bottom_of(clip));
        for (int top = block; top < end; top += r.rows) {
            if (watch && watch->is_dropped()) return false;
            const int count = std::min(r.rows, end - top);
            if (!reader.read({r.left, top, r.span, count}, band.data()) || t.failed()) return false;
            for (int y = std::max(top, clip.top); y < top + count; ++y) {
                const uint32_t* row = band.data() + static_cast<size_t>(y - top) * r.span;
                rows.add(y - clip.top, 0, row + (clip.left - r.left), clip.width);
            }
        }
    }
    return true;
}

// The part of the picture as it is stored, at the reduction.
std::optional<Image> decode_stored(const Tiff& t, int reduction, const Bounds& part, const DecodeWatch* watch) {
    const Bounds clip = part_within(part, t.stored());
    if (clip.width <= 0 || clip.height <= 0) return std::nullopt;
    if (ReducedRows::bytes_held(clip.width, clip.height, reduction) > kMostPixelsDecoded * 4) return std::nullopt;
    const std::optional<Reading> reading = reading_for(t, clip);
    if (!reading) return std::nullopt;
    const std::unique_ptr<PixelReader> reader = reader_for(t, reading->blocks);
    if (!reader || t.failed()) return std::nullopt;
    ReducedRows rows(clip.width, clip.height, reduction, watch);
    if (!reduce_blocks(t, *reader, *reading, clip, rows, watch)) return std::nullopt;
    return rows.finished();
}
}  // namespace

std::optional<PixelSize> measure(PictureSource& source) {
    const Tiff t(source);
    if (!t.read()) return std::nullopt;
    const PixelSize stored = t.stored();
    if (turns_a_quarter(t.orientation())) return PixelSize{stored.height, stored.width};
    return stored;
}

std::optional<Image> decode_part(PictureSource& source, int reduction, const Bounds& part,
                                 const DecodeWatch* watch) {
    const Tiff t(source);
    if (!t.read() || reduction < 1 || !t.within_budget()) return std::nullopt;
    if (t.orientation() == 1) return decode_stored(t, reduction, part, watch);
    std::optional<Image> stored = decode_stored(t, reduction, {}, watch);
    if (!stored) return std::nullopt;
    return part_of_upright(stand_upright(*stored, t.orientation()), reduction, part);
}

bool decodes_top_alone(PictureSource& source) {
    const Tiff t(source);
    return t.read() && t.orientation() == 1 && !TIFFIsTiled(t.tif()) && TIFFLastDirectory(t.tif());
}

}  // namespace vellora::tiff
