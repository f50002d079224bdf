#include "effects/pixel_pass.h"

#include <algorithm>
#include <cstring>

namespace vellora {

namespace {

inline uint32_t grey_level(uint32_t r, uint32_t g, uint32_t b) { return (r * 30 + g * 59 + b * 11) / 100; }

void mirror_row(const uint32_t* from, uint32_t* to, int width) {
    std::reverse_copy(from, from + width, to);
}

// Pixels are 0xAARRGGBB; the grey keeps the source's alpha.
void grey_row(const uint32_t* from, uint32_t* to, int width) {
    for (int x = 0; x < width; ++x) {
        const uint32_t p = from[x];
        const uint32_t level = grey_level((p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu);
        to[x] = (p & 0xFF000000u) | level * 0x010101u;
    }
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
