// WebP decoded by libwebp, the same on both faces, against files libwebp's own encoder writes
// and extended files put together around them: lossless pixels exact and lossy ones close, parts
// equal to that part of the whole from any pixel, reductions as the means of the pixels each
// stands for, an EXIF chunk standing the picture upright, an animation's frames composed with
// their durations, files that are cut or broken, and a header claiming the largest picture.
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "peak_memory.h"
#include "pipeline/picture_file.h"
#include "pipeline/picture_levels.h"
#include "pipeline/webp_codec.h"
#include "support.h"

namespace vellora::testing {
namespace {

constexpr uint32_t kClear = 0x00000000u;

// RGBA that differs at every pixel, alpha from wholly transparent to opaque.
uint32_t pattern_at(int x, int y) {
    const uint32_t alpha = (x + 2 * y) % 9 == 0 ? 0 : (x * 37 + y * 11) % 255 + 1;
    return alpha << 24 | static_cast<uint32_t>(x * 4 & 0xFF) << 16 | static_cast<uint32_t>(y * 6 & 0xFF) << 8 |
           static_cast<uint32_t>((x * y + 40) & 0xFF);
}
// Smooth, as a photo is: what lossy coding keeps close.
uint32_t photo_at(int x, int y) {
    const auto wave = [](double v) { return static_cast<uint32_t>(std::lround(127.5 + 127.5 * std::sin(v))); };
    return 0xFF000000u | wave(x / 9.0) << 16 | wave(y / 7.0 + 1) << 8 | wave((x + y) / 13.0 + 2);
}

Image image_of(int width, int height, uint32_t (*pixel)(int, int)) {
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.row(y)[x] = pixel(x, y);
    return image;
}

// Our pixels are B, G, R, A in memory, as libwebp's BGRA input is.
std::string lossless(const Image& image) {
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeLosslessBGRA(reinterpret_cast<const uint8_t*>(image.pixels.data()), image.width,
                                               image.height, image.width * 4, &out);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    WebPFree(out);
    EXPECT_GT(size, 0u) << "libwebp does not encode it";
    return bytes;
}
std::string lossy(const Image& image, float quality) {
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeBGRA(reinterpret_cast<const uint8_t*>(image.pixels.data()), image.width,
                                       image.height, image.width * 4, quality, &out);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    WebPFree(out);
    EXPECT_GT(size, 0u) << "libwebp does not encode it";
    return bytes;
}

// A picture of one colour as libwebp's quickest lossless coding writes it: each pixel the one
// symbol of each of its codes, taking no bits at all.
std::string one_colour(int width, int height, uint32_t colour) {
    WebPConfig config;
    WebPPicture picture;
    WebPMemoryWriter writer;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return {};
    config.lossless = 1;
    config.method = 0;
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    if (!WebPPictureAlloc(&picture)) return {};
    std::fill_n(picture.argb, static_cast<size_t>(width) * height, colour);
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool written = WebPEncode(&config, &picture);
    WebPPictureFree(&picture);
    std::string bytes(reinterpret_cast<const char*>(writer.mem), written ? writer.size : 0);
    WebPMemoryWriterClear(&writer);
    EXPECT_TRUE(written) << "libwebp does not encode it";
    return bytes;
}

std::string little_endian(uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFFu);
    return out;
}
// A RIFF chunk: its name, its size (little-endian), its payload padded to an even size.
std::string chunk(const std::string& name, const std::string& payload) {
    return name + little_endian(static_cast<uint32_t>(payload.size()), 4) + payload +
           std::string(payload.size() % 2, '\0');
}
std::string riff_webp(const std::string& chunks) {
    return "RIFF" + little_endian(static_cast<uint32_t>(4 + chunks.size()), 4) + "WEBP" + chunks;
}
// The image chunk of a simple file as libwebp's encoder writes it: all after RIFF's header.
std::string image_chunk(const std::string& simple) { return simple.substr(12); }

constexpr uint8_t kAnimationFlag = 0x02, kXmpFlag = 0x04, kExifFlag = 0x08, kAlphaFlag = 0x10;
std::string vp8x(uint8_t flags, int width, int height) {
    return chunk("VP8X", std::string(1, static_cast<char>(flags)) + std::string(3, '\0') +
                             little_endian(static_cast<uint32_t>(width - 1), 3) +
                             little_endian(static_cast<uint32_t>(height - 1), 3));
}

// A little-endian TIFF block of one entry, the orientation.
std::string exif_block(int orientation) {
    return std::string("II*\0\x08\0\0\0", 8) + std::string("\x01\0", 2) + std::string("\x12\x01\x03\0\x01\0\0\0", 8) +
           static_cast<char>(orientation) + std::string(7, '\0');
}

// One frame of an animation: where it goes on the canvas (even offsets), how long it shows,
// whether it is blended over what is there and whether its place is cleared after it.
struct Frame {
    Image image;
    int left = 0, top = 0;
    int duration_ms = 100;
    bool blend = true;
    bool dispose = false;
};
std::string animated(int width, int height, const std::vector<Frame>& frames) {
    std::string chunks = vp8x(kAnimationFlag | kAlphaFlag, width, height) +
                         chunk("ANIM", little_endian(0, 4) + little_endian(0, 2));  // no colour, looping
    for (const Frame& f : frames) {
        const uint8_t flags = static_cast<uint8_t>((f.blend ? 0 : 0x02) | (f.dispose ? 0x01 : 0));
        chunks += chunk("ANMF", little_endian(static_cast<uint32_t>(f.left / 2), 3) +
                                    little_endian(static_cast<uint32_t>(f.top / 2), 3) +
                                    little_endian(static_cast<uint32_t>(f.image.width - 1), 3) +
                                    little_endian(static_cast<uint32_t>(f.image.height - 1), 3) +
                                    little_endian(static_cast<uint32_t>(f.duration_ms), 3) +
                                    static_cast<char>(flags) + image_chunk(lossless(f.image)));
    }
    return riff_webp(chunks);
}

std::optional<Image> decode(const std::string& bytes, int reduction = 1, const Bounds& part = {}) {
    PictureSource source(bytes);
    return webp::decode_part(source, reduction, part, nullptr);
}
std::optional<PixelSize> measure(const std::string& bytes) {
    PictureSource source(bytes);
    return webp::measure(source);
}
bool top_alone(const std::string& bytes) {
    PictureSource source(bytes);
    return webp::decodes_top_alone(source);
}

// The image with every wholly transparent pixel cleared: alpha 0 says nothing of its colour,
// and a lossless encoder need not keep it.
Image visible(Image image) {
    for (uint32_t& p : image.pixels)
        if (p >> 24 == 0) p = kClear;
    return image;
}

// The same with each colour weighted by its alpha, as it is seen: a nearly transparent pixel's
// colour, which a reduction weighs as little, matters as little.
::testing::AssertionResult seen_close_to(const Image& a, const Image& b, int tolerance) {
    if (a.width != b.width || a.height != b.height)
        return ::testing::AssertionFailure() << a.width << "x" << a.height << " against " << b.width << "x" << b.height;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int shift : {0, 8, 16, 24}) {
                const auto seen = [&](uint32_t p) {
                    return shift == 24 ? channel(p, 24) : channel(p, shift) * channel(p, 24) / 255;
                };
                if (std::abs(seen(a.at(x, y)) - seen(b.at(x, y))) > tolerance)
                    return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << std::hex << a.at(x, y)
                                                         << " against " << b.at(x, y);
            }
    return ::testing::AssertionSuccess();
}

