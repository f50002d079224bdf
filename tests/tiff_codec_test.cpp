// TIFF decoded through libtiff by the pipeline itself, the same on both faces, from fixtures
// libtiff writes here: each colour kind, depth and planar configuration against the pixels it
// holds; strips and tiles, compressed or not, their parts and reductions against the pixels they
// stand for; pictures stood upright by their Orientation; strips cut short or garbled refused;
// and a few hundred bytes claiming a picture no decode should make at once.
#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "peak_memory.h"
#include "pipeline/picture_levels.h"
#include "pipeline/tiff_codec.h"
#include "platform/screens.h"
#include "support.h"

namespace vellora::testing {
namespace {

// A TIFF written to memory through libtiff's client procedures.
struct Memory {
    std::string bytes;
    uint64_t at = 0;
};
Memory& memory_of(thandle_t handle) { return *static_cast<Memory*>(handle); }
tmsize_t memory_read(thandle_t handle, void* into, tmsize_t size) {
    Memory& m = memory_of(handle);
    const size_t n = m.at >= m.bytes.size() ? 0 : std::min(static_cast<size_t>(size), m.bytes.size() - m.at);
    std::memcpy(into, m.bytes.data() + m.at, n);
    m.at += n;
    return static_cast<tmsize_t>(n);
}
tmsize_t memory_write(thandle_t handle, void* from, tmsize_t size) {
    Memory& m = memory_of(handle);
    if (m.bytes.size() < m.at + size) m.bytes.resize(m.at + size);
    std::memcpy(m.bytes.data() + m.at, from, static_cast<size_t>(size));
    m.at += size;
    return size;
}
toff_t memory_seek(thandle_t handle, toff_t offset, int whence) {
    Memory& m = memory_of(handle);
    m.at = (whence == SEEK_CUR ? m.at : whence == SEEK_END ? m.bytes.size() : 0) + offset;
    return m.at;
}
int memory_close(thandle_t) { return 0; }
toff_t memory_size(thandle_t handle) { return memory_of(handle).bytes.size(); }
int no_map(thandle_t, void**, toff_t*) { return 0; }
void no_unmap(thandle_t, void*, toff_t) {}

// A sample of a picture: x, y, which sample of the pixel; as it is stored (floats as they are).
using SampleAt = std::function<double(int x, int y, int sample)>;

// How a fixture is stored.
struct Layout {
    int width = 0, height = 0;
    uint16_t photometric = PHOTOMETRIC_RGB;
    uint16_t bits = 8;
    uint16_t samples = 3;
    int alpha = -1;  // EXTRASAMPLE_ASSOCALPHA or EXTRASAMPLE_UNASSALPHA: the last sample is alpha
    uint16_t format = SAMPLEFORMAT_UINT;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t predictor = PREDICTOR_NONE;
    int rows_per_strip = 1;
    int tile = 0;  // the side of its tiles; 0 for strips
    int orientation = 1;
    bool big_endian = false;
    std::vector<uint16_t> palette;  // red, then green, then blue, 2^bits of each
};

bool separate(const Layout& l) { return l.planar == PLANARCONFIG_SEPARATE; }

// Samples as stored: floats, 16 bits in the machine's order, any other depth packed from the
// highest bit.
std::string packed(const Layout& l, const std::vector<double>& values) {
    std::string out;
    const auto append = [&](const auto& v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); };
    if (l.format == SAMPLEFORMAT_IEEEFP) {
        for (double v : values) append(static_cast<float>(v));
    } else if (l.bits == 16) {
        for (double v : values) append(static_cast<uint16_t>(v));
    } else {
        uint64_t bits = 0;
        int held = 0;
        for (double v : values) {
            bits = bits << l.bits | static_cast<uint64_t>(v);
            for (held += l.bits; held >= 8; held -= 8) out += static_cast<char>(bits >> (held - 8) & 0xFF);
        }
        if (held > 0) out += static_cast<char>(bits << (8 - held) & 0xFF);
    }
    return out;
}

// count pixels of row y from column x on, of the plane given (all samples when contiguous);
// those outside the picture 0.
std::string row_of(const Layout& l, const SampleAt& at, int y, int x, int count, int plane) {
    std::vector<double> values;
    for (int i = x; i < x + count; ++i)
        for (int s = 0; s < (separate(l) ? 1 : l.samples); ++s)
            values.push_back(i < l.width && y < l.height ? at(i, y, separate(l) ? plane : s) : 0);
    return packed(l, values);
}

void set_fields(TIFF* tif, const Layout& l) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, l.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, l.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, l.samples);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, l.format);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, l.planar);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, l.compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, l.photometric);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, l.orientation);
    if (l.predictor != PREDICTOR_NONE) TIFFSetField(tif, TIFFTAG_PREDICTOR, l.predictor);
    if (l.compression == COMPRESSION_JPEG) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    if (l.alpha >= 0) {
        const uint16_t extra = static_cast<uint16_t>(l.alpha);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (!l.palette.empty()) {
        const size_t n = l.palette.size() / 3;
        TIFFSetField(tif, TIFFTAG_COLORMAP, l.palette.data(), l.palette.data() + n, l.palette.data() + 2 * n);
    }
    if (l.tile) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, l.tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, l.tile);
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, l.rows_per_strip);
    }
}

