// BMP decoded by the pipeline itself, the same on both faces: each kind of header, depth and
// compression against the pixels it holds; reductions as the mean of the pixels each stands for
// and parts as that part of the whole; files that end early; headers no decoder should trust;
// and a few kilobytes whose header claims a gigabyte of pixels, decoded reduced within a few
// megabytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "peak_memory.h"
#include "pipeline/bmp_codec.h"
#include "pipeline/picture_levels.h"
#include "support.h"

namespace vellora::testing {
namespace {

std::string le(uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFFu);
    return out;
}

// A BMP file put together field by field.
struct BmpFile {
    uint32_t header_size = 40;
    int32_t width = 0;
    int32_t height = 0;  // negative: stored top row first
    uint16_t bits = 24;
    uint32_t compression = 0;
    std::vector<uint32_t> masks;    // inside a header of 52 bytes or more, else after it
    std::vector<uint32_t> palette;  // 0xRRGGBB
    uint32_t colours_used = 0;
    std::string pixels;

    std::string bytes() const {
        std::string header = le(header_size, 4);
        if (header_size == 12) {
            header += le(static_cast<uint32_t>(width), 2) + le(static_cast<uint32_t>(height), 2) + le(1, 2) + le(bits, 2);
        } else {
            header += le(static_cast<uint32_t>(width), 4) + le(static_cast<uint32_t>(height), 4) + le(1, 2) + le(bits, 2) +
                      le(compression, 4) + le(static_cast<uint32_t>(pixels.size()), 4) + le(2835, 4) + le(2835, 4) +
                      le(colours_used, 4) + le(0, 4);
            if (header_size >= 52)
                for (uint32_t mask : masks) header += le(mask, 4);
            header.resize(header_size, '\0');
        }
        std::string after;
        if (header_size < 52)
            for (uint32_t mask : masks) after += le(mask, 4);
        for (uint32_t colour : palette) after += le(colour, 3) + (header_size == 12 ? "" : std::string(1, '\0'));
        const size_t offset = 14 + header.size() + after.size();
        return "BM" + le(static_cast<uint32_t>(offset + pixels.size()), 4) + le(0, 4) + le(static_cast<uint32_t>(offset), 4) +
               header + after + pixels;
    }
};

std::string raw(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out += static_cast<char>(b);
    return out;
}

constexpr uint32_t kClear = 0x00000000u;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t R = 0xFFFF0000u, G = 0xFF00FF00u, B = 0xFF0000FFu, W = 0xFFFFFFFFu;

struct Fixture {
    const char* name;
    BmpFile file;
    int width, height;
    std::vector<uint32_t> want;  // top row first
};

std::vector<Fixture> fixtures() {
    const std::vector<uint32_t> rgbw = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    std::vector<Fixture> f;
    // OS/2's 12-byte header, palette entries of 3 bytes; rows bottom-up, padded to 4 bytes.
    f.push_back({"os2 1-bit", {12, 3, 2, 1, 0, {}, {0x0000FF, 0xFFFFFF}, 0, raw({0xA0, 0, 0, 0, 0x40, 0, 0, 0})},
                 3, 2, {B, W, B, W, B, W}});
    // A palette shorter than the depth allows: an index past it is black.
    f.push_back({"4-bit short palette", {40, 3, 2, 4, 0, {}, {0xFF0000, 0x00FF00}, 2, raw({0x01, 0x50, 0, 0, 0x10, 0x20, 0, 0})},
                 3, 2, {G, R, kBlack, R, G, kBlack}});
    f.push_back({"2-bit", {40, 5, 1, 2, 0, {}, rgbw, 0, raw({0x1B, 0x00, 0, 0})}, 5, 1, {R, G, B, W, R}});
    f.push_back({"8-bit bottom-up", {40, 2, 2, 8, 0, {}, rgbw, 0, raw({2, 3, 0, 0, 0, 1, 0, 0})}, 2, 2, {R, G, B, W}});
    f.push_back({"8-bit top-down", {40, 2, -2, 8, 0, {}, rgbw, 0, raw({2, 3, 0, 0, 0, 1, 0, 0})}, 2, 2, {B, W, R, G}});
    f.push_back({"OS/2 2.x 64-byte header", {64, 2, 1, 8, 0, {}, rgbw, 0, raw({3, 1, 0, 0})}, 2, 1, {W, G}});
    // 16 bits: 5 a channel without masks (0x7C00 red), else as the masks say (565 here).
    f.push_back({"16-bit 555", {40, 2, 1, 16, 0, {}, {}, 0, raw({0x00, 0x7C, 0x10, 0x42})}, 2, 1, {R, 0xFF848484u}});
    f.push_back({"16-bit 565", {40, 2, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, {}, 0, raw({0xE0, 0x07, 0x1F, 0x00})},
                 2, 1, {G, B}});
    f.push_back({"16-bit V3 with an alpha bit", {56, 2, 1, 16, 3, {0x7C00, 0x03E0, 0x001F, 0x8000}, {}, 0, raw({0x00, 0xFC, 0x1F, 0x00})},
                 2, 1, {R, 0x000000FFu}});
    f.push_back({"24-bit padded rows", {40, 1, 2, 24, 0, {}, {}, 0, raw({0xFF, 0, 0, 0, 0, 0, 0xFF, 0})}, 1, 2, {R, B}});
    // BI_RGB's fourth byte is unused: opaque.
    f.push_back({"32-bit BI_RGB", {40, 2, 1, 32, 0, {}, {}, 0, raw({0, 0, 0xFF, 0x00, 0xFF, 0, 0, 0x40})}, 2, 1, {R, B}});
    f.push_back({"32-bit V4 with alpha", {108, 2, 1, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, 0, raw({0, 0, 0xFF, 0x80, 0xFF, 0, 0, 0xFF})},
                 2, 1, {0x80FF0000u, B}});
    f.push_back({"32-bit masks of their own", {40, 1, 1, 32, 3, {0x000000FF, 0x0000FF00, 0x00FF0000}, {}, 0, raw({0x11, 0x22, 0x33, 0})},
                 1, 1, {0xFF112233u}});
    f.push_back({"32-bit BI_ALPHABITFIELDS", {40, 1, 1, 32, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, 0, raw({0x33, 0x22, 0x11, 0x40})},
                 1, 1, {0x40112233u}});
    // An alpha mask that finds 0 everywhere: the writer meant no transparency.
    f.push_back({"32-bit V5 alpha all zero", {124, 2, 1, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, 0, raw({0, 0, 0xFF, 0, 0xFF, 0, 0, 0})},
                 2, 1, {R, B}});
    // Runs, bottom row first: a run, an absolute run of 3 (padded) that ends where the row does,
    // the row's end; a move of one right and one up, over a row left unpainted; a run; the
    // picture's end. What no run paints is transparent.
    f.push_back({"RLE8", {40, 4, 3, 8, 1, {}, rgbw, 0, raw({1, 0, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 1, 1, 3, 0, 1})},
                 4, 3, {kClear, W, kClear, kClear, kClear, kClear, kClear, kClear, R, G, B, W}});
    // A run past the row's end is cut there; the next row starts at its own beginning.
    f.push_back({"RLE8 run past the row", {40, 2, 2, 8, 1, {}, rgbw, 0, raw({5, 1, 0, 0, 1, 2, 0, 1})}, 2, 2, {B, kClear, G, G}});
    // Indexes given one by one past the row's end are bad data: the decode stops before them and
    // keeps what it has painted; the row above, G G G, never comes.
    f.push_back({"RLE8 absolute run past the row", {40, 3, 2, 8, 1, {}, rgbw, 0, raw({1, 0, 0, 3, 1, 2, 3, 0, 0, 0, 3, 1, 0, 1})},
                 3, 2, {kClear, kClear, kClear, R, kClear, kClear}});
    f.push_back({"RLE4 absolute run past the row", {40, 3, 2, 4, 2, {}, rgbw, 0, raw({2, 0x01, 0, 3, 0x23, 0x10, 0, 0, 3, 0x11, 0, 1})},
                 3, 2, {kClear, kClear, kClear, R, G, kClear}});
    // 4 bits: a run takes its two indexes in turn; an absolute run of 3 nibbles padded to 16 bits.
    f.push_back({"RLE4", {40, 5, 2, 4, 2, {}, rgbw, 0, raw({5, 0x01, 0, 0, 0, 3, 0x23, 0x10, 0, 0, 0, 1})},
                 5, 2, {B, W, G, kClear, kClear, R, G, R, G, R}});
    f.push_back({"RLE4 with a move", {40, 3, 1, 4, 2, {}, rgbw, 0, raw({0, 2, 2, 0, 1, 0x30, 0, 1})}, 3, 1, {kClear, kClear, W}});
    // A file that ends early keeps what it holds; the rest is transparent.
    f.push_back({"24-bit cut short", {40, 2, 2, 24, 0, {}, {}, 0, raw({0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0xFF})}, 2, 2,
                 {B, kClear, R, G}});
    f.push_back({"RLE8 cut short", {40, 2, 2, 8, 1, {}, rgbw, 0, raw({2, 1, 0, 0, 1})}, 2, 2, {kClear, kClear, G, G}});
    return f;
}

TEST(BmpCodec, EachKindDecodesToThePixelsItHolds) {
    for (const Fixture& f : fixtures()) {
        SCOPED_TRACE(f.name);
        const std::string bytes = f.file.bytes();
        ASSERT_TRUE(bmp::is_bmp(bytes));
        EXPECT_EQ(bmp::measure(bytes), (PixelSize{f.width, f.height}));
        EXPECT_TRUE(pixels_are(bmp::decode_part(bytes, 1, {}), f.width, f.height, f.want));
        EXPECT_EQ(bmp::decodes_top_alone(bytes), f.file.height < 0);
    }
}

// Headers that say what no BMP may be, or what this decoder does not read, measure and decode
// to nothing; so does what is not even a whole header.
TEST(BmpCodec, HeadersNoPictureCanHaveAreRefused) {
    const BmpFile plain{40, 2, 2, 8, 0, {}, {0xFF0000}, 0, raw({0, 0, 0, 0, 0, 0, 0, 0})};
    const auto with = [&](auto change) {
        BmpFile f = plain;
        change(f);
        return f.bytes();
    };
    const std::pair<const char*, std::string> refused[] = {
        {"top-down runs", with([](BmpFile& f) { f.compression = 1, f.height = -2; })},
        {"8-bit runs of 4 bits", with([](BmpFile& f) { f.compression = 1, f.bits = 4; })},
        {"masks on 24 bits", with([](BmpFile& f) { f.compression = 3, f.bits = 24, f.masks = {0xFF, 0xFF00, 0xFF0000}; })},
        {"JPEG inside", with([](BmpFile& f) { f.compression = 4, f.bits = 24; })},
        {"no width", with([](BmpFile& f) { f.width = 0; })},
        {"a depth of 7", with([](BmpFile& f) { f.bits = 7; })},
        {"an unknown header", with([](BmpFile& f) { f.header_size = 100; })},
        {"pixels inside the header", with([](BmpFile& f) { f.palette.clear(); }).replace(10, 4, le(20, 4))},
        {"cut inside the header", plain.bytes().substr(0, 40)},
    };
    for (const auto& [name, bytes] : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(bmp::measure(bytes));
        EXPECT_FALSE(bmp::decode_part(bytes, 1, {}));
    }
    EXPECT_FALSE(bmp::is_bmp("GIF89a"));
}

// A file cut short shows what it gives (the fixtures above); one that ends before its first
// pixel, inside its palette, where its pixels begin, inside the first of them or before its first
// run, holds nothing of the picture and is refused, though its header measures.
TEST(BmpCodec, AFileThatEndsBeforeItsFirstPixelIsRefused) {
    // Pixels at 62, after two palette entries; at 54; runs at 58, after one entry.
    const std::string indexed = BmpFile{40, 2, 1, 8, 0, {}, {0xFF0000, 0x00FF00}, 0, raw({1, 0, 0, 0})}.bytes();
    const std::string rgb = BmpFile{40, 1, 1, 24, 0, {}, {}, 0, raw({0xFF, 0, 0, 0})}.bytes();
    const std::string runs = BmpFile{40, 2, 1, 8, 1, {}, {0xFF0000}, 0, raw({2, 0, 0, 1})}.bytes();
    struct Cut {
        const char* name;
        std::string bytes;
        std::vector<uint32_t> want;  // none: refused
    };
    const Cut cuts[] = {
        {"inside the palette", indexed.substr(0, 58), {}},
        {"where the pixels begin", indexed.substr(0, 62), {}},
        {"after the first index", indexed.substr(0, 63), {G, kClear}},
        {"inside the first 24-bit pixel", rgb.substr(0, 56), {}},
        {"after the first 24-bit pixel", rgb.substr(0, 57), {B}},
        {"inside the first run", runs.substr(0, 59), {}},
        {"after the first run", runs.substr(0, 60), {R, R}},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.name);
        const int width = static_cast<int>(cut.want.size());
        EXPECT_TRUE(bmp::measure(cut.bytes));
        if (cut.want.empty())
            EXPECT_FALSE(bmp::decode_part(cut.bytes, 1, {}));
        else
            EXPECT_TRUE(pixels_are(bmp::decode_part(cut.bytes, 1, {}), width, 1, cut.want));
    }
}

