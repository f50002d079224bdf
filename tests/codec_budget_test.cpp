// Pictures left to the system's readers (PNG, GIF and the rarer formats): a decode holds the
// reader's own image beside ours, so the two together must stay within one decode's budget,
// counted before either is made, and nothing else the size of the picture may be made on the
// way: no converted copy, no scaled one.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "peak_memory.h"
#include "pipeline/picture_levels.h"
#include "support.h"

namespace vellora::testing {
namespace {

// One deflate block of the format's fixed codes, and the Adler-32 of what it holds.
class FixedDeflate {
public:
    FixedDeflate() { put(0b011, 3); }  // the last block, fixed codes

    // count bytes of value: the first one as it is, the rest copies of the one before.
    void run(uint8_t value, int64_t count) {
        literal(value);
        int64_t left = count - 1;
        for (; left >= 3; left -= std::min<int64_t>(left, 258)) copy_previous(static_cast<int>(std::min<int64_t>(left, 258)));
        for (; left > 0; --left) literal(value);
        const uint64_t n = static_cast<uint64_t>(count);
        b_ = (b_ + n % kAdler * a_ + value * (n * (n + 1) / 2 % kAdler)) % kAdler;
        a_ = (a_ + n % kAdler * value) % kAdler;
    }
    std::string finished() {
        code(0, 7);  // the block's end
        if (used_) out_ += static_cast<char>(pending_);
        for (int shift = 24; shift >= 0; shift -= 8) out_ += static_cast<char>(((b_ << 16 | a_) >> shift) & 0xFF);
        return out_;
    }

private:
    static constexpr uint64_t kAdler = 65521;

    // Extra bits and the like go least significant bit first...
    void put(uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i) bit(value >> i & 1);
    }
    // ...and Huffman codes most significant first.
    void code(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) bit(value >> i & 1);
    }
    void bit(uint32_t b) {
        pending_ |= b << used_;
        if (++used_ == 8) {
            out_ += static_cast<char>(pending_);
            pending_ = 0, used_ = 0;
        }
    }
    void literal(uint8_t v) { v < 144 ? code(0x30u + v, 8) : code(0x190u + (v - 144u), 9); }
    void copy_previous(int length) {
        static constexpr int kBase[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27,
                                        31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr int kExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        int i = 28;
        while (kBase[i] > length) --i;
        const int symbol = 257 + i;
        symbol < 280 ? code(static_cast<uint32_t>(symbol - 256), 7) : code(static_cast<uint32_t>(0xC0 + symbol - 280), 8);
        put(static_cast<uint32_t>(length - kBase[i]), kExtra[i]);
        code(0, 5);  // a distance of 1
    }

    std::string out_;
    uint32_t pending_ = 0;
    int used_ = 0;
    uint64_t a_ = 1, b_ = 0;
};

std::string big_endian(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16 & 0xFF), static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)};
}

uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

std::string chunk(const std::string& type, const std::string& data) {
    return big_endian(static_cast<uint32_t>(data.size())) + type + data + big_endian(crc32(type + data));
}

// A PNG of the colour type and depth given, its palette (RGB triples) and its compressed rows.
std::string png_of(int width, int height, int colour_type, int depth, const std::string& palette, std::string rows) {
    const std::string header = big_endian(static_cast<uint32_t>(width)) + big_endian(static_cast<uint32_t>(height)) +
                               static_cast<char>(depth) + static_cast<char>(colour_type) + std::string(3, '\0');
    return "\x89PNG\r\n\x1A\n" + chunk("IHDR", header) + (palette.empty() ? "" : chunk("PLTE", palette)) +
           chunk("IDAT", std::string("\x78\x01", 2) + rows) + chunk("IEND", "");
}

constexpr uint32_t kLeft = 0xFF204060u, kRight = 0xFFE0C0A0u;

// A side × side PNG of 8-bit palette indexes, its left half the first colour and its right half
// the second: its first row as it is, every other row the same as the one above. A couple of
// megabytes hold its quarter of a gigabyte of indexes.
std::string two_colour_png(int side) {
    FixedDeflate rows;
    rows.run(0, 1 + side / 2);  // no filter, then the left half
    rows.run(1, side - side / 2);
    for (int y = 1; y < side; ++y) {
        rows.run(2, 1);         // each pixel as the one above
        rows.run(0, side);
    }
    return png_of(side, side, 3, 8, "\x20\x40\x60\xE0\xC0\xA0", rows.finished());
}