void write_blocks(TIFF* tif, const Layout& l, const SampleAt& at) {
    for (int plane = 0; plane < (separate(l) ? l.samples : 1); ++plane) {
        const uint16_t p = static_cast<uint16_t>(plane);
        if (!l.tile) {
            for (int top = 0; top < l.height; top += l.rows_per_strip) {
                std::string strip;
                for (int y = top; y < std::min(top + l.rows_per_strip, l.height); ++y) strip += row_of(l, at, y, 0, l.width, plane);
                ASSERT_GE(TIFFWriteEncodedStrip(tif, TIFFComputeStrip(tif, top, p), strip.data(), static_cast<tmsize_t>(strip.size())), 0);
            }
            continue;
        }
        for (int top = 0; top < l.height; top += l.tile)
            for (int left = 0; left < l.width; left += l.tile) {
                std::string tile;
                for (int y = top; y < top + l.tile; ++y) tile += row_of(l, at, y, left, l.tile, plane);
                const uint32_t index = TIFFComputeTile(tif, left, top, 0, p);
                ASSERT_GE(TIFFWriteEncodedTile(tif, index, tile.data(), static_cast<tmsize_t>(tile.size())), 0);
            }
    }
}

TIFF* open_for_writing(Memory& memory, bool big_endian) {
    return TIFFClientOpen("fixture", big_endian ? "wb" : "wl", &memory, memory_read, memory_write, memory_seek, memory_close,
                          memory_size, no_map, no_unmap);
}

// The picture in a TIFF of its own, pages times over.
std::string tiff_of(const Layout& l, const SampleAt& at, int pages = 1) {
    Memory memory;
    TIFF* tif = open_for_writing(memory, l.big_endian);
    EXPECT_TRUE(tif);
    if (!tif) return "";
    for (int page = 0; page < pages; ++page) {
        set_fields(tif, l);
        write_blocks(tif, l, at);
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return memory.bytes;
}

SampleAt from_list(const Layout& l, std::vector<double> values) {
    return [values = std::move(values), l](int x, int y, int s) { return values[(static_cast<size_t>(y) * l.width + x) * l.samples + s]; };
}

// A TIFF of a picture whose strip or tile is written as these bytes, whatever they hold.
std::string tiff_claiming(const Layout& l, const std::string& data) {
    Memory memory;
    TIFF* tif = open_for_writing(memory, false);
    set_fields(tif, l);
    std::string bytes = data;
    if (l.tile)
        TIFFWriteRawTile(tif, 0, bytes.data(), static_cast<tmsize_t>(bytes.size()));
    else
        TIFFWriteRawStrip(tif, 0, bytes.data(), static_cast<tmsize_t>(bytes.size()));
    TIFFClose(tif);
    return memory.bytes;
}

std::optional<PixelSize> measured(std::string_view bytes) {
    PictureSource source(bytes);
    return tiff::measure(source);
}
std::optional<Image> decoded(std::string_view bytes, int reduction = 1, const Bounds& part = {},
                             const DecodeWatch* watch = nullptr) {
    PictureSource source(bytes);
    return tiff::decode_part(source, reduction, part, watch);
}
bool top_alone(std::string_view bytes) {
    PictureSource source(bytes);
    return tiff::decodes_top_alone(source);
}

// Every channel, alpha too, within tolerance of what is wanted, pixel by pixel from the top row.
::testing::AssertionResult pixels_are(const std::optional<Image>& image, int width, int height,
                                      const std::vector<uint32_t>& want, int tolerance = 0) {
    if (!image) return ::testing::AssertionFailure() << "no image";
    if (image->width != width || image->height != height)
        return ::testing::AssertionFailure() << image->width << "x" << image->height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t got = image->at(x, y), wanted = want[static_cast<size_t>(y) * width + x];
            for (int shift : {0, 8, 16, 24})
                if (std::abs(channel(got, shift) - channel(wanted, shift)) > tolerance)
                    return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << std::hex << got << " where " << wanted;
        }
    return ::testing::AssertionSuccess();
}

constexpr uint32_t kClear = 0x00000000u, kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;
constexpr uint32_t R = 0xFFFF0000u, G = 0xFF00FF00u, B = 0xFF0000FFu, kDark = 0xFF102030u;

