/*
 * Reads and decodes pictures on one worker thread and hands them over through take(). Callers
 * change what is asked for under mutex_ and notify changed_; the worker reads files while any are
 * due and decodes only when none is. It lets the lock go for that work, so it tests afterwards
 * whether the result is still asked for. The worker, take() and wait_idle() all sleep on changed_
 * with conditions of their own, hence notify_all.
 */
#include "pipeline/read_ahead.h"

#include <algorithm>

#include "pipeline/background.h"
#include "pipeline/picture_file.h"
#include "pipeline/picture_levels.h"
#include "platform/files.h"

namespace vellora {

namespace {
// Decoding waits this long after it was asked for: the picture just shown is being decoded then,
// and no one steps on faster than that. Reading and checking start at once: a step that comes
// sooner takes the read over rather than reading the file a second time.
constexpr std::chrono::milliseconds kPatience{300};

bool listed(const std::vector<std::string>& paths, const std::string& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}
}  // namespace

ReadAhead::ReadAhead(Codec& codec) : codec_(codec), worker_([this] { work(); }) {}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so that the worker cannot test it, miss the change and sleep through
        // the notification. join() still waits for a read or decode under way.
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void ReadAhead::read_first(std::string path) {
    {
        std::lock_guard lock(mutex_);
        first_ = std::move(path);
    }
    changed_.notify_all();
}

void ReadAhead::read(std::vector<std::string> paths, int box_width, std::optional<PixelSize> screen,
                     std::optional<Bounds> screens_from_box) {
    {
        std::lock_guard lock(mutex_);
        first_.clear();
        wanted_ = std::move(paths);
        box_width_ = box_width;
        screen_ = screen;
        screens_from_box_ = screens_from_box;
        asked_ = std::chrono::steady_clock::now();
        // A path in both the old and the new list keeps its entry: after a and b were read, asking
        // for b and c reads only c.
        std::erase_if(read_, [this](const Entry& e) { return !listed(wanted_, e.path); });
        std::erase_if(failed_, [this](const std::string& p) { return !listed(wanted_, p); });
    }
    changed_.notify_all();
}

std::optional<Picture> ReadAhead::take(const std::string& path) {
    std::unique_lock lock(mutex_);
    // Waits only for a read under way or the pending first picture; a path merely queued in
    // wanted_ gives nullopt at once.
    changed_.wait(lock, [&] { return stopping_ || !(reading_ == path || (path == first_ && first_pending())); });
    // Otherwise the first picture would count as pending again once its entry is erased, and the
    // worker would read it a second time.
    if (path == first_) first_.clear();
    auto it = std::find_if(read_.begin(), read_.end(), [&](const Entry& e) { return e.path == path; });
    if (it == read_.end()) return std::nullopt;
    Entry entry = std::move(*it);
    read_.erase(it);  // a decode of it under way is dropped when it ends
    lock.unlock();
    // A file that gives no stamp now compares unequal too, and counts as changed.
    if (file_stamp(path) != entry.stamp) return std::nullopt;
    return entry.checked ? entry.picture : checked_picture(codec_, entry.picture);
}

std::vector<std::string> ReadAhead::wanted() const {
    std::lock_guard lock(mutex_);
    return wanted_;
}

std::vector<std::string> ReadAhead::ready() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> paths;
    for (const Entry& e : read_)
        if (e.decoded) paths.push_back(e.path);
    return paths;
}

void ReadAhead::wait_idle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !reading_ && !decoding_ && !next_to_read() && !next_to_decode(); });
}

bool ReadAhead::read_already(const std::string& path) const {
    return listed(failed_, path) ||
           std::any_of(read_.begin(), read_.end(), [&](const Entry& e) { return e.path == path; });
}

std::optional<std::string> ReadAhead::next_to_read() const {
    if (first_pending()) return first_;
    for (const std::string& path : wanted_)
        if (!read_already(path)) return path;
    return std::nullopt;
}

