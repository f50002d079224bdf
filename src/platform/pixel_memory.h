// Memory for pixels and picture bytes.
#pragma once

#include <cstddef>
#include <string>

namespace vellora {

// Memory for pixels. A big picture's pixels are first written in one pass (a decode, a scaling),
// and on Linux each 4 KiB page touched the first time costs a fault; buffers of 2 MiB and more
// are therefore placed on huge pages, 512 times fewer faults.
void* allocate_pixel_memory(size_t bytes);
void free_pixel_memory(void* memory, size_t bytes);

template <class T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <class U>
    PixelAllocator(const PixelAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(allocate_pixel_memory(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { free_pixel_memory(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PixelAllocator<U>&) const { return true; }
};

// A picture file's bytes, read once and kept as long as the picture: on huge pages when big too.
using Bytes = std::basic_string<char, std::char_traits<char>, PixelAllocator<char>>;

}  // namespace vellora
