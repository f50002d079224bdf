#include "platform/read_ahead.h"

#include <algorithm>

#include "platform/background.h"
#include "platform/files.h"
#include "platform/picture_levels.h"

namespace vellora {

namespace fs = std::filesystem;

namespace {
// Reading waits this long after it was asked for: the picture just shown is being decoded then,
// and no one steps on faster than that.
constexpr std::chrono::milliseconds kPatience{300};

fs::path native(const std::string& path) { return fs::path(std::u8string(path.begin(), path.end())); }

bool listed(const std::vector<std::string>& paths, const std::string& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}
}  // namespace

ReadAhead::ReadAhead(Codec& codec) : codec_(codec), worker_([this] { work(); }) {}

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

void ReadAhead::read(std::vector<std::string> paths, int box_width) {
    {
        std::lock_guard lock(mutex_);
        wanted_ = std::move(paths);
        box_width_ = box_width;
        asked_ = std::chrono::steady_clock::now();
        std::erase_if(ready_, [this](const Entry& e) { return !listed(wanted_, e.path); });
        std::erase_if(failed_, [this](const std::string& p) { return !listed(wanted_, p); });
    }
    changed_.notify_all();
}

std::optional<Picture> ReadAhead::take(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(ready_.begin(), ready_.end(), [&](const Entry& e) { return e.path == path; });
    if (it == ready_.end()) return std::nullopt;
    Entry entry = std::move(*it);
    ready_.erase(it);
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

void ReadAhead::wait_idle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !reading_ && !next_to_read(); });
}

std::optional<std::string> ReadAhead::next_to_read() const {
    for (const std::string& path : wanted_) {
        const bool done = listed(failed_, path) ||
                          std::any_of(ready_.begin(), ready_.end(), [&](const Entry& e) { return e.path == path; });
        if (!done) return path;
    }
    return std::nullopt;
}

// As the runtime reads a picture (a file, checked by decoding), but decoded at the reduction its
// box will need rather than at an eighth.
Picture ReadAhead::read_one(const std::string& path, int box_width) {
    std::optional<Bytes> bytes = read_file_within(path, kLargestPictureFile);
    if (!bytes) return {};
    Picture picture = Picture::from_encoded(std::move(*bytes));
    const std::optional<PixelSize> source = codec_.measure_bytes(picture.encoded());
    if (!source) return {};
    const int width = std::max(box_width, 1);
    const PixelSize box{width, std::max(1, static_cast<int>(static_cast<int64_t>(width) * source->height / source->width))};
    const int reduction = whole_reduction(*source, box);
    std::optional<Image> image = codec_.decode_part(picture.encoded(), reduction, {});
    if (!image || image->empty()) return {};
    picture.attach_preview({std::make_shared<const Image>(std::move(*image)), reduction});
    return picture;
}

void ReadAhead::work() {
    give_way_to_the_ui();
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || next_to_read(); });
        if (stopping_) return;
        if (changed_.wait_until(lock, asked_ + kPatience, [this] { return stopping_; })) return;
        if (std::chrono::steady_clock::now() < asked_ + kPatience || !next_to_read()) continue;
        const std::string path = *next_to_read();
        const int box_width = box_width_;
        reading_ = true;
        lock.unlock();
        const std::optional<Stamp> stamp = stamp_of(path);
        Picture picture = read_one(path, box_width);
        lock.lock();
        reading_ = false;
        if (listed(wanted_, path) && box_width == box_width_) {
            if (picture.empty() || !stamp)
                failed_.push_back(path);
            else
                ready_.push_back({path, *stamp, picture});
        }
        changed_.notify_all();
    }
}

}  // namespace vellora
