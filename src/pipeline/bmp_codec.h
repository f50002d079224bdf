// BMP, decoded by the program itself, the same on both faces: every header (OS/2's 12 bytes,
// BITMAPINFOHEADER and its V2 to V5 successors, OS/2 2.x's), palettes of 1, 2, 4 and 8 bits,
// 16 and 32 bits through their masks, 24 bits, and 8 and 4-bit runs; stored bottom-up or
// top-down. Reduced and cut to a part as the rows come, never held larger than the part at its
// reduction; the size is checked before anything is made, and a file that ends early shows what
// it holds, while one that holds not a single pixel is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pipeline/image.h"
#include "platform/bounds.h"

namespace vellora::bmp {

// Enough of a file for every header and the masks after it.
inline constexpr int64_t kHeaderBytes = 256;

// The bytes begin as a BMP file does ("BM").
bool is_bmp(std::string_view bytes);

// The picture's size; nullopt when the header is no BMP header this decoder reads.
std::optional<PixelSize> measure(std::string_view bytes);
// The same from a file, reading only its first kHeaderBytes.
std::optional<PixelSize> measure_file(const std::string& path);

// The part (source pixels, cut to the picture; all of it when empty) at 1 / reduction: the
// part's size divided by reduction and rounded up, each pixel the mean of those it stands for.
// nullopt when the header does not read, the file ends before its first pixel, the picture has
// more than kMostPixelsDecoded pixels, or reducing it would hold more than that many pixels would
// at 4 bytes each (a row of sums too wide). Pixels the file never gives (past its end, skipped by
// its runs, or after indexes given one by one past their row's end) are transparent black.
std::optional<Image> decode_part(std::string_view bytes, int reduction, const Bounds& part);

// A part at the top decodes without the rows below it: the picture is stored top row first.
bool decodes_top_alone(std::string_view bytes);

}  // namespace vellora::bmp
