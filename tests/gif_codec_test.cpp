// GIF decoded by the pipeline through giflib, the same on both faces: the first frame composed on
// the logical screen as a still, against the pixels its indexes name; reductions as the mean of
// the pixels each stands for and parts as that part of the whole; files that end early; headers
// claiming far more than their bytes hold; and animations composed frame by frame with each
// frame's disposal and delay. The fixtures are written by giflib's own encoder.
#include <gif_lib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "peak_memory.h"
#include "pipeline/gif_codec.h"
#include "pipeline/picture_file.h"
#include "pipeline/picture_levels.h"
#include "support.h"

namespace vellora::testing {
namespace {

constexpr uint32_t kClear = 0x00000000u;
constexpr uint32_t R = 0xFFFF0000u, G = 0xFF00FF00u, B = 0xFF0000FFu, W = 0xFFFFFFFFu, K = 0xFF000000u;

// One frame as the encoder is given it.
struct GifFrame {
    Bounds at;
    std::vector<int> indexes{};     // rows top to bottom
    std::vector<uint32_t> local{};  // 0xRRGGBB; empty: the global colour map
    bool interlaced = false;
    int transparent = NO_TRANSPARENT_COLOR;
    int disposal = DISPOSAL_UNSPECIFIED;
    int delay_cs = -1;  // -1, with no transparency nor disposal: no graphics control block
};

int append_to_string(GifFileType* file, const GifByteType* bytes, int count) {
    static_cast<std::string*>(file->UserData)->append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    return count;
}

// A colour map of the colours, padded to the power of two the format stores.
ColorMapObject* map_of(const std::vector<uint32_t>& colours) {
    int size = 2;
    while (size < static_cast<int>(colours.size())) size *= 2;
    std::vector<GifColorType> entries(static_cast<size_t>(size), GifColorType{0, 0, 0});
    for (size_t i = 0; i < colours.size(); ++i)
        entries[i] = {static_cast<GifByteType>(colours[i] >> 16), static_cast<GifByteType>(colours[i] >> 8),
                      static_cast<GifByteType>(colours[i])};
    return GifMakeMapObject(size, entries.data());
}

// The frame's rows in the order they are stored: an interlaced frame's every eighth row from the
// first, every eighth from the fifth, every fourth from the third, every second from the second.
std::vector<int> stored_rows(int height, bool interlaced) {
    std::vector<int> rows;
    if (!interlaced) {
        for (int y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < height; y += step) rows.push_back(y);
    return rows;
}

void put_frame(GifFileType* file, const GifFrame& frame) {
    if (frame.delay_cs >= 0 || frame.transparent >= 0 || frame.disposal) {
        const GraphicsControlBlock control{frame.disposal, false, std::max(frame.delay_cs, 0), frame.transparent};
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        ASSERT_EQ(EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension), GIF_OK);
    }
    ColorMapObject* local = frame.local.empty() ? nullptr : map_of(frame.local);
    const int put = EGifPutImageDesc(file, frame.at.left, frame.at.top, frame.at.width, frame.at.height, frame.interlaced, local);
    GifFreeMapObject(local);
    ASSERT_EQ(put, GIF_OK);
    std::vector<GifPixelType> line(static_cast<size_t>(frame.at.width));
    for (const int y : stored_rows(frame.at.height, frame.interlaced)) {
        for (int x = 0; x < frame.at.width; ++x)
            line[static_cast<size_t>(x)] = static_cast<GifPixelType>(frame.indexes[static_cast<size_t>(y * frame.at.width + x)]);
        ASSERT_EQ(EGifPutLine(file, line.data(), frame.at.width), GIF_OK);
    }
}

// A GIF89a of this logical screen, global colour map (0xRRGGBB) and frames.
std::string gif_of(int width, int height, const std::vector<uint32_t>& global, const std::vector<GifFrame>& frames) {
    std::string bytes;
    int error = 0;
    GifFileType* file = EGifOpen(&bytes, append_to_string, &error);
    EXPECT_TRUE(file) << GifErrorString(error);
    if (!file) return bytes;
    EGifSetGifVersion(file, true);
    ColorMapObject* map = map_of(global);
    EXPECT_EQ(EGifPutScreenDesc(file, width, height, 8, 0, map), GIF_OK);
    GifFreeMapObject(map);
    for (const GifFrame& frame : frames) put_frame(file, frame);
    EXPECT_EQ(EGifCloseFile(file, &error), GIF_OK) << GifErrorString(error);
    return bytes;
}

// Where the first image descriptor begins: after the header, the logical screen and its colour
// map of that many entries, and the graphics control block when there is one.
size_t first_descriptor_at(int global_entries, bool control) { return 6 + 7 + size_t{3} * global_entries + (control ? 8 : 0); }

std::string le16(int value) { return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)}; }

