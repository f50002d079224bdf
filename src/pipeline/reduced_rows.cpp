/*
 * Builds an image from source rows, averaging each square block of pixels into one. add() and
 * add_run() first go through enter_row(), which writes out the sums of the block row just left and
 * lets the watch see whole rows; finished() writes the last sums and gives the image away. There
 * is one row of sums, so the source rows of a block must come together: going back to a block
 * already written would overwrite it.
 */
#include "pipeline/reduced_rows.h"

#include <algorithm>

#include "platform/screens.h"

namespace vellora {

namespace {
// A decode that is done soon tells nothing on its way; a longer one tells this often.
constexpr std::chrono::milliseconds kFirstReport{40};
constexpr std::chrono::milliseconds kBetweenReports{40};

// Rounds up, so 10 by 4 gives 3; in 64 bits because the sum may pass an int.
int reduced_side(int side, int reduction) { return static_cast<int>((int64_t{side} + reduction - 1) / reduction); }

void add_pixel(uint64_t* sums, uint32_t pixel) {
    const uint64_t alpha = pixel >> 24;
    sums[0] += alpha;
    sums[1] += alpha * (pixel >> 16 & 0xFFu);
    sums[2] += alpha * (pixel >> 8 & 0xFFu);
    sums[3] += alpha * (pixel & 0xFFu);
}

// Adds pixel_at(0) to pixel_at(count - 1), from source column x on, into the sums of the output
// pixels they fall in.
template <typename PixelAt>
void add_pixels(std::vector<uint64_t>& all, int reduction, int x, int count, PixelAt pixel_at) {
    // With a reduction of 4, x = 10 starts in output pixel 2, two columns into its block, so the
    // next output pixel begins after two more.
    uint64_t* sums = &all[static_cast<size_t>(x / reduction) * 4];
    for (int i = 0, in_block = x % reduction; i < count; ++i) {
        add_pixel(sums, pixel_at(i));
        if (++in_block == reduction) {
            in_block = 0;
            sums += 4;
        }
    }
}
}  // namespace

Bounds part_within(const Bounds& part, PixelSize size) {
    if (part.width <= 0 || part.height <= 0) return {0, 0, size.width, size.height};
    const int left = std::max(part.left, 0), top = std::max(part.top, 0);
    // A part at -10, 50 wide, is cut to 0 and 40; one wholly to the right of the picture gets a
    // width of 0 or less.
    return {left, top, std::min(right_of(part), size.width) - left, std::min(bottom_of(part), size.height) - top};
}

int64_t ReducedRows::bytes_held(int width, int height, int reduction) {
    const int64_t columns = reduced_side(width, reduction);
    return columns * reduced_side(height, reduction) * 4 + (reduction > 1 ? columns * 4 * int64_t{sizeof(uint64_t)} : 0);
}

ReducedRows::ReducedRows(int width, int height, int reduction, const DecodeWatch* watch)
    : out_(reduced_side(width, reduction), reduced_side(height, reduction), 0u),
      width_(width), height_(height), reduction_(reduction), watch_(watch),
      next_report_(std::chrono::steady_clock::now() + kFirstReport) {
    if (reduction_ > 1) sums_.assign(static_cast<size_t>(out_.width) * 4, 0u);
}

void ReducedRows::add(int y, int x, const uint32_t* pixels, int count) {
    enter_row(y);
    if (reduction_ == 1) {
        std::copy_n(pixels, count, out_.row(y) + x);
        return;
    }
    add_pixels(sums_, reduction_, x, count, [&](int i) { return pixels[i]; });
}

void ReducedRows::add_run(int y, int x, int count, uint32_t first, uint32_t second) {
    enter_row(y);
    if (reduction_ == 1) {
        uint32_t* out = out_.row(y) + x;
        for (int i = 0; i < count; ++i) out[i] = i % 2 ? second : first;
        return;
    }
    add_pixels(sums_, reduction_, x, count, [&](int i) { return i % 2 ? second : first; });
}

void ReducedRows::enter_row(int y) {
    if (reduction_ > 1) {
        const int block = y / reduction_;
        // Must come before whole_above() below, which may hand out the row written here.
        if (block != block_ && block_ >= 0) flush();
        block_ = block;
    }
    if (y == last_row_ || last_row_ == -2) return;
    // Rows that come top first leave every row above this one whole.
    const bool next = y == last_row_ + 1;
    // Once a row is skipped or comes out of order, -2 stays and no more reports are made.
    last_row_ = next ? y : -2;
    if (next) whole_above(y / reduction_);
}

void ReducedRows::whole_above(int rows) {
    if (rows <= whole_rows_) return;
    whole_rows_ = rows;
    if (!watch_ || !watch_->rows_so_far || std::chrono::steady_clock::now() < next_report_) return;
    Image so_far(out_.width, whole_rows_);
    std::copy_n(out_.pixels.data(), so_far.pixels.size(), so_far.pixels.data());
    watch_->rows_so_far(std::move(so_far));
    next_report_ = std::chrono::steady_clock::now() + kBetweenReports;
}

void ReducedRows::flush() {
    // The last block may be cut: of 10 rows by 4, block 2 has 2.
    const int rows = std::min(reduction_, height_ - block_ * reduction_);
    uint32_t* out = out_.row(block_);
    for (int x = 0; x < out_.width; ++x) {
        uint64_t* sums = &sums_[static_cast<size_t>(x) * 4];
        const uint64_t count = static_cast<uint64_t>(std::min(reduction_, width_ - x * reduction_)) * rows;
        const uint64_t alpha = sums[0];
        const auto colour = [&](int c) { return alpha ? static_cast<uint32_t>((sums[c] + alpha / 2) / alpha) : 0u; };
        // Rounds to nearest. With one opaque red pixel among four and the rest transparent, alpha
        // is (255 + 2) / 4 = 64 and red is (65025 + 127) / 255 = 255, so the red is not darkened.
        out[x] = static_cast<uint32_t>((alpha + count / 2) / count) << 24 | colour(1) << 16 | colour(2) << 8 | colour(3);
        std::fill_n(sums, 4, 0u);
    }
}

Image ReducedRows::finished() {
    if (block_ >= 0) flush();
    // The result is moved out below, so nothing may be added after this.
    block_ = -1;
    return std::move(out_);
}

}  // namespace vellora
