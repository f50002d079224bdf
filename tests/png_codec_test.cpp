// PNG decoded by libspng, the same on both faces, against files libspng's own encoder writes:
// each colour type and depth against the pixels it holds, transparency by palette and by colour
// key, interlaced rows, an eXIf block standing the picture upright, gAMA as a browser applies it;
// parts and reductions against the whole; a file that ends early; headers claiming more than a
// decode may hold; and files read from the disk as they are decoded.
#include <spng.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "peak_memory.h"
#include "pipeline/picture_file.h"
#include "pipeline/picture_levels.h"
#include "pipeline/png_codec.h"
#include "support.h"

namespace vellora::testing {
namespace {

constexpr uint32_t kClear = 0x00000000u;

uint32_t argb(int a, int r, int g, int b) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
}
std::string bytes_of(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}
// 16-bit samples as libspng's encoder takes them: in the machine's byte order.
std::string samples16(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) {
        const auto sample = static_cast<uint16_t>(v);
        out.append(reinterpret_cast<const char*>(&sample), 2);
    }
    return out;
}

// An EXIF block as PNG's eXIf chunk holds it: little-endian TIFF, one entry, the orientation.
std::string exif_block(int orientation) {
    return std::string("II*\0\x08\0\0\0", 8) + std::string("\x01\0", 2) + std::string("\x12\x01\x03\0\x01\0\0\0", 8) +
           static_cast<char>(orientation) + std::string(7, '\0');
}

// A PNG as libspng's encoder writes it: its header, its stored rows (packed, without filter
// bytes) and the chunks beside them.
struct PngFile {
    PngFile(int w, int h, uint8_t type, uint8_t bits, std::string stored)
        : width(w), height(h), colour_type(type), depth(bits), rows(std::move(stored)) {}

    int width, height;
    uint8_t colour_type;
    uint8_t depth;
    std::string rows;
    bool interlaced = false;
    std::vector<uint32_t> palette;  // 0xRRGGBB
    std::optional<spng_trns> trns;
    std::string exif;
    double gamma = 0;  // none when 0
    bool srgb = false;
};

