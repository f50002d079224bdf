// Start-up, the created and being-destroyed handlers, the last-file file and the ways to end.
#pragma once

#include <string>

#include "app/app_state.h"

namespace vellora {

// Starts reading the picture start-up will show, so that it is ready by the time the windows
// are: before the program is built, as early as the runtime allows.
void read_start_picture_ahead(AppState& s);

// Creates the empty folder list, registers the exit routine and loads the red dot, whose
// created handler brings up the picture window. The caller then runs the message loop.
void start_program(AppState& s);

void on_marker_created(AppState& s);
void on_picture_created(AppState& s);
void on_picture_destroyed(AppState& s);
// The picture window's title: the size of the picture it was made with, in the language shown.
void show_picture_title(AppState& s);

std::string last_file_path(const AppState& s);
void write_last_file(AppState& s);
void close_and_exit(AppState& s);  // "关闭图片" and X: remember the picture, then end
void quit_program(AppState& s);    // "完全退出": end at once
void release_state(AppState& s);   // the exit routine

}  // namespace vellora
