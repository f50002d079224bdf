// The pictures of the current picture's folder, and stepping through them.
#pragma once

#include <string_view>

#include "app/app_state.h"

namespace vellora {

// Unless the settings say `step_through = all`, listed names end in exactly "jpg" or "bmp",
// compared byte by byte, and their files hold more than 500 bytes.
bool has_listed_extension(std::string_view name);
// With `step_through = all`, a regular file of any size is listed when its name ends in the
// extension of a kind the pipeline decodes (JPEG, PNG, WebP, GIF, TIFF, BMP), in any letter case.
bool has_picture_extension(std::string_view name);
// At the start, from the settings file: `all` in any letter case lists every kind; anything else,
// or no line, the JPEG and BMP names alone.
void read_step_through_setting(AppState& s);
// The drawing aids' 步进所有图片 shows a check while every kind is listed.
void show_step_through_check(AppState& s);
// Chosen in the menu: the other rule, kept in the settings file, and the folder listed again at
// once, the current picture at its place in the new list.
void toggle_step_through(AppState& s);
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
