#include "pipeline/pixel_rows.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vellora {

namespace {

// Pixels are 0xAARRGGBB; the grey keeps the source's alpha.
inline uint32_t grey_pixel(uint32_t p) {
    return (p & 0xFF000000u) | grey_level((p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu) * 0x010101u;
}

#if defined(__x86_64__)
// Whole vectors of pixels; the scalar loops below finish the row. Each returns how many pixels
// it did. Eight at a time where the processor has AVX2, four (SSE2, always there) otherwise.
// The eight-pixel mirror writes past the cache: a whole picture is far larger than it.
bool has_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

__attribute__((target("avx2"))) int mirror_octets(const uint32_t* from, uint32_t* to, int width) {
    const __m256i reversed = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    int x = 0;
    for (; x < width && reinterpret_cast<uintptr_t>(to + x) % 32 != 0; ++x) to[x] = from[width - 1 - x];
    for (; x + 8 <= width; x += 8) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + width - 8 - x));
        _mm256_stream_si256(reinterpret_cast<__m256i*>(to + x), _mm256_permutevar8x32_epi32(v, reversed));
    }
    return x;
}

int mirror_quads(const uint32_t* from, uint32_t* to, int width) {
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + width - 4 - x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3)));
    }
    return x;
}

// The weights as 16-bit pairs: blue and red in one, green (and alpha, weight 0) in the other.
// The weighted sum is at most 25500, where (sum * 41944) >> 22 is exactly sum / 100.
constexpr int kBlueRedWeights = 30 << 16 | 11;
constexpr int kGreenWeight = 59;
constexpr int kReciprocal = 41944;

// The grey level of eight pixels, in the low byte of each.
__attribute__((target("avx2"))) inline __m256i grey_levels(__m256i p) {
    const __m256i low_bytes = _mm256_set1_epi32(0x00FF00FF);
    const __m256i blue_red = _mm256_and_si256(p, low_bytes);
    const __m256i green = _mm256_and_si256(_mm256_srli_epi32(p, 8), low_bytes);
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(blue_red, _mm256_set1_epi32(kBlueRedWeights)),
                                         _mm256_madd_epi16(green, _mm256_set1_epi32(kGreenWeight)));
    return _mm256_srli_epi16(_mm256_mulhi_epu16(sum, _mm256_set1_epi32(kReciprocal)), 6);
}

__attribute__((target("avx2"))) int grey_octets(const uint32_t* from, uint32_t* to, int width) {
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    // The level, in the low byte of each pixel, copied into its blue, green and red bytes.
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, -128, 4, 4, 4, -128, 8, 8, 8, -128, 12, 12, 12, -128,
                                            0, 0, 0, -128, 4, 4, 4, -128, 8, 8, 8, -128, 12, 12, 12, -128);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x));
        __m256i grey = _mm256_shuffle_epi8(grey_levels(p), spread);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + x), _mm256_or_si256(grey, _mm256_and_si256(p, alpha)));
    }
    return x;
}

int grey_quads(const uint32_t* from, uint32_t* to, int width) {
    const __m128i low_bytes = _mm_set1_epi32(0x00FF00FF);
    const __m128i blue_red_weights = _mm_set1_epi32(kBlueRedWeights);
    const __m128i green_weight = _mm_set1_epi32(kGreenWeight);
    const __m128i reciprocal = _mm_set1_epi32(kReciprocal);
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

// The grey level, then the band of `levels` equal bands it falls in, and that band's
// value from a table of eight (bands beyond the count are never reached).
__attribute__((target("avx2"))) int value_octets(const uint32_t* from, uint32_t* to, int width,
                                                 const uint32_t (&values)[8], int levels) {
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i bands = _mm256_set1_epi16(static_cast<short>(levels << 8));  // band = level * levels >> 8
    const __m256i table = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x));
        __m256i band = _mm256_mulhi_epu16(grey_levels(p), bands);
        __m256i value = _mm256_permutevar8x32_epi32(table, band);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + x), _mm256_or_si256(value, _mm256_and_si256(p, alpha)));
    }
    return x;
}

int value_vectors(const uint32_t* from, uint32_t* to, int width, const uint32_t (&values)[8], int levels) {
    return has_avx2() ? value_octets(from, to, width, values, levels) : 0;
}

int mirror_vectors(const uint32_t* from, uint32_t* to, int width) {
    return has_avx2() ? mirror_octets(from, to, width) : mirror_quads(from, to, width);
}

int grey_vectors(const uint32_t* from, uint32_t* to, int width) {
    return has_avx2() ? grey_octets(from, to, width) : grey_quads(from, to, width);
}
void fence_streamed_writes() { _mm_sfence(); }
#else
int value_vectors(const uint32_t*, uint32_t*, int, const uint32_t (&)[8], int) { return 0; }
int mirror_vectors(const uint32_t*, uint32_t*, int) { return 0; }
int grey_vectors(const uint32_t*, uint32_t*, int) { return 0; }
void fence_streamed_writes() {}
#endif

}  // namespace

void mirror_row(const uint32_t* from, uint32_t* to, int width) {
    for (int x = mirror_vectors(from, to, width); x < width; ++x) to[x] = from[width - 1 - x];
}

void grey_row(const uint32_t* from, uint32_t* to, int width) {
    for (int x = grey_vectors(from, to, width); x < width; ++x) to[x] = grey_pixel(from[x]);
}


void banded_row(const uint32_t* from, uint32_t* to, int width, const uint32_t (&values)[8], int levels) {
    for (int x = value_vectors(from, to, width, values, levels); x < width; ++x) {
        const uint32_t p = from[x];
        const uint32_t level = grey_level((p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu);
        to[x] = (p & 0xFF000000u) | values[level * static_cast<uint32_t>(levels) >> 8];
    }
}

void finish_writes() { fence_streamed_writes(); }

}  // namespace vellora