// The pixels, top row first.
std::vector<uint32_t> listed(const Image& image) { return {image.pixels.begin(), image.pixels.end()}; }

// A lossless file gives its pixels exactly, alpha and all; a lossy one gives them close. A still
// picture's top decodes alone.
TEST(WebpCodec, LosslessPixelsComeExactAndLossyOnesClose) {
    const Image pattern = image_of(37, 23, pattern_at), photo = image_of(64, 48, photo_at);
    const std::string exact = lossless(pattern), close = lossy(photo, 90);
    ASSERT_EQ(kind_of(exact), PictureKind::Webp);
    EXPECT_EQ(measure(exact), (PixelSize{37, 23}));
    EXPECT_EQ(measure(close), (PixelSize{64, 48}));
    const std::optional<Image> from_exact = decode(exact), from_close = decode(close);
    ASSERT_TRUE(from_exact);
    ASSERT_TRUE(from_close);
    EXPECT_EQ(visible(*from_exact).pixels, visible(pattern).pixels);
    EXPECT_TRUE(close_to(*from_close, photo, 24));
    EXPECT_TRUE(top_alone(exact));
    EXPECT_TRUE(top_alone(close));
}

// A part is that part of the whole decode, whichever pixel it starts on (libwebp starts a cut on
// an even one), and one that reaches past the picture stops at its edge.
TEST(WebpCodec, APartIsThatPartOfTheWholeFromAnyPixel) {
    constexpr int kWidth = 61, kHeight = 43;
    const std::pair<const char*, std::string> files[] = {
        {"lossless", lossless(image_of(kWidth, kHeight, pattern_at))},
        {"lossy", lossy(image_of(kWidth, kHeight, photo_at), 80)},
    };
    const Bounds parts[] = {{1, 1, 10, 10}, {7, 4, 13, 9}, {0, 3, kWidth, 40}, {8, 0, 5, 1}, {54, 37, 20, 20}};
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::optional<Image> whole = decode(bytes);
        ASSERT_TRUE(whole);
        for (const Bounds& part : parts) {
            SCOPED_TRACE(::testing::Message() << part.left << "," << part.top);
            const std::optional<Image> piece = decode(bytes, 1, part);
            ASSERT_TRUE(piece);
            const int width = std::min(part.width, kWidth - part.left);
            const int height = std::min(part.height, kHeight - part.top);
            EXPECT_TRUE(close_to(*piece, cut(*whole, part.left, part.top, width, height), 0));
        }
        EXPECT_FALSE(decode(bytes, 1, {kWidth, 0, 10, 10}));  // wholly outside
    }
}