// Larger pictures of each way of storing rows, with a pattern that differs at every pixel and,
// for runs, pixels no run paints.
std::vector<std::pair<const char*, BmpFile>> patterned(int width, int height) {
    std::vector<uint32_t> greys(256);
    for (uint32_t i = 0; i < 256; ++i) greys[i] = i * 0x010101u ^ 0x3000C0u;
    std::string rgb, indexed, runs, rgba;
    const int rgb_stride = (width * 3 + 3) / 4 * 4, indexed_stride = (width + 3) / 4 * 4;
    for (int y = 0; y < height; ++y) {  // stored bottom-up: stored row y is picture row height - 1 - y
        for (int x = 0; x < width; ++x) rgb += raw({x * 7 & 0xFF, y * 5 & 0xFF, (x + y) * 3 & 0xFF});
        rgb.resize(static_cast<size_t>(rgb_stride) * (y + 1), '\0');
        for (int x = 0; x < width; ++x) indexed += static_cast<char>((x * 11 + y * 3) & 0xFF);
        indexed.resize(static_cast<size_t>(indexed_stride) * (y + 1), '\0');
        for (int x = 0; x < width; ++x) rgba += raw({x * 9 & 0xFF, y * 4 & 0xFF, 0x80, (x * y) % 3 == 0 ? 0 : (x * 13 + y) & 0xFF});
        if (y % 5 == 4) {
            runs += raw({0, 2, 3, 0});  // a move: three pixels of this row left unpainted
            for (int x = 3; x < width; x += 4) runs += raw({std::min(4, width - x), (x + y) & 0xFF});
        } else {
            for (int x = 0; x < width; x += 6) runs += raw({std::min(6, width - x), (x * 2 + y) & 0xFF});
        }
        runs += raw({0, 0});
    }
    runs += raw({0, 1});
    return {
        {"24-bit", {40, width, height, 24, 0, {}, {}, 0, rgb}},
        {"8-bit", {40, width, height, 8, 0, {}, greys, 0, indexed}},
        {"RLE8", {40, width, height, 8, 1, {}, greys, 0, runs}},
        {"32-bit with alpha, top-down", {108, width, -height, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, 0, rgba}},
    };
}

