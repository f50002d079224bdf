// The settings file, settings.ini in the user's configuration folder: `name = value` lines,
// each concern reading its own names (the global shortcuts, the language) and leaving the rest.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"

namespace vellora {

// The file's text, written with every setting at its default first when there is none; empty
// where the system names no configuration folder.
std::string read_settings(AppState& s);
// Sets the one value, keeping the file's other lines and comments as they are.
void save_setting(AppState& s, std::string_view name, std::string_view value);

// The `name = value` lines, in order, spaces around either trimmed; comments (# or ;) and other
// lines are no settings.
struct SettingLine {
    std::string_view name, value;
};
std::vector<SettingLine> setting_lines(std::string_view settings);
// The value of the last line naming it (names in any case); nothing when no line does.
std::optional<std::string> setting_value(std::string_view settings, std::string_view name);
// The text with the line naming it set to the value, or the line added at the end.
std::string with_setting(std::string_view settings, std::string_view name, std::string_view value);

}  // namespace vellora
