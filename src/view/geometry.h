// How the picture box and its window hold together: the fit, the on-screen rule, the window
// and picture zooms, the magnifier and the pan.
#pragma once

#include "app/app_state.h"

namespace vellora {

enum class PanDirection { Up, Down, Left, Right };

// The picture box is exactly as wide as the window: the picture is fitted, not magnified.
bool picture_fully_shown(AppState& s);

// The height of a box width wide at the picture's proportions, floored from its exact sides: at
// its own width, exactly its own height.
int height_at_width(const AppState& s, int width);

// The widest the picture may be shown with neither side past kLargestSide.
int widest_for_picture(const AppState& s);

void fit_picture_to_window(AppState& s);
void keep_window_on_screen(AppState& s);
void shrink_window_by_quarter(AppState& s);
void grow_window_by_quarter(AppState& s);
void change_window_width(AppState& s, int delta);
void set_window_width_from_pointer(AppState& s, int x);
void zoom_picture_in(AppState& s);
void zoom_picture_out(AppState& s);
void magnify_at_pointer(AppState& s, int x, int y);
void pan_picture(AppState& s, PanDirection direction, int step);

}  // namespace vellora