// Reduced, each pixel is the mean of the block it stands for; a part, aligned to the reduction,
// is that part of the reduced whole, one that reaches past the picture stops at its edge.
TEST(BmpCodec, ReductionsAreMeansAndPartsAreThatPartOfTheWhole) {
    constexpr int kWidth = 61, kHeight = 43;
    for (const auto& [name, file] : patterned(kWidth, kHeight)) {
        SCOPED_TRACE(name);
        const std::string bytes = file.bytes();
        const std::optional<Image> whole = bmp::decode_part(bytes, 1, {});
        ASSERT_TRUE(whole);
        for (const int reduction : {1, 2, 3, 8, 64}) {
            SCOPED_TRACE(reduction);
            const std::optional<Image> reduced = bmp::decode_part(bytes, reduction, {});
            ASSERT_TRUE(reduced);
            Image want((kWidth + reduction - 1) / reduction, (kHeight + reduction - 1) / reduction);
            for (int y = 0; y < want.height; ++y)
                for (int x = 0; x < want.width; ++x) want.row(y)[x] = block_mean(*whole, reduction, x, y);
            EXPECT_TRUE(close_to(*reduced, want, 1));
            if (reduction * 6 > kWidth) continue;  // no part of whole reduced pixels left
            const Bounds part{reduction * 2, reduction * 3, reduction * 4, reduction * 3};
            const std::optional<Image> piece = bmp::decode_part(bytes, reduction, part);
            ASSERT_TRUE(piece);
            const int width = std::min(4, reduced->width - part.left / reduction), height = std::min(3, reduced->height - part.top / reduction);
            EXPECT_TRUE(close_to(*piece, cut(*reduced, part.left / reduction, part.top / reduction, width, height), 0));
        }
        const std::optional<Image> odd = bmp::decode_part(bytes, 1, {5, 7, 11, 200});
        ASSERT_TRUE(odd);
        EXPECT_TRUE(close_to(*odd, cut(*whole, 5, 7, 11, kHeight - 7), 0));
        EXPECT_FALSE(bmp::decode_part(bytes, 1, {kWidth, 0, 10, 10}));  // wholly outside
    }
}