std::vector<uint16_t> palette_of(int bits, const std::vector<uint32_t>& colours) {
    const size_t n = size_t{1} << bits;
    std::vector<uint16_t> p(3 * n, 0);
    for (size_t i = 0; i < colours.size(); ++i)
        for (int c = 0; c < 3; ++c) p[c * n + i] = static_cast<uint16_t>((colours[i] >> (16 - 8 * c) & 0xFFu) * 257);
    return p;
}

struct Kind {
    const char* name;
    Layout layout;  // 3 × 2
    std::vector<double> samples;
    std::vector<uint32_t> want;
    int tolerance = 0;
};

std::vector<double> times(std::vector<double> values, double factor) {
    for (double& v : values) v *= factor;
    return values;
}

std::vector<Kind> kinds() {
    const std::vector<double> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 16, 32, 48, 0, 0, 0, 255, 255, 255};
    const std::vector<uint32_t> rgb_want = {R, G, B, kDark, kBlack, kWhite};
    const std::vector<double> grey = {0, 128, 255, 16, 32, 48};
    const std::vector<uint32_t> grey_want = {kBlack, 0xFF808080u, kWhite, 0xFF101010u, 0xFF202020u, 0xFF303030u};
    // Red, green, blue, black, white, then half black.
    const std::vector<double> cmyk = {0, 255, 255, 0, 255, 0, 255, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 128};
    const std::vector<uint32_t> cmyk_want = {R, G, B, kBlack, kWhite, 0xFF7F7F7Fu};
    // Unassociated: colour as it is, whatever the alpha; a transparent pixel is only that.
    const std::vector<double> straight = {255, 0, 0, 128, 0, 255, 0, 255, 0, 0, 255, 64, 10, 20, 30, 0, 102, 0, 0, 128, 0, 0, 0, 255};
    const std::vector<uint32_t> alpha_want = {0x80FF0000u, G, 0x400000FFu, kClear, 0x80660000u, kBlack};
    const std::vector<double> premultiplied = {128, 0, 0, 128, 0, 255, 0, 255, 0, 0, 64, 64, 0, 0, 0, 0, 51, 0, 0, 128, 0, 0, 0, 255};
    Layout plain;
    plain.width = 3, plain.height = 2;
    Layout grey8 = plain;
    grey8.photometric = PHOTOMETRIC_MINISBLACK, grey8.samples = 1;
    Layout rgba = plain;
    rgba.samples = 4, rgba.alpha = EXTRASAMPLE_UNASSALPHA;
    Layout cmyk8 = plain;
    cmyk8.photometric = PHOTOMETRIC_SEPARATED, cmyk8.samples = 4;
    Layout floats = plain;
    floats.format = SAMPLEFORMAT_IEEEFP, floats.bits = 32;

    std::vector<Kind> k;
    k.push_back({"RGB", plain, rgb, rgb_want});
    Layout lzw = plain;
    lzw.compression = COMPRESSION_LZW, lzw.predictor = PREDICTOR_HORIZONTAL, lzw.rows_per_strip = 2;
    k.push_back({"RGB, LZW with a predictor", lzw, rgb, rgb_want});
    Layout packbits = plain;
    packbits.compression = COMPRESSION_PACKBITS;
    k.push_back({"RGB, PackBits", packbits, rgb, rgb_want});
    Layout big16 = plain;
    big16.bits = 16, big16.big_endian = true, big16.compression = COMPRESSION_ADOBE_DEFLATE;
    k.push_back({"16-bit RGB, big-endian, Deflate", big16, times(rgb, 257), rgb_want});
    Layout planar16 = plain;
    planar16.bits = 16, planar16.planar = PLANARCONFIG_SEPARATE;
    k.push_back({"16-bit RGB, a plane for each sample", planar16, times(rgb, 257), rgb_want});
    k.push_back({"RGBA, unassociated alpha", rgba, straight, alpha_want});
    Layout associated = rgba;
    associated.alpha = EXTRASAMPLE_ASSOCALPHA;
    k.push_back({"RGBA, associated alpha", associated, premultiplied, alpha_want});
    Layout planar_alpha = rgba;
    planar_alpha.planar = PLANARCONFIG_SEPARATE;
    k.push_back({"RGBA, a plane for each sample", planar_alpha, straight, alpha_want});
    Layout palette8 = grey8;
    palette8.photometric = PHOTOMETRIC_PALETTE, palette8.palette = palette_of(8, {R, G, B, kDark});
    k.push_back({"8-bit palette", palette8, {0, 1, 2, 3, 3, 0}, {R, G, B, kDark, kDark, R}});
    Layout palette4 = palette8;
    palette4.bits = 4, palette4.palette = palette_of(4, {R, G, B, kDark});
    k.push_back({"4-bit palette", palette4, {3, 2, 1, 0, 1, 2}, {kDark, B, G, R, G, B}});
    k.push_back({"8-bit grey", grey8, grey, grey_want});
    Layout grey16 = grey8;
    grey16.bits = 16;
    k.push_back({"16-bit grey", grey16, times(grey, 257), grey_want});
    Layout grey12 = grey8;
    grey12.bits = 12;
    k.push_back({"12-bit grey", grey12, {0, 0x808, 0xFFF, 0x101, 0x202, 0x303}, grey_want});
    Layout grey2 = grey8;
    grey2.bits = 2;
    k.push_back({"2-bit grey", grey2, {0, 1, 2, 3, 3, 0}, {kBlack, 0xFF555555u, 0xFFAAAAAAu, kWhite, kWhite, kBlack}});
    Layout white8 = grey8;
    white8.photometric = PHOTOMETRIC_MINISWHITE;
    k.push_back({"8-bit min-is-white", white8, {255, 127, 0, 239, 223, 207}, grey_want});
    Layout white1 = white8;
    white1.bits = 1;
    k.push_back({"1-bit min-is-white", white1, {1, 0, 1, 0, 0, 1}, {kBlack, kWhite, kBlack, kWhite, kWhite, kBlack}});
    Layout grey_alpha = grey8;
    grey_alpha.samples = 2, grey_alpha.alpha = EXTRASAMPLE_UNASSALPHA;
    k.push_back({"8-bit grey with alpha", grey_alpha, {255, 255, 0, 0, 100, 128, 128, 255, 0, 255, 16, 255},
                 {kWhite, kClear, 0x80646464u, 0xFF808080u, kBlack, 0xFF101010u}});
    k.push_back({"8-bit CMYK", cmyk8, cmyk, cmyk_want});
    Layout cmyk16 = cmyk8;
    cmyk16.bits = 16, cmyk16.big_endian = true;
    k.push_back({"16-bit CMYK, big-endian", cmyk16, times(cmyk, 257), cmyk_want});
    Layout cmyk16_planar = cmyk16;
    cmyk16_planar.big_endian = false, cmyk16_planar.planar = PLANARCONFIG_SEPARATE, cmyk16_planar.compression = COMPRESSION_LZW;
    k.push_back({"16-bit CMYK, a plane for each ink, LZW", cmyk16_planar, times(cmyk, 257), cmyk_want});
    Layout float_grey = floats;
    float_grey.photometric = PHOTOMETRIC_MINISBLACK, float_grey.samples = 1;
    // Past 0 and 1 they are as dark or as light as can be.
    k.push_back({"float grey", float_grey, {0, 0.5, 1, 2, -1, 0.25}, {kBlack, 0xFF808080u, kWhite, kWhite, kBlack, 0xFF404040u}});
    k.push_back({"float RGB", floats, times(rgb, 1.0 / 255), rgb_want});
    Layout float_alpha = floats;
    float_alpha.samples = 4, float_alpha.alpha = EXTRASAMPLE_ASSOCALPHA, float_alpha.planar = PLANARCONFIG_SEPARATE;
    k.push_back({"float RGBA, associated alpha, a plane for each sample", float_alpha, times(premultiplied, 1.0 / 255),
                 alpha_want});
    Layout lab = plain;
    lab.photometric = PHOTOMETRIC_CIELAB;
    // L* 100, 0 and 50 on no colour, then sRGB's red and green (a* and b* signed bytes) and black.
    // White is white, and the colours within a few levels of sRGB's (libtiff's display curve is a
    // power of 2.4, not sRGB's own).
    k.push_back({"CIELab", lab, {255, 0, 0, 0, 0, 0, 128, 0, 0, 136, 80, 67, 224, 256 - 86, 83, 0, 0, 0},
                 {kWhite, kBlack, 0xFF777777u, R, G, kBlack}, 8});
    return k;
}

