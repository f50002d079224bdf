// Pictures read ahead in the background: the neighbours of the picture shown, read, checked and
// decoded at the size they will be shown, so that stepping to one shows it at once. Work on a
// picture no longer asked for stops being kept; a file changed since it was read is read again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/codec.h"
#include "platform/image.h"

namespace vellora {

class ReadAhead {
public:
    explicit ReadAhead(Codec& codec);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Reads these ahead, in this order, for a box box_width wide; the rest is dropped.
    void read(std::vector<std::string> paths, int box_width);
    // The picture read ahead for path when it is ready and its file unchanged; it is handed over.
    std::optional<Picture> take(const std::string& path);
    // The paths asked for, and those of them ready.
    std::vector<std::string> wanted() const;
    std::vector<std::string> ready() const;
    // Until nothing asked for is left to read.
    void wait_idle();

private:
    struct Stamp {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type written;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        std::string path;
        Stamp stamp;
        Picture picture;
    };

    static std::optional<Stamp> stamp_of(const std::string& path);
    std::optional<std::string> next_to_read() const;  // with the lock held
    Picture read_one(const std::string& path, int box_width);
    void work();

    Codec& codec_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> wanted_;
    std::vector<Entry> ready_;
    std::vector<std::string> failed_;  // no picture: not tried again while asked for
    int box_width_ = 0;
    std::chrono::steady_clock::time_point asked_;  // when read() was called last
    bool reading_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace vellora