// The means of the blocks of reduction × reduction pixels of the part of whole, cut at its edge.
Image block_means(const Image& whole, int reduction, const Bounds& part) {
    const Bounds clip = part.width ? Bounds{part.left, part.top, std::min(part.width, whole.width - part.left),
                                            std::min(part.height, whole.height - part.top)}
                                   : Bounds{0, 0, whole.width, whole.height};
    const Image source = cut(whole, clip.left, clip.top, clip.width, clip.height);
    Image means((clip.width + reduction - 1) / reduction, (clip.height + reduction - 1) / reduction);
    for (int y = 0; y < means.height; ++y)
        for (int x = 0; x < means.width; ++x) means.row(y)[x] = block_mean(source, reduction, x, y);
    return means;
}

// Reduced, a picture or a part of it is ceil(part / reduction) in each side. Where the part is
// whole blocks (a picture box asks for parts aligned to the reduction), each pixel is close to
// the alpha-weighted mean of the block of reduction × reduction pixels it stands for; a part cut
// at the picture's edge is the part scaled to that size as one, as libwebp scales, and is that
// size.
TEST(WebpCodec, ReductionsAreTheMeansOfTheBlocksTheyStandFor) {
    constexpr int kWidth = 60, kHeight = 42;
    const std::pair<const char*, std::string> files[] = {
        {"opaque", lossless(image_of(kWidth, kHeight, photo_at))},
        {"with alpha", lossless(image_of(kWidth, kHeight, pattern_at))},
    };
    for (const auto& [name, bytes] : files) {
        const std::optional<Image> whole = decode(bytes);
        ASSERT_TRUE(whole);
        for (const int r : {2, 3}) {
            for (const Bounds& part : {Bounds{r * 4, r * 2, r * 10, r * 8}, Bounds{r * 2, r * 4, r * 6, r * 2}, Bounds{}}) {
                SCOPED_TRACE(::testing::Message() << name << " at 1/" << r << " of " << part.left << "," << part.top);
                const std::optional<Image> reduced = decode(bytes, r, part);
                ASSERT_TRUE(reduced);
                EXPECT_TRUE(seen_close_to(*reduced, block_means(*whole, r, part), 4));
            }
            const Bounds edge{r * 2, r * 4, kWidth, kHeight};
            SCOPED_TRACE(::testing::Message() << name << " at 1/" << r << " to the edge");
            const std::optional<Image> reduced = decode(bytes, r, edge);
            ASSERT_TRUE(reduced);
            const int width = kWidth - edge.left, height = kHeight - edge.top;
            ASSERT_EQ(reduced->width, (width + r - 1) / r);
            EXPECT_EQ(reduced->height, (height + r - 1) / r);
        }
    }
}