// Follows the order of wanted_. The pointer leads into read_, so it holds only while the lock is
// kept.
ReadAhead::Entry* ReadAhead::next_to_decode() {
    for (const std::string& path : wanted_)
        for (Entry& e : read_)
            if (e.path == path && !e.decoded) return &e;
    return nullptr;
}

void ReadAhead::work() {
    bool giving_way = false;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || next_to_read() || next_to_decode(); });
        if (stopping_) return;
        // A copy, because read_one lets the lock go and read() may then replace the strings it
        // came from.
        const std::optional<std::string> to_read = next_to_read();
        // The picture start-up shows is waited for; neighbours give way (for good: a thread
        // cannot take its priority back).
        if (!giving_way && !(to_read && *to_read == first_)) {
            give_way_to_the_ui();
            giving_way = true;
        }
        if (to_read) {
            read_one(lock, *to_read);
        } else if (std::chrono::steady_clock::now() < asked_ + kPatience) {
            // The deadline stays as it was on entry. With a read() at 0 ms and another at 200 ms
            // that adds no file, this ends at 300 ms, and the loop then waits on until 500 ms.
            changed_.wait_until(lock, asked_ + kPatience, [this] { return stopping_ || next_to_read(); });
        } else {
            // Not null: the wait above ended with nothing to read, and the lock has been held
            // since.
            decode_one(lock, *next_to_decode());
        }
        changed_.notify_all();
    }
}

void ReadAhead::read_one(std::unique_lock<std::mutex>& lock, const std::string& path) {
    const bool first = path == first_;
    reading_ = path;
    lock.unlock();
    // Stamped before the file is opened: if it changes during the read, the older stamp makes
    // take() refuse the picture.
    const std::optional<FileStamp> stamp = file_stamp(path);
    Picture picture;
    bool checked = true;
    if (Picture opened = open_picture_file(path); !opened.empty()) {
        // A neighbour decoded whole for any part is checked by the decode for its box, later.
        checked = first || codec_.picture_top_decodes_alone(opened);
        if (checked)
            picture = checked_picture(codec_, std::move(opened));
        else if (codec_.measure_picture(opened))
            picture = std::move(opened);
    }
    lock.lock();
    reading_.reset();
    if (first ? path != first_ : !listed(wanted_, path)) return;
    if (picture.empty() || !stamp)
        failed_.push_back(path);
    else
        read_.push_back({path, *stamp, picture, checked, first});  // the first is shown as read
}

void ReadAhead::decode_one(std::unique_lock<std::mutex>& lock, const Entry& entry) {
    // Copied under the lock: take() or read() may erase the entry during the decode, and the
    // reference then dangles.
    const Picture picture = entry.picture;
    const Picture::Preview kept = picture.preview();
    const int box_width = box_width_;
    const std::optional<PixelSize> screen = screen_;
    const std::optional<Bounds> screens_from_box = screens_from_box_;
    decoding_ = entry.path;
    lock.unlock();
    std::optional<Picture::Preview> preview = decode_for_box(codec_, picture, kept, box_width, screen);
    std::optional<Picture::SharpPart> sharp;
    if (preview && screen && screens_from_box)
        sharp = decode_sharp_for_box(codec_, picture, box_width, *screen, *screens_from_box);
    lock.lock();
    decoding_.reset();
    // Taken meanwhile, or asked for another box: not this decode's to keep.
    auto it = std::find_if(read_.begin(), read_.end(), [&](const Entry& e) { return e.picture.same_as(picture); });
    // When only the box has changed, the entry stays undecoded, so the worker finds it again and
    // decodes it for the new one.
    if (it == read_.end() || box_width != box_width_ || screen != screen_ || screens_from_box != screens_from_box_)
        return;
    if (sharp) it->picture.attach_sharp_part(std::move(*sharp));
    // For an unchecked picture this decode was the check, so no preview means failure; a checked
    // one is kept and marked decoded, so it is not tried again.
    if (!preview && !it->checked) {
        failed_.push_back(it->path);
        read_.erase(it);
        return;
    }
    if (preview && preview->image != kept.image) it->picture.attach_preview(std::move(*preview));
    it->checked = it->decoded = true;
}

}  // namespace vellora
