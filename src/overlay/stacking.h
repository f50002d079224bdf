// Always-on-top, and the avoidance mode in which the window steps away from the pointer.
#pragma once

#include "app/app_state.h"

namespace vellora {

void toggle_always_on_top(AppState& s);
void toggle_avoidance(AppState& s);
// x, y: the pointer in the picture box; the window moves 5 pixels away on each axis.
void avoid_pointer(AppState& s, int x, int y);

}  // namespace vellora