std::optional<Image> decode(const std::string& bytes, int reduction = 1, const Bounds& part = {}) {
    PictureSource source(bytes);
    return gif::decode_part(source, reduction, part, nullptr);
}
std::optional<PixelSize> measure(const std::string& bytes) {
    PictureSource source(bytes);
    return gif::measure(source);
}
std::vector<AnimationFrame> animation(const std::string& bytes) {
    PictureSource source(bytes);
    return gif::animation(source);
}

const std::vector<uint32_t> kRgbw = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

struct Still {
    const char* name;
    std::string bytes;
    int width, height;
    std::vector<uint32_t> want;  // top row first
};

std::vector<Still> stills() {
    std::vector<Still> s;
    s.push_back({"global colours, exact",
                 gif_of(3, 2, {0x123456, 0xFEDCBA, 0x010203, 0x808080}, {{{0, 0, 3, 2}, {0, 1, 2, 3, 2, 1}}}), 3, 2,
                 {0xFF123456u, 0xFFFEDCBAu, 0xFF010203u, 0xFF808080u, 0xFF010203u, 0xFFFEDCBAu}});
    s.push_back({"the transparent index",
                 gif_of(2, 2, kRgbw, {{{0, 0, 2, 2}, {0, 2, 2, 3}, {}, false, 2}}), 2, 2, {R, kClear, kClear, W}});
    s.push_back({"a frame at an offset, the screen around it transparent",
                 gif_of(4, 3, kRgbw, {{{1, 1, 2, 1}, {1, 2}}}), 4, 3,
                 {kClear, kClear, kClear, kClear, kClear, G, B, kClear, kClear, kClear, kClear, kClear}});
    s.push_back({"the frame's own colours over the global ones",
                 gif_of(2, 1, kRgbw, {{{0, 0, 2, 1}, {0, 1}, {0x112233, 0x445566}}}), 2, 1, {0xFF112233u, 0xFF445566u}});
    // Ten rows, each unlike the others, so that every pass has some and each row shows where it went.
    std::vector<int> rows;
    std::vector<uint32_t> colours;
    for (int y = 0; y < 10; ++y)
        for (const int index : {y % 4, y / 4}) {
            rows.push_back(index);
            colours.push_back(0xFF000000u | kRgbw[static_cast<size_t>(index)]);
        }
    s.push_back({"interlaced rows in their places", gif_of(2, 10, kRgbw, {{{0, 0, 2, 10}, rows, {}, true}}), 2, 10, colours});
    s.push_back({"a frame past the screen's edge, cut there",
                 gif_of(3, 2, kRgbw, {{{1, 1, 3, 2}, {0, 1, 2, 3, 3, 3}}}), 3, 2, {kClear, kClear, kClear, kClear, R, G}});
    s.push_back({"no colour map at all: black",
                 [] {
                     std::string bytes = gif_of(2, 1, kRgbw, {{{0, 0, 2, 1}, {1, 3}}});
                     bytes[10] = static_cast<char>(bytes[10] & 0x7F);  // the global map's flag off, its bytes
                     return bytes.erase(13, 12);                       // gone
                 }(),
                 2, 1, {K, K}});
    return s;
}

TEST(GifCodec, TheFirstFrameDecodesOnItsScreenToThePixelsItsIndexesName) {
    for (const Still& s : stills()) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(measure(s.bytes), (PixelSize{s.width, s.height}));
        EXPECT_TRUE(pixels_are(decode(s.bytes), s.width, s.height, s.want));
    }
}

