// JPEG decoded by libjpeg-turbo directly, the same on both faces: the size each reduction
// promises with each pixel the mean of those it stands for, a part equal to that part of the
// whole, photos stood upright, data that ends early, and headers that claim more than a decode
// may make.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>

#include "pipeline/jpeg_codec.h"
#include "pipeline/picture_levels.h"
#include "support.h"

namespace vellora::testing {
namespace {

// The fixture's pattern at source pixel x of a side n long: red grows to the right, green down.
double pattern_at(double x, int n) { return x * 255 / (n - 1); }

int channel(uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFFu); }

// Every channel of a and b within tolerance of each other, at each pixel.
::testing::AssertionResult close_to(const Image& a, const Image& b, int tolerance) {
    if (a.width != b.width || a.height != b.height)
        return ::testing::AssertionFailure() << a.width << "x" << a.height << " against " << b.width << "x" << b.height;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int shift : {0, 8, 16})
                if (std::abs(channel(a.at(x, y), shift) - channel(b.at(x, y), shift)) > tolerance)
                    return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << std::hex
                                                         << a.at(x, y) << " against " << b.at(x, y);
    return ::testing::AssertionSuccess();
}

Image cut(const Image& image, int left, int top, int width, int height) {
    Image piece(width, height);
    for (int y = 0; y < height; ++y) std::copy_n(image.row(top + y) + left, width, piece.row(y));
    return piece;
}

// The JPEG's bytes with the frame header claiming width × height.
std::string claiming(std::string bytes, int width, int height) {
    for (size_t at = 2; at + 9 < bytes.size();) {
        const auto marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            bytes[at + 5] = static_cast<char>(height >> 8);
            bytes[at + 6] = static_cast<char>(height & 0xFF);
            bytes[at + 7] = static_cast<char>(width >> 8);
            bytes[at + 8] = static_cast<char>(width & 0xFF);
            return bytes;
        }
        at += 2 + (static_cast<unsigned char>(bytes[at + 2]) << 8 | static_cast<unsigned char>(bytes[at + 3]));
    }
    ADD_FAILURE() << "no frame header";
    return bytes;
}

TEST(JpegCodec, EachReductionHasItsSizeAndEachPixelTheMeanOfThoseItStandsFor) {
    TempDir d;
    constexpr int kWidth = 1000, kHeight = 333;
    const std::string bytes = read_file(make_jpeg(d.file("a.jpg"), kWidth, kHeight));
    EXPECT_TRUE(jpeg::is_jpeg(bytes));
    EXPECT_EQ(jpeg::measure(bytes), (PixelSize{kWidth, kHeight}));
    EXPECT_EQ(jpeg::measure_file(d.file("a.jpg")), (PixelSize{kWidth, kHeight}));
    for (const int reduction : {1, 2, 8, 16, 64, 512}) {
        SCOPED_TRACE(reduction);
        const std::optional<Image> image = jpeg::decode_part(bytes, reduction, {});
        ASSERT_TRUE(image);
        ASSERT_EQ(image->width, (kWidth + reduction - 1) / reduction);
        ASSERT_EQ(image->height, (kHeight + reduction - 1) / reduction);
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                // The middle of the source pixels this one stands for, cut at the picture's edge.
                const double middle_x = (x * reduction + std::min((x + 1) * reduction, kWidth) - 1) / 2.0;
                const double middle_y = (y * reduction + std::min((y + 1) * reduction, kHeight) - 1) / 2.0;
                const uint32_t pixel = image->at(x, y);
                ASSERT_NEAR(channel(pixel, 16), pattern_at(middle_x, kWidth), 6) << x << "," << y;
                ASSERT_NEAR(channel(pixel, 8), pattern_at(middle_y, kHeight), 6) << x << "," << y;
                ASSERT_NEAR(channel(pixel, 0), 90, 6) << x << "," << y;
                ASSERT_EQ(pixel >> 24, 0xFFu);
            }
        }
    }
}

