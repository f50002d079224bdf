// JPEGs reduced past the eighth libjpeg makes by itself: the size every reduction promises, each
// pixel the mean of those it stands for, and a header that claims a huge picture over a few bytes
// of data decoded small. (The Windows build reduces with WIC's scaler.)
#ifndef _WIN32
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "pipeline/jpeg_reduced.h"
#include "platform/picture_levels.h"
#include "support.h"

namespace vellora::testing {
namespace {

// The fixture's pattern at source pixel x, y: red grows to the right, green downwards.
double red_at(double x, int width) { return x * 255 / (width - 1); }

int channel(uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFFu); }

TEST(JpegReduced, PastAnEighthEachPixelIsTheMeanOfThoseItStandsFor) {
    TempDir d;
    SystemCodec codec;
    constexpr int kWidth = 1000, kHeight = 333;
    const std::string bytes = read_file(make_jpeg(d.file("a.jpg"), kWidth, kHeight));
    for (const int reduction : {16, 64, 512}) {
        SCOPED_TRACE(reduction);
        const std::optional<Image> image = codec.decode_part(bytes, reduction, {});
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, (kWidth + reduction - 1) / reduction);
        EXPECT_EQ(image->height, (kHeight + reduction - 1) / reduction);
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                // The middle of the source pixels this one stands for, cut at the picture's edge.
                const double middle_x = (x * reduction + std::min((x + 1) * reduction, kWidth) - 1) / 2.0;
                const double middle_y = (y * reduction + std::min((y + 1) * reduction, kHeight) - 1) / 2.0;
                const uint32_t pixel = image->at(x, y);
                EXPECT_NEAR(channel(pixel, 16), red_at(middle_x, kWidth), 6) << x << "," << y;
                EXPECT_NEAR(channel(pixel, 8), red_at(middle_y, kHeight), 6) << x << "," << y;
                EXPECT_NEAR(channel(pixel, 0), 90, 6) << x << "," << y;
            }
        }
    }
}

// The JPEG's bytes with the frame header claiming width × height.
std::string claiming(std::string jpeg, int width, int height) {
    for (size_t at = 2; at + 9 < jpeg.size();) {
        const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            jpeg[at + 5] = static_cast<char>(height >> 8);
            jpeg[at + 6] = static_cast<char>(height & 0xFF);
            jpeg[at + 7] = static_cast<char>(width >> 8);
            jpeg[at + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
        at += 2 + (static_cast<unsigned char>(jpeg[at + 2]) << 8 | static_cast<unsigned char>(jpeg[at + 3]));
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// A file whose data ends long before the picture its header claims is shown with what decodes,
// and the rest grey, at the size its reduction promises.
TEST(JpegReduced, DataThatEndsEarlyGivesWhatDecodes) {
    TempDir d;
    const std::string whole = read_file(make_jpeg(d.file("a.jpg"), 640, 640));
    const std::optional<Image> image = decode_jpeg_reduced(std::string_view(whole).substr(0, whole.size() / 3), 16);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 40);
    ASSERT_EQ(image->height, 40);
    EXPECT_NEAR(channel(image->at(39, 0), 16), red_at(639 - 7.5, 640), 8);  // the top decoded
    for (int x : {0, 20, 39}) {  // the bottom never came: grey
        EXPECT_NEAR(channel(image->at(x, 39), 16), 128, 8);
        EXPECT_NEAR(channel(image->at(x, 39), 8), 128, 8);
    }
    EXPECT_FALSE(decode_jpeg_reduced(whole.substr(0, 100), 16));  // not even a whole header
    EXPECT_FALSE(decode_jpeg_reduced("no picture at all", 16));
}

// A few kilobytes whose header claims 65500 × 65500 are kept as any picture that large is:
// reduced to the whole picture's budget, never decoded at an eighth (268 MB) first.
TEST(JpegReduced, AHeaderClaimingTheLargestPictureIsDecodedWithinTheBudget) {
    TempDir d;
    SystemCodec codec;
    const std::string bytes = claiming(read_file(make_jpeg(d.file("a.jpg"), 64, 64)), 65500, 65500);
    const PixelSize source{65500, 65500};
    ASSERT_EQ(codec.measure_bytes(bytes), source);
    const int reduction = whole_reduction(source, {8192, 8192});
    ASSERT_GT(reduction, kLargestDecoderReduction);
    const std::optional<Image> image = codec.decode_part(bytes, reduction, {});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, (65500 + reduction - 1) / reduction);
    EXPECT_LE(pixels_of({image->width, image->height}), kWholeLevelBudget);
}

}  // namespace
}  // namespace vellora::testing
#endif
