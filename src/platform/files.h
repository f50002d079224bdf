// File access of the window runtime: whole-file reads and writes and the folder search.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pixel_memory.h"

namespace vellora {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

bool file_exists(const std::string& path);      // a regular file, not a folder
bool path_taken(const std::string& path);       // anything there: a file, a folder, a link to nothing
bool plain_file(const std::string& path);       // a regular file itself: a link is never followed
int64_t file_size(const std::string& path);     // -1 when it cannot be read
std::string read_file_bytes(const std::string& path);
// What tells one content of a file from another without reading it: its size, which file it is
// (device and inode; volume and file ID on Windows), when it was last written and when it was
// last changed in any way. A file replaced by one of the same size and time (`cp -p`,
// `rsync -t`) is another file or was changed since.
struct FileStamp {
    uint64_t size = 0;
    uint64_t device = 0;
    uint64_t file = 0;
    int64_t written = 0;  // in the system's own units
    int64_t changed = 0;
    bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> file_stamp(const std::string& path);

// A regular file open for reading at any offset, from any thread. The user may delete, rename or
// overwrite it meanwhile. On Linux one deleted, or renamed over by a save, still reads as it was
// opened; Windows would refuse those to the user while the file is held, so there it is opened
// for each read and reads as ended once deleted or renamed over.
class OpenFile {
public:
    static std::shared_ptr<const OpenFile> open(const std::string& path);  // nullptr when it cannot be
    explicit OpenFile(const std::string& path);
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool is_open() const;
    std::optional<FileStamp> stamp() const;
    // Written to since it had the stamp `then`, as its size or its time of writing tell (its time
    // of change moves also when it is renamed over or deleted), or no longer the file read.
    bool written_since(const FileStamp& then) const;
    // Fills `into` from offset as far as the file goes; fewer bytes than asked for means its end.
    size_t read_at(uint64_t offset, char* into, size_t wanted) const;

private:
#ifdef _WIN32
    std::string path_;
    std::optional<FileStamp> opened_;
#else
    int fd_ = -1;
#endif
};
// The whole file when it is a regular file of at most `most` bytes; nothing otherwise.
std::optional<Bytes> read_file_within(const std::string& path, int64_t most);
// The file's first bytes, as many as it has up to `bytes`.
std::string read_file_start(const std::string& path, int64_t bytes);
std::string read_file_text(const std::string& path);
// Replaces the file's content with text, no line end. Written to a file of its own beside the
// target (a name no other writer uses, made exclusively), flushed to the disk and renamed over
// it, the folder flushed after: after any crash or power loss the file holds the old text or the
// new one, whole, also with two copies of the program writing at once. Where no file can be made
// beside it (a read-only folder holding a writable file) the file is overwritten in place.
// The file keeps its mode (and, where the system allows, its owner). Only a regular file is
// replaced: a link, a folder, a pipe or a device is left as it is, and so is a file its owner
// made read-only or the user may not write.
struct WriteOutcome {
    bool written = false;
    std::string why;  // the reason when not written
    explicit operator bool() const { return written; }
};
WriteOutcome write_file_text(const std::string& path, const std::string& text);
// Adds the line and its line end at the file's end, made when missing, after a line end of its
// own where the file's last line has none; the rest of the file is neither read nor written.
// The same files are left alone as by write_file_text. The line is with the system, not yet on
// the disk: flush_to_disk, which may wait for all of a large file, puts it there.
WriteOutcome append_line(const std::string& path, std::string_view line);
// Waits until what was written to the regular file is on the disk.
void flush_to_disk(const std::string& path);
// The regular file's lines from its last back to its first, each without its line end, a
// block at a time: take returns false to stop. A line longer than `longest` is skipped, so what
// is held stays within a block and one line whatever the file's size. False when the file is
// not a regular file that can be read.
bool read_lines_backwards(const std::string& path, const std::function<bool(std::string_view)>& take,
                          size_t longest = 4096);

// Removes what writes of the file at path left beside it when their process was killed
// mid-write (path.<process>.<n>.new), where that process no longer runs.
void remove_abandoned_writes(const std::string& path);

// A file can be made in the folder (the user may write there, the disk is not read-only).
bool folder_writable(const std::string& folder);
// Makes the folder and those above it where they are missing; true when it then exists.
bool make_folders(const std::string& folder);
// path as it stands when absolute, else taken from folder.
std::string resolved_from(const std::string& folder, const std::string& path);
// The user's folder for this program's files: $XDG_CONFIG_HOME/vellora (~/.config/vellora) on
// Linux, %APPDATA%\Vellora on Windows; empty when the system names none.
std::string user_config_dir();
// The user's folder for files the program can make again: $XDG_CACHE_HOME/vellora
// (~/.cache/vellora) on Linux, %LOCALAPPDATA%\Vellora on Windows; empty when none is named.
std::string user_cache_dir();
// Writes bytes to a new file of their own, never through a link or over a file there already;
// false when the file could not be written whole.
bool write_new_file(const std::string& path, std::string_view bytes);
bool remove_file(const std::string& path);

// The names of a folder in byte order: find_first takes a pattern "<folder>*.*" (an empty folder
// part means the current folder) and gives the first bare name, find_next the following ones,
// "" when none is left.
class FileSearch {
public:
    std::string find_first(const std::string& pattern);
    std::string find_next();
    void find_close();

private:
    std::vector<std::string> names_;
    size_t next_ = 0;
};

}  // namespace vellora
