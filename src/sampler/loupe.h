// Picking a colour from the picture: while S is held (or after 取色), a loupe beside the pointer
// shows the picture's own pixels around it and their colour, and a left click copies it as
// #RRGGBB. Ctrl+Alt+S copies the colour under the pointer from any program.
#pragma once

#include "app/app_state.h"

namespace vellora {

void start_sampling(AppState& s);  // S down
void stop_sampling(AppState& s);   // S up
// 取色: the loupe until a click copies or 取色 is chosen again.
void toggle_sampling(AppState& s);
// The pointer at (x, y) of the picture box; the loupe follows it while sampling.
void pointer_over_picture(AppState& s, int x, int y);
// A left click on the picture: while sampling it copies the colour and the window stays put.
void copy_sampled_colour(AppState& s);
// The colour under the pointer, wherever the keyboard is; nothing when the pointer is not over
// the picture.
void copy_colour_under_pointer(AppState& s);

}  // namespace vellora
