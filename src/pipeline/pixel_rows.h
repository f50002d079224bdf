// Whole rows of 0xAARRGGBB pixels, a vector of them at a time where the processor allows: the
// kernels of the effect pass and of the value study, which the surfaces draw with too.
#pragma once

#include <cstdint>

namespace vellora {

// floor((30 R + 59 G + 11 B) / 100).
inline uint32_t grey_level(uint32_t r, uint32_t g, uint32_t b) { return (r * 30 + g * 59 + b * 11) / 100; }

// to takes from's pixels right to left; a mirror may write past the cache, see finish_writes.
void mirror_row(const uint32_t* from, uint32_t* to, int width);
// Each pixel's grey level on all three channels, alpha kept.
void grey_row(const uint32_t* from, uint32_t* to, int width);
// Each pixel's grey level in `levels` equal bands (band = level * levels / 256), shown as that
// band's entry of values; alpha kept. from and to may be the same row.
void banded_row(const uint32_t* from, uint32_t* to, int width, const uint32_t (&values)[8], int levels);
// Makes the writes that went past the cache visible to other threads; after a run of rows.
void finish_writes();

}  // namespace vellora