// Measured from a file, a BMP reads only its header, and says what its bytes say; the system's
// codec, on either face, measures and decodes it so, and tells a top-down one's top decodes alone.
TEST(BmpCodec, TheSystemsCodecMeasuresAFileByItsHeaderAndDecodesAsTheBytesDo) {
    TempDir d;
    const std::vector<std::pair<const char*, BmpFile>> files = patterned(300, 2);
    const BmpFile& bottom_up = files.front().second;
    const BmpFile& top_down = files.back().second;
    write_file(d.file("a.bmp"), bottom_up.bytes());
    write_file(d.file("cut.bmp"), bottom_up.bytes().substr(0, 30));
    EXPECT_EQ(bmp::measure_file(d.file("a.bmp")), (PixelSize{300, 2}));
    EXPECT_FALSE(bmp::measure_file(d.file("cut.bmp")));
    SystemCodec codec;
    EXPECT_EQ(codec.measure(d.file("a.bmp")), (PixelSize{300, 2}));
    EXPECT_FALSE(codec.measure(d.file("cut.bmp")));
    EXPECT_FALSE(codec.decodes_top_alone(bottom_up.bytes()));
    EXPECT_TRUE(codec.decodes_top_alone(top_down.bytes()));
    const Bounds part{10, 1, 200, 1};
    const std::optional<Image> ours = bmp::decode_part(top_down.bytes(), 2, part);
    const std::optional<Image> systems = codec.decode_part(top_down.bytes(), 2, part);
    ASSERT_TRUE(ours);
    ASSERT_TRUE(systems);
    EXPECT_EQ(systems->pixels, ours->pixels);
}

