// Putting a picture file into the picture window, or bringing back the one last loaded.
#pragma once

#include <string>

#include "app/app_state.h"

namespace vellora {

// The file's picture when it can be measured and decoded; empty for anything else (not a
// picture, truncated, zero-sized, too large for memory).
Picture read_usable_picture(AppState& s, const std::string& path);
// source_width, source_height and aspect from a size; a size with no proportions (a file that
// can no longer be measured) leaves them as they are, so that no geometry ever sees a NaN.
void take_source_size(AppState& s, int width, int height);
// source_width, source_height and aspect from the file at current_path.
void measure_current_picture(AppState& s);
// The window takes the picture box's size, and its size-changed fit fits the picture to it.
void size_window_to_box(AppState& s);
// Picture box and window at the source size, then the picture shown and kept as loaded_picture.
void show_at_source_size(AppState& s, const Picture& picture);

void open_picture(AppState& s);
// A picture the user chose another way than through the dialog (dropped, pasted): shown as the
// dialog's choice is. False, and nothing changed, when the path holds no picture.
bool show_chosen_picture(AppState& s, const std::string& path);
// Shows current_path at fit_width; false when the file exists but holds no usable picture, in
// which case nothing has changed.
bool load_current_picture(AppState& s);
void restore_picture(AppState& s);

}  // namespace vellora
