/*
 * Reads, writes, stamps and lists files for the program through the Win32 API on Windows and POSIX
 * calls elsewhere, with std::filesystem for what both share. Paths and names are UTF-8 strings at
 * the outside and become native paths just before a system call. Whole-file reads go through one
 * bounded reader, while an OpenFile serves reads at any offset and tells by its stamp whether the
 * file has changed. A text is written to a temporary file beside its target, flushed and renamed
 * over it, with writing in place as the fallback. The temporary's name carries the writing
 * process's number, by which a later cleanup finds the ones whose writer is gone. Failures come
 * back as return values: an empty result, false, or a WriteOutcome with the system's message.
 */
#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vellora {
namespace fs = std::filesystem;

namespace {
// Goes through char8_t so that the path is read as UTF-8 on Windows too, where a plain char string
// would be taken in the ANSI code page.
fs::path native_path(const std::string& path) {
    return fs::path(std::u8string(path.begin(), path.end()));
}
std::string utf8_name(const fs::path& p) {
    std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}
}  // namespace

// Follows links: a link to a regular file counts, a folder or a dangling link does not. Any error
// counts as no file.
bool file_exists(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    return fs::is_regular_file(native_path(path), ec);
}

// Looks at the name itself without following a link, so a dangling link still takes its path.
bool path_taken(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(fs::symlink_status(native_path(path), ec));
}

// Unlike file_exists, a link to a regular file is not one here, since the link itself is what is
// looked at.
bool plain_file(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::symlink_status(native_path(path), ec).type() == fs::file_type::regular;
}

