#include "platform/files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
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

std::string read_file_bytes(const std::string& path) {
    std::ifstream in(native_path(path), std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

bool write_file_text(const std::string& path, const std::string& text) {
    fs::path target = native_path(path);
    fs::path temporary = target;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (ec) fs::remove(temporary, ec);
    return !ec;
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
#else
bool folder_writable(const std::string& folder) {
    return !folder.empty() && access(folder.c_str(), W_OK) == 0;
}

std::string user_config_dir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/vellora";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config/vellora";
    return {};
}
#endif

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
