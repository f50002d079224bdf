// The wheel on the picture window and the mouse on its picture box.
#pragma once

#include "app/app_state.h"

namespace vellora {

void on_picture_wheel(AppState& s, int delta, int modifiers);
void on_picture_mouse_move(AppState& s, int x, int y, int modifiers);
void on_picture_double_click(AppState& s, int modifiers);
void on_picture_left_up(AppState& s);
void on_picture_right_down(AppState& s);

}  // namespace vellora