// An EXIF chunk saying the picture is stored turned (6: a quarter turn clockwise stands it
// upright), after the pixels and after a chunk of odd size, swaps its sides, and its pixels and
// parts come upright.
TEST(WebpCodec, AnExifChunkStandsThePictureUpright) {
    constexpr uint32_t A = 0xFF0000A0u, B = 0xFF0000B0u, C = 0xFF0000C0u;
    constexpr uint32_t D = 0xFF0000D0u, E = 0xFF0000E0u, F = 0xFF0000F0u;
    Image stored(3, 2);
    std::copy_n(std::vector<uint32_t>{A, B, C, D, E, F}.begin(), 6, stored.pixels.begin());
    const std::string pixels = image_chunk(lossless(stored));
    const std::string turned = riff_webp(vp8x(kExifFlag | kXmpFlag, 3, 2) + pixels + chunk("XMP ", "<x/>!") +
                                         chunk("EXIF", exif_block(6)));
    EXPECT_EQ(measure(turned), (PixelSize{2, 3}));
    const std::optional<Image> upright = decode(turned);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->width, 2);
    EXPECT_EQ(listed(*upright), (std::vector<uint32_t>{D, A, E, B, F, C}));
    const std::optional<Image> part = decode(turned, 1, {1, 1, 1, 2});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->width, 1);
    EXPECT_EQ(listed(*part), (std::vector<uint32_t>{B, C}));
    EXPECT_FALSE(top_alone(turned));
    const std::string as_stored = riff_webp(vp8x(kExifFlag, 3, 2) + pixels + chunk("EXIF", exif_block(1)));
    EXPECT_EQ(measure(as_stored), (PixelSize{3, 2}));
    EXPECT_TRUE(top_alone(as_stored));
}

// An animation's frames come composed on its canvas with their durations: the second blended
// over the first where it is not opaque and cleared after it shows, the third replacing what
// lies under it. Its first frame is what a decode of it gives; its top never decodes alone.
TEST(WebpCodec, AnAnimationGivesItsComposedFramesAndItsFirstAsAStill) {
    constexpr uint32_t kRed = 0xFFFF0000u, kHalfBlue = 0x800000FFu, kGreen = 0xFF00FF00u, kHalfWhite = 0x80FFFFFFu;
    Frame first{image_of(8, 6, photo_at), 0, 0, 100, true, false};
    Frame second{Image(4, 2, kRed), 2, 2, 250, true, true};
    std::copy_n(std::vector<uint32_t>{kRed, kClear, kHalfBlue, kRed, kClear, kRed, kRed, kHalfBlue}.begin(), 8,
                second.image.pixels.begin());
    Frame third{Image(2, 4, kGreen), 4, 0, 40, false, false};
    third.image.pixels[1] = kClear;
    third.image.pixels[4] = kHalfWhite;
    const std::string bytes = animated(8, 6, {first, second, third});

    Image shown = first.image;
    std::vector<Image> want{shown};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint32_t over = second.image.at(x, y), under = shown.at(2 + x, 2 + y);
            uint32_t& p = shown.row(2 + y)[2 + x];
            const int a = channel(over, 24);
            p = 0xFF000000u;
            for (int shift : {0, 8, 16}) {
                const int mixed = (channel(over, shift) * a + channel(under, shift) * (255 - a) + 127) / 255;
                p |= static_cast<uint32_t>(mixed) << shift;
            }
        }
    want.push_back(shown);
    for (int y = 0; y < 2; ++y) std::fill_n(shown.row(2 + y) + 2, 4, kClear);
    for (int y = 0; y < 4; ++y) std::copy_n(third.image.row(y), 2, shown.row(y) + 4);
    want.push_back(visible(shown));

    EXPECT_EQ(measure(bytes), (PixelSize{8, 6}));
    EXPECT_FALSE(top_alone(bytes));
    SystemCodec codec;
    const std::vector<AnimationFrame> frames = codec.animation(Picture::from_encoded(bytes));
    ASSERT_EQ(frames.size(), 3u);
    const int durations[] = {100, 250, 40};
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(close_to(visible(frames[i].image), want[i], 1));
        EXPECT_EQ(frames[i].delay_ms, durations[i]);
    }
    const std::optional<Image> still = decode(bytes);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->pixels, first.image.pixels);
    EXPECT_TRUE(codec.animation(Picture::from_encoded(lossless(first.image))).empty());
}

