// Pictures that come from outside the program while it runs: files dropped on the picture or on
// the red dot, and the clipboard's picture pasted with Ctrl+V.
#pragma once

#include <string>
#include <vector>

#include "app/app_state.h"

namespace vellora {

// The first of the files that holds a picture is shown as if chosen in the open dialog; nothing
// changes when none does.
void open_dropped_on_picture(AppState& s, const std::vector<std::string>& paths);
// As on the picture, and the picture is shown again: reopened when it was closed, made visible
// when it was hidden.
void open_dropped_on_marker(AppState& s, const std::vector<std::string>& paths);

// A copied picture file is shown as if chosen; copied picture data is first kept as a PNG in
// the user's cache folder (the newest few are kept), so that it has a path like any picture.
void paste_picture(AppState& s);

// How many pasted pictures the cache folder keeps.
inline constexpr size_t kPastedKept = 50;

}  // namespace vellora
