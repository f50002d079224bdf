// The pictures of the current picture's folder, and stepping through them.
#pragma once

#include <string_view>

#include "app/app_state.h"

namespace vellora {

// Listed names end in exactly "jpg" or "bmp", compared byte by byte.
bool has_listed_extension(std::string_view name);
void build_folder_list(AppState& s);
// Start-up shows the picture first and lists its folder after, so a big folder does not hold
// the picture back; a step before then lists it first.
void list_folder_after_painted(AppState& s);
void list_folder_if_pending(AppState& s);
void scan_folder(AppState& s);
void find_folder_index(AppState& s);
// The next and the previous listed picture read ahead in the background.
void read_neighbours_ahead(AppState& s);
// Left (37) and Right (39) show the previous or next listed picture, wrapping round.
void step_folder(AppState& s, int key);

}  // namespace vellora
