// Which pixels of a picture a picture box needs decoded. A box shows its picture stretched to the
// box's size, often much smaller than the file, and of a box larger than its window (magnified,
// or a huge picture) only a part is on the screen. JPEG decodes at 1/2, 1/4 or 1/8 of its size
// almost for free, and any part of a picture can be decoded alone; so a box keeps the whole
// picture at a size that covers the box (within a memory budget), and, where that is coarser
// than the screen shows, a sharp copy of the part on the screen.
#pragma once

#include <cstdint>
#include <vector>

#include "pipeline/codec.h"
#include "platform/bounds.h"

namespace vellora {

// JPEG decodes at 1/2, 1/4 or 1/8 of its size by itself; further reductions are made as it
// decodes (pipeline/jpeg_reduced.h).
inline constexpr int kLargestDecoderReduction = 8;
// Picture files larger than this are refused as undecodable: no picture a person draws from is
// that large, and reading one whole would cost as much memory.
inline constexpr int64_t kLargestPictureFile = 512ll * 1024 * 1024;
// The most pixels one decode may make, checked before anything is made: 1 GiB. A reader that
// cannot decode a picture reduced makes it whole first, and a header may claim any size.
inline constexpr int64_t kMostPixelsDecoded = 1ll << 28;
// The most a picture is reduced: a 65500-pixel side to 16 pixels; the sums of eighths that make
// a reduced pixel stay within 32 bits.
inline constexpr int kLargestReduction = 4096;
// Pictures up to this size are decoded whole before their box is first drawn, when they are
// read or (a JPEG) by the box: it costs less than a frame or two, and they never show blurred.
inline constexpr int64_t kDecodedWholeAtOnce = 4'000'000;
// The most pixels kept of a whole picture: 64 MB. A larger picture is kept smaller whole, and
// sharp only where it is seen.
inline constexpr int64_t kWholeLevelBudget = 16'000'000;

// What a box that also decodes the part on the screen sharp apart keeps of the whole picture,
// on a screen (the largest monitor) of this size. A box larger than the screen can only be seen
// in part, and that part is decoded sharp: its whole picture, drawn only where the user pans or
// zooms out beyond the sharp part, is kept at no more than half the screen's pixels. A box that
// fits is covered, within kWholeLevelBudget.
int64_t whole_budget_beside_parts(PixelSize box, PixelSize screen);
// The largest of the monitors.
PixelSize largest_monitor(const std::vector<Bounds>& monitors);

// How many pixels a picture of this size has.
int64_t pixels_of(PixelSize size);

// A picture reduced by r is ceil(size / r), as JPEG's reduced decoding gives it.
PixelSize reduced(PixelSize source, int reduction);

// The largest power of two that keeps the reduced picture at least as large as box.
int reduction_covering(PixelSize source, PixelSize box);

// The reduction at which the whole picture is kept for box: covering it where the budget
// allows, else the least power of two within the budget.
int whole_reduction(PixelSize source, PixelSize box, int64_t budget = kWholeLevelBudget);

// The part of the source that the visible part of the box (box coordinates) shows, grown by
// margin times its size on every side (a quarter: room to pan), cut to the picture and aligned
// to the reduction, so that decoding it at that reduction gives whole pixels.
inline constexpr double kPanMargin = 0.25;
// A window manager may show a window a few dozen pixels from where the program put it (keeping it
// on the screen, or past a panel): this much of the part's size around it, for a part decoded
// before the window is placed.
inline constexpr double kPlacementMargin = 0.05;
Bounds source_part(PixelSize source, PixelSize box, const Bounds& visible, int reduction,
                   double margin = kPanMargin);

// a holds all of b.
bool covers(const Bounds& a, const Bounds& b);

// Turning the wheel away from the user shrinks a box about its top-left corner: the same part of
// the box then shows more of the picture. A box larger than the screen decodes, while the user
// pauses, the part it would show kZoomOutAhead times smaller, so that the next steps find it
// decoded; it does so once the part it keeps would not last kZoomOutSoon times smaller.
inline constexpr double kZoomOutAhead = 1.25;
inline constexpr double kZoomOutSoon = 1.1;
// The box zoom times smaller, by at least a pixel.
PixelSize zoomed_out(PixelSize box, double zoom);
// The part to decode ahead: what the visible part of the box shows now and kZoomOutAhead times
// smaller, with room to pan, at reduction.
Bounds part_ahead(PixelSize source, PixelSize box, const Bounds& visible, int reduction);

}  // namespace vellora