struct FreeContext {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Encoder = std::unique_ptr<spng_ctx, FreeContext>;

// Tells the encoder the file's header and chunks; libspng keeps a pointer to the EXIF block.
void describe(spng_ctx* ctx, PngFile& f) {
    spng_ihdr ihdr{static_cast<uint32_t>(f.width), static_cast<uint32_t>(f.height), f.depth, f.colour_type, 0, 0,
                   static_cast<uint8_t>(f.interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE)};
    ASSERT_EQ(spng_set_ihdr(ctx, &ihdr), 0);
    if (!f.palette.empty()) {
        spng_plte plte{};
        plte.n_entries = static_cast<uint32_t>(f.palette.size());
        for (size_t i = 0; i < f.palette.size(); ++i)
            plte.entries[i] = {static_cast<uint8_t>(f.palette[i] >> 16), static_cast<uint8_t>(f.palette[i] >> 8),
                               static_cast<uint8_t>(f.palette[i]), 255};
        ASSERT_EQ(spng_set_plte(ctx, &plte), 0);
    }
    if (f.trns) {
        spng_trns trns = *f.trns;
        ASSERT_EQ(spng_set_trns(ctx, &trns), 0);
    }
    if (!f.exif.empty()) {
        spng_exif exif{f.exif.size(), f.exif.data()};
        ASSERT_EQ(spng_set_exif(ctx, &exif), 0);
    }
    if (f.gamma > 0) {
        ASSERT_EQ(spng_set_gama(ctx, f.gamma), 0);
    }
    if (f.srgb) {
        ASSERT_EQ(spng_set_srgb(ctx, 0), 0);  // perceptual
    }
}

std::string encoded(PngFile f) {
    const Encoder ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    describe(ctx.get(), f);
    if (spng_encode_image(ctx.get(), f.rows.data(), f.rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) {
        ADD_FAILURE() << "libspng does not encode it";
        return {};
    }
    size_t length = 0;
    int error = 0;
    void* png = spng_get_png_buffer(ctx.get(), &length, &error);
    if (!png) {
        ADD_FAILURE() << "libspng gives no file: " << spng_strerror(error);
        return {};
    }
    std::string bytes(static_cast<const char*>(png), length);
    std::free(png);
    return bytes;
}

int append_to(spng_ctx*, void* user, void* data, size_t length) {
    static_cast<std::string*>(user)->append(static_cast<const char*>(data), length);
    return 0;
}

// The chunks libspng's encoder writes before the pixels: the signature, IHDR and the rest.
std::string header_of(PngFile f) {
    std::string bytes;
    const Encoder ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    spng_set_png_stream(ctx.get(), append_to, &bytes);
    describe(ctx.get(), f);
    EXPECT_EQ(spng_encode_chunks(ctx.get()), 0);
    return bytes;
}

uint32_t big_endian_at(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The pixels of one PNG under another one's header: a file whose header claims more rows than
// it holds.
std::string under_header(const std::string& header, const std::string& png) {
    size_t at = 8;
    while (at + 8 <= png.size() && png.compare(at + 4, 4, "IDAT") != 0) at += 12 + big_endian_at(png, at);
    return header + png.substr(at);
}

std::optional<Image> decode(const std::string& bytes, int reduction = 1, const Bounds& part = {}) {
    PictureSource source(bytes);
    return png::decode_part(source, reduction, part, nullptr);
}
std::optional<PixelSize> measure(const std::string& bytes) {
    PictureSource source(bytes);
    return png::measure(source);
}
bool top_alone(const std::string& bytes) {
    PictureSource source(bytes);
    return png::decodes_top_alone(source);
}

// RGBA that differs at every pixel, alpha from wholly transparent to opaque.
uint32_t pattern_at(int x, int y) {
    const int alpha = (x + 2 * y) % 9 == 0 ? 0 : (x * 37 + y * 11) % 255 + 1;
    return argb(alpha, x * 4 & 0xFF, y * 6 & 0xFF, (x * y + 40) & 0xFF);
}
// Pixels that deflate cannot shrink, so that a file is about as large as its pixels.
uint32_t noise_at(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return (h ^ h >> 13) | 0xFF000000u;
}

PngFile rgba_file(int width, int height, uint32_t (*pixel)(int, int)) {
    PngFile f{width, height, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixel(x, y);
            f.rows += bytes_of({channel(p, 16), channel(p, 8), channel(p, 0), channel(p, 24)});
        }
    return f;
}
Image image_of(int width, int height, uint32_t (*pixel)(int, int)) {
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.row(y)[x] = pixel(x, y);
    return image;
}

struct Fixture {
    const char* name;
    PngFile file;
    std::vector<uint32_t> want;  // top row first
};

std::vector<Fixture> fixtures() {
    const uint8_t grey = SPNG_COLOR_TYPE_GRAYSCALE, rgb = SPNG_COLOR_TYPE_TRUECOLOR, indexed = SPNG_COLOR_TYPE_INDEXED,
                  grey_alpha = SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
    std::vector<Fixture> f;
    f.push_back({"RGBA8, alpha partial", {3, 2, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8,
                                         bytes_of({255, 0, 0, 255, 0, 255, 0, 128, 10, 20, 30, 0,
                                                   1, 2, 3, 1, 200, 100, 50, 64, 0, 0, 255, 254})},
                 {0xFFFF0000u, 0x8000FF00u, kClear, 0x01010203u, 0x40C86432u, 0xFE0000FFu}});
    f.push_back({"RGB8",
                 {3, 2, rgb, 8, bytes_of({255, 0, 0, 0, 255, 0, 0, 0, 255, 16, 32, 48, 0, 0, 0, 255, 255, 255})},
                 {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF102030u, 0xFF000000u, 0xFFFFFFFFu}});
    f.push_back({"grey 8", {3, 2, grey, 8, bytes_of({0, 128, 255, 16, 32, 48})},
                 {0xFF000000u, 0xFF808080u, 0xFFFFFFFFu, 0xFF101010u, 0xFF202020u, 0xFF303030u}});
    // 16-bit samples of h × 257 are h at 8 bits, whether they are rounded or cut.
    f.push_back({"grey 16", {3, 1, grey, 16, samples16({0, 0x80 * 257, 0xFFFF})},
                 {0xFF000000u, 0xFF808080u, 0xFFFFFFFFu}});
    f.push_back({"grey 1-bit, rows padded to a byte", {3, 2, grey, 1, bytes_of({0b10100000, 0b01000000})},
                 {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u}});
    f.push_back({"grey and alpha", {3, 1, grey_alpha, 8, bytes_of({64, 255, 128, 128, 255, 32})},
                 {0xFF404040u, 0x80808080u, 0x20FFFFFFu}});
    // The palette's first two entries partly transparent, the rest opaque; 2-bit indexes.
    PngFile palette{3, 2, indexed, 2, bytes_of({0b00011000, 0b11100100})};
    palette.palette = {0xFF0000, 0x00FF00, 0x0000FF, 0x102030};
    palette.trns = spng_trns{};
    palette.trns->n_type3_entries = 2;
    palette.trns->type3_alpha[0] = 0;
    palette.trns->type3_alpha[1] = 0x80;
    f.push_back({"palette with tRNS", palette,
                 {kClear, 0x8000FF00u, 0xFF0000FFu, 0xFF102030u, 0xFF0000FFu, 0x8000FF00u}});
    // The key is compared on all 16 bits: its neighbour, the same at 8 bits, stays opaque.
    PngFile keyed{5, 2, rgb, 16, samples16({0x1111, 0x2222, 0x3333, 0x1112, 0x2222, 0x3333, 0xFFFF, 0, 0,
                                            0, 0xFFFF, 0, 0x1111, 0x2222, 0x3333,
                                            0, 0, 0xFFFF, 0x1111, 0x2222, 0x3333, 0x1111, 0x2222, 0x3334,
                                            0xFFFF, 0xFFFF, 0xFFFF, 0x1111, 0x2222, 0x3333})};
    keyed.trns = spng_trns{};
    keyed.trns->red = 0x1111, keyed.trns->green = 0x2222, keyed.trns->blue = 0x3333;
    f.push_back({"16-bit RGB with a colour key", keyed,
                 {kClear, 0xFF112233u, 0xFFFF0000u, 0xFF00FF00u, kClear,
                  0xFF0000FFu, kClear, 0xFF112233u, 0xFFFFFFFFu, kClear}});
    PngFile grey_keyed{3, 1, grey, 8, bytes_of({7, 8, 7})};
    grey_keyed.trns = spng_trns{};
    grey_keyed.trns->gray = 7;
    f.push_back({"grey with a colour key", grey_keyed, {kClear, 0xFF080808u, kClear}});
    return f;
}

// The image with every wholly transparent pixel cleared: alpha 0 says nothing of its colour.
Image visible(Image image) {
    for (uint32_t& p : image.pixels)
        if (p >> 24 == 0) p = kClear;
    return image;
}

// Each colour type and depth, packed rows and 16-bit samples, a palette's transparency and a
// colour key's, decode to the pixels they hold, and their tops decode alone.
TEST(PngCodec, EachColourTypeAndDepthDecodesToThePixelsItHolds) {
    for (const Fixture& f : fixtures()) {
        SCOPED_TRACE(f.name);
        const std::string bytes = encoded(f.file);
        ASSERT_EQ(kind_of(bytes), PictureKind::Png);
        EXPECT_EQ(measure(bytes), (PixelSize{f.file.width, f.file.height}));
        const std::optional<Image> image = decode(bytes);
        ASSERT_TRUE(image);
        EXPECT_TRUE(pixels_are(visible(*image), f.file.width, f.file.height, f.want));
        EXPECT_TRUE(top_alone(bytes));
    }
}

// Adam7's seven passes, each of its own size at 13 × 11, give the pixels the same picture
// stored row after row gives, whole, reduced and in part; such a picture is decoded whole, so
// its top is not decoded alone.
TEST(PngCodec, AnInterlacedPictureDecodesAsItsRowsStoredInOrderDo) {
    PngFile plain = rgba_file(13, 11, pattern_at);
    PngFile interlaced = plain;
    interlaced.interlaced = true;
    const std::string plain_bytes = encoded(plain), interlaced_bytes = encoded(interlaced);
    ASSERT_NE(plain_bytes, interlaced_bytes);
    EXPECT_EQ(measure(interlaced_bytes), (PixelSize{13, 11}));
    const std::optional<Image> whole = decode(interlaced_bytes);
    ASSERT_TRUE(whole);
    EXPECT_EQ(visible(*whole).pixels, visible(image_of(13, 11, pattern_at)).pixels);
    const std::pair<int, Bounds> cuts[] = {{1, {3, 5, 7, 4}}, {2, {}}, {3, {3, 3, 9, 20}}};
    for (const auto& [reduction, part] : cuts) {
        SCOPED_TRACE(reduction);
        const std::optional<Image> ours = decode(interlaced_bytes, reduction, part);
        const std::optional<Image> stored_in_order = decode(plain_bytes, reduction, part);
        ASSERT_TRUE(ours);
        ASSERT_TRUE(stored_in_order);
        EXPECT_TRUE(close_to(*ours, *stored_in_order, 0));
    }
    EXPECT_TRUE(top_alone(plain_bytes));
    EXPECT_FALSE(top_alone(interlaced_bytes));
}

// An eXIf block saying the picture is stored turned (6: a quarter turn clockwise stands it
// upright) swaps its sides, and its pixels, its parts and its reductions come upright.
TEST(PngCodec, AnExifOrientationStandsThePictureUpright) {
    constexpr uint32_t A = 0xFF0000A0u, B = 0xFF0000B0u, C = 0xFF0000C0u;
    constexpr uint32_t D = 0xFF0000D0u, E = 0xFF0000E0u, F = 0xFF0000F0u;
    PngFile stored{3, 2, SPNG_COLOR_TYPE_TRUECOLOR, 8,
                   bytes_of({0, 0, 0xA0, 0, 0, 0xB0, 0, 0, 0xC0, 0, 0, 0xD0, 0, 0, 0xE0, 0, 0, 0xF0})};
    stored.exif = exif_block(6);
    const std::string bytes = encoded(stored);
    EXPECT_EQ(measure(bytes), (PixelSize{2, 3}));
    EXPECT_TRUE(pixels_are(decode(bytes), 2, 3, {D, A, E, B, F, C}));
    EXPECT_TRUE(pixels_are(decode(bytes, 1, {1, 1, 1, 2}), 1, 2, {B, C}));
    const std::optional<Image> reduced = decode(bytes, 2);
    ASSERT_TRUE(reduced);
    EXPECT_EQ((PixelSize{reduced->width, reduced->height}), (PixelSize{1, 2}));
    EXPECT_FALSE(top_alone(bytes));
    stored.exif = exif_block(1);
    EXPECT_TRUE(top_alone(encoded(stored)));
}

// A gAMA chunk alone is applied, as a browser applies it for a screen of gamma 2.2; beside an
// sRGB chunk, which says more, it is not.
TEST(PngCodec, GammaIsAppliedOnlyWhereNoSrgbChunkSaysMore) {
    struct Case {
        const char* name;
        double gamma;
        bool srgb;
        int want;
        int tolerance;
    };
    const Case cases[] = {
        {"no gAMA", 0, false, 64, 0},
        {"linear gAMA", 1.0, false, static_cast<int>(std::lround(255 * std::pow(64 / 255.0, 1 / 2.2))), 1},
        {"gAMA of the screen's own", 1 / 2.2, false, 64, 1},
        {"linear gAMA beside sRGB", 1.0, true, 64, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PngFile f{1, 1, SPNG_COLOR_TYPE_TRUECOLOR, 8, bytes_of({64, 64, 64})};
        f.gamma = c.gamma;
        f.srgb = c.srgb;
        const std::optional<Image> image = decode(encoded(f));
        ASSERT_TRUE(image);
        for (int shift : {0, 8, 16}) EXPECT_NEAR(channel(image->at(0, 0), shift), c.want, c.tolerance);
        EXPECT_EQ(image->at(0, 0) >> 24, 0xFFu);
    }
}

Image block_means(const Image& whole, int reduction) {
    Image means((whole.width + reduction - 1) / reduction, (whole.height + reduction - 1) / reduction);
    for (int y = 0; y < means.height; ++y)
        for (int x = 0; x < means.width; ++x) means.row(y)[x] = block_mean(whole, reduction, x, y);
    return means;
}

// Reduced, each pixel is the mean of the block it stands for, a transparent pixel lending it no
// colour; a part, aligned to the reduction, is that part of the reduced whole, one that reaches
// past the picture stops at its edge, one wholly outside it is nothing.
TEST(PngCodec, ReductionsAreAlphaWeightedMeansAndPartsAreThatPartOfTheWhole) {
    constexpr int kWidth = 61, kHeight = 43;
    const std::string bytes = encoded(rgba_file(kWidth, kHeight, pattern_at));
    const std::optional<Image> whole = decode(bytes);
    ASSERT_TRUE(whole);
    ASSERT_EQ(visible(*whole).pixels, visible(image_of(kWidth, kHeight, pattern_at)).pixels);
    for (const int reduction : {1, 2, 3, 16}) {
        SCOPED_TRACE(reduction);
        const std::optional<Image> reduced = decode(bytes, reduction);
        ASSERT_TRUE(reduced);
        EXPECT_TRUE(close_to(*reduced, block_means(*whole, reduction), 1));
        if (reduction * 8 > kHeight) continue;  // no part of whole reduced pixels left
        const Bounds part{reduction * 3, reduction * 5, reduction * 9, reduction * 40};
        const std::optional<Image> piece = decode(bytes, reduction, part);
        ASSERT_TRUE(piece);
        const int height = std::min(40, reduced->height - 5);
        EXPECT_TRUE(close_to(*piece, cut(*reduced, 3, 5, std::min(9, reduced->width - 3), height), 0));
    }
    const std::optional<Image> odd = decode(bytes, 1, {7, 9, 11, 13});
    ASSERT_TRUE(odd);
    EXPECT_TRUE(close_to(*odd, cut(*whole, 7, 9, 11, 13), 0));
    EXPECT_FALSE(decode(bytes, 1, {kWidth, 0, 10, 10}));
}

// A file that ends inside its pixels keeps the rows that decoded, the rest left transparent.
// libspng reads 8 KB of pixels at a time and gives a row once it has the next one's filter byte:
// up to 8 KB of rows before the end are lost.
TEST(PngCodec, AFileCutShortKeepsTheRowsItHolds) {
    constexpr int kSide = 256;
    const std::string bytes = encoded(rgba_file(kSide, kSide, noise_at));
    const std::optional<Image> cut_short = decode(bytes.substr(0, bytes.size() / 2));
    ASSERT_TRUE(cut_short);
    ASSERT_EQ((PixelSize{cut_short->width, cut_short->height}), (PixelSize{kSide, kSide}));
    int rows = 0;
    while (rows < kSide && cut_short->at(0, rows) != kClear) ++rows;
    EXPECT_GT(rows, kSide / 4);
    EXPECT_LT(rows, kSide * 3 / 4);
    const Image held = image_of(kSide, kSide, noise_at);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            ASSERT_EQ(cut_short->at(x, y), y < rows ? held.at(x, y) : kClear) << x << "," << y;
    EXPECT_FALSE(decode(bytes.substr(0, 40)));  // inside its header
    EXPECT_FALSE(measure(bytes.substr(0, 20)));
}

// A few hundred bytes whose header claims 65500 × 65500 are reduced as their rows come, through
// the system's codec as the program decodes them, holding little more than the result: the
// rows they hold (the last waits for a next row's filter byte that never comes), the rest
// transparent. An interlaced picture is decoded whole on its way: one of 16385 × 16385 pixels,
// just past what a decode may make, is refused before anything is made.
TEST(PngCodec, HeadersClaimingMoreThanTheBudgetDecodeWithinIt) {
    constexpr int kSide = 65500;
    const PngFile rows{kSide, 3, SPNG_COLOR_TYPE_GRAYSCALE, 8, std::string(static_cast<size_t>(kSide) * 3, '\x80')};
    PngFile claim = rows;
    claim.height = kSide;
    const std::string bytes = under_header(header_of(claim), encoded(rows));
    ASSERT_LT(bytes.size(), 1024u);
    SystemCodec codec;
    ASSERT_EQ(codec.measure_bytes(bytes), (PixelSize{kSide, kSide}));
    EXPECT_TRUE(codec.decodes_top_alone(bytes));
    const int reduction = whole_reduction({kSide, kSide}, {8192, 8192});
    std::optional<Image> image;
    const std::optional<int64_t> growth = peak_growth([&] { image = codec.decode_part(bytes, reduction, {}); });
    ASSERT_TRUE(image);
    const PixelSize result = reduced({kSide, kSide}, reduction);
    ASSERT_EQ((PixelSize{image->width, image->height}), result);
    EXPECT_EQ(image->at(0, 0) & 0xFFFFFFu, 0x808080u);
    EXPECT_GE(image->at(0, 0) >> 24, std::lround(255.0 * 2 / reduction));
    EXPECT_LE(image->at(0, 0) >> 24, std::lround(255.0 * 3 / reduction));
    EXPECT_EQ(image->at(result.width - 1, result.height - 1), kClear);
    ASSERT_TRUE(growth);
    // Room for the sanitizers' own bookkeeping of what is made.
    EXPECT_LT(*growth, pixels_of(result) * 4 + (48ll << 20)) << "decoding it held " << (*growth >> 20) << " MB";

    constexpr int kPastBudget = 16385;
    static_assert(int64_t{kPastBudget} * kPastBudget > kMostPixelsDecoded);
    PngFile past{kPastBudget, kPastBudget, SPNG_COLOR_TYPE_GRAYSCALE, 1,
                 std::string(static_cast<size_t>(kPastBudget + 7) / 8 * kPastBudget, '\0')};
    past.interlaced = true;
    const std::string interlaced = encoded(past);
    ASSERT_EQ(codec.measure_bytes(interlaced), (PixelSize{kPastBudget, kPastBudget}));
    EXPECT_FALSE(codec.decodes_top_alone(interlaced));
    std::optional<Image> refused;
    const std::optional<int64_t> refusing = peak_growth([&] { refused = codec.decode_part(interlaced, 32, {}); });
    EXPECT_FALSE(refused);
    ASSERT_TRUE(refusing);
    EXPECT_LT(*refusing, 16ll << 20) << "refusing it held " << (*refusing >> 20) << " MB";
}

// Read from its file as it is decoded (a file held open, read a block at a time), a PNG decodes
// through the system's codec as its bytes held whole do: plain, interlaced, turned, cut short.
TEST(PngCodec, AFileReadAsItIsDecodedGivesWhatItsBytesGive) {
    TempDir d;
    PngFile plain = rgba_file(480, 240, noise_at);  // more than one block of the file
    PngFile interlaced = plain, turned = plain;
    interlaced.interlaced = true;
    turned.exif = exif_block(6);
    const std::string plain_bytes = encoded(plain);
    const std::pair<const char*, std::string> files[] = {
        {"plain", plain_bytes},
        {"interlaced", encoded(interlaced)},
        {"turned", encoded(turned)},
        {"cut", plain_bytes.substr(0, plain_bytes.size() * 2 / 3)},
    };
    const Bounds parts[] = {{}, {13, 7, 150, 90}, {200, 150, 200, 400}};  // the last past the edges
    SystemCodec codec;
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        ASSERT_GT(bytes.size(), 256u * 1024);
        write_file(d.file(name), bytes);
        ASSERT_TRUE(codec.measure(d.file(name)));
        EXPECT_EQ(codec.measure(d.file(name)), codec.measure_bytes(bytes));
        const Picture picture = read_picture(codec, d.file(name));
        ASSERT_TRUE(picture.opened_file());
        EXPECT_EQ(codec.picture_top_decodes_alone(picture), codec.decodes_top_alone(bytes));
        for (int reduction : {1, 3})
            for (const Bounds& part : parts) {
                SCOPED_TRACE(::testing::Message() << "1/" << reduction << " of " << part.left << "," << part.top);
                const std::optional<Image> from_file = codec.decode_picture_part(picture, reduction, part);
                const std::optional<Image> from_bytes = codec.decode_part(bytes, reduction, part);
                ASSERT_TRUE(from_bytes);
                ASSERT_TRUE(from_file);
                EXPECT_EQ(from_file->pixels, from_bytes->pixels);
            }
    }
}

}  // namespace
}  // namespace vellora::testing