// A few kilobytes whose header claims a gigabyte of pixels are decoded reduced, through the
// system's codec as the program decodes them, costing about what the result holds, never the
// whole picture nor one of its rows at full size: runs claiming 16384 × 16384, and rows of 8-bit
// indexes 50 million pixels wide, of which the file holds the first 2000.
TEST(BmpCodec, HeadersClaimingAGigabyteDecodeReducedWithinTheirResult) {
    constexpr int kSide = 16384, kWide = 50'000'000;
    BmpFile runs{40, kSide, kSide, 8, 1, {}, {0x000000, 0xFFFFFF}, 0, ""};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < kSide; x += 255) runs.pixels += raw({std::min(255, kSide - x), 1});
        runs.pixels += raw({0, 0});
    }
    runs.pixels += raw({0, 1});
    const BmpFile wide{40, kWide, -5, 8, 0, {}, {0x000000, 0xFFFFFF}, 0, std::string(2000, '\1')};
    struct Claim {
        const char* name;
        std::string bytes;
        int reduction;
        PixelSize size;
        uint32_t bottom_left;  // what the file paints there
    };
    const Claim claims[] = {
        {"runs", runs.bytes(), 8, {kSide, kSide}, W},
        {"wide rows", wide.bytes(), 64, {kWide, 5}, 0x33FFFFFFu},  // one of its block's five rows
    };
    SystemCodec codec;
    for (const Claim& claim : claims) {
        SCOPED_TRACE(claim.name);
        ASSERT_LT(claim.bytes.size(), 4096u * 2);
        std::optional<Image> image;
        const std::optional<int64_t> growth = peak_growth([&] { image = codec.decode_part(claim.bytes, claim.reduction, {}); });
        ASSERT_TRUE(image);
        const PixelSize result = reduced(claim.size, claim.reduction);
        ASSERT_EQ((PixelSize{image->width, image->height}), result);
        EXPECT_EQ(image->at(0, result.height - 1), claim.bottom_left);
        EXPECT_EQ(image->at(result.width - 1, 0), kClear);  // what the file never paints
        ASSERT_TRUE(growth);
        EXPECT_LT(*growth, pixels_of(result) * 4 + (32ll << 20)) << "a row would take " << (int64_t{claim.size.width} * 4 >> 20) << " MB";
    }
}

