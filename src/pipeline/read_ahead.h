// Pictures read ahead in the background: the picture start-up will show, read while the windows
// are made, and the neighbours of the picture shown, read and checked at once and decoded a
// while later at the size they will be shown, so that stepping to one shows it at once. Work on
// a picture no longer asked for stops being kept; a file changed since it was read is read again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pipeline/codec.h"
#include "pipeline/image.h"
#include "platform/files.h"

namespace vellora {

class ReadAhead {
public:
    explicit ReadAhead(Codec& codec);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Reads path at once, as a file is read when no picture was read ahead (read_picture).
    void read_first(std::string path);
    // Reads these ahead, in this order, for a box box_width wide (beside parts on a screen of
    // this size, where one is given, with the part the box shows within screens_from_box, the
    // monitors as seen from the box's top-left, decoded sharp); the rest is dropped, the picture
    // read first included.
    void read(std::vector<std::string> paths, int box_width, std::optional<PixelSize> screen = {},
              std::optional<Bounds> screens_from_box = {});
    // The picture read ahead for path when it has been read and its file is unchanged, decoded
    // for its box or not yet; it is handed over. A picture being read is waited for: it is done
    // sooner than read again. An empty picture: the file holds none.
    std::optional<Picture> take(const std::string& path);
    // The paths asked for, and those of them read and decoded for their box.
    std::vector<std::string> wanted() const;
    std::vector<std::string> ready() const;
    // Until nothing asked for is left to read.
    void wait_idle();

private:
    struct Entry {
        std::string path;
        FileStamp stamp;
        Picture picture;
        bool checked = false;  // a picture decoded whole for any part is checked by its box's decode
        bool decoded = false;  // for the box asked for
    };

    // With the lock held:
    bool read_already(const std::string& path) const;
    bool first_pending() const { return !first_.empty() && !read_already(first_); }
    std::optional<std::string> next_to_read() const;
    Entry* next_to_decode();
    void read_one(std::unique_lock<std::mutex>& lock, const std::string& path);
    void decode_one(std::unique_lock<std::mutex>& lock, const Entry& entry);
    void work();

    Codec& codec_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> wanted_;
    std::vector<Entry> read_;
    std::vector<std::string> failed_;  // no picture: not tried again while asked for
    std::string first_;
    int box_width_ = 0;
    std::optional<PixelSize> screen_;
    std::optional<Bounds> screens_from_box_;
    std::chrono::steady_clock::time_point asked_;  // when read() was called last
    std::optional<std::string> reading_;
    std::optional<std::string> decoding_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace vellora