// A part, its columns cropped and the rows above it skipped, shows what the same part of the
// whole picture shows at that reduction; one that reaches past the picture stops at its edge.
TEST(JpegCodec, APartIsThatPartOfTheWhole) {
    TempDir d;
    const std::string bytes = read_file(make_jpeg(d.file("a.jpg"), 1200, 900));
    for (const int reduction : {1, 2, 8, 16}) {
        SCOPED_TRACE(reduction);
        const std::optional<Image> whole = jpeg::decode_part(bytes, reduction, {});
        ASSERT_TRUE(whole);
        const Bounds part{reduction * 21, reduction * 13, reduction * 30, reduction * 20};
        const std::optional<Image> piece = jpeg::decode_part(bytes, reduction, part);
        ASSERT_TRUE(piece);
        EXPECT_TRUE(close_to(*piece, cut(*whole, 21, 13, 30, 20), 4));
        const std::optional<Image> edge = jpeg::decode_part(bytes, reduction, {1200 - reduction * 8, 0, 4000, reduction * 4});
        ASSERT_TRUE(edge);
        EXPECT_EQ(edge->width, 8);
        EXPECT_EQ(edge->height, 4);
    }
    EXPECT_FALSE(jpeg::decode_part(bytes, 1, {1300, 0, 10, 10}));  // wholly outside
}

// A photo stored turned is measured and decoded upright, its parts too; only a picture stored
// upright decodes its top without the rows below.
TEST(JpegCodec, PhotosStandUpright) {
    TempDir d;
    const std::string stored = read_file(make_jpeg(d.file("a.jpg"), 320, 200));
    const std::string sideways = with_orientation(stored, 6);  // stored a quarter anticlockwise
    EXPECT_EQ(jpeg::measure(sideways), (PixelSize{200, 320}));
    EXPECT_TRUE(jpeg::decodes_top_alone(stored));
    EXPECT_FALSE(jpeg::decodes_top_alone(sideways));
    const std::optional<Image> upright = jpeg::decode_part(sideways, 2, {});
    const std::optional<Image> as_stored = jpeg::decode_part(stored, 2, {});
    ASSERT_TRUE(upright && as_stored);
    EXPECT_TRUE(close_to(*upright, turned(*as_stored, 1), 0));
    const std::optional<Image> part = jpeg::decode_part(sideways, 2, {40, 100, 60, 80});
    ASSERT_TRUE(part);
    EXPECT_TRUE(close_to(*part, cut(*upright, 20, 50, 30, 40), 0));
}

// A file whose data ends long before its picture does shows what decodes, the rest grey; what
// is no JPEG, or not even its whole header, decodes to nothing.
TEST(JpegCodec, DataThatEndsEarlyGivesWhatDecodes) {
    TempDir d;
    const std::string whole = read_file(make_jpeg(d.file("a.jpg"), 640, 640));
    const std::optional<Image> image = jpeg::decode_part(std::string_view(whole).substr(0, whole.size() / 3), 16, {});
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 40);
    ASSERT_EQ(image->height, 40);
    EXPECT_NEAR(channel(image->at(39, 0), 16), pattern_at(639 - 7.5, 640), 8);  // the top decoded
    for (int x : {0, 20, 39}) {  // the bottom never came: grey
        EXPECT_NEAR(channel(image->at(x, 39), 16), 128, 8);
        EXPECT_NEAR(channel(image->at(x, 39), 8), 128, 8);
    }
    EXPECT_FALSE(jpeg::decode_part(whole.substr(0, 100), 16, {}));
    EXPECT_FALSE(jpeg::measure(whole.substr(0, 100)));
    EXPECT_FALSE(jpeg::decode_part("no picture at all", 1, {}));
    EXPECT_FALSE(jpeg::is_jpeg(read_file(make_png(d.file("b.png"), 40, 30))));
}

// A decode nobody waits for any more ends with nothing, upright or turned, from bytes or a file.
TEST(JpegCodec, ADroppedDecodeEndsWithNothing) {
    TempDir d;
    const std::string path = make_jpeg(d.file("a.jpg"), 640, 480);
    const std::string upright = read_file(path);
    const std::string turned = with_orientation(upright, 6);
    const OpenFile file(path);
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped);
        const std::atomic<bool> flag{dropped};
        EXPECT_EQ(jpeg::decode_part(upright, 1, {}, &flag).has_value(), !dropped);
        EXPECT_EQ(jpeg::decode_part(turned, 2, {10, 10, 100, 100}, &flag).has_value(), !dropped);
        EXPECT_EQ(jpeg::decode_file_part(file, 4, {}, &flag).has_value(), !dropped);
    }
}

