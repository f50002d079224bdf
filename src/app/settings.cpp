#include "app/settings.h"

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "shortcuts/shortcut_settings.h"

namespace vellora {

namespace {
constexpr const char* kSettingsName = "settings.ini";

std::string settings_path(const AppState& s) {
    return s.rt.config_dir().empty() ? std::string() : s.rt.config_dir() + kPathSeparator + kSettingsName;
}

std::string_view trimmed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

bool same_letters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The value of a `name = value` line naming it; nothing for other lines and comments.
std::optional<std::string_view> value_in_line(std::string_view line, std::string_view name) {
    const std::string_view text = trimmed(line);
    const size_t equals = text.find('=');
    if (text.empty() || text.front() == '#' || text.front() == ';' || equals == std::string_view::npos) return std::nullopt;
    if (!same_letters(trimmed(text.substr(0, equals)), name)) return std::nullopt;
    return trimmed(text.substr(equals + 1));
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string default_settings() {
    return default_settings_text() + "\n# The language of the interface: zh (中文) or en (English)\nlanguage = zh\n";
}
}  // namespace

std::string read_settings(AppState& s) {
    const std::string path = settings_path(s);
    if (path.empty()) return {};
    if (!file_exists(path)) {
        make_folders(s.rt.config_dir());
        write_file_text(path, default_settings());
    }
    return read_file_text(path);
}

void save_setting(AppState& s, std::string_view name, std::string_view value) {
    const std::string path = settings_path(s);
    if (path.empty()) return;
    const std::string settings = read_settings(s);
    const std::string changed = with_setting(settings, name, value);
    if (changed != settings) write_file_text(path, changed);
}

std::optional<std::string> setting_value(std::string_view settings, std::string_view name) {
    std::optional<std::string> found;
    for (std::string_view line : lines_of(settings))
        if (const std::optional<std::string_view> value = value_in_line(line, name)) found = std::string(*value);
    return found;
}

std::string with_setting(std::string_view settings, std::string_view name, std::string_view value) {
    const std::string line = std::string(name) + " = " + std::string(value);
    std::string changed;
    bool set = false;
    for (std::string_view old : lines_of(settings)) {
        if (value_in_line(old, name)) {
            if (!set) changed += line + (old.ends_with('\r') ? "\r" : "") + "\n";
            set = true;
        } else {
            changed += std::string(old) + "\n";
        }
    }
    if (!settings.empty() && !settings.ends_with('\n')) changed.pop_back();  // as the file ended
    if (!set) changed += (changed.empty() || changed.ends_with('\n') ? "" : "\n") + line + "\n";
    return changed;
}

}  // namespace vellora
