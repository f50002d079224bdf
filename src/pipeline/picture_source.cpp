/*
 * Serves encoded bytes from memory, from the block of the file read last, or from the whole file
 * once whole has loaded it. read_at picks between them and start goes through it. Reads replace
 * the shared block, so one source must not be read by two threads at once.
 */
#include "pipeline/picture_source.h"

#include <algorithm>
#include <cstring>

namespace vellora {

namespace {
// Decoders ask for a few bytes at a time; a file is read a block at a time beneath them.
constexpr size_t kBlockBytes = 256 * 1024;
}  // namespace

PictureSource::PictureSource(std::string_view bytes) : bytes_(bytes), size_(bytes.size()) {}

// Only the file's address is kept: the file must outlive this source.
PictureSource::PictureSource(const OpenFile& file, uint64_t size) : file_(&file), size_(size) {}

size_t PictureSource::read_at(uint64_t offset, char* into, size_t wanted) {
    if (offset >= size_) return 0;
    wanted = static_cast<size_t>(std::min<uint64_t>(wanted, size_ - offset));
    if (!file_ || held_whole_) {
        const std::string_view all = file_ ? std::string_view(held_) : bytes_;
        if (offset >= all.size()) return 0;
        const size_t given = std::min(wanted, all.size() - static_cast<size_t>(offset));
        std::memcpy(into, all.data() + offset, given);
        return given;
    }
    // A large read goes straight to the caller's buffer and leaves the kept block as it was.
    if (wanted >= kBlockBytes) return file_->read_at(offset, into, wanted);
    size_t given = 0;
    while (given < wanted) {
        const uint64_t at = offset + given;
        // A block begins at the byte that missed, not at a multiple of its size. After a block at
        // 0, 100 bytes from 262100 take 44 from it and 56 from a new one.
        if (at < block_at_ || at >= block_at_ + block_.size()) {
            block_.resize(kBlockBytes);
            block_at_ = at;
            block_.resize(file_->read_at(at, block_.data(), kBlockBytes));
            if (block_.empty()) break;
        }
        const size_t from = static_cast<size_t>(at - block_at_);
        const size_t n = std::min(wanted - given, block_.size() - from);
        std::memcpy(into + given, block_.data() + from, n);
        given += n;
    }
    return given;
}

std::string PictureSource::start(size_t wanted) {
    std::string bytes(static_cast<size_t>(std::min<uint64_t>(wanted, size_)), '\0');
    bytes.resize(read_at(0, bytes.data(), bytes.size()));
    return bytes;
}

std::string_view PictureSource::whole() {
    if (!file_) return bytes_;
    if (!held_whole_) {
        held_.resize(static_cast<size_t>(size_));
        held_.resize(file_->read_at(0, held_.data(), held_.size()));
        // Set even after a short read, so the file is not read again and views handed out earlier
        // stay valid.
        held_whole_ = true;
        block_ = std::string();
    }
    return held_;
}

}  // namespace vellora