// The JPEG's bytes with blocks no decoder reads (APP15) after its first ones, count of them of
// 64 KiB each: a decoder skips them.
std::string padded(const std::string& jpeg, int count) {
    std::string blocks;
    for (int i = 0; i < count; ++i) blocks += std::string("\xFF\xEF\xFF\xFF", 4) + std::string(0xFFFF - 2, 'p');
    return jpeg.substr(0, 2) + blocks + jpeg.substr(2);
}

// Read from its file a block at a time as it is decoded, a JPEG decodes as its bytes held whole
// do: each reduction and part, blocks skipped past what was read, a photo stored turned, and a
// file whose data ends early.
TEST(JpegCodec, AFileReadAsItIsDecodedGivesWhatItsBytesGive) {
    TempDir d;
    const std::string plain = padded(read_file(make_jpeg(d.file("a.jpg"), 1200, 900)), 6);
    const std::pair<const char*, std::string> files[] = {
        {"plain", plain},
        {"turned", with_orientation(plain, 6)},
        {"cut", plain.substr(0, plain.size() - (plain.size() - 6 * 0x10001) * 2 / 3)},
    };
    const Bounds parts[] = {{}, {0, 0, 1200, 64}, {300, 200, 500, 400}, {700, 800, 400, 400}};  // the last past the edge
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        write_file(d.file(name), bytes);
        const OpenFile file(d.file(name));
        ASSERT_TRUE(jpeg::measure_file(file));
        EXPECT_EQ(jpeg::measure_file(file), jpeg::measure(bytes));
        EXPECT_EQ(jpeg::file_decodes_top_alone(file), jpeg::decodes_top_alone(bytes));
        for (int reduction : {1, 4, 16})
            for (const Bounds& part : parts) {
                SCOPED_TRACE(::testing::Message() << "1/" << reduction << " of " << part.left << "," << part.top);
                const std::optional<Image> from_file = jpeg::decode_file_part(file, reduction, part);
                const std::optional<Image> from_bytes = jpeg::decode_part(bytes, reduction, part);
                ASSERT_TRUE(from_bytes);
                ASSERT_TRUE(from_file);
                EXPECT_TRUE(close_to(*from_file, *from_bytes, 0));
            }
    }
    write_file(d.file("short"), plain.substr(0, 6 * 0x10001));  // ends inside its skipped blocks
    EXPECT_FALSE(jpeg::measure_file(OpenFile(d.file("short"))));
}

// A few kilobytes whose header claims 65500 × 65500 are kept as any picture that large is:
// reduced to the whole picture's budget, never decoded at an eighth (268 MB) first; a part that
// would make more pixels than one decode may is refused before anything is made.
TEST(JpegCodec, AHeaderClaimingTheLargestPictureIsDecodedWithinItsBounds) {
    TempDir d;
    const std::string bytes = claiming(read_file(make_jpeg(d.file("a.jpg"), 64, 64)), 65500, 65500);
    const PixelSize source{65500, 65500};
    ASSERT_EQ(jpeg::measure(bytes), source);
    const int reduction = whole_reduction(source, {8192, 8192});
    ASSERT_GT(reduction, kLargestDecoderReduction);
    const std::optional<Image> image = jpeg::decode_part(bytes, reduction, {});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, (65500 + reduction - 1) / reduction);
    EXPECT_LE(pixels_of({image->width, image->height}), kWholeLevelBudget);
    const std::optional<Image> part = jpeg::decode_part(bytes, 1, {0, 60000, 2000, 1000});
    ASSERT_TRUE(part);  // far down, past every row the file holds: skipped, then grey
    EXPECT_EQ(part->width, 2000);
    EXPECT_FALSE(jpeg::decode_part(bytes, 1, {0, 0, 20000, 20000}));  // 400 million pixels
}

}  // namespace
}  // namespace vellora::testing
