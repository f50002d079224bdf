#include "effects/pixel_pass.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vellora {

namespace {

inline uint32_t grey_level(uint32_t r, uint32_t g, uint32_t b) { return (r * 30 + g * 59 + b * 11) / 100; }

// Pixels are 0xAARRGGBB; the grey keeps the source's alpha.
inline uint32_t grey_pixel(uint32_t p) {
    return (p & 0xFF000000u) | grey_level((p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu) * 0x010101u;
}

#if defined(__SSE2__)
// Four pixels at a time; the scalar loops below finish the row.
int mirror_quads(const uint32_t* from, uint32_t* to, int width) {
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + width - 4 - x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3)));
    }
    return x;
}

int grey_quads(const uint32_t* from, uint32_t* to, int width) {
    const __m128i low_bytes = _mm_set1_epi32(0x00FF00FF);
    const __m128i blue_red_weights = _mm_set1_epi32(30 << 16 | 11);
    const __m128i green_weight = _mm_set1_epi32(59);
    // The weighted sum is at most 25500, where (sum * 41944) >> 22 is exactly sum / 100.
    const __m128i reciprocal = _mm_set1_epi32(41944);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        __m128i blue_red = _mm_and_si128(p, low_bytes);
        __m128i green = _mm_and_si128(_mm_srli_epi32(p, 8), low_bytes);
        __m128i sum = _mm_add_epi32(_mm_madd_epi16(blue_red, blue_red_weights),
                                    _mm_madd_epi16(green, green_weight));
        __m128i level = _mm_srli_epi16(_mm_mulhi_epu16(sum, reciprocal), 6);
        __m128i grey = _mm_or_si128(level, _mm_or_si128(_mm_slli_epi32(level, 8), _mm_slli_epi32(level, 16)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_or_si128(grey, _mm_and_si128(p, alpha)));
    }
    return x;
}
#else
int mirror_quads(const uint32_t*, uint32_t*, int) { return 0; }
int grey_quads(const uint32_t*, uint32_t*, int) { return 0; }
#endif

void mirror_row(const uint32_t* from, uint32_t* to, int width) {
    for (int x = mirror_quads(from, to, width); x < width; ++x) to[x] = from[width - 1 - x];
}

void grey_row(const uint32_t* from, uint32_t* to, int width) {
    for (int x = grey_quads(from, to, width); x < width; ++x) to[x] = grey_pixel(from[x]);
}

}  // namespace

uint32_t grey(uint32_t colour) {
    return grey_level(colour & 0xFFu, (colour >> 8) & 0xFFu, (colour >> 16) & 0xFFu) * 0x010101u;
}

void run_pixel_pass(const Image& source, Image& target, int kind) {
    const int w = std::min(source.width, target.width);
    const int h = std::min(source.height, target.height);
    const size_t row_bytes = static_cast<size_t>(w) * sizeof(uint32_t);
    for (int y = 0; y < h; ++y) {
        const uint32_t* from = source.row(y);
        switch (kind) {
            case kFlipHorizontal: mirror_row(from, target.row(y), w); break;
            case kFlipVertical: std::memcpy(target.row(h - 1 - y), from, row_bytes); break;
            case kFlipBoth: mirror_row(from, target.row(h - 1 - y), w); break;
            case kDesaturate: grey_row(from, target.row(y), w); break;
            default: break;
        }
    }
}

}  // namespace vellora
