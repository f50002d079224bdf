#include "platform/pixel_memory.h"

#include <cstdint>
#include <new>

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
#include <sys/mman.h>
#define VELLORA_HUGE_PAGES 1
#endif

namespace vellora {

#ifdef VELLORA_HUGE_PAGES
namespace {
constexpr size_t kHugePage = size_t{2} << 20;
size_t whole_huge_pages(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
}  // namespace

// Mapped with a huge page to spare, then cut to a huge-page boundary at both ends.
void* allocate_pixel_memory(size_t bytes) {
    if (bytes < kHugePage) return ::operator new(bytes);
    const size_t length = whole_huge_pages(bytes);
    void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    char* raw = static_cast<char*>(mapped);
    char* start = raw + (kHugePage - reinterpret_cast<uintptr_t>(raw) % kHugePage) % kHugePage;
    if (start > raw) munmap(raw, static_cast<size_t>(start - raw));
    const size_t tail = static_cast<size_t>(raw + length + kHugePage - (start + length));
    if (tail > 0) munmap(start + length, tail);
    madvise(start, length, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    // Mapped now, in one call: a file read into memory that faults its pages in one by one as
    // the kernel copies takes several times as long (50 MB: 26 to 120 ms, against 13).
    madvise(start, length, MADV_POPULATE_WRITE);
#endif
    return start;
}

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

}  // namespace vellora
