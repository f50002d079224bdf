/*
 * Decodes pictures on one worker thread and keeps the results until they are taken. read()
 * replaces the list of wanted paths, read_first() names one picture that goes ahead of them, and
 * take() hands a result over, waiting only for the picture named first. The request and the
 * results are guarded by mutex_, and changed_ wakes the worker as well as waiting callers.
 * Decoding runs with the lock released, so a result is compared with the current request before it
 * is kept.
 */
#include "platform/read_ahead.h"

#include <algorithm>

#include "platform/background.h"
#include "platform/picture_file.h"

namespace vellora {

namespace fs = std::filesystem;

namespace {
// Reading waits this long after it was asked for: the picture just shown is being decoded then,
// and no one steps on faster than that.
constexpr std::chrono::milliseconds kPatience{300};

// Going through char8_t makes the path read as UTF-8, whatever the system's narrow encoding is.
fs::path native(const std::string& path) { return fs::path(std::u8string(path.begin(), path.end())); }

bool listed(const std::vector<std::string>& paths, const std::string& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}
}  // namespace

// The thread uses the other members as soon as it starts, so worker_ has to stay the last one
// declared.
ReadAhead::ReadAhead(Codec& codec) : codec_(codec), worker_([this] { work(); }) {}

// The flag is set under the lock so that the worker cannot miss it between its check and its
// sleep. A picture being decoded is finished before join() returns.
ReadAhead::~ReadAhead() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

std::optional<ReadAhead::Stamp> ReadAhead::stamp_of(const std::string& path) {
    std::error_code ec;
    Stamp stamp{fs::file_size(native(path), ec), {}};
    if (ec) return std::nullopt;
    stamp.written = fs::last_write_time(native(path), ec);
    if (ec) return std::nullopt;
    return stamp;
}

void ReadAhead::read_first(std::string path) {
    {
        std::lock_guard lock(mutex_);
        first_ = std::move(path);
    }
    changed_.notify_all();
}

void ReadAhead::read(std::vector<std::string> paths, int box_width, std::optional<PixelSize> screen) {
    {
        std::lock_guard lock(mutex_);
        // A first picture still being read is thereby discarded when it finishes; if it is also in
        // paths, it is read again as a neighbour.
        first_.clear();
        wanted_ = std::move(paths);
        box_width_ = box_width;
        screen_ = screen;
        asked_ = std::chrono::steady_clock::now();
        std::erase_if(ready_, [this](const Entry& e) { return !listed(wanted_, e.path); });
        // A failure is forgotten once its path leaves the list, so asking for it later tries the
        // file again.
        std::erase_if(failed_, [this](const std::string& p) { return !listed(wanted_, p); });
    }
    changed_.notify_all();
}

std::optional<Picture> ReadAhead::take(const std::string& path) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopping_ || path != first_ || !(first_pending() || reading_ == path); });
    // Once handed over, the first picture must not count as pending again.
    if (path == first_) first_.clear();
    auto it = std::find_if(ready_.begin(), ready_.end(), [&](const Entry& e) { return e.path == path; });
    if (it == ready_.end()) return std::nullopt;
    Entry entry = std::move(*it);
    ready_.erase(it);
    // A stale entry has already been removed, and the caller is told there is none.
    if (stamp_of(path) != entry.stamp) return std::nullopt;
    return entry.picture;
}

std::vector<std::string> ReadAhead::wanted() const {
    std::lock_guard lock(mutex_);
    return wanted_;
}

std::vector<std::string> ReadAhead::ready() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> paths;
    for (const Entry& e : ready_) paths.push_back(e.path);
    return paths;
}

// A failed path counts as done, so an unreadable file does not keep this waiting.
void ReadAhead::wait_idle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !reading_ && !next_to_read(); });
}

bool ReadAhead::done(const std::string& path) const {
    return listed(failed_, path) ||
           std::any_of(ready_.begin(), ready_.end(), [&](const Entry& e) { return e.path == path; });
}

// With a, b and c wanted, a ready and b failed, this gives c.
std::optional<std::string> ReadAhead::next_to_read() const {
    if (first_pending()) return first_;
    for (const std::string& path : wanted_)
        if (!done(path)) return path;
    return std::nullopt;
}

void ReadAhead::work() {
    bool giving_way = false;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || next_to_read(); });
        if (stopping_) return;
        // Neighbours wait a while; the picture start-up shows is wanted now.
        if (!first_pending()) {
            // True means stopping or a first picture to read; false means the time ran out. A
            // read() during the wait moves asked_, so the time is checked again: asked at 0 ms and
            // again at 200 ms, the wait ends at 300 ms, finds the new limit of 500 ms and starts
            // over.
            if (changed_.wait_until(lock, asked_ + kPatience, [this] { return stopping_ || first_pending(); })) {
                if (stopping_) return;
            } else if (std::chrono::steady_clock::now() < asked_ + kPatience || !next_to_read()) {
                continue;
            }
        }
        const std::string path = *next_to_read();
        const bool first = path == first_;
        // The picture start-up shows is waited for; neighbours give way (for good: a thread
        // cannot take its priority back).
        if (!first && !giving_way) {
            give_way_to_the_ui();
            giving_way = true;
        }
        // Copied while locked, both to decode with and to notice afterwards that the request has
        // changed.
        const int box_width = box_width_;
        const std::optional<PixelSize> screen = screen_;
        reading_ = path;
        lock.unlock();
        // Taken before the reading: a file written meanwhile then differs from its stamp, and
        // take() refuses the picture.
        const std::optional<Stamp> stamp = stamp_of(path);
        Picture picture = first ? read_picture(codec_, path) : read_picture_for_box(codec_, path, box_width, screen);
        lock.lock();
        reading_.reset();
        // A picture decoded for a box 800 wide is dropped if read() has asked for 1000 since; its
        // path is still wanted and comes round again.
        if (first ? path == first_ : listed(wanted_, path) && box_width == box_width_ && screen == screen_) {
            if (picture.empty() || !stamp)
                failed_.push_back(path);
            else
                ready_.push_back({path, *stamp, picture});
        }
        changed_.notify_all();
    }
}

}  // namespace vellora
