// Aids for drawing from the picture, beyond showing it: a proportion grid over it, a value study
// of it, and a lock that holds the window where it is, at its size.
#pragma once

#include "app/app_state.h"

namespace vellora {

// G: off, thirds, fourths, square cells eight across, off.
void cycle_grid(AppState& s);
// V: off, 2, 3, 5 values, off.
void cycle_value_study(AppState& s);
// L: locks or unlocks the window's position and size; a padlock shows for a moment.
void toggle_lock(AppState& s);
bool window_locked(const AppState& s);
// [ and ]: the picture turns a quarter left or right, as if its file had been turned; the window
// keeps its width and takes the turned picture's height.
void turn_picture(AppState& s, int quarter_turns);
// H and 恢复原图: a turned picture comes back as its file has it, at its own size.
void restore_unturned_picture(AppState& s);
// A picture window made anew (reopened, out of click-through) keeps the aids of the run, and a
// practice session's countdown or a fetch's progress, also shown by the red dot's pie while it
// stands for the picture; a window clicks pass through shows a frame.
void apply_drawing_aids(AppState& s);
// Where the padlock shows for a moment, a paused practice session shows its pause mark.
void show_pause_mark_or_nothing(AppState& s);

}  // namespace vellora