SampleAt samples_of(const Kind& kind) { return from_list(kind.layout, kind.samples); }

TEST(TiffCodec, EachColourKindDecodesToThePixelsItHolds) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const std::string bytes = tiff_of(kind.layout, samples_of(kind));
        EXPECT_EQ(measured(bytes), (PixelSize{3, 2}));
        EXPECT_TRUE(pixels_are(decoded(bytes), 3, 2, kind.want, kind.tolerance));
    }
}

// JPEG inside a TIFF keeps its colour as YCbCr, subsampled: it comes back near the RGB written,
// each half of the picture its own colour.
TEST(TiffCodec, JpegCompressedYCbCrDecodesNearTheColourWritten) {
    Layout l;
    l.width = 64, l.height = 40, l.photometric = PHOTOMETRIC_YCBCR, l.compression = COMPRESSION_JPEG, l.rows_per_strip = 16;
    const uint32_t colours[] = {0xFF2080C0u, 0xFFC04020u};  // the left half, the right
    const auto colour_at = [&](int x) { return colours[x < 32 ? 0 : 1]; };
    const std::string bytes = tiff_of(l, [&](int x, int, int s) { return channel(colour_at(x), 16 - 8 * s); });
    const std::optional<Image> image = decoded(bytes);
    ASSERT_TRUE(image);
    ASSERT_EQ((PixelSize{image->width, image->height}), (PixelSize{l.width, l.height}));
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) {
            if (x >= 30 && x < 34) continue;  // where libjpeg smooths one half's colour into the other's
            for (int shift : {0, 8, 16, 24})
                ASSERT_NEAR(channel(image->at(x, y), shift), channel(colour_at(x), shift), 6) << x << "," << y;
        }
}