// -1 stands for a size that cannot be had, as for a missing file; 0 is an empty file.
int64_t file_size(const std::string& path) {
    std::error_code ec;
    auto size = fs::file_size(native_path(path), ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

#ifdef _WIN32
namespace {
// Two queries are needed: the first gives size, volume and file index, but the change time comes
// only with FILE_BASIC_INFO. If either fails there is no stamp at all, never one partly filled.
std::optional<FileStamp> stamp_of(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandle(file, &info) ||
        !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        return std::nullopt;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    const auto joined = [](DWORD high, DWORD low) { return uint64_t{high} << 32 | low; };
    return FileStamp{joined(info.nFileSizeHigh, info.nFileSizeLow), info.dwVolumeSerialNumber,
                     joined(info.nFileIndexHigh, info.nFileIndexLow), basic.LastWriteTime.QuadPart,
                     basic.ChangeTime.QuadPart};
}
}  // namespace

std::optional<FileStamp> file_stamp(const std::string& path) {
    // Asks for the attributes only and shares everything, so a stamp can be taken while others
    // read, write, rename or delete the file. A folder cannot be opened with these flags and so
    // has no stamp here.
    HANDLE file = CreateFileW(native_path(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<FileStamp> stamp = stamp_of(file);
    CloseHandle(file);
    return stamp;
}

namespace {
// Shared with the user: they may delete, rename or overwrite the file while it is open.
// Files on a disk only: a pipe or a device could keep a read waiting for ever.
HANDLE open_shared(const std::string& path) {
    HANDLE file = CreateFileW(native_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file != INVALID_HANDLE_VALUE && GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}
// Volume and file index together name a file. Size and times are left out, so a file overwritten
// in place is still the same one.
bool same_file(const FileStamp& a, const FileStamp& b) { return a.device == b.device && a.file == b.file; }
}  // namespace

// Windows refuses a rename over a file that another program holds open, even one shared for it,
// and keeps a deleted one listed until it is closed: the file is opened for each read only, and
// reads as ended once its name stands for another file.
OpenFile::OpenFile(const std::string& path) : path_(path) {
    HANDLE file = open_shared(path);
    if (file == INVALID_HANDLE_VALUE) return;
    // The stamp is kept as the file's identity after the handle is closed; without one the file
    // counts as not open.
    opened_ = stamp_of(file);
    CloseHandle(file);
}

OpenFile::~OpenFile() = default;

bool OpenFile::is_open() const { return opened_.has_value(); }

// Taken anew from the path, so after a rename over the file this describes the newcomer, which
// written_since then sees as another file.
std::optional<FileStamp> OpenFile::stamp() const { return is_open() ? file_stamp(path_) : std::nullopt; }

// Opens the file again for this one call. Returns how many bytes were read: fewer than wanted at
// the file's end, on an error, or when the path no longer leads to the file first opened.
size_t OpenFile::read_at(uint64_t offset, char* into, size_t wanted) const {
    if (!is_open()) return 0;
    HANDLE file = open_shared(path_);
    if (file == INVALID_HANDLE_VALUE) return 0;
    const std::optional<FileStamp> now = stamp_of(file);
    size_t got = 0;
    // The identity is checked on the very handle that is read, so a file swapped in between the
    // open and the check cannot mix its bytes with the first one's.
    while (now && same_file(*now, *opened_) && got < wanted) {
        const uint64_t at = offset + got;
        // The offset goes in with each call, split in two halves, so the handle's own position
        // plays no part.
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(at);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD n = 0;
        // ReadFile counts in 32 bits, so a large read goes in pieces of at most 1 GiB: 2.5 GiB
        // takes three calls when each is filled.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(wanted - got, size_t{1} << 30));
        if (!ReadFile(file, into + got, chunk, &n, &position) || n == 0) break;
        got += n;
    }
    CloseHandle(file);
    return got;
}
#else
namespace {
// Seconds and nanoseconds in one number, so that two times compare as one value: 2 s and 5 ns give
// 2000000005.
int64_t nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }
FileStamp stamp_of(const struct stat& info) {
    return FileStamp{static_cast<uint64_t>(info.st_size), static_cast<uint64_t>(info.st_dev),
                     static_cast<uint64_t>(info.st_ino), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}
}  // namespace

std::optional<FileStamp> file_stamp(const std::string& path) {
    // stat follows links, so the stamp is that of the file a link leads to.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return stamp_of(info);
}

namespace {
// Regular files only: a pipe or a device named as a file could keep a read waiting for ever, so
// it is opened without waiting and closed again at once.
int open_shared(const std::string& path) {
    // Not opened at all unless it is one: opening a device can be enough to set it going.
    struct stat named {};
    if (::stat(native_path(path).c_str(), &named) != 0 || !S_ISREG(named.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    // O_NONBLOCK keeps the open from waiting should a pipe have taken the name since the check
    // above; an open broken off by a signal is tried again.
    int fd = -1;
    do fd = ::open(native_path(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return fd;
    struct stat info {};
    // Asked again of the descriptor, because the name may have come to stand for something else
    // between the stat and the open.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        // Set after the close, which may change errno itself.
        errno = EINVAL;
        return -1;
    }
    return fd;
}
}  // namespace

// The descriptor is held for the object's whole life, as a rename or delete is free to go on here
// while a file is open.
OpenFile::OpenFile(const std::string& path) : fd_(open_shared(path)) {}

OpenFile::~OpenFile() {
    if (is_open()) ::close(fd_);
}

bool OpenFile::is_open() const { return fd_ >= 0; }

// Taken from the open descriptor, not the path: a file renamed over this one goes unseen, and both
// stamp and reads stay with the file first opened.
std::optional<FileStamp> OpenFile::stamp() const {
    struct stat info {};
    if (!is_open() || ::fstat(fd_, &info) != 0) return std::nullopt;
    return stamp_of(info);
}

// pread leaves the descriptor's position alone, so reads at different offsets do not disturb each
// other. A short count means the end of the file or an error.
size_t OpenFile::read_at(uint64_t offset, char* into, size_t wanted) const {
    size_t got = 0;
    while (got < wanted && is_open()) {
        const size_t chunk = std::min<size_t>(wanted - got, size_t{1} << 30);
        const ssize_t n = ::pread(fd_, into + got, chunk, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}
#endif

// A file that can no longer be stamped counts as written. Of the values stamp_of fills in, the
// change time is not compared, so a new mode alone does not count as a write.
bool OpenFile::written_since(const FileStamp& then) const {
    const std::optional<FileStamp> now = stamp();
    return !now || now->size != then.size || now->written != then.written || now->device != then.device ||
           now->file != then.file;
}

// Gives either an open file or null, so a caller that got a file need not ask is_open. The check
// before is not enough alone: the file may be gone, or closed to this user, by the time it is
// opened.
std::shared_ptr<const OpenFile> OpenFile::open(const std::string& path) {
    if (!file_exists(path)) return nullptr;
    auto file = std::make_shared<const OpenFile>(path);
    return file->is_open() ? file : nullptr;
}

namespace {
// A file open for one whole read, from its start, that leaves it free meanwhile as OpenFile does.
class FileForReading {
public:
#ifdef _WIN32
    explicit FileForReading(const std::string& path) : handle_(open_shared(path)) {}
#else
    explicit FileForReading(const std::string& path) : fd_(open_shared(path)) {}
#endif
    ~FileForReading() {
#ifdef _WIN32
        if (open()) CloseHandle(handle_);
#else
        if (open()) ::close(fd_);
#endif
    }
    // Not copied: each copy's destructor would close the same handle.
    FileForReading(const FileForReading&) = delete;
    FileForReading& operator=(const FileForReading&) = delete;

#ifdef _WIN32
    bool open() const { return handle_ != INVALID_HANDLE_VALUE; }
#else
    bool open() const { return fd_ >= 0; }
#endif

    // Fills `into` as far as the file goes; fewer bytes than asked for means its end (or an error).
    size_t read(char* into, size_t wanted) {
        // Each call goes on from where the last one stopped, since the file's own position moves
        // along; read_bytes_up_to relies on that to read block after block.
        size_t got = 0;
        while (got < wanted) {
            const size_t chunk = std::min<size_t>(wanted - got, size_t{1} << 30);
#ifdef _WIN32
            DWORD n = 0;
            if (!ReadFile(handle_, into + got, static_cast<DWORD>(chunk), &n, nullptr) || n == 0) break;
#else
            const ssize_t n = ::read(fd_, into + got, chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
#endif
            got += static_cast<size_t>(n);
        }
        return got;
    }

private:
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    int fd_ = -1;
#endif
};

// At most `most` bytes of the file, plus one when there are more: the size the file system gives
// is read in one call; a file that grows meanwhile is read on in blocks up to the limit.
template <class Text>
std::optional<Text> read_bytes_up_to(const std::string& path, int64_t most) {
    FileForReading in(path);
    if (!in.open()) return std::nullopt;
    // The one byte over the limit tells a file of exactly `most` bytes from a longer one. With
    // most 100 the limit is 101: a result of 101 bytes means there is more. A negative limit
    // counts as 0.
    const uint64_t limit = static_cast<uint64_t>(std::max<int64_t>(most, 0)) + 1;
    const int64_t expected = file_size(path);
    constexpr uint64_t kBlock = 1 << 16;
    // Asks for one byte more than the expected size, so that an unchanged file comes up short at
    // once and ends the loop. A file of 40 bytes is asked for 41, gives 40, and needs no second
    // round. Where the size is unknown, reading starts with a block.
    uint64_t want = expected >= 0 ? std::min(static_cast<uint64_t>(expected) + 1, limit) : kBlock;
    Text bytes;
    while (bytes.size() < limit) {
        const size_t had = bytes.size();
        // Never asks past the limit, so the result cannot grow beyond `most` plus one byte.
        want = std::min<uint64_t>(want, limit - had);
        bytes.resize(had + static_cast<size_t>(want));
        const size_t got = in.read(bytes.data() + had, static_cast<size_t>(want));
        // Cut back to what really came, so no filler bytes from the resize stay in the result.
        bytes.resize(had + got);
        if (got < want) break;
        want = kBlock;
    }
    return bytes;
}
}  // namespace

// A limit no real file reaches, so all of it is read. A file that cannot be opened gives the same
// empty string as an empty file.
std::string read_file_bytes(const std::string& path) {
    return read_bytes_up_to<std::string>(path, std::numeric_limits<int64_t>::max() - 1).value_or(std::string());
}

std::string read_file_start(const std::string& path, int64_t bytes) {
    std::string start = read_bytes_up_to<std::string>(path, bytes).value_or(std::string());
    // Drops the extra byte that read_bytes_up_to adds when the file is longer than asked for.
    if (static_cast<int64_t>(start.size()) > bytes) start.resize(static_cast<size_t>(bytes));
    return start;
}

std::optional<Bytes> read_file_within(const std::string& path, int64_t most) {
    if (!file_exists(path)) return std::nullopt;
    std::optional<Bytes> bytes = read_bytes_up_to<Bytes>(path, most);
    // All or nothing: a file over the limit gives no bytes rather than its first part, while one
    // of exactly `most` bytes passes.
    if (!bytes || static_cast<int64_t>(bytes->size()) > most) return std::nullopt;
    return bytes;
}

#ifdef _WIN32
namespace {
// Only asks for the converted length; the flag makes an ill-formed sequence fail, which gives 0.
// Empty text gives 0 as well, so the caller tests for that first.
bool valid_utf8(const std::string& text) {
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                               static_cast<int>(text.size()), nullptr, 0) > 0;
}

// Texts written by older programs are in the system's ANSI code page.
std::string utf8_from_ansi(const std::string& text) {
    // There is no direct way from ANSI to UTF-8, so the text goes through UTF-16, each step called
    // once for the length and once to convert. In code page 1252 the byte E9 ends as the two bytes
    // C3 A9.
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(m), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, utf8.data(), m, nullptr, nullptr);
    return utf8;
}
}  // namespace

std::string read_file_text(const std::string& path) {
    std::string text = read_file_bytes(path);
    // UTF-8 is tried first, as text in another code page is seldom well-formed UTF-8 by chance;
    // plain ASCII passes and stays as it is.
    return text.empty() || valid_utf8(text) ? text : utf8_from_ansi(text);
}
#else
std::string read_file_text(const std::string& path) { return read_file_bytes(path); }
#endif

namespace {
// Why a file is left as it is rather than written.
constexpr const char* kLeftAloneLink = "it is a link, left as it is";
constexpr const char* kLeftAloneNotAFile = "it is not a regular file";
constexpr const char* kLeftAloneReadOnly = "it is read-only";

// A name beside the target that no other write uses: this process, this write.
fs::path temporary_beside(const fs::path& target) {
    // Counted up atomically, so that two threads writing the same target get different names.
    static std::atomic<unsigned> writes{0};
#ifdef _WIN32
    const unsigned long process = GetCurrentProcessId();
#else
    const long process = getpid();
#endif
    // For notes.txt, process 4321 makes notes.txt.4321.0.new first. writer_of takes this form
    // apart again, so the two must change together. The name lies in the target's own folder,
    // which keeps the later rename within one file system.
    std::string suffix(1, '.');
    suffix.append(std::to_string(process)).append(1, '.').append(std::to_string(writes++));
    suffix.append(".new");
    fs::path temporary = target;
    temporary += suffix;
    return temporary;
}
}  // namespace

#ifdef _WIN32
namespace {
WriteOutcome failed_with(DWORD error) {
    return {false, std::system_category().message(static_cast<int>(error))};
}

bool write_whole(HANDLE file, const std::string& text) {
    DWORD written = 0;
    // An empty text needs no call. A write that took fewer bytes than the text holds is a failure.
    return text.empty() ||
           (WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size());
}

// Flushed before the caller renames: otherwise a power cut could leave the new name on a file
// whose bytes never reached the disk.
bool write_all(HANDLE file, const std::string& text) { return write_whole(file, text) && FlushFileBuffers(file); }

WriteOutcome overwrite_in_place(const fs::path& target, const std::string& text) {
    // CREATE_ALWAYS empties the file at once, so a failure after this loses the old text. That is
    // why this way is only the fallback.
    HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return failed_with(GetLastError());
    const bool ok = write_all(file, text);
    // Fetched before CloseHandle, which may set an error of its own.
    const DWORD error = GetLastError();
    CloseHandle(file);
    return ok ? WriteOutcome{true, {}} : failed_with(error);
}

// Why what stands at the path is not to be replaced or added to; nothing when it may be.
std::optional<std::string> why_left_alone(const fs::path& target) {
    const DWORD attributes = GetFileAttributesW(target.c_str());
    // Nothing stands there, or it cannot be looked at; in the second case the write itself fails
    // and says why.
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    // Asked before the folder bit, as a link to a folder carries both and is to be reported as a
    // link.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return kLeftAloneLink;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return kLeftAloneNotAFile;
    if (attributes & FILE_ATTRIBUTE_READONLY) return kLeftAloneReadOnly;
    return std::nullopt;
}
}  // namespace

WriteOutcome write_file_text(const std::string& path, const std::string& text) {
    // Until the move at the end the target keeps its old text, so a failed write to the temporary
    // leaves it as it was.
    const fs::path target = native_path(path);
    if (const std::optional<std::string> why = why_left_alone(target)) return {false, *why};
    const fs::path temporary = temporary_beside(target);
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Why no file could be made beside it tells more than the overwrite's answer.
        const DWORD error = GetLastError();
        return overwrite_in_place(target, text) ? WriteOutcome{true, {}} : failed_with(error);
    }
    const bool written = write_all(file, text);
    DWORD error = GetLastError();
    // Closed before the move: the handle shares nothing, and Windows would refuse to rename a file
    // held that way.
    CloseHandle(file);
    if (written) {
        if (MoveFileExW(temporary.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return {true, {}};
        error = GetLastError();
    }
    // Reached when the write or the move failed: the half-done temporary goes, and the error kept
    // from before is the one reported.
    DeleteFileW(temporary.c_str());
    return failed_with(error);
}

WriteOutcome append_line(const std::string& path, std::string_view line) {
    const fs::path target = native_path(path);
    if (const std::optional<std::string> why = why_left_alone(target)) return {false, *why};
    // Append-only access: every write goes to the file's end, whoever else writes meanwhile.
    HANDLE file = CreateFileW(target.c_str(), GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return failed_with(GetLastError());
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return {false, kLeftAloneNotAFile};
    }
    std::string text;
    LARGE_INTEGER size{};
    // Looks at the last byte, so that a file that does not end in a newline gets one first: after
    // "a" the line "b" is added as "\nb\n", not run on to "ab".
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(size.QuadPart - 1);
        at.OffsetHigh = static_cast<DWORD>((size.QuadPart - 1) >> 32);
        char last = 0;
        DWORD got = 0;
        if (ReadFile(file, &last, 1, &got, &at) && got == 1 && last != '\n') text += '\n';
    }
    text.append(line).append(1, '\n');
    // The newline and the line go in one write, so they land together. Nothing is flushed here;
    // flush_to_disk does that for a path.
    const bool ok = write_whole(file, text);
    const DWORD error = GetLastError();
    CloseHandle(file);
    return ok ? WriteOutcome{true, {}} : failed_with(error);
}
#else
namespace {
WriteOutcome failed_with(int error) { return {false, std::generic_category().message(error)}; }

// False with errno telling why; a disk that takes no more bytes is full.
bool write_whole(int fd, const std::string& text) {
    // write may take only part of the bytes, so the rest is offered again from where it stopped; a
    // signal just means another try.
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool write_all(int fd, const std::string& text) { return write_whole(fd, text) && ::fsync(fd) == 0; }

WriteOutcome overwrite_in_place(const fs::path& target, const std::string& text) {
    // Without O_CREAT, so only a file that exists is overwritten. It stays the same file, with its
    // owner, mode and hard links, but is emptied at once. O_NOFOLLOW and O_NONBLOCK cover a link
    // or a pipe put there since why_left_alone looked.
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return failed_with(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {false, kLeftAloneNotAFile};
    }
    const bool ok = write_all(fd, text);
    const int error = errno;
    ::close(fd);
    return ok ? WriteOutcome{true, {}} : failed_with(error);
}

// A rename is an entry in the folder, so the folder must be flushed too for it to outlast a power
// cut. Failure is passed over, as the file is already in place by then. A bare file name has an
// empty parent, which means the current folder.
void flush_folder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Why what stands at the path is not to be replaced or added to, nothing when it may be; what
// stands there, when anything does.
std::optional<std::string> why_left_alone(const fs::path& target, std::optional<struct stat>& found) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) return std::nullopt;  // nothing there, or the write says why
    // Filled in even when a reason follows; write_file_text needs it for the old file's owner and
    // mode.
    found = info;
    if (S_ISLNK(info.st_mode)) return kLeftAloneLink;
    if (!S_ISREG(info.st_mode)) return kLeftAloneNotAFile;
    // Also for root, who may write anything: an owner who took the write right away meant it.
    if (!(info.st_mode & S_IWUSR) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return kLeftAloneReadOnly;
    return std::nullopt;
}

// The new file takes the old one's owner and mode before any byte is in it: never wider, not
// for a moment. False when it cannot take the owner (a file of another user's that this one
// may write): that file is written in place, staying the owner's.
bool take_owner_and_mode(int fd, const struct stat& old) {
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    // The mode comes after the owner, because a change of owner can clear the set-user-ID and
    // set-group-ID bits. The mask drops the file type: 0100644 becomes 0644.
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}
}  // namespace

WriteOutcome write_file_text(const std::string& path, const std::string& text) {
    const fs::path target = native_path(path);
    std::optional<struct stat> old;
    if (const std::optional<std::string> why = why_left_alone(target, old)) return {false, *why};
    const fs::path temporary = temporary_beside(target);
    // O_EXCL refuses a name already taken. A replacement opens for its owner alone until it has
    // the old mode; a wholly new file gets 0666 less the umask.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, old ? 0600 : 0666);
    if (fd < 0) {
        // Why no file could be made beside it tells more than the overwrite's answer.
        const int error = errno;
        return overwrite_in_place(target, text) ? WriteOutcome{true, {}} : failed_with(error);
    }
    if (old && !take_owner_and_mode(fd, *old)) {
        ::close(fd);
        ::unlink(temporary.c_str());
        // Here the overwrite's own outcome is returned, since a file could be made beside the
        // target and there is no earlier error to tell.
        return overwrite_in_place(target, text);
    }
    const bool written = write_all(fd, text);
    // Kept before close and unlink, which may both change errno.
    int error = errno;
    ::close(fd);
    if (written) {
        if (::rename(temporary.c_str(), target.c_str()) == 0) {
            flush_folder(target.parent_path());
            return {true, {}};
        }
        error = errno;
    }
    ::unlink(temporary.c_str());
    return failed_with(error);
}

WriteOutcome append_line(const std::string& path, std::string_view line) {
    const fs::path target = native_path(path);
    std::optional<struct stat> old;
    if (const std::optional<std::string> why = why_left_alone(target, old)) return {false, *why};
    // O_APPEND: every write goes to the file's end, whoever else writes meanwhile.
    const int fd = ::open(target.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    // ELOOP is how O_NOFOLLOW reports a link, here one that appeared after the check above, so it
    // gets the same words.
    if (fd < 0) return errno == ELOOP ? WriteOutcome{false, kLeftAloneLink} : failed_with(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {false, kLeftAloneNotAFile};
    }
    std::string text;
    char last = 0;
    if (info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n') text += '\n';
    text.append(line).append(1, '\n');
    const bool ok = write_whole(fd, text);
    const int error = errno;
    ::close(fd);
    return ok ? WriteOutcome{true, {}} : failed_with(error);
}
#endif

// Best effort: nothing is reported when the file cannot be opened or flushed. Windows needs a
// handle with write access for this, while fsync takes a descriptor opened for reading.
void flush_to_disk(const std::string& path) {
#ifdef _WIN32
    HANDLE file = CreateFileW(native_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    if (GetFileType(file) == FILE_TYPE_DISK) FlushFileBuffers(file);
    CloseHandle(file);
#else
    const int fd = open_shared(path);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#endif
}

// Gives the lines from last to first, without their newlines, until take returns false. A file
// ending in a newline gives an empty string first: "a\nbc\n" comes as "", "bc", "a". Lines over
// `longest` bytes are left out. False only means that the file could not be opened or stamped.
bool read_lines_backwards(const std::string& path, const std::function<bool(std::string_view)>& take, size_t longest) {
    const OpenFile file(path);
    // The size is fixed here, so lines added while this runs are not seen.
    const std::optional<FileStamp> stamp = file.stamp();
    if (!stamp) return false;
    constexpr size_t kBlock = size_t{1} << 16;
    std::vector<char> block(kBlock);
    std::string later;      // the end of the line whose start lies further back
    bool too_long = false;  // that line is longer than longest: it is skipped
    for (uint64_t at = stamp->size; at > 0;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kBlock, at));
        at -= n;
        if (file.read_at(at, block.data(), n) != n) return true;  // cut short meanwhile: what was read stands
        // Just past the part of this block not yet handed out; it moves down to each newline
        // found.
        size_t end = n;
        for (size_t i = n; i-- > 0;) {
            if (block[i] != '\n') continue;
            if (!too_long) {
                // Puts the bytes after this newline in front of what later blocks left over, which
                // makes the line whole even when it spans several blocks.
                later.insert(0, block.data() + i + 1, end - i - 1);
                if (later.size() <= longest && !take(later)) return true;
            }
            later.clear();
            too_long = false;
            end = i;
        }
        // The first `end` bytes belong to a line that starts further back. With longest 100, 60
        // bytes held and 50 more make 110: the line is dropped and its remaining bytes are skipped
        // up to its newline. So what is held between blocks never exceeds `longest`.
        too_long = too_long || end + later.size() > longest;
        if (too_long)
            later.clear();
        else
            later.insert(0, block.data(), end);
    }
    // The file's first line has no newline before it, so the loop leaves it here. An empty file
    // gives one empty line.
    if (!too_long) take(later);
    return true;
}

namespace {
bool process_runs(unsigned long process) {
#ifdef _WIN32
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    // Being refused access shows that the process exists.
    if (!handle) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool runs = GetExitCodeProcess(handle, &code) && code == STILL_ACTIVE;
    CloseHandle(handle);
    return runs;
#else
    // kill takes 0 and negative numbers as process groups, so those, and numbers too large for a
    // pid_t, are turned away first.
    if (process == 0 || process > static_cast<unsigned long>(std::numeric_limits<pid_t>::max()))
        return false;
    // Signal 0 sends nothing and only checks; EPERM means the process is there but belongs to
    // someone else.
    return ::kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM;
#endif
}

// The process of a name temporary_beside gave for target's name; none for any other name.
std::optional<unsigned long> writer_of(const std::string& name, const std::string& target) {
    const std::string ending = ".new";
    // The length is tested first, so that the character after the target's name can be looked at
    // and something is left between it and the ending.
    if (name.size() <= target.size() + 1 + ending.size() || name.compare(0, target.size(), target) != 0 ||
        name[target.size()] != '.' || !name.ends_with(ending))
        return std::nullopt;
    // For target notes.txt and name notes.txt.4321.0.new this is 20 - 9 - 1 - 4 = 6 characters,
    // "4321.0", and the writer is 4321.
    const std::string numbers = name.substr(target.size() + 1, name.size() - target.size() - 1 - ending.size());
    const size_t dot = numbers.find('.');
    const auto all_digits = [](std::string_view digits) {
        return !digits.empty() && digits.size() <= 10 &&
               std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dot == std::string::npos || !all_digits(std::string_view(numbers).substr(0, dot)) ||
        !all_digits(std::string_view(numbers).substr(dot + 1)))
        return std::nullopt;
    return std::stoul(numbers.substr(0, dot));
}
}  // namespace

// Leaves the temporaries of running processes alone, this one's included, as they may be in the
// middle of a write. A number that has since gone to another process also counts as running, so
// that file stays until a later call.
void remove_abandoned_writes(const std::string& path) {
    const fs::path target = native_path(path);
    const std::string name = utf8_name(target.filename());
    std::error_code ec;
    for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::optional<unsigned long> writer = writer_of(utf8_name(it->path().filename()), name);
        // An error code apart from the loop's, so that one file that cannot be removed does not
        // end the walk.
        std::error_code kind;
        if (writer && !process_runs(*writer) && it->is_regular_file(kind)) fs::remove(it->path(), kind);
    }
}

#ifdef _WIN32
bool folder_writable(const std::string& folder) {
    // Rights on Windows are more than a mode: try it, with a file that goes again on closing.
    std::wstring probe = (native_path(folder) / L".vellora-write-probe").wstring();
    HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

// Empty when the variable is not set, so a caller must check before building a path on it. The
// folder is only named, not made.
std::string user_config_dir() {
    const wchar_t* app_data = _wgetenv(L"APPDATA");
    if (!app_data || !*app_data) return {};
    return utf8_name(fs::path(app_data) / L"Vellora");
}

std::string user_cache_dir() {
    // The local folder rather than the roaming one, as a cache need not follow the user to other
    // machines.
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (!local || !*local) return {};
    return utf8_name(fs::path(local) / L"Vellora");
}
#else
bool folder_writable(const std::string& folder) {
    return !folder.empty() && access(folder.c_str(), W_OK) == 0;
}

namespace {
// The program's folder under an XDG base folder: the variable's absolute path, else its default
// under the home folder.
std::string xdg_folder(const char* variable, const char* under_home) {
    const char* xdg = std::getenv(variable);
    // A relative value is passed over, as it would depend on the current folder. With the variable
    // unset and HOME at /home/user, the config folder is /home/user/.config/vellora. With neither
    // usable the result is empty.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/vellora";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/" + under_home + "/vellora";
    return {};
}
}  // namespace

std::string user_config_dir() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }

std::string user_cache_dir() { return xdg_folder("XDG_CACHE_HOME", ".cache"); }
#endif

#ifdef _WIN32
bool write_new_file(const std::string& path, std::string_view bytes) {
    // CREATE_NEW fails when the name is taken, so an existing file is neither changed nor, on this
    // early return, deleted.
    HANDLE file = CreateFileW(native_path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, size_t{1} << 30));
        // A write that succeeds but takes nothing counts as failed; otherwise the loop would never
        // end.
        ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) && written > 0;
        done += written;
    }
    CloseHandle(file);
    // Deleted only after the close, as the handle shares nothing. No partly written file is left
    // behind.
    if (!ok) DeleteFileW(native_path(path).c_str());
    return ok;
}
#else
bool write_new_file(const std::string& path, std::string_view bytes) {
    // O_EXCL makes the check and the creation one step: of two writers of the same name, only one
    // gets the file.
    const int fd = ::open(native_path(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    // close stands first so that it runs even when a write failed; it can also report a write
    // error that came late, which then counts as a failure.
    ok = ::close(fd) == 0 && ok;
    if (!ok) ::unlink(native_path(path).c_str());
    return ok;
}
#endif

// False both when nothing was there and when the removal failed.
bool remove_file(const std::string& path) {
    std::error_code ec;
    return fs::remove(native_path(path), ec);
}

bool make_folders(const std::string& folder) {
    std::error_code ec;
    fs::create_directories(native_path(folder), ec);
    // Asked afterwards, because create_directories also returns false when the folders were
    // already there.
    return fs::is_directory(native_path(folder), ec);
}

// An empty or absolute path comes back unchanged. Otherwise the two are only joined, with any ".."
// left in: /home/user and a/b.png give /home/user/a/b.png.
std::string resolved_from(const std::string& folder, const std::string& path) {
    if (path.empty() || native_path(path).is_absolute()) return path;
    return utf8_name(native_path(folder) / native_path(path));
}

std::string FileSearch::find_first(const std::string& pattern) {
    names_.clear();
    next_ = 0;
    // The folder is everything up to and with the last separator; a pattern without one means the
    // current folder.
    size_t cut = pattern.find_last_of(kPathSeparator);
    std::string folder = cut == std::string::npos ? std::string(".") : pattern.substr(0, cut + 1);
    std::error_code ec;
    for (fs::directory_iterator it(native_path(folder), ec), end; !ec && it != end; it.increment(ec))
        names_.push_back(utf8_name(it->path().filename()));
    // A folder is listed in no set order, so the names are sorted to come the same way each time.
    // They are all read here, so files added later do not show up in find_next.
    std::sort(names_.begin(), names_.end());
    return find_next();
}

// An empty string marks the end, and further calls keep returning it.
std::string FileSearch::find_next() { return next_ < names_.size() ? names_[next_++] : std::string(); }

void FileSearch::find_close() {
    names_.clear();
    next_ = 0;
}

}  // namespace vellora
