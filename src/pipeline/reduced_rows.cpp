#include "pipeline/reduced_rows.h"

#include <algorithm>

namespace vellora {

namespace {
int reduced_side(int side, int reduction) { return static_cast<int>((int64_t{side} + reduction - 1) / reduction); }
}  // namespace

ReducedRows::ReducedRows(int width, int height, int reduction)
    : out_(reduced_side(width, reduction), reduced_side(height, reduction), 0u),
      width_(width), height_(height), reduction_(reduction) {
    if (reduction_ == 1) return;
    line_.assign(static_cast<size_t>(width_), 0u);
    sums_.assign(static_cast<size_t>(out_.width) * 4, 0u);
}

uint32_t* ReducedRows::row(int y) { return reduction_ == 1 ? out_.row(y) : line_.data(); }

void ReducedRows::written(int y) {
    if (reduction_ == 1) return;
    const int block = y / reduction_;
    if (block != block_ && block_ >= 0) flush();
    block_ = block;
    add_line();
}

void ReducedRows::add_line() {
    uint64_t* sums = sums_.data();
    for (int x = 0, in_block = 0; x < width_; ++x) {
        const uint32_t pixel = line_[static_cast<size_t>(x)];
        const uint64_t alpha = pixel >> 24;
        sums[0] += alpha;
        sums[1] += alpha * (pixel >> 16 & 0xFFu);
        sums[2] += alpha * (pixel >> 8 & 0xFFu);
        sums[3] += alpha * (pixel & 0xFFu);
        if (++in_block == reduction_) {
            in_block = 0;
            sums += 4;
        }
    }
    std::fill(line_.begin(), line_.end(), 0u);
}

void ReducedRows::flush() {
    const int rows = std::min(reduction_, height_ - block_ * reduction_);
    uint32_t* out = out_.row(block_);
    for (int x = 0; x < out_.width; ++x) {
        uint64_t* sums = &sums_[static_cast<size_t>(x) * 4];
        const uint64_t count = static_cast<uint64_t>(std::min(reduction_, width_ - x * reduction_)) * rows;
        const uint64_t alpha = sums[0];
        const auto colour = [&](int c) { return alpha ? static_cast<uint32_t>((sums[c] + alpha / 2) / alpha) : 0u; };
        out[x] = static_cast<uint32_t>((alpha + count / 2) / count) << 24 | colour(1) << 16 | colour(2) << 8 | colour(3);
        std::fill_n(sums, 4, 0u);
    }
}

Image ReducedRows::finished() {
    if (block_ >= 0) flush();
    block_ = -1;
    return std::move(out_);
}

}  // namespace vellora