// Red across, green down and blue from both: every pixel's place can be read from its colour.
uint32_t pattern_at(int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>(x * 5 % 256) << 16 | static_cast<uint32_t>(y * 7 % 256) << 8 |
           static_cast<uint32_t>((x * 3 + y * 11) % 256);
}

// What a decode of the part at the reduction shows: each pixel the mean of those it stands for.
Image pattern_reduced(PixelSize size, Bounds part, int reduction) {
    if (part.width <= 0 || part.height <= 0) part = {0, 0, size.width, size.height};
    const int left = std::max(part.left, 0), top = std::max(part.top, 0);
    const int right = std::min(right_of(part), size.width), bottom = std::min(bottom_of(part), size.height);
    Image out((right - left + reduction - 1) / reduction, (bottom - top + reduction - 1) / reduction);
    for (int oy = 0; oy < out.height; ++oy)
        for (int ox = 0; ox < out.width; ++ox) {
            int sums[3] = {}, n = 0;
            for (int y = top + oy * reduction; y < std::min(top + (oy + 1) * reduction, bottom); ++y)
                for (int x = left + ox * reduction; x < std::min(left + (ox + 1) * reduction, right); ++x, ++n)
                    for (int c = 0; c < 3; ++c) sums[c] += channel(pattern_at(x, y), 16 - 8 * c);
            uint32_t pixel = 0xFF000000u;
            for (int c = 0; c < 3; ++c) pixel |= static_cast<uint32_t>((sums[c] + n / 2) / n) << (16 - 8 * c);
            out.row(oy)[ox] = pixel;
        }
    return out;
}

std::vector<uint32_t> pixels_of_image(const Image& image) { return {image.pixels.begin(), image.pixels.end()}; }

// The pattern's samples as a layout of 8 or 16 bits or floats keeps them.
SampleAt pattern_samples(const Layout& l) {
    const double scale = l.format == SAMPLEFORMAT_IEEEFP ? 1.0 / 255 : l.bits == 16 ? 257 : 1;
    return [scale](int x, int y, int s) { return channel(pattern_at(x, y), 16 - 8 * s) * scale; };
}

struct Storage {
    const char* name;
    Layout layout;
};

std::vector<Storage> storages() {
    const auto stored = [](auto change) {
        Layout l;
        l.width = 70, l.height = 45;
        change(l);
        return l;
    };
    return {
        {"strips of 5 rows", stored([](Layout& l) { l.rows_per_strip = 5; })},
        {"one LZW strip with a predictor",
         stored([](Layout& l) { l.rows_per_strip = 45, l.compression = COMPRESSION_LZW, l.predictor = PREDICTOR_HORIZONTAL; })},
        {"Deflate strips, a plane for each sample",
         stored([](Layout& l) { l.rows_per_strip = 8, l.compression = COMPRESSION_ADOBE_DEFLATE, l.planar = PLANARCONFIG_SEPARATE; })},
        {"tiles of 16", stored([](Layout& l) { l.tile = 16; })},
        {"16-bit tiles of 32, Deflate", stored([](Layout& l) { l.tile = 32, l.bits = 16, l.compression = COMPRESSION_ADOBE_DEFLATE; })},
        {"tiles of 16, a plane for each sample", stored([](Layout& l) { l.tile = 16, l.planar = PLANARCONFIG_SEPARATE; })},
        {"float tiles of 16, Deflate with the floating-point predictor", stored([](Layout& l) {
             l.tile = 16, l.format = SAMPLEFORMAT_IEEEFP, l.bits = 32, l.compression = COMPRESSION_ADOBE_DEFLATE;
             l.predictor = PREDICTOR_FLOATINGPOINT;
         })},
        {"float strips of 3 rows", stored([](Layout& l) { l.rows_per_strip = 3, l.format = SAMPLEFORMAT_IEEEFP, l.bits = 32; })},
    };
}