// A small PNG's rows given byte by byte, each after its filter byte (none).
std::string small_png(int width, int colour_type, int depth, const std::string& palette,
                      std::initializer_list<std::initializer_list<int>> rows) {
    FixedDeflate deflate;
    for (const auto& row : rows) {
        deflate.run(0, 1);
        for (int b : row) deflate.run(static_cast<uint8_t>(b), 1);
    }
    return png_of(width, static_cast<int>(rows.size()), colour_type, depth, palette, deflate.finished());
}

#ifdef _WIN32
std::string little_endian(uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
    return out;
}

// A TIFF width × 1 of 1-bit pixels, every one black: one strip, uncompressed, a set bit black.
std::string black_row_tiff(int width) {
    const std::string row(static_cast<size_t>(width + 7) / 8, '\xFF');
    const auto entry = [](int tag, int type, uint32_t value) {
        return little_endian(static_cast<uint32_t>(tag), 2) + little_endian(static_cast<uint32_t>(type), 2) + little_endian(1, 4) +
               little_endian(value, 4);
    };
    constexpr int kShort = 3, kLong = 4, kEntries = 8;
    constexpr uint32_t kPixelsAt = 8 + 2 + kEntries * 12 + 4;
    return std::string("II*\0", 4) + little_endian(8, 4) + little_endian(kEntries, 2) + entry(256, kLong, static_cast<uint32_t>(width)) +
           entry(257, kLong, 1) + entry(258, kShort, 1) + entry(259, kShort, 1) + entry(262, kShort, 0) +
           entry(273, kLong, kPixelsAt) + entry(278, kLong, 1) + entry(279, kLong, static_cast<uint32_t>(row.size())) +
           little_endian(0, 4) + row;
}

// WIC copies a picture one row high out a row at a time, never a band of rows it does not have:
// 4 million pixels wide, reduced 4096 times, it holds a few of its rows at 4 bytes a pixel, not
// the gigabyte 64 of them would take. One of 2^28 pixels, whose row alone at 4 bytes a pixel
// fills the budget, is refused before anything is made. (Qt's readers refuse rows this wide by
// themselves.)
TEST(CodecBudget, APictureOneRowHighHoldsAFewOfItsRowsAndOneTooWideIsRefused) {
    constexpr int kWide = 4'000'000, kReduction = 4096;
    const std::string wide = black_row_tiff(kWide);
    SystemCodec codec;
    ASSERT_EQ(codec.measure_bytes(wide), (PixelSize{kWide, 1}));
    std::optional<Image> reduced;
    const std::optional<int64_t> reducing = peak_growth([&] { reduced = codec.decode_part(wide, kReduction, {}); });
    ASSERT_TRUE(reduced);
    ASSERT_EQ((PixelSize{reduced->width, reduced->height}), (PixelSize{(kWide + kReduction - 1) / kReduction, 1}));
    EXPECT_EQ(reduced->at(0, 0), 0xFF000000u);
    ASSERT_TRUE(reducing);
    const int64_t row = int64_t{kWide} * 4;
    EXPECT_LT(*reducing, 3 * row + (64ll << 20)) << "decoding it held " << (*reducing >> 20) << " MB";

    const std::string too_wide = black_row_tiff(static_cast<int>(kMostPixelsDecoded));
    ASSERT_EQ(codec.measure_bytes(too_wide), (PixelSize{static_cast<int>(kMostPixelsDecoded), 1}));
    std::optional<Image> refused;
    const std::optional<int64_t> refusing = peak_growth([&] { refused = codec.decode_part(too_wide, kReduction, {}); });
    EXPECT_FALSE(refused);
    ASSERT_TRUE(refusing);
    EXPECT_LT(*refusing, 64ll << 20) << "refusing it held " << (*refusing >> 20) << " MB";
}
#endif

