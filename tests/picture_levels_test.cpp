// What a picture box has decoded: the level chosen for each box size, the part of a big picture
// that is on the screen, and reduced or partial decodes that match the full picture scaled.
#include <cstdlib>

#include "pipeline/picture_levels.h"
#include "platform/files.h"
#include "platform/screens.h"
#include "support.h"

namespace vellora::testing {
namespace {

TEST(PictureLevels, ReductionIsTheLargestThatStillCoversTheBox) {
    struct Case {
        PixelSize source, box;
        int reduction;
    };
    const Case cases[] = {
        {{6000, 4000}, {6000, 4000}, 1},  // its own size
        {{6000, 4000}, {3001, 2000}, 1},  // a half would be one pixel short
        {{6000, 4000}, {3000, 2000}, 2},
        {{6000, 4000}, {1500, 1000}, 4},
        {{6000, 4000}, {750, 500}, 8},
        {{6000, 4000}, {80, 53}, 64},     // past what JPEG reduces by itself
        {{6001, 4001}, {3001, 2001}, 2},  // halves round up
        {{6000, 4000}, {9000, 6000}, 1},  // magnified past the file
        {{640, 480}, {640, 480}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.box.width) + " wide");
        EXPECT_EQ(reduction_covering(c.source, c.box), c.reduction);
    }
}

TEST(PictureLevels, WholePictureIsKeptWithinTheBudget) {
    struct Case {
        const char* what;
        PixelSize source, box;
        int reduction;
    };
    const Case cases[] = {
        {"a photo at a third of its size", {6000, 4000}, {2000, 1333}, 2},
        {"24 MP at its own size: kept at half", {6000, 4000}, {6000, 4000}, 2},
        {"a 2 MP picture at its own size", {1920, 1080}, {1920, 1080}, 1},
        {"20000 x 20000 at the largest window", {20000, 20000}, {8192, 8192}, 8},
        {"a header's 65500 x 65500 at the largest window: past an eighth", {65500, 65500}, {8192, 8192}, 32},
        {"a header's 65500 x 65500 in a small window: covered", {65500, 65500}, {800, 800}, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(whole_reduction(c.source, c.box), c.reduction);
    }
}

// Beside a sharp part for the screen, the whole picture of a box larger than the screen is kept
// at no more than half the screen's pixels; a box that fits is covered as ever.
TEST(PictureLevels, BesideASharpPartTheWholePictureOfABoxLargerThanTheScreenFitsTheScreen) {
    EXPECT_EQ(largest_monitor({{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}, {0, 1080, 1280, 1024}}),
              (PixelSize{2560, 1440}));
    struct Case {
        const char* what;
        PixelSize source, box, screen;
        int reduction;
    };
    const Case cases[] = {
        {"24 MP at its own size: an eighth", {6000, 4000}, {6000, 4000}, {1920, 1080}, 8},
        {"24 MP at its own size, a 4K screen: a quarter", {6000, 4000}, {6000, 4000}, {3840, 2160}, 4},
        {"24 MP fitted to the screen: covered", {6000, 4000}, {1620, 1080}, {1920, 1080}, 2},
        {"24 MP a third of its size, wider than the screen", {6000, 4000}, {2000, 1333}, {1920, 1080}, 8},
        {"4 MP at its own size: half", {2400, 1700}, {2400, 1700}, {1920, 1080}, 2},
        {"100 MP at the largest window: a sixteenth", {12000, 8400}, {8192, 5734}, {1920, 1080}, 16},
        {"a header's 65500 x 65500 at the largest window", {65500, 65500}, {8192, 8192}, {1920, 1080}, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(whole_reduction(c.source, c.box, whole_budget_beside_parts(c.box, c.screen)), c.reduction);
    }
}

// The part decoded for the screen covers what the box shows there, lies inside the picture and
// starts on whole reduced pixels.
TEST(PictureLevels, SourcePartCoversTheVisiblePartOfTheBox) {
    struct Case {
        const char* what;
        PixelSize source, box;
        Bounds visible;  // in the box
        int reduction;
    };
    const Case cases[] = {
        {"a huge scan, its top-left corner on screen", {20000, 20000}, {8192, 8192}, {0, 0, 1870, 1030}, 2},
        {"a photo at its own size, the middle shown", {6000, 4000}, {6000, 4000}, {2000, 1500, 1920, 1080}, 1},
        {"magnified, the bottom-right corner shown", {3000, 2000}, {9000, 6000}, {8000, 5400, 1000, 600}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bounds part = source_part(c.source, c.box, c.visible, c.reduction);
        const double sx = static_cast<double>(c.source.width) / c.box.width;
        const double sy = static_cast<double>(c.source.height) / c.box.height;
        const Bounds shown{static_cast<int>(c.visible.left * sx), static_cast<int>(c.visible.top * sy),
                           static_cast<int>(c.visible.width * sx), static_cast<int>(c.visible.height * sy)};
        EXPECT_TRUE(covers(part, shown));
        EXPECT_TRUE(covers(Bounds{0, 0, c.source.width, c.source.height}, part));
        EXPECT_EQ(part.left % c.reduction, 0);
        EXPECT_EQ(part.top % c.reduction, 0);
        // Far less than the whole picture.
        EXPECT_LT(static_cast<int64_t>(part.width) * part.height,
                  static_cast<int64_t>(c.source.width) * c.source.height / 2);
    }
}

// A part decoded ahead serves the box as it is and kZoomOutAhead times smaller, with room to pan
// at both sizes.
TEST(PictureLevels, PartAheadLastsTheStepsAwayFromTheUser) {
    struct Case {
        const char* what;
        PixelSize source, box;
        Bounds visible;
    };
    const Case cases[] = {
        {"a photo just over half its size, its top-left corner on screen", {6000, 4000}, {3120, 2080}, {0, 0, 1870, 1030}},
        {"a photo a little larger than the screen", {6000, 4000}, {2000, 1333}, {0, 0, 1870, 1030}},
        {"a huge scan, the middle shown", {12000, 8400}, {8192, 5734}, {3000, 2000, 1920, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int reduction = reduction_covering(c.source, c.box);
        const Bounds ahead = part_ahead(c.source, c.box, c.visible, reduction);
        EXPECT_TRUE(covers(ahead, source_part(c.source, c.box, c.visible, reduction)));
        const PixelSize smaller = zoomed_out(c.box, kZoomOutAhead);
        EXPECT_TRUE(covers(ahead, source_part(c.source, smaller, c.visible, reduction)));
        EXPECT_TRUE(covers(Bounds{0, 0, c.source.width, c.source.height}, ahead));
        EXPECT_EQ(ahead.left % reduction, 0);
        EXPECT_EQ(ahead.top % reduction, 0);
    }
}

TEST(PictureLevels, ZoomedOutKeepsABoxOfAtLeastOnePixel) {
    EXPECT_EQ(zoomed_out({3000, 2000}, 1.25), (PixelSize{2400, 1600}));
    EXPECT_EQ(zoomed_out({1, 1}, 1.25), (PixelSize{1, 1}));
}

// The largest difference of one colour channel, and the mean one, between two images.
struct Difference {
    int largest = 0;
    double mean = 0;
};

Difference difference(const Image& a, const Image& b) {
    Difference d;
    int64_t total = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int shift : {0, 8, 16}) {
                const int delta = std::abs(static_cast<int>((a.at(x, y) >> shift) & 0xFF) -
                                           static_cast<int>((b.at(x, y) >> shift) & 0xFF));
                d.largest = std::max(d.largest, delta);
                total += delta;
            }
    d.mean = static_cast<double>(total) / (3.0 * a.width * a.height);
    return d;
}

Image cut(const Image& from, const Bounds& part) {
    Image piece(part.width, part.height);
    for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x) piece.row(y)[x] = from.at(part.left + x, part.top + y);
    return piece;
}

// Reduced and partial decodes give the full decode, cut and scaled, within what smoothing and
// JPEG's own reduced decoding differ by.
TEST(PictureLevels, ReducedAndPartialDecodesMatchTheFullPictureScaled) {
    TempDir d;
    SystemCodec codec;
    for (const char* kind : {"jpeg", "bmp"}) {
        const std::string path = d.file(std::string("p.") + kind);
        std::string(kind) == "jpeg" ? make_jpeg(path, 640, 480) : make_bmp(path, 640, 480);
        const std::string bytes = read_file_bytes(path);
        const std::optional<PixelSize> size = codec.measure_bytes(bytes);
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->width, 640);
        EXPECT_EQ(size->height, 480);
        const Picture picture = Picture::from_encoded(bytes);
        const Image* full = codec.decode(picture);
        ASSERT_NE(full, nullptr);
        const Bounds parts[] = {{}, {128, 96, 256, 200}, {600, 400, 40, 80}};
        for (const Bounds& part : parts) {
            for (int reduction : {1, 2, 4, 8}) {
                SCOPED_TRACE(std::string(kind) + " part " + std::to_string(part.left) + "," +
                             std::to_string(part.top) + " reduced " + std::to_string(reduction));
                const Bounds whole = part.width ? part : Bounds{0, 0, 640, 480};
                const std::optional<Image> got = codec.decode_part(bytes, reduction, part);
                ASSERT_TRUE(got.has_value());
                const PixelSize want = reduced({whole.width, whole.height}, reduction);
                ASSERT_EQ(got->width, want.width);
                ASSERT_EQ(got->height, want.height);
                const Image expected = codec.scale(cut(*full, whole), want.width, want.height);
                const Difference diff = difference(*got, expected);
                EXPECT_LE(diff.mean, 3.0);
                EXPECT_LE(diff.largest, 40);
            }
        }
    }
}

TEST(PictureLevels, BytesThatAreNoPictureDecodeToNothing) {
    SystemCodec codec;
    const std::string junk(4000, 'x');
    EXPECT_FALSE(codec.measure_bytes(junk).has_value());
    EXPECT_FALSE(codec.decode_part(junk, 2, {}).has_value());
}

}  // namespace
}  // namespace vellora::testing
