/*
 * Provides the memory for pixels, the turning of images and the Picture handle. A Picture points
 * to a Data block holding encoded bytes, a decoded image or both, besides a preview, a sharp part
 * and a failure mark. The attach and mark methods are const because they change that block and not
 * the handle; on a Picture without a block they do nothing.
 */
#include "platform/image.h"

#include <new>

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
#include <sys/mman.h>
// Left out under AddressSanitizer, which watches memory from operator new but would not see
// overruns within a mapping made here.
#define VELLORA_HUGE_PAGES 1
#endif

namespace vellora {

#ifdef VELLORA_HUGE_PAGES
namespace {
constexpr size_t kHugePage = size_t{2} << 20;
// Rounds up, so 3 MiB become 4 MiB. Allocation and release must both use it to agree on the
// length.
size_t whole_huge_pages(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
}  // namespace

// Mapped with a huge page to spare, then cut to a huge-page boundary at both ends.
void* allocate_pixel_memory(size_t bytes) {
    if (bytes < kHugePage) return ::operator new(bytes);
    const size_t length = whole_huge_pages(bytes);
    void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    char* raw = static_cast<char*>(mapped);
    // If raw lies 1.5 MiB past a boundary, start is 0.5 MiB further on and 1.5 MiB remain to cut
    // at the end. The outer remainder keeps an aligned raw where it is.
    char* start = raw + (kHugePage - reinterpret_cast<uintptr_t>(raw) % kHugePage) % kHugePage;
    if (start > raw) munmap(raw, static_cast<size_t>(start - raw));
    const size_t tail = static_cast<size_t>(raw + length + kHugePage - (start + length));
    if (tail > 0) munmap(start + length, tail);
    // Only advice: if the kernel refuses, the memory works with ordinary pages, so the result is
    // not checked.
    madvise(start, length, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    // Mapped now, in one call: a file read into memory that faults its pages in one by one as
    // the kernel copies takes several times as long (50 MB: 26 to 120 ms, against 13).
    madvise(start, length, MADV_POPULATE_WRITE);
#endif
    return start;
}

// bytes must be the number given to allocate_pixel_memory, as it decides both how the memory is
// released and how much is unmapped.
void free_pixel_memory(void* memory, size_t bytes) {
    if (!memory) return;
    if (bytes < kHugePage)
        ::operator delete(memory);
    else
        munmap(memory, whole_huge_pages(bytes));
}
#else
void* allocate_pixel_memory(size_t bytes) { return ::operator new(bytes); }
void free_pixel_memory(void* memory, size_t) { ::operator delete(memory); }
#endif

// A negative side counts as 0 for the pixels, though width and height keep the value given.
// Multiplying as size_t keeps large images from overflowing int.
Image::Image(int w, int h, uint32_t fill)
    : width(w), height(h), pixels(static_cast<size_t>(w > 0 ? w : 0) * (h > 0 ? h : 0), fill) {}

Image turned(const Image& image, int quarter_turns) {
    // Brings any number into 0 to 3, negative ones too: -1 becomes 3 and 5 becomes 1.
    const int turns = ((quarter_turns % 4) + 4) % 4;
    if (turns == 0) return image;
    const int w = image.width, h = image.height;
    Image out(turns == 2 ? w : h, turns == 2 ? h : w);
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = image.row(y);
        for (int x = 0; x < w; ++x) {
            switch (turns) {
                // Clockwise: the top-left pixel lands at the end of the first row. Three turns
                // take it to the start of the last row.
                case 1: out.row(x)[h - 1 - y] = row[x]; break;
                case 2: out.row(h - 1 - y)[w - 1 - x] = row[x]; break;
                default: out.row(w - 1 - x)[y] = row[x]; break;
            }
        }
    }
    return out;
}

Picture Picture::from_encoded(Bytes&& bytes) {
    Picture p;
    auto data = std::make_shared<Data>();
    data->encoded = std::move(bytes);
    p.data_ = std::move(data);
    return p;
}

Picture Picture::from_encoded(std::string_view bytes) { return from_encoded(Bytes(bytes)); }

// Such a picture has no encoded bytes, so encoded() gives an empty view.
Picture Picture::from_image(Image image) {
    Picture p;
    auto data = std::make_shared<Data>();
    data->decoded = std::make_shared<const Image>(std::move(image));
    p.data_ = std::move(data);
    return p;
}

std::string_view Picture::encoded() const { return data_ ? std::string_view(data_->encoded) : std::string_view(); }

const Image* Picture::image() const { return data_ ? data_->decoded.get() : nullptr; }

// Gives up the block's hold on the earlier image, so pointers from image() must not be kept across
// this call.
void Picture::attach_decoded(std::shared_ptr<const Image> decoded) const {
    if (data_) data_->decoded = std::move(decoded);
}

const Picture::Preview& Picture::preview() const {
    // Lets a reference be returned even when there is no block to refer into.
    static const Preview none;
    return data_ ? data_->preview : none;
}

void Picture::attach_preview(Preview preview) const {
    if (data_) data_->preview = std::move(preview);
}

const Picture::SharpPart& Picture::sharp_part() const {
    static const SharpPart none;
    return data_ ? data_->sharp_part : none;
}

void Picture::attach_sharp_part(SharpPart part) const {
    if (data_) data_->sharp_part = std::move(part);
}

// Codec::decode checks this mark and does not try the same bytes again.
void Picture::mark_undecodable() const {
    if (data_) data_->decode_failed = true;
}

}  // namespace vellora