// Whole, in parts across strips' and tiles' edges and past the picture's, reduced or not: each
// decode shows the pixels it stands for, a part at a reduction that part of the whole.
TEST(TiffCodec, PartsAndReductionsShowThePixelsTheyStandFor) {
    const Bounds parts[] = {{}, {17, 9, 30, 20}, {48, 30, 100, 100}, {0, 44, 70, 1}, {69, 0, 1, 45}};
    for (const Storage& storage : storages()) {
        SCOPED_TRACE(storage.name);
        const Layout& l = storage.layout;
        const std::string bytes = tiff_of(l, pattern_samples(l));
        ASSERT_EQ(measured(bytes), (PixelSize{l.width, l.height}));
        for (const int reduction : {1, 2, 3}) {
            const std::optional<Image> whole = decoded(bytes, reduction);
            ASSERT_TRUE(whole);
            for (const Bounds& part : parts) {
                SCOPED_TRACE(::testing::Message() << "1/" << reduction << " of " << part.left << "," << part.top << " "
                                                  << part.width << "x" << part.height);
                const Image want = pattern_reduced({l.width, l.height}, part, reduction);
                const std::optional<Image> piece = decoded(bytes, reduction, part);
                EXPECT_TRUE(pixels_are(piece, want.width, want.height, pixels_of_image(want), reduction > 1 ? 1 : 0));
            }
            const Bounds aligned{reduction * 5, reduction * 3, reduction * 9, reduction * 7};
            const std::optional<Image> piece = decoded(bytes, reduction, aligned);
            ASSERT_TRUE(piece);
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 9; ++x) ASSERT_EQ(piece->at(x, y), whole->at(5 + x, 3 + y)) << x << "," << y;
        }
        EXPECT_FALSE(decoded(bytes, 1, {70, 0, 10, 10}));  // wholly outside
    }
}

// A picture stored turned says so in its Orientation: it is measured and decoded upright, by
// libtiff's RGBA reading and by the samples read here alike, and so are its parts.
TEST(TiffCodec, PicturesStandUprightByTheirOrientation) {
    // Stored 3 × 2: a b c over d e f.
    const uint32_t a = 0xFF110000u, b = 0xFF220000u, c = 0xFF330000u, d = 0xFF004400u, e = 0xFF005500u, f = 0xFF006600u;
    struct Turn {
        int orientation;
        PixelSize size;
        std::vector<uint32_t> want;
    };
    const Turn turns[] = {
        {1, {3, 2}, {a, b, c, d, e, f}}, {2, {3, 2}, {c, b, a, f, e, d}}, {3, {3, 2}, {f, e, d, c, b, a}},
        {4, {3, 2}, {d, e, f, a, b, c}}, {5, {2, 3}, {a, d, b, e, c, f}}, {6, {2, 3}, {d, a, e, b, f, c}},
        {7, {2, 3}, {f, c, e, b, d, a}}, {8, {2, 3}, {c, f, b, e, a, d}},
    };
    const uint32_t stored[] = {a, b, c, d, e, f};
    Layout strips;
    strips.width = 3, strips.height = 2;
    Layout float_tiles = strips;
    float_tiles.tile = 16, float_tiles.format = SAMPLEFORMAT_IEEEFP, float_tiles.bits = 32;
    for (const Layout& kind : {strips, float_tiles}) {
        const double scale = kind.format == SAMPLEFORMAT_IEEEFP ? 1.0 / 255 : 1;
        for (const Turn& turn : turns) {
            SCOPED_TRACE(::testing::Message() << (kind.tile ? "float tiles" : "strips") << ", orientation " << turn.orientation);
            Layout l = kind;
            l.orientation = turn.orientation;
            const std::string bytes = tiff_of(l, [&](int x, int y, int s) { return channel(stored[y * 3 + x], 16 - 8 * s) * scale; });
            EXPECT_EQ(measured(bytes), turn.size);
            EXPECT_TRUE(pixels_are(decoded(bytes), turn.size.width, turn.size.height, turn.want));
            // The part below the upright top row.
            const Bounds below{0, 1, turn.size.width, turn.size.height - 1};
            const std::vector<uint32_t> rest(turn.want.begin() + turn.size.width, turn.want.end());
            EXPECT_TRUE(pixels_are(decoded(bytes, 1, below), turn.size.width, turn.size.height - 1, rest));
            EXPECT_EQ(top_alone(bytes), turn.orientation == 1 && !kind.tile);
        }
    }
}

// Of a file of two pictures, the first is shown; only a picture upright in strips, alone in its
// file, decodes its top without the rows below it.
TEST(TiffCodec, OnlyAnUprightPictureInStripsAloneInItsFileDecodesItsTopAlone) {
    Layout l;
    l.width = 70, l.height = 45, l.rows_per_strip = 5;
    const std::string two = tiff_of(l, pattern_samples(l), 2);
    const Image want = pattern_reduced({l.width, l.height}, {}, 1);
    EXPECT_TRUE(pixels_are(decoded(two), l.width, l.height, pixels_of_image(want)));
    EXPECT_FALSE(top_alone(two));
    EXPECT_TRUE(top_alone(tiff_of(l, pattern_samples(l))));
}