// A still is the first frame alone, whatever follows it; its top decodes alone unless it is
// interlaced.
TEST(GifCodec, AStillIsTheFirstFrameAndItsTopDecodesAloneUnlessInterlaced) {
    const std::string two = gif_of(2, 1, kRgbw, {{{0, 0, 2, 1}, {0, 1}}, {{0, 0, 2, 1}, {2, 3}}});
    EXPECT_TRUE(pixels_are(decode(two), 2, 1, {R, G}));
    PictureSource plain(two);
    EXPECT_TRUE(gif::decodes_top_alone(plain));
    const std::string interlaced = gif_of(2, 1, kRgbw, {{{0, 0, 2, 1}, {0, 1}, {}, true}});
    PictureSource stored_in_passes(interlaced);
    EXPECT_FALSE(gif::decodes_top_alone(stored_in_passes));
}

// What is no GIF screen, or a screen with no frame, measures or decodes to nothing.
TEST(GifCodec, NoScreenOrNoFrameIsNoPicture) {
    const std::string whole = gif_of(2, 2, kRgbw, {{{0, 0, 2, 2}, {0, 1, 2, 3}}});
    std::string no_width = whole;
    no_width.replace(6, 2, le16(0));
    const std::string header_alone = whole.substr(0, first_descriptor_at(4, false));
    EXPECT_FALSE(measure("GIF89a\x02"));
    EXPECT_FALSE(measure(no_width));
    EXPECT_FALSE(decode(no_width));
    EXPECT_EQ(measure(header_alone), (PixelSize{2, 2}));
    EXPECT_FALSE(decode(header_alone));
    EXPECT_TRUE(animation(header_alone).empty());
}

// Its first rows are whole's, at least one and fewer than all, and the rest transparent.
::testing::AssertionResult top_rows_then_clear(const Image& image, const Image& whole) {
    if (image.width != whole.width || image.height != whole.height)
        return ::testing::AssertionFailure() << image.width << "x" << image.height;
    int came = 0;
    while (came < image.height && std::equal(image.row(came), image.row(came) + image.width, whole.row(came))) ++came;
    if (came == 0 || came == image.height) return ::testing::AssertionFailure() << came << " rows came whole";
    for (int y = came; y < image.height; ++y)
        if (!std::all_of(image.row(y), image.row(y) + image.width, [](uint32_t p) { return p == kClear; }))
            return ::testing::AssertionFailure() << "row " << y << " neither came whole nor is transparent";
    return ::testing::AssertionSuccess();
}

// A file that ends inside its first frame shows the rows that came whole, top first, and the
// rest transparent; cut inside an animation's frame, the animation ends with what came of it.
TEST(GifCodec, AFileThatEndsEarlyShowsTheRowsThatCame) {
    // giflib reads a frame's data a block of 255 bytes at a time: enough noise for a few dozen.
    constexpr int kSide = 100;
    GifFrame frame{{0, 0, kSide, kSide}, {}, {}, false, NO_TRANSPARENT_COLOR, DISPOSE_BACKGROUND};
    for (uint32_t noise = 1; frame.indexes.size() < kSide * kSide; noise = noise * 1103515245u + 12345u)
        frame.indexes.push_back(static_cast<int>(noise >> 16 & 3));
    const std::string full = gif_of(kSide, kSide, kRgbw, {frame, frame, frame});
    const std::optional<Image> whole = decode(full);
    ASSERT_TRUE(whole);
    // Each frame the same bytes: its control block, descriptor, code size and data.
    const size_t frame_bytes = (full.size() - 1 - first_descriptor_at(4, false)) / 3;
    const size_t pixels_at = first_descriptor_at(4, true) + 10 + 1;
    const std::optional<Image> image = decode(full.substr(0, pixels_at + frame_bytes / 2));
    ASSERT_TRUE(image);
    EXPECT_TRUE(top_rows_then_clear(*image, *whole));

    const std::vector<AnimationFrame> frames = animation(full.substr(0, full.size() - frame_bytes / 2));
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1].image.pixels, whole->pixels);
    EXPECT_TRUE(top_rows_then_clear(frames[2].image, *whole));
}

std::vector<uint32_t> greys() {
    std::vector<uint32_t> colours(256);
    for (uint32_t i = 0; i < 256; ++i) colours[i] = i * 0x010101u ^ 0x3000C0u;
    return colours;
}

// A picture whose every pixel differs from its neighbours, index 5 transparent, stored in order
// or interlaced, filling its screen or inside it.
struct Patterned {
    const char* name;
    Bounds frame;
    bool interlaced;
};
constexpr int kWidth = 61, kHeight = 43;
constexpr Patterned kPatterned[] = {
    {"in order", {0, 0, kWidth, kHeight}, false},
    {"interlaced", {0, 0, kWidth, kHeight}, true},
    {"inside the screen, interlaced", {5, 3, 50, 37}, true},
};
int index_at(int x, int y) { return (x * 11 + y * 3) & 0xFF; }