// Each pixel format a reader gives (Qt's: RGB32, ARGB32, palette indexes, greys, 64-bit RGBA)
// comes to the picture's pixels whole, and from its first column on, cut as a part.
TEST(SystemReaders, EachPixelFormatDecodesToThePicturesPixelsWholeAndInPart) {
    const std::string rgb("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF", 9);
    struct Case {
        const char* name;
        std::string png;
        std::vector<uint32_t> want;  // 3 × 2, top row first
    };
    const Case cases[] = {
        {"8-bit RGB", small_png(3, 2, 8, "", {{255, 0, 0, 0, 255, 0, 0, 0, 255}, {16, 32, 48, 0, 0, 0, 255, 255, 255}}),
         {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF102030u, 0xFF000000u, 0xFFFFFFFFu}},
        {"8-bit RGBA", small_png(3, 6, 8, "", {{255, 0, 0, 128, 0, 255, 0, 255, 0, 0, 255, 64}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}),
         {0x80FF0000u, 0xFF00FF00u, 0x400000FFu, 0x04010203u, 0x08050607u, 0x0C090A0Bu}},
        {"palette", small_png(3, 3, 8, rgb, {{0, 1, 2}, {2, 1, 0}}),
         {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u}},
        {"2-bit palette", small_png(3, 3, 2, rgb, {{0b00011000}, {0b10000100}}),
         {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF0000FFu, 0xFFFF0000u, 0xFF00FF00u}},
        {"grey", small_png(3, 0, 8, "", {{0, 128, 255}, {16, 32, 48}}),
         {0xFF000000u, 0xFF808080u, 0xFFFFFFFFu, 0xFF101010u, 0xFF202020u, 0xFF303030u}},
        {"grey and alpha", small_png(3, 4, 8, "", {{64, 255, 128, 128, 255, 32}, {0, 255, 10, 20, 200, 100}}),
         {0xFF404040u, 0x80808080u, 0x20FFFFFFu, 0xFF000000u, 0x140A0A0Au, 0x64C8C8C8u}},
        {"16-bit RGBA", small_png(3, 6, 16, "", {{0xFF, 0xFF, 0, 0, 0, 0, 0x80, 0x80, 0x40, 0x40, 0x80, 0x80, 0x20, 0x20, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0},
                                                 {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0x10, 0x20, 0x20, 0x30, 0x30, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}),
         {0x80FF0000u, 0xFF408020u, 0x0000FF00u, 0xFF0000FFu, 0xFF102030u, 0xFFFFFFFFu}},
    };
    SystemCodec codec;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(codec.measure_bytes(c.png), (PixelSize{3, 2}));
        const std::optional<Image> whole = codec.decode_part(c.png, 1, {});
        const std::optional<Image> part = codec.decode_part(c.png, 1, {1, 0, 2, 2});
        ASSERT_TRUE(whole);
        ASSERT_TRUE(part);
        ASSERT_EQ(whole->width, 3);
        ASSERT_EQ(part->width, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const uint32_t want = c.want[static_cast<size_t>(y * 3 + x)];
                if (want >> 24 == 0) continue;  // wholly transparent: any colour
                EXPECT_EQ(whole->at(x, y), want) << std::hex << x << "," << y;
                if (x > 0) {
                    EXPECT_EQ(part->at(x - 1, y), want) << std::hex << x << "," << y;
                }
            }
    }
}

// 16384 × 16384 indexes in a few kilobytes: reduced to an eighth as its rows come, the decode
// holds its 16 MB result and a row or two, never the gigabyte of the picture whole.
TEST(CodecBudget, APngIsReducedAsItsRowsComeHoldingLittleMoreThanItsResult) {
    constexpr int kSide = 16384;
    const std::string png = two_colour_png(kSide);
    SystemCodec codec;
    ASSERT_EQ(codec.measure_bytes(png), (PixelSize{kSide, kSide}));
    std::optional<Image> reduced;
    const std::optional<int64_t> reducing = peak_growth([&] { reduced = codec.decode_part(png, 8, {}); });
    ASSERT_TRUE(reduced);
    ASSERT_EQ(reduced->width, kSide / 8);
    ASSERT_EQ(reduced->height, kSide / 8);
    EXPECT_EQ(reduced->at(0, 0), kLeft);
    EXPECT_EQ(reduced->at(kSide / 8 - 1, kSide / 8 - 1), kRight);
    ASSERT_TRUE(reducing);
    const int64_t ours = pixels_of({reduced->width, reduced->height}) * 4;
    // Room for the sanitizers' own bookkeeping of what is made (its shadow, and what their
    // allocator keeps of blocks freed).
    EXPECT_LT(*reducing, ours + (48ll << 20)) << "decoding it held " << (*reducing >> 20) << " MB";
}

}  // namespace
}  // namespace vellora::testing
