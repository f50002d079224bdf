/*
 * Resamples part of an image by bilinear interpolation in whole-number arithmetic. The taps for
 * columns and rows are worked out once each, so the pixel loop only looks them up and mixes: the
 * two neighbours in the upper row, the two in the lower, then both results by the row's weight.
 */
#include "pipeline/stretch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vellora {

namespace {
// Where each output pixel's centre falls between two source pixels: the first, and the second's
// weight in 256ths.
struct Tap {
    int first;
    int second;
    uint32_t weight;
};

// With 2 source pixels stretched to 4, step is 0.5 and the positions are -0.25, 0.25, 0.75 and
// 1.25. The clamp turns the ends into 0 and 1, so the weights are 0, 64, 192 and 0.
std::vector<Tap> taps(double start, double length_in, int length_out, int source_length) {
    std::vector<Tap> found(static_cast<size_t>(length_out));
    const double step = length_in / length_out;
    for (int i = 0; i < length_out; ++i) {
        const double at = std::clamp(start + (i + 0.5) * step - 0.5, 0.0, source_length - 1.0);
        const int first = static_cast<int>(at);
        found[static_cast<size_t>(i)] = {first, std::min(first + 1, source_length - 1),
                                         static_cast<uint32_t>(std::lround((at - first) * 256))};
    }
    return found;
}

// a and b mixed, b weighing weight 256ths: two channels at a time.
uint32_t mixed(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    // Each channel has 16 bits to grow in: 255 * 256 is 65280, so no sum spills into its
    // neighbour.
    const uint32_t red_blue = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    const uint32_t alpha_green = (((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight) & 0xFF00FF00u;
    return red_blue | alpha_green;
}
}  // namespace

Image stretched(const Image& source, double left, double top, double width_in, double height_in, int width,
                int height) {
    Image out(std::max(width, 0), std::max(height, 0));
    // Must come before taps, which divides by the output length and clamps to the source length
    // less one.
    if (source.empty() || out.empty()) return out;
    const std::vector<Tap> across = taps(left, width_in, width, source.width);
    const std::vector<Tap> down = taps(top, height_in, height, source.height);
    for (int y = 0; y < height; ++y) {
        const Tap& row = down[static_cast<size_t>(y)];
        const uint32_t* upper = source.row(row.first);
        const uint32_t* lower = source.row(row.second);
        uint32_t* to = out.row(y);
        for (int x = 0; x < width; ++x) {
            const Tap& column = across[static_cast<size_t>(x)];
            to[x] = mixed(mixed(upper[column.first], upper[column.second], column.weight),
                          mixed(lower[column.first], lower[column.second], column.weight), row.weight);
        }
    }
    return out;
}

}  // namespace vellora