std::string patterned(const Patterned& p) {
    GifFrame frame{p.frame, {}, {}, p.interlaced, 5};
    for (int y = 0; y < p.frame.height; ++y)
        for (int x = 0; x < p.frame.width; ++x) frame.indexes.push_back(index_at(x, y));
    return gif_of(kWidth, kHeight, greys(), {frame});
}

// Reduced, each pixel is the mean of the block it stands for, an interlaced frame's too; a part,
// aligned to the reduction, is that part of the reduced whole, one that reaches past the picture
// stops at its edge.
TEST(GifCodec, ReductionsAreMeansAndPartsAreThatPartOfTheWhole) {
    for (const Patterned& p : kPatterned) {
        SCOPED_TRACE(p.name);
        const std::string bytes = patterned(p);
        const std::optional<Image> whole = decode(bytes);
        ASSERT_TRUE(whole);
        const int x = p.frame.left + 7, y = p.frame.top + 9;
        EXPECT_EQ(whole->at(x, y), 0xFF000000u | greys()[static_cast<size_t>(index_at(7, 9))]);
        for (const int reduction : {1, 2, 3, 8, 64}) {
            SCOPED_TRACE(reduction);
            const std::optional<Image> reduced = decode(bytes, reduction);
            ASSERT_TRUE(reduced);
            Image want((kWidth + reduction - 1) / reduction, (kHeight + reduction - 1) / reduction);
            for (int by = 0; by < want.height; ++by)
                for (int bx = 0; bx < want.width; ++bx) want.row(by)[bx] = block_mean(*whole, reduction, bx, by);
            EXPECT_TRUE(close_to(*reduced, want, 1));
            if (reduction * 6 > kWidth) continue;  // no part of whole reduced pixels left
            const Bounds part{reduction * 2, reduction * 3, reduction * 4, reduction * 3};
            const std::optional<Image> piece = decode(bytes, reduction, part);
            ASSERT_TRUE(piece);
            EXPECT_TRUE(close_to(*piece, cut(*reduced, 2, 3, 4, 3), 0));
        }
        const std::optional<Image> odd = decode(bytes, 1, {5, 7, 11, 200});
        ASSERT_TRUE(odd);
        EXPECT_TRUE(close_to(*odd, cut(*whole, 5, 7, 11, kHeight - 7), 0));
        EXPECT_FALSE(decode(bytes, 1, {kWidth, 0, 10, 10}));  // wholly outside
    }
}

// A decode asked to stop before it begins gives nothing.
TEST(GifCodec, ADroppedDecodeGivesNothing) {
    for (const Patterned& p : kPatterned) {
        SCOPED_TRACE(p.name);
        const std::string bytes = patterned(p);
        PictureSource source(bytes);
        DecodeWatch dropped;
        dropped.dropped = true;
        EXPECT_FALSE(gif::decode_part(source, 1, {}, &dropped));
    }
}

