// An image made from its source a row at a time, reduced as the rows come: a decoder that cannot
// reduce by itself hands each source row here, a run of pixels at a time, and only the result
// and one row of sums are ever held, never a source row.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "pipeline/decoders.h"

#include "pipeline/image.h"
#include "platform/bounds.h"

namespace vellora {

// The part of a picture of this size that a decode of `part` gives: cut to the picture, all of
// it when the part is empty; a side of 0 or less when nothing of the part lies in it.
Bounds part_within(const Bounds& part, PixelSize size);

// The result is ceil(width / reduction) × ceil(height / reduction), each pixel the mean of the
// reduction × reduction block of source pixels it stands for (cut at the source's edge), weighted
// by their alpha so that a transparent pixel lends the block no colour. Rows come in either
// order, each at most once, and a row's pixels each at most once in any order; a source pixel
// never given counts as transparent black.
//
// Told of a watch, it hands it a copy of the result's rows that are whole, from the top, every so
// often while the rows come top first, so that a big picture shows what it has while the rest
// decode.
class ReducedRows {
public:
    ReducedRows(int width, int height, int reduction, const DecodeWatch* watch = nullptr);
    ReducedRows(const ReducedRows&) = delete;
    ReducedRows& operator=(const ReducedRows&) = delete;

    // The bytes one made for this size and reduction holds: the result, and when it reduces, its
    // row of sums (32 bytes a column of the result, eight times the result's own row).
    static int64_t bytes_held(int width, int height, int reduction);

    // count pixels (0xAARRGGBB) of source row y (0 at the top) from column x on.
    void add(int y, int x, const uint32_t* pixels, int count);
    // count pixels of source row y from column x on, first and second taking turns.
    void add_run(int y, int x, int count, uint32_t first, uint32_t second);
    // The image, once every pixel that will come has been given.
    Image finished();

private:
    void enter_row(int y);
    void flush();
    // Output rows above `rows` are whole.
    void whole_above(int rows);

    Image out_;
    int width_, height_, reduction_;
    std::vector<uint64_t> sums_;  // per output pixel: alpha, then alpha × red, green and blue
    int block_ = -1;              // the output row the sums are for
    const DecodeWatch* watch_;
    int last_row_ = -1;      // the source row given last, while they come top first; else -2
    int whole_rows_ = 0;     // output rows from the top that are whole
    std::chrono::steady_clock::time_point next_report_;
};

}  // namespace vellora
