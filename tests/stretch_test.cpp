// Stretching a part of an image: each pixel sampled at its centre between its four nearest, so
// that a copy at the same size is exact, a half is the mean of each pair, and an enlargement runs
// smoothly from one pixel to the next.
#include <gtest/gtest.h>

#include <vector>

#include "pipeline/stretch.h"

namespace vellora::testing {
namespace {

Image row_of(std::vector<uint32_t> pixels) {
    Image image(static_cast<int>(pixels.size()), 1);
    image.pixels.assign(pixels.begin(), pixels.end());
    return image;
}

std::vector<uint32_t> pixels_of(const Image& image) { return {image.pixels.begin(), image.pixels.end()}; }

TEST(Stretch, SamplesEachPixelAtItsCentre) {
    const Image grey = row_of({0xFF000000u, 0xFF404040u, 0xFF808080u, 0xFFC0C0C0u});
    struct Case {
        const char* what;
        double left, width_in;
        int width;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"the same size: a copy", 0, 4, 4, pixels_of(grey)},
        {"a part at the same size", 1, 2, 2, {0xFF404040u, 0xFF808080u}},
        {"halved: the mean of each pair", 0, 4, 2, {0xFF202020u, 0xFFA0A0A0u}},
        {"doubled: a quarter and three quarters between neighbours, held at the image's edge and "
         "mixed with the pixel beyond the part's", 0, 2, 4,
         {0xFF000000u, 0xFF101010u, 0xFF303030u, 0xFF505050u}},
        {"from half a pixel in", 0.5, 2, 2, {0xFF202020u, 0xFF606060u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pixels_of(stretched(grey, c.left, 0, c.width_in, 1, c.width, 1)), c.expected);
    }
}

TEST(Stretch, MixesEveryChannelAloneAlphaIncluded) {
    const Image two = row_of({0x00FF0000u, 0xFF0000FFu});
    const Image mixed = stretched(two, 0, 0, 2, 1, 1, 1);
    EXPECT_EQ(mixed.at(0, 0), 0x7F7F007Fu);
}

TEST(Stretch, AColumnStretchesDownAsARowAcross) {
    Image column(1, 2);
    column.pixels = {0xFF000000u, 0xFF808080u};
    const Image tall = stretched(column, 0, 0, 1, 2, 3, 4);
    ASSERT_EQ(tall.width, 3);
    ASSERT_EQ(tall.height, 4);
    const uint32_t expected[] = {0xFF000000u, 0xFF202020u, 0xFF606060u, 0xFF808080u};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(tall.at(x, y), expected[y]) << x << ", " << y;
}

}  // namespace
}  // namespace vellora::testing