// A few dozen bytes claiming a screen of 65535 × 65535 measure so and are refused before anything
// is made; one whose screen holds a quarter of a gigabyte of pixels decodes reduced within about
// what its result holds; and a frame whose descriptor claims 65535 × 65535 on a small screen
// costs about what the screen holds, not what a frame of that size would.
TEST(GifCodec, HeadersClaimingMoreThanTheirBytesHoldCostAboutWhatTheResultHolds) {
    std::string screen = gif_of(1, 1, kRgbw, {{{0, 0, 1, 1}, {3}}});
    screen.replace(6, 4, le16(65535) + le16(65535));
    ASSERT_LT(screen.size(), 64u);
    EXPECT_EQ(measure(screen), (PixelSize{65535, 65535}));

    constexpr int kSide = 16384;  // 2^28 pixels: within the budget, just
    std::string quarter_gigabyte = gif_of(64, 16, kRgbw, {{{0, 0, 64, 16}, std::vector<int>(64 * 16, 3)}});
    quarter_gigabyte.replace(6, 4, le16(kSide) + le16(kSide));

    std::vector<int> rows(static_cast<size_t>(65535) * 16, 3);
    std::string frame = gif_of(16, 16, kRgbw, {{{0, 0, 65535, 16}, rows}});
    frame.replace(first_descriptor_at(4, false) + 7, 2, le16(65535));

    struct Claim {
        const char* name;
        std::string bytes;
        int reduction;
        std::optional<PixelSize> result;
    };
    const Claim claims[] = {
        {"screen past the budget", screen, 1, std::nullopt},
        {"screen of 2^28 pixels", quarter_gigabyte, 64, PixelSize{kSide / 64, kSide / 64}},
        {"frame of 65535 × 65535", frame, 1, PixelSize{16, 16}},
    };
    SystemCodec codec;
    for (const Claim& claim : claims) {
        SCOPED_TRACE(claim.name);
        ASSERT_LT(claim.bytes.size(), 8192u);
        std::optional<Image> image;
        std::vector<AnimationFrame> frames;
        const std::optional<int64_t> growth = peak_growth([&] {
            image = codec.decode_part(claim.bytes, claim.reduction, {});
            frames = codec.animation(Picture::from_encoded(claim.bytes));
        });
        EXPECT_TRUE(frames.empty());
        ASSERT_EQ(image.has_value(), claim.result.has_value());
        if (image) {
            ASSERT_EQ((PixelSize{image->width, image->height}), *claim.result);
            EXPECT_EQ(image->at(0, 0), claim.reduction == 1 ? W : 0x40FFFFFFu);  // a quarter of the block's pixels
            EXPECT_EQ(image->at(image->width - 1, image->height - 1), claim.reduction == 1 ? W : kClear);
        }
        ASSERT_TRUE(growth);
        EXPECT_LT(*growth, 8ll << 20) << "it held " << (*growth >> 20) << " MB";
    }
}

struct Composed {
    std::vector<uint32_t> pixels;  // 4 × 2, top row first
    int delay_ms;
};

// Each frame drawn over what the one before left: itself (disposal 0 and 1), its area cleared
// (2), or what was there before it (3); its transparent pixels keep what lies beneath. Delays
// are the graphics control block's hundredths, at least 2; a frame without one shows 100 ms.
TEST(GifCodec, AnAnimationsFramesAreComposedWithTheirDisposalsAndDelays) {
    const std::vector<uint32_t> map = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000};
    const std::string bytes = gif_of(4, 2, map, {
        {{0, 0, 4, 2}, {0, 0, 0, 0, 0, 0, 0, 0}, {}, false, NO_TRANSPARENT_COLOR, DISPOSAL_UNSPECIFIED, 5},
        {{1, 0, 2, 1}, {1, 1}, {}, false, NO_TRANSPARENT_COLOR, DISPOSE_BACKGROUND, 1},
        {{0, 0, 2, 2}, {2, 4, 4, 2}, {}, false, 4, DISPOSE_PREVIOUS, 7},
        {{0, 1, 4, 2}, {4, 4, 4, 3, 1, 1, 1, 1}, {}, false, 4, DISPOSE_DO_NOT, 0},  // its second row off the screen
        {{3, 0, 1, 1}, {1}},
    });
    const Composed want[] = {
        {{R, R, R, R, R, R, R, R}, 50},
        {{R, G, G, R, R, R, R, R}, 20},
        {{B, kClear, kClear, R, R, B, R, R}, 70},
        {{R, kClear, kClear, R, R, R, R, W}, 20},
        {{R, kClear, kClear, G, R, R, R, W}, 100},
    };
    SystemCodec codec;
    const std::vector<AnimationFrame> frames = codec.animation(Picture::from_encoded(bytes));
    ASSERT_EQ(frames.size(), std::size(want));
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(pixels_are(frames[i].image, 4, 2, want[i].pixels));
        EXPECT_EQ(frames[i].delay_ms, want[i].delay_ms);
    }
    EXPECT_TRUE(pixels_are(codec.decode_part(bytes, 1, {}), 4, 2, want[0].pixels));
}

