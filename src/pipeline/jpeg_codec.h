// JPEG through libjpeg-turbo's own API, the same on both faces: measured from its header and
// EXIF orientation, and decoded upright, reduced (an eighth at most by libjpeg itself, further by
// averaging as the rows come) and cut to a part (the rows above it skipped, the columns beside it
// cropped), never held larger than the part at its reduction. What libjpeg may take besides is
// bounded, and the size asked for is checked before anything is made.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pipeline/codec.h"
#include "pipeline/image.h"
#include "platform/bounds.h"
#include "platform/files.h"

namespace vellora::jpeg {

// What libjpeg may take for one decode beyond the rows it works on: a progressive picture keeps
// all its coefficients, and one too large for this is refused rather than decoded.
// Enough of a file's beginning for nearly every header and its EXIF block.
inline constexpr int64_t kHeaderBytes = 256 * 1024;

inline constexpr int64_t kWorkingMemory = 1024ll * 1024 * 1024;

// The bytes begin as a JPEG does (a start-of-image marker, then another marker).
bool is_jpeg(std::string_view bytes);

// The picture's size as it is seen (upright); nullopt when the header cannot be read.
std::optional<PixelSize> measure(std::string_view bytes);
// The same from a file, reading only as much of it as the header needs.
std::optional<PixelSize> measure_file(const OpenFile& file);
std::optional<PixelSize> measure_file(const std::string& path);

// The part (upright source pixels, cut to the picture; all of it when empty) at 1 / reduction, a
// power of two: ceil(part / reduction) in each side when the part starts on whole reduced pixels.
// nullopt when the bytes do not decode or the result would exceed kMostPixelsDecoded. Data that
// ends early gives what decodes and the rest grey. Safe on any thread. Once dropped is set, the
// decode ends at its next row with nullopt.
std::optional<Image> decode_part(std::string_view bytes, int reduction, const Bounds& part,
                                 const std::atomic<bool>* dropped = nullptr);
// The same from a file, read a block at a time as the decode goes: never held whole, and read
// no further than the part's last row.
std::optional<Image> decode_file_part(const OpenFile& file, int reduction, const Bounds& part,
                                      const std::atomic<bool>* dropped = nullptr);

// A part at the top decodes without the rows below it: the picture is stored upright.
bool decodes_top_alone(std::string_view bytes);
bool file_decodes_top_alone(const OpenFile& file);

}  // namespace vellora::jpeg
