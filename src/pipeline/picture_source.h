// A picture's encoded bytes as its decoders read them: bytes in memory, or a file read a block
// at a time as the decode goes, never held whole unless a decoder must have all of it at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace vellora {

class PictureSource {
public:
    explicit PictureSource(std::string_view bytes);
    PictureSource(const OpenFile& file, uint64_t size);
    PictureSource(const PictureSource&) = delete;
    PictureSource& operator=(const PictureSource&) = delete;

    uint64_t size() const { return size_; }
    // The file read, or nullptr for bytes in memory.
    const OpenFile* file() const { return file_; }
    // Fills `into` from offset as far as the bytes go; fewer than asked for means their end.
    size_t read_at(uint64_t offset, char* into, size_t wanted);
    // The first bytes, as many as there are up to `wanted`.
    std::string start(size_t wanted);
    // All of it: the bytes where they lie, or the file read whole and held by this source until
    // it goes. Shorter than size() when the file ends early.
    std::string_view whole();

private:
    std::string_view bytes_;
    const OpenFile* file_ = nullptr;
    uint64_t size_ = 0;
    std::string block_;  // the block of the file read last
    uint64_t block_at_ = 0;
    std::string held_;
    bool held_whole_ = false;
};

}  // namespace vellora