// A file cut inside its pixels, or whose image data is broken, decodes to nothing; one cut
// inside its header does not even measure.
TEST(WebpCodec, CutOrBrokenFilesAreRefused) {
    const std::string exact = lossless(image_of(64, 64, pattern_at)), close = lossy(image_of(64, 64, photo_at), 80);
    ASSERT_TRUE(decode(exact));
    ASSERT_TRUE(decode(close));
    std::string broken = exact;
    broken[20] = 'x';  // the lossless signature
    const std::pair<const char*, std::string> refused[] = {
        {"lossless cut", exact.substr(0, exact.size() * 2 / 3)},
        {"lossy cut", close.substr(0, close.size() * 2 / 3)},
        {"broken", broken},
    };
    for (const auto& [name, bytes] : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(decode(bytes));
    }
    EXPECT_FALSE(measure(broken));
    EXPECT_FALSE(measure(exact.substr(0, 20)));
}

// A lossless file of one colour whose header claims 16383 × 16383, the most it can say, is a few
// dozen bytes that decode whole: its pixels take no bits. Through the system's codec as the
// program decodes it, reduced to the whole picture's budget, it stays within one decode's budget;
// libwebp holds a lossless picture whole at full size on its way, as back references may reach
// any pixel above.
TEST(WebpCodec, AHeaderClaimingTheLargestPictureDecodesWithinTheBudget) {
    constexpr int kSide = 16383;
    std::string bytes = one_colour(kSide, 1, 0xFF406080u);
    // After the signature at 20: 14 bits of width - 1, then 14 of height - 1.
    uint32_t header = 0;
    for (int i = 3; i >= 0; --i) header = header << 8 | static_cast<unsigned char>(bytes[21 + i]);
    header = (header & ~(0x3FFFu << 14)) | static_cast<uint32_t>(kSide - 1) << 14;
    bytes.replace(21, 4, little_endian(header, 4));
    ASSERT_LT(bytes.size(), 1024u);
    SystemCodec codec;
    ASSERT_EQ(codec.measure_bytes(bytes), (PixelSize{kSide, kSide}));
    const int reduction = whole_reduction({kSide, kSide}, {8192, 8192});
    std::optional<Image> image;
    const std::optional<int64_t> growth = peak_growth([&] { image = codec.decode_part(bytes, reduction, {}); });
    ASSERT_TRUE(image);
    const PixelSize result = reduced({kSide, kSide}, reduction);
    ASSERT_EQ((PixelSize{image->width, image->height}), result);
    EXPECT_EQ(image->at(0, 0), 0xFF406080u);
    EXPECT_EQ(image->at(result.width - 1, result.height - 1), 0xFF406080u);
    ASSERT_TRUE(growth);
    // Room for libwebp's rows and the sanitizers' own bookkeeping of what is made.
    EXPECT_LT(*growth, kMostPixelsDecoded * 4 + pixels_of(result) * 4 + (48ll << 20))
        << "decoding it held " << (*growth >> 20) << " MB";
}

// libwebp decodes from all of a file's bytes: a WebP is read once and held with its picture,
// rather than read whole again by each of its decodes, and decodes as its bytes do.
TEST(WebpCodec, AFileIsReadOnceAndHeldAndGivesWhatItsBytesGive) {
    TempDir d;
    const std::string bytes = lossless(image_of(300, 200, pattern_at));
    write_file(d.file("a.webp"), bytes);
    SystemCodec codec;
    EXPECT_EQ(codec.measure(d.file("a.webp")), (PixelSize{300, 200}));
    const Picture picture = read_picture(codec, d.file("a.webp"));
    EXPECT_FALSE(picture.opened_file());
    ASSERT_EQ(picture.encoded(), bytes);
    EXPECT_TRUE(codec.picture_top_decodes_alone(picture));
    for (const Bounds& part : {Bounds{}, Bounds{11, 7, 150, 90}}) {
        const std::optional<Image> from_file = codec.decode_picture_part(picture, 2, part);
        const std::optional<Image> from_bytes = codec.decode_part(bytes, 2, part);
        ASSERT_TRUE(from_file);
        ASSERT_TRUE(from_bytes);
        EXPECT_EQ(from_file->pixels, from_bytes->pixels);
    }
}

}  // namespace
}  // namespace vellora::testing