// The sums a reduction is made of take 32 bytes a column of the result: a BMP of a hundred bytes
// claiming a row of 2^28 pixels, reduced by 8, would hold a gigabyte of them beside its 128 MB
// result, past what decoding its pixels whole would take: it is refused before anything is
// made. Reduced by 256, its 4 MB and 32 MB of sums are all it holds.
TEST(BmpCodec, AReductionWhoseSumsWouldPassTheBudgetIsRefusedBeforeAnythingIsMade) {
    constexpr int kWide = 1 << 28;
    static_assert(int64_t{kWide} <= kMostPixelsDecoded);
    const BmpFile row{40, kWide, 1, 1, 0, {}, {0x000000, 0xFFFFFF}, 0, std::string(64, '\xFF')};
    const std::string bytes = row.bytes();
    ASSERT_LT(bytes.size(), 256u);
    SystemCodec codec;
    std::optional<Image> refused;
    const std::optional<int64_t> refusing = peak_growth([&] { refused = codec.decode_part(bytes, 8, {}); });
    EXPECT_FALSE(refused);
    ASSERT_TRUE(refusing);
    EXPECT_LT(*refusing, 32ll << 20) << "refusing it held " << (*refusing >> 20) << " MB";

    std::optional<Image> reduced;
    const std::optional<int64_t> reducing = peak_growth([&] { reduced = codec.decode_part(bytes, 256, {}); });
    ASSERT_TRUE(reduced);
    ASSERT_EQ((PixelSize{reduced->width, reduced->height}), (PixelSize{kWide / 256, 1}));
    EXPECT_EQ(reduced->at(0, 0), W);  // the file's 512 white pixels, and nothing after them
    EXPECT_EQ(reduced->at(1, 0), W);
    EXPECT_EQ(reduced->at(2, 0), kClear);
    ASSERT_TRUE(reducing);
    const int64_t result = int64_t{kWide} / 256 * 4;
    EXPECT_LT(*reducing, result * 9 + (32ll << 20)) << "decoding it held " << (*reducing >> 20) << " MB";
}

}  // namespace
}  // namespace vellora::testing
