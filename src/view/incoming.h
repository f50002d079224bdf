// Pictures that come from outside the program while it runs: files dropped on the picture or on
// the red dot, the clipboard's picture pasted with Ctrl+V, and pictures a web page offers
// (web/from_browser.h), all kept in the user's cache folder when they are not files already.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"

namespace vellora {

// The first of the files that holds a picture is shown as if chosen in the open dialog; nothing
// changes when none does. Whether one did.
bool open_dropped_on_picture(AppState& s, const std::vector<std::string>& paths);
// As on the picture, and the picture is shown again: reopened when it was closed, made visible
// when it was hidden.
bool open_dropped_on_marker(AppState& s, const std::vector<std::string>& paths);
// A drop on the picture or on the red dot, or a paste on the picture: a picture file among its
// files is shown as if chosen; else picture data, first kept as a PNG in the cache; else the
// picture whose address a web page offers, fetched.
void take_transfer(AppState& s, WindowId on, const Transfer& transfer);
// Ctrl+V: the clipboard's transfer on the picture.
void paste_picture(AppState& s);

// Keeps the bytes in the cache folder under a new name, made of the time and then ending; the
// file's path, empty when it could not be written.
std::string keep_in_paste_cache(AppState& s, std::string_view bytes, const std::string& ending);
// Removes the oldest pictures kept, beyond the newest kPastedKept: regular files named as the
// cache folder names them. A link, a folder or a file named otherwise is never removed.
void keep_newest_pasted(AppState& s);

// How many pasted pictures the cache folder keeps.
inline constexpr size_t kPastedKept = 50;

}  // namespace vellora
