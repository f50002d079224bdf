/*
 * Reads and changes the settings file, keeping file work apart from text work. Reading creates the
 * file with its defaults if it does not exist; saving reads the text, has with_setting edit it and
 * writes it back only if it changed. The text functions all recognise a setting through
 * setting_of, so they agree on what counts as a comment. SettingLine holds views, so the text they
 * were taken from must outlive them.
 */
#include "app/settings.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "shortcuts/shortcut_settings.h"

namespace vellora {

namespace {
constexpr const char* kSettingsName = "settings.ini";

// Empty when there is no configuration folder; callers then neither read nor write.
std::string settings_path(const AppState& s) {
    return s.rt.config_dir().empty() ? std::string() : s.rt.config_dir() + kPathSeparator + kSettingsName;
}

// The name and value of a `name = value` line; nothing for other lines and comments.
std::optional<SettingLine> setting_of(std::string_view line) {
    const std::string_view text = trimmed(line);
    const size_t equals = text.find('=');
    // The text is trimmed first, so an indented `#` still marks a comment. The first `=` splits
    // the line: `a = b = c` has the name `a` and the value `b = c`.
    if (text.empty() || text.front() == '#' || text.front() == ';' || equals == std::string_view::npos) return std::nullopt;
    return SettingLine{trimmed(text.substr(0, equals)), trimmed(text.substr(equals + 1))};
}

bool names(std::string_view line, std::string_view name) {
    const std::optional<SettingLine> setting = setting_of(line);
    return setting && same_letters(setting->name, name);
}

std::string default_settings() {
    return default_settings_text() + "\n# The language of the interface: zh (中文) or en (English)\nlanguage = zh\n" +
           "\n# The pictures of the folder the arrow keys step through: all for every JPEG, PNG, WebP, GIF,\n"
           "# TIFF and BMP of any size; anything else for .jpg and .bmp names of more than 500 bytes only\n"
           "step_through = jpg bmp\n";
}

// Once a run: the settings still hold for this run, and a word on why they will not next time.
void write_settings(AppState& s, const std::string& path, const std::string& settings) {
    const WriteOutcome outcome = write_file_text(path, settings);
    // Each save still tries to write; the flag silences only the repeated message.
    if (outcome || s.settings_unwritten_told) return;
    s.settings_unwritten_told = true;
    std::fprintf(stderr, "vellora: the settings cannot be saved: %s could not be written: %s\n", path.c_str(),
                 outcome.why.c_str());
}
}  // namespace

std::string read_settings(AppState& s) {
    const std::string path = settings_path(s);
    if (path.empty()) return {};
    if (!file_exists(path)) {
        make_folders(s.rt.config_dir());
        write_settings(s, path, default_settings());
    }
    return read_file_text(path);
}

void save_setting(AppState& s, std::string_view name, std::string_view value) {
    const std::string path = settings_path(s);
    if (path.empty()) return;
    const std::string settings = read_settings(s);
    const std::string changed = with_setting(settings, name, value);
    if (changed != settings) write_settings(s, path, changed);
}

std::vector<SettingLine> setting_lines(std::string_view settings) {
    std::vector<SettingLine> found;
    for (std::string_view line : lines_of(settings))
        if (const std::optional<SettingLine> setting = setting_of(line)) found.push_back(*setting);
    return found;
}

std::optional<std::string> setting_value(std::string_view settings, std::string_view name) {
    std::optional<std::string> found;
    // Runs through all the lines without stopping, so a later duplicate overrides an earlier one.
    for (const SettingLine& setting : setting_lines(settings))
        if (same_letters(setting.name, name)) found = std::string(setting.value);
    return found;
}

// Replaces the first line with this name and drops later duplicates, which would otherwise win in
// setting_value. Setting `a` to 4 in `a = 1`, `b = 2`, `A = 3` leaves `a = 4`, `b = 2`. A
// commented-out setting is not a match and stays.
std::string with_setting(std::string_view settings, std::string_view name, std::string_view value) {
    const std::string line = std::string(name) + " = " + std::string(value);
    std::string changed;
    bool set = false;
    for (std::string_view old : lines_of(settings)) {
        if (names(old, name)) {
            if (!set) changed += line + (old.ends_with('\r') ? "\r" : "") + "\n";
            set = true;
        } else {
            changed += std::string(old) + "\n";
        }
    }
    // The loop ends each line with a newline, so one is taken off again if the text had none at
    // its end.
    if (!settings.empty() && !settings.ends_with('\n')) changed.pop_back();  // as the file ended
    // An added line must not run on from an unfinished last line: `a = 1` without a newline gets
    // one before `b = 2`.
    if (!set) changed += (changed.empty() || changed.ends_with('\n') ? "" : "\n") + line + "\n";
    return changed;
}

}  // namespace vellora
