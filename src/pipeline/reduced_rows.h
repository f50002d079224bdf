// An image made from its source a row at a time, reduced as the rows come: a decoder that cannot
// reduce by itself writes each source row here, and only the result and one row are ever held.
#pragma once

#include <cstdint>
#include <vector>

#include "pipeline/image.h"

namespace vellora {

// The result is ceil(width / reduction) × ceil(height / reduction), each pixel the mean of the
// reduction × reduction block of source pixels it stands for (cut at the source's edge), weighted
// by their alpha so that a transparent pixel lends the block no colour. Rows come in either
// order, each at most once; a source pixel never written counts as transparent black.
class ReducedRows {
public:
    ReducedRows(int width, int height, int reduction);
    ReducedRows(const ReducedRows&) = delete;
    ReducedRows& operator=(const ReducedRows&) = delete;

    // Where source row y (0 at the top) is to be written: width pixels, transparent black until
    // written. Give it back with written(y) before asking for another.
    uint32_t* row(int y);
    void written(int y);
    // The image, once every row that will come has been written.
    Image finished();

private:
    void add_line();
    void flush();

    Image out_;
    int width_, height_, reduction_;
    std::vector<uint32_t> line_;  // the source row being written, when reducing
    std::vector<uint64_t> sums_;  // per output pixel: alpha, then alpha × red, green and blue
    int block_ = -1;              // the output row the sums are for
};

}  // namespace vellora