// A decode nobody waits for any more ends with nothing, upright or turned.
TEST(TiffCodec, ADroppedDecodeEndsWithNothing) {
    Layout l;
    l.width = 70, l.height = 45, l.tile = 16;
    Layout turned = l;
    turned.orientation = 6;
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped);
        DecodeWatch flag;
        flag.dropped = dropped;
        EXPECT_EQ(decoded(tiff_of(l, pattern_samples(l)), 1, {}, &flag).has_value(), !dropped);
        EXPECT_EQ(decoded(tiff_of(turned, pattern_samples(l)), 2, {10, 10, 20, 20}, &flag).has_value(), !dropped);
    }
}

// The classic TIFF's first directory with the value of the tag's entry set: the tag must be
// there, one value of a SHORT or LONG.
std::string with_entry(std::string bytes, uint16_t tag, uint32_t value) {
    const auto number = [&](size_t at, int size) {
        uint32_t v = 0;
        for (int i = size - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    const size_t directory = number(4, 4);
    for (size_t entry = directory + 2; entry < directory + 2 + 12 * number(directory, 2); entry += 12) {
        if (number(entry, 2) != tag) continue;
        const int size = number(entry + 2, 2) == TIFF_SHORT ? 2 : 4;
        for (int i = 0; i < size; ++i) bytes[entry + 8 + i] = static_cast<char>(value >> (8 * i) & 0xFF);
        return bytes;
    }
    ADD_FAILURE() << "no tag " << tag;
    return bytes;
}

// The bytes with some of the first strip's, written from the eighth byte on, overwritten.
std::string garbled(std::string bytes) {
    for (size_t at = 8 + 40; at < 8 + 80; ++at) bytes[at] = static_cast<char>(at * 37);
    return bytes;
}

// What libtiff cannot read whole, or reads only as it reports an error, is refused, not shown as
// noise: strips whose bytes run past the file's end, claim more than any strip could hold or do
// not decompress, a file cut before its directory, what is not even a header.
TEST(TiffCodec, StripsCutShortOrGarbledAreRefused) {
    Layout l;
    l.width = 70, l.height = 45, l.rows_per_strip = 45;
    for (const uint16_t compression : {COMPRESSION_ADOBE_DEFLATE, COMPRESSION_LZW}) {
        SCOPED_TRACE(compression);
        l.compression = compression;
        const std::string whole = tiff_of(l, pattern_samples(l));
        ASSERT_TRUE(decoded(whole));
        const uint32_t size = static_cast<uint32_t>(whole.size());
        const std::pair<const char*, std::string> refused[] = {
            {"the strip running past the end", with_entry(whole, TIFFTAG_STRIPBYTECOUNTS, size)},
            // libtiff reads at most ten times the strip's pixels of it, reporting an error.
            {"the strip claiming megabytes", with_entry(whole + std::string(1 << 17, '\0'), TIFFTAG_STRIPBYTECOUNTS, 4 << 20)},
            {"the strip garbled", garbled(whole)},
            {"cut before its directory", whole.substr(0, size / 2)},
            {"its header alone", whole.substr(0, 8)},
        };
        for (const auto& [name, bytes] : refused) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(decoded(bytes));
            EXPECT_FALSE(decoded(bytes, 4, {0, 0, 20, 20}));
        }
        EXPECT_TRUE(measured(refused[0].second));  // its directory still reads
        EXPECT_FALSE(measured(refused[3].second));
    }
    EXPECT_FALSE(measured(std::string("II*\0no directory at all", 24)));
}

// Decodes on several threads at once keep libtiff's errors each to its own: a garbled strip
// refused on one thread never fails a sound one decoding beside it.
TEST(TiffCodec, DecodesOnSeveralThreadsKeepTheirErrorsApart) {
    Layout l;
    l.width = 70, l.height = 45, l.rows_per_strip = 45, l.compression = COMPRESSION_ADOBE_DEFLATE;
    const std::string sound = tiff_of(l, pattern_samples(l)), broken = garbled(sound);
    const std::optional<Image> want = decoded(sound);
    ASSERT_TRUE(want);
    std::atomic<int> sound_refused{0}, broken_shown{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                if ((t + i) % 2) {
                    if (decoded(broken)) ++broken_shown;
                } else if (const std::optional<Image> image = decoded(sound); !image || image->pixels != want->pixels) {
                    ++sound_refused;
                }
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(sound_refused, 0);
    EXPECT_EQ(broken_shown, 0);
}

// A few hundred bytes claim a picture, or one strip or tile of it, that would take a gigabyte: it
// is measured, and refused through the system's codec as the program decodes, before anything
// is made.
TEST(TiffCodec, HeadersClaimingAGigabyteAreRefusedBeforeAnythingIsMade) {
    Layout grey;
    grey.photometric = PHOTOMETRIC_MINISBLACK, grey.samples = 1, grey.compression = COMPRESSION_ADOBE_DEFLATE;
    constexpr int kSide = 16384;
    static_assert(int64_t{kSide} * kSide <= kMostPixelsDecoded);
    const auto claiming = [&](int side, int tile) {
        Layout l = grey;
        l.width = l.height = l.rows_per_strip = side, l.tile = tile;
        return tiff_claiming(l, std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    };
    const struct {
        const char* name;
        std::string bytes;
        int side;
    } claims[] = {
        {"65535 × 65535", claiming(65535, 0), 65535},
        {"a strip of a gigabyte", claiming(kSide, 0), kSide},
        {"a tile of a gigabyte", claiming(kSide, kSide), kSide},
    };
    SystemCodec codec;
    for (const auto& [name, bytes, side] : claims) {
        SCOPED_TRACE(name);
        ASSERT_LT(bytes.size(), 1024u);
        EXPECT_EQ(codec.measure_bytes(bytes), (PixelSize{side, side}));
        std::optional<Image> image;
        const std::optional<int64_t> growth = peak_growth([&] { image = codec.decode_part(bytes, 64, {}); });
        EXPECT_FALSE(image);
        ASSERT_TRUE(growth);
        EXPECT_LT(*growth, 16ll << 20) << "refusing it held " << (*growth >> 20) << " MB";
    }
}

// A picture of 32 million pixels, in strips or in tiles, decoded reduced through the system's
// codec, holds about what its result does and a band of its rows, never the 128 MB of the whole.
TEST(TiffCodec, ALargePictureDecodesReducedWithinItsResult) {
    Layout l;
    l.width = 8192, l.height = 4096, l.photometric = PHOTOMETRIC_MINISBLACK, l.samples = 1;
    l.compression = COMPRESSION_ADOBE_DEFLATE;
    const auto square_at = [](int x, int y) { return (x / 512 + y / 512) % 2 ? 255 : 0; };  // squares of 512
    Layout strips = l, tiles = l;
    strips.rows_per_strip = 64, tiles.tile = 256;
    constexpr int kReduction = 8;
    SystemCodec codec;
    for (const Layout& stored : {strips, tiles}) {
        SCOPED_TRACE(stored.tile ? "tiles" : "strips");
        const std::string bytes = tiff_of(stored, [&](int x, int y, int) { return square_at(x, y); });
        std::optional<Image> image;
        const std::optional<int64_t> growth = peak_growth([&] { image = codec.decode_part(bytes, kReduction, {}); });
        ASSERT_TRUE(image);
        ASSERT_EQ((PixelSize{image->width, image->height}), (PixelSize{1024, 512}));
        for (int y = 0; y < image->height; y += 7)
            for (int x = 0; x < image->width; x += 7)
                ASSERT_EQ(image->at(x, y), square_at(x * kReduction, y * kReduction) ? kWhite : kBlack) << x << "," << y;
        ASSERT_TRUE(growth);
        // Room for the sanitizers' own bookkeeping, and the blocks they keep a while once freed.
        EXPECT_LT(*growth, 1024 * 512 * 4 + (48ll << 20)) << "decoding it held " << (*growth >> 20) << " MB";
    }
}

// Read from its file a block at a time as it is decoded, a TIFF decodes as its bytes held whole
// do, through the system's codec too: in strips, in tiles, turned.
TEST(TiffCodec, AFileReadAsItIsDecodedGivesWhatItsBytesGive) {
    TempDir d;
    Layout strips;
    strips.width = 70, strips.height = 45, strips.rows_per_strip = 4, strips.compression = COMPRESSION_LZW;
    Layout tiles = strips, turned = strips;
    tiles.tile = 16, turned.orientation = 8;
    const std::pair<const char*, Layout> files[] = {{"strips", strips}, {"tiles", tiles}, {"turned", turned}};
    SystemCodec codec;
    for (const auto& [name, layout] : files) {
        SCOPED_TRACE(name);
        const std::string bytes = tiff_of(layout, pattern_samples(layout));
        write_file(d.file(name), bytes);
        const OpenFile file(d.file(name));
        PictureSource source(file, bytes.size());
        ASSERT_TRUE(measured(bytes));
        EXPECT_EQ(tiff::measure(source), measured(bytes));
        EXPECT_EQ(codec.measure(d.file(name)), measured(bytes));
        EXPECT_EQ(tiff::decodes_top_alone(source), top_alone(bytes));
        EXPECT_EQ(codec.decodes_top_alone(bytes), top_alone(bytes));
        for (const Bounds& part : {Bounds{}, Bounds{10, 20, 30, 20}}) {
            const std::optional<Image> from_file = tiff::decode_part(source, 2, part, nullptr);
            const std::optional<Image> from_bytes = decoded(bytes, 2, part);
            ASSERT_TRUE(from_file && from_bytes);
            EXPECT_EQ(from_file->pixels, from_bytes->pixels);
            const std::optional<Image> systems = codec.decode_part(bytes, 2, part);
            ASSERT_TRUE(systems);
            EXPECT_EQ(systems->pixels, from_bytes->pixels);
        }
    }
}

}  // namespace
}  // namespace vellora::testing
