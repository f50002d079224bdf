// The pixel pass on its own: exact mirrored and greyed images, every target pixel written once,
// and the grey level of a colour word.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "effects/pixel_pass.h"
#include "pipeline/image.h"
#include "support.h"

namespace vellora::testing {
namespace {

Image image_of(int width, const std::vector<uint32_t>& pixels) {
    Image image(width, static_cast<int>(pixels.size()) / width);
    image.pixels.assign(pixels.begin(), pixels.end());
    return image;
}

::testing::AssertionResult same_pixels(const Image& actual, const Image& expected) {
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure() << "size " << actual.width << "x" << actual.height
                                             << ", expected " << expected.width << "x" << expected.height;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x)
            if (actual.at(x, y) != expected.at(x, y))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is 0x" << std::hex << actual.at(x, y)
                       << ", expected 0x" << expected.at(x, y);
    return ::testing::AssertionSuccess();
}

// A 3 x 2 picture of six different colours, rows top-down:
//   red    green  blue
//   white  black  (200, 100, 50)
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kBrown = 0xFFC86432u;

const Image& six_colours() {
    static const Image image = image_of(3, {kRed, kGreen, kBlue, kWhite, kBlack, kBrown});
    return image;
}

struct KindCase {
    const char* name;
    int kind;
    std::vector<uint32_t> expected;  // 3 x 2, rows top-down
};

class SixColours : public ::testing::TestWithParam<KindCase> {};

TEST_P(SixColours, GivesTheExactTargetImage) {
    Image target(3, 2, 0x12345678u);
    run_pixel_pass(six_colours(), target, GetParam().kind);
    EXPECT_TRUE(same_pixels(target, image_of(3, GetParam().expected)));
}

// Grey levels of the six: red 76 (0x4C), green 150 (0x96), blue 28 (0x1C), white 255, black 0,
// and (200, 100, 50) gives floor(12450 / 100) = 124 (0x7C); with red and blue swapped it would be 96.
INSTANTIATE_TEST_SUITE_P(
    PixelPass, SixColours,
    ::testing::Values(
        KindCase{"Horizontal", kFlipHorizontal, {kBlue, kGreen, kRed, kBrown, kBlack, kWhite}},
        KindCase{"Vertical", kFlipVertical, {kWhite, kBlack, kBrown, kRed, kGreen, kBlue}},
        KindCase{"Both", kFlipBoth, {kBrown, kBlack, kWhite, kBlue, kGreen, kRed}},
        KindCase{"Grey", kDesaturate,
                 {0xFF4C4C4Cu, 0xFF969696u, 0xFF1C1C1Cu, 0xFFFFFFFFu, 0xFF000000u, 0xFF7C7C7Cu}}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });


struct Size {
    int width;
    int height;
};

class AnySize : public ::testing::TestWithParam<std::tuple<Size, int>> {};

// Odd and even sizes, single rows and columns: the middle column or row of an odd size maps onto
// itself and must still be written.
TEST_P(AnySize, WritesEveryTargetPixelExactlyOnce) {
    const auto [size, kind] = GetParam();
    Image source(size.width, size.height);
    for (size_t i = 0; i < source.pixels.size(); ++i)
        source.pixels[i] = 0xFF000000u | static_cast<uint32_t>(0x010203u * (i + 1));
    constexpr uint32_t kSentinel = 0x12345678u;  // not opaque: no pass makes it from opaque pixels
    Image target(size.width, size.height, kSentinel);

    run_pixel_pass(source, target, kind);

    for (size_t i = 0; i < target.pixels.size(); ++i)
        ASSERT_NE(target.pixels[i], kSentinel) << "target pixel " << i << " was never written";
    EXPECT_TRUE(same_pixels(target, pass_by_rule(source, kind)));
    if (kind != kDesaturate) {
        // The source pixels are all different, so a mirror must move each to exactly one place.
        std::map<uint32_t, int> seen;
        for (uint32_t p : target.pixels) ++seen[p];
        for (uint32_t p : source.pixels) EXPECT_EQ(seen[p], 1) << std::hex << "pixel 0x" << p;
    }
}

INSTANTIATE_TEST_SUITE_P(
    PixelPass, AnySize,
    ::testing::Combine(::testing::Values(Size{1, 1}, Size{1, 4}, Size{4, 1}, Size{3, 2}, Size{5, 4},
                                         Size{4, 5}, Size{7, 3}),
                       ::testing::Values(kFlipHorizontal, kFlipVertical, kFlipBoth, kDesaturate)),
    [](const ::testing::TestParamInfo<std::tuple<Size, int>>& info) {
        const Size size = std::get<0>(info.param);
        return std::to_string(size.width) + "x" + std::to_string(size.height) + "_kind" +
               std::to_string(std::get<1>(info.param));
    });

// grey() takes and gives colour words: red in the low byte, then green, then blue.
TEST(PixelPassGrey, PrimaryColoursWhiteAndBlack) {
    struct Case {
        const char* name;
        uint32_t colour;
        uint32_t level;
    };
    const Case cases[] = {
        {"red", 0x0000FFu, 76},  // hexadecimal text "FF": split like any other
        {"green", 0x00FF00u, 150},
        {"blue", 0xFF0000u, 28},
        {"white", 0xFFFFFFu, 255},
        {"black", 0x000000u, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(grey(c.colour), c.level | c.level << 8 | c.level << 16);
    }
}

TEST(PixelPassGrey, IntegerLevelEqualsTheRealFormulaTruncatedForEveryColour) {
    uint64_t mismatches = 0;
    uint32_t first_colour = 0, first_actual = 0, first_expected = 0;
    for (uint32_t colour = 0; colour < (1u << 24); ++colour) {
        const double red = colour & 0xFFu, green = (colour >> 8) & 0xFFu, blue = (colour >> 16) & 0xFFu;
        const auto level = static_cast<uint32_t>(std::floor((red * 30 + green * 59 + blue * 11) / 100));
        const uint32_t expected = level | level << 8 | level << 16;
        const uint32_t actual = grey(colour);
        if (actual != expected && mismatches++ == 0) {
            first_colour = colour;
            first_actual = actual;
            first_expected = expected;
        }
    }
    EXPECT_EQ(mismatches, 0u) << std::hex << "first at colour 0x" << first_colour << ": 0x"
                              << first_actual << ", expected 0x" << first_expected;
}

}  // namespace
}  // namespace vellora::testing

namespace vellora {
namespace {

// The whole-row grey (four pixels at a time, then the rest) against the per-pixel definition,
// for every colour there is: 4096 × 4096 pixels, each a different colour.
TEST(PixelPassGrey, WholeRowsMatchThePerPixelGreyForEveryColour) {
    Image source(4096, 4096);
    for (uint32_t c = 0; c < (1u << 24); ++c) source.pixels[c] = 0xFF000000u | c;
    Image target(4096, 4096, 0);
    run_pixel_pass(source, target, kDesaturate);
    size_t wrong = 0;
    for (uint32_t c = 0; c < (1u << 24); ++c)
        if (colour_word_of(target.pixels[c]) != grey(colour_word_of(source.pixels[c]))) ++wrong;
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace vellora
