#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
fs::path native_path(const std::string& path) {
    return fs::path(std::u8string(path.begin(), path.end()));
}
std::string utf8_name(const fs::path& p) {
    std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}
}  // namespace

bool file_exists(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    return fs::is_regular_file(native_path(path), ec);
}

int64_t file_size(const std::string& path) {
    std::error_code ec;
    auto size = fs::file_size(native_path(path), ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

#ifdef _WIN32
namespace {
std::optional<FileStamp> stamp_of(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandle(file, &info) ||
        !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        return std::nullopt;
    const auto joined = [](DWORD high, DWORD low) { return uint64_t{high} << 32 | low; };
    return FileStamp{joined(info.nFileSizeHigh, info.nFileSizeLow), info.dwVolumeSerialNumber,
                     joined(info.nFileIndexHigh, info.nFileIndexLow), basic.LastWriteTime.QuadPart,
                     basic.ChangeTime.QuadPart};
}
}  // namespace

std::optional<FileStamp> file_stamp(const std::string& path) {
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
HANDLE open_shared(const std::string& path) {
    return CreateFileW(native_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}
bool same_file(const FileStamp& a, const FileStamp& b) { return a.device == b.device && a.file == b.file; }
}  // namespace

// Windows refuses a rename over a file that another program holds open, even one shared for it,
// and keeps a deleted one listed until it is closed: the file is opened for each read only, and
// reads as ended once its name stands for another file.
OpenFile::OpenFile(const std::string& path) : path_(path) {
    HANDLE file = open_shared(path);
    if (file == INVALID_HANDLE_VALUE) return;
    opened_ = stamp_of(file);
    CloseHandle(file);
}

OpenFile::~OpenFile() = default;

bool OpenFile::is_open() const { return opened_.has_value(); }

std::optional<FileStamp> OpenFile::stamp() const { return is_open() ? file_stamp(path_) : std::nullopt; }

size_t OpenFile::read_at(uint64_t offset, char* into, size_t wanted) const {
    if (!is_open()) return 0;
    HANDLE file = open_shared(path_);
    if (file == INVALID_HANDLE_VALUE) return 0;
    const std::optional<FileStamp> now = stamp_of(file);
    size_t got = 0;
    while (now && same_file(*now, *opened_) && got < wanted) {
        const uint64_t at = offset + got;
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(at);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(wanted - got, size_t{1} << 30));
        if (!ReadFile(file, into + got, chunk, &n, &position) || n == 0) break;
        got += n;
    }
    CloseHandle(file);
    return got;
}
#else
namespace {
int64_t nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }
FileStamp stamp_of(const struct stat& info) {
    return FileStamp{static_cast<uint64_t>(info.st_size), static_cast<uint64_t>(info.st_dev),
                     static_cast<uint64_t>(info.st_ino), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}
}  // namespace

std::optional<FileStamp> file_stamp(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return stamp_of(info);
}

namespace {
int open_shared(const std::string& path) {
    int fd = -1;
    do fd = ::open(native_path(path).c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}
}  // namespace

OpenFile::OpenFile(const std::string& path) : fd_(open_shared(path)) {}

OpenFile::~OpenFile() {
    if (is_open()) ::close(fd_);
}

bool OpenFile::is_open() const { return fd_ >= 0; }

std::optional<FileStamp> OpenFile::stamp() const {
    struct stat info {};
    if (!is_open() || ::fstat(fd_, &info) != 0) return std::nullopt;
    return stamp_of(info);
}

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

bool OpenFile::written_since(const FileStamp& then) const {
    const std::optional<FileStamp> now = stamp();
    return !now || now->size != then.size || now->written != then.written || now->device != then.device ||
           now->file != then.file;
}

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
    FileForReading(const FileForReading&) = delete;
    FileForReading& operator=(const FileForReading&) = delete;

#ifdef _WIN32
    bool open() const { return handle_ != INVALID_HANDLE_VALUE; }
#else
    bool open() const { return fd_ >= 0; }
#endif

    // Fills `into` as far as the file goes; fewer bytes than asked for means its end (or an error).
    size_t read(char* into, size_t wanted) {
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
    const uint64_t limit = static_cast<uint64_t>(std::max<int64_t>(most, 0)) + 1;
    const int64_t expected = file_size(path);
    constexpr uint64_t kBlock = 1 << 16;
    uint64_t want = expected >= 0 ? std::min(static_cast<uint64_t>(expected) + 1, limit) : kBlock;
    Text bytes;
    while (bytes.size() < limit) {
        const size_t had = bytes.size();
        want = std::min<uint64_t>(want, limit - had);
        bytes.resize(had + static_cast<size_t>(want));
        const size_t got = in.read(bytes.data() + had, static_cast<size_t>(want));
        bytes.resize(had + got);
        if (got < want) break;
        want = kBlock;
    }
    return bytes;
}
}  // namespace

std::string read_file_bytes(const std::string& path) {
    return read_bytes_up_to<std::string>(path, std::numeric_limits<int64_t>::max() - 1).value_or(std::string());
}

std::string read_file_start(const std::string& path, int64_t bytes) {
    std::string start = read_bytes_up_to<std::string>(path, bytes).value_or(std::string());
    if (static_cast<int64_t>(start.size()) > bytes) start.resize(static_cast<size_t>(bytes));
    return start;
}

std::optional<Bytes> read_file_within(const std::string& path, int64_t most) {
    if (!file_exists(path)) return std::nullopt;
    std::optional<Bytes> bytes = read_bytes_up_to<Bytes>(path, most);
    if (!bytes || static_cast<int64_t>(bytes->size()) > most) return std::nullopt;
    return bytes;
}

#ifdef _WIN32
namespace {
bool valid_utf8(const std::string& text) {
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                               static_cast<int>(text.size()), nullptr, 0) > 0;
}

// Texts written by older programs are in the system's ANSI code page.
std::string utf8_from_ansi(const std::string& text) {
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
    return text.empty() || valid_utf8(text) ? text : utf8_from_ansi(text);
}
#else
std::string read_file_text(const std::string& path) { return read_file_bytes(path); }
#endif

namespace {
// A name beside the target that no other write uses: this process, this write.
fs::path temporary_beside(const fs::path& target) {
    static std::atomic<unsigned> writes{0};
#ifdef _WIN32
    const unsigned long process = GetCurrentProcessId();
#else
    const long process = getpid();
#endif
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

bool write_all(HANDLE file, const std::string& text) {
    DWORD written = 0;
    return (text.empty() || (WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written,
                                       nullptr) && written == text.size())) &&
           FlushFileBuffers(file);
}

WriteOutcome overwrite_in_place(const fs::path& target, const std::string& text) {
    HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return failed_with(GetLastError());
    const bool ok = write_all(file, text);
    const DWORD error = GetLastError();
    CloseHandle(file);
    return ok ? WriteOutcome{true, {}} : failed_with(error);
}
}  // namespace

WriteOutcome write_file_text(const std::string& path, const std::string& text) {
    const fs::path target = native_path(path);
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
    CloseHandle(file);
    if (written) {
        if (MoveFileExW(temporary.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return {true, {}};
        error = GetLastError();
    }
    DeleteFileW(temporary.c_str());
    return failed_with(error);
}
#else
namespace {
WriteOutcome failed_with(int error) { return {false, std::generic_category().message(error)}; }

// False with errno telling why; a disk that takes no more bytes is full.
bool write_all(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return ::fsync(fd) == 0;
}

WriteOutcome overwrite_in_place(const fs::path& target, const std::string& text) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return failed_with(errno);
    const bool ok = write_all(fd, text);
    const int error = errno;
    ::close(fd);
    return ok ? WriteOutcome{true, {}} : failed_with(error);
}

void flush_folder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
}  // namespace

WriteOutcome write_file_text(const std::string& path, const std::string& text) {
    const fs::path target = native_path(path);
    const fs::path temporary = temporary_beside(target);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Why no file could be made beside it tells more than the overwrite's answer.
        const int error = errno;
        return overwrite_in_place(target, text) ? WriteOutcome{true, {}} : failed_with(error);
    }
    const bool written = write_all(fd, text);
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
#endif

namespace {
bool process_runs(unsigned long process) {
#ifdef _WIN32
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (!handle) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool runs = GetExitCodeProcess(handle, &code) && code == STILL_ACTIVE;
    CloseHandle(handle);
    return runs;
#else
    if (process == 0 || process > static_cast<unsigned long>(std::numeric_limits<pid_t>::max()))
        return false;
    return ::kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM;
#endif
}

// The process of a name temporary_beside gave for target's name; none for any other name.
std::optional<unsigned long> writer_of(const std::string& name, const std::string& target) {
    const std::string ending = ".new";
    if (name.size() <= target.size() + 1 + ending.size() || name.compare(0, target.size(), target) != 0 ||
        name[target.size()] != '.' || !name.ends_with(ending))
        return std::nullopt;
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

void remove_abandoned_writes(const std::string& path) {
    const fs::path target = native_path(path);
    const std::string name = utf8_name(target.filename());
    std::error_code ec;
    for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::optional<unsigned long> writer = writer_of(utf8_name(it->path().filename()), name);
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

std::string user_config_dir() {
    const wchar_t* app_data = _wgetenv(L"APPDATA");
    if (!app_data || !*app_data) return {};
    return utf8_name(fs::path(app_data) / L"Vellora");
}

std::string user_cache_dir() {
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
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/vellora";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/" + under_home + "/vellora";
    return {};
}
}  // namespace

std::string user_config_dir() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }

std::string user_cache_dir() { return xdg_folder("XDG_CACHE_HOME", ".cache"); }
#endif

bool write_new_file(const std::string& path, std::string_view bytes) {
    std::ofstream out(native_path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

bool remove_file(const std::string& path) {
    std::error_code ec;
    return fs::remove(native_path(path), ec);
}

bool make_folders(const std::string& folder) {
    std::error_code ec;
    fs::create_directories(native_path(folder), ec);
    return fs::is_directory(native_path(folder), ec);
}

std::string resolved_from(const std::string& folder, const std::string& path) {
    if (path.empty() || native_path(path).is_absolute()) return path;
    return utf8_name(native_path(folder) / native_path(path));
}

std::string FileSearch::find_first(const std::string& pattern) {
    names_.clear();
    next_ = 0;
    size_t cut = pattern.find_last_of(kPathSeparator);
    std::string folder = cut == std::string::npos ? std::string(".") : pattern.substr(0, cut + 1);
    std::error_code ec;
    for (fs::directory_iterator it(native_path(folder), ec), end; !ec && it != end; it.increment(ec))
        names_.push_back(utf8_name(it->path().filename()));
    std::sort(names_.begin(), names_.end());
    return find_next();
}

std::string FileSearch::find_next() { return next_ < names_.size() ? names_[next_++] : std::string(); }

void FileSearch::find_close() {
    names_.clear();
    next_ = 0;
}

}  // namespace vellora
