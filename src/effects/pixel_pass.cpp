#include "effects/pixel_pass.h"

#include <algorithm>
#include <cstring>

#include "pipeline/pixel_rows.h"

namespace vellora {

uint32_t grey(uint32_t colour) {
    return grey_level(colour & 0xFFu, (colour >> 8) & 0xFFu, (colour >> 16) & 0xFFu) * 0x010101u;
}

// The mirrors read the source as one stream backwards from its last pixel: each row right to
// left, the rows from the bottom up. Memory streams a reversed order well as a whole, and badly
// as a sawtooth of reversed rows taken top down.
void run_pixel_pass(const Image& source, Image& target, int kind) {
    const int w = std::min(source.width, target.width);
    const int h = std::min(source.height, target.height);
    const size_t row_bytes = static_cast<size_t>(w) * sizeof(uint32_t);
    for (int y = 0; y < h; ++y) {
        const int from_bottom = h - 1 - y;
        switch (kind) {
            case kFlipHorizontal: mirror_row(source.row(from_bottom), target.row(from_bottom), w); break;
            case kFlipVertical: std::memcpy(target.row(from_bottom), source.row(y), row_bytes); break;
            case kFlipBoth: mirror_row(source.row(from_bottom), target.row(y), w); break;
            case kDesaturate: grey_row(source.row(y), target.row(y), w); break;
            default: break;
        }
    }
    finish_writes();
}

}  // namespace vellora