// One frame is a still; so is an animation whose frames, each as large as its screen, would
// together pass kLargestAnimationPixels, found before any is composed.
TEST(GifCodec, OneFrameOrFramesPastTheLargestAnimationShowStill) {
    EXPECT_TRUE(animation(gif_of(2, 1, kRgbw, {{{0, 0, 2, 1}, {0, 1}}})).empty());
    const GifFrame dot{{0, 0, 1, 1}, {1}};
    constexpr int kSide = 5000;  // three frames of 25 million pixels
    static_assert(int64_t{kSide} * kSide * 3 > kLargestAnimationPixels && int64_t{kSide} * kSide * 2 <= kLargestAnimationPixels);
    std::string large = gif_of(1, 1, kRgbw, {dot, dot, dot});
    large.replace(6, 4, le16(kSide) + le16(kSide));
    std::vector<AnimationFrame> frames;
    const std::optional<int64_t> growth = peak_growth([&] { frames = animation(large); });
    EXPECT_TRUE(frames.empty());
    ASSERT_TRUE(growth);
    EXPECT_LT(*growth, 16ll << 20) << "it held " << (*growth >> 20) << " MB";
    large.replace(6, 4, le16(1000) + le16(1000));
    EXPECT_EQ(animation(large).size(), 3u);
}

// An animation of many frames, each with a colour map of its own, holds the frames it composes and
// no more: not a copy of every frame's map as giflib keeps them for a file read whole.
TEST(GifCodec, AnAnimationOfManyFramesHoldsItsFramesAndNotEachFramesColourMap) {
    constexpr int kFrames = static_cast<int>(kMostAnimationFrames);
    // Kept while the animation decodes, so that the decode cannot take the memory they held.
    const std::vector<GifFrame> dots(kFrames, GifFrame{{0, 0, 1, 1}, {1}, greys()});
    const std::string many = gif_of(1, 1, kRgbw, dots);
    std::vector<AnimationFrame> frames;
    const std::optional<int64_t> growth = peak_growth([&] { frames = animation(many); });
    ASSERT_EQ(frames.size(), size_t{kFrames});
    EXPECT_EQ(frames.back().image.at(0, 0), 0xFF000000u | greys()[1]);
    ASSERT_TRUE(growth);
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer's allocator keeps blocks freed a while, and giflib frees a colour map or two
    // with each frame it reads.
    constexpr int64_t kFreedKept = int64_t{kFrames} * 8192;
#else
    constexpr int64_t kFreedKept = 0;
#endif
    EXPECT_LT(*growth, kFreedKept + (1ll << 20)) << "it held " << (*growth >> 10) << " KB";
    // One frame more than an animation keeps, and it shows still.
    std::vector<GifFrame> more = dots;
    more.push_back(dots.front());
    EXPECT_TRUE(animation(gif_of(1, 1, kRgbw, more)).empty());
}

// Through the system's codec and from a file held open, read a block at a time as it decodes, a
// GIF measures, decodes and animates as its bytes do.
TEST(GifCodec, TheSystemsCodecAndAFileHeldOpenDecodeAsTheBytesDo) {
    const std::string bytes = patterned(kPatterned[1]);
    const std::string two = gif_of(2, 1, kRgbw, {{{0, 0, 2, 1}, {0, 1}, {}, false, NO_TRANSPARENT_COLOR, 0, 3},
                                                 {{1, 0, 1, 1}, {2}}});
    TempDir d;
    write_file(d.file("a.gif"), bytes);
    write_file(d.file("two.gif"), two);
    SystemCodec codec;
    EXPECT_EQ(codec.measure_bytes(bytes), (PixelSize{kWidth, kHeight}));
    EXPECT_EQ(codec.measure(d.file("a.gif")), (PixelSize{kWidth, kHeight}));
    const Bounds part{8, 4, 40, 30};
    const std::optional<Image> ours = decode(bytes, 2, part);
    ASSERT_TRUE(ours);
    const std::optional<Image> systems = codec.decode_part(bytes, 2, part);
    ASSERT_TRUE(systems);
    EXPECT_EQ(systems->pixels, ours->pixels);
    const Picture file = open_picture_file(d.file("a.gif"));
    ASSERT_TRUE(file.opened_file());
    const std::optional<Image> from_file = codec.decode_picture_part(file, 2, part);
    ASSERT_TRUE(from_file);
    EXPECT_EQ(from_file->pixels, ours->pixels);

    const std::vector<AnimationFrame> frames = codec.animation(open_picture_file(d.file("two.gif")));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(pixels_are(frames[0].image, 2, 1, {R, G}));
    EXPECT_TRUE(pixels_are(frames[1].image, 2, 1, {R, B}));
    EXPECT_EQ(frames[0].delay_ms, 30);
}

}  // namespace
}  // namespace vellora::testing
