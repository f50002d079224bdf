// The picture window's opacity: what it shows, and the stored alpha that goes with it.
#pragma once

#include "app/app_state.h"

namespace vellora {

// Changes only what the window shows; alpha is not touched.
void apply_opacity(AppState& s, int opacity);
void make_opaque(AppState& s);
// Digits 1 to 9 show 25 to 225, 0 shows 255; alpha is not touched.
void apply_digit_opacity(AppState& s, int key);
// Shift with a mouse move: alpha from the pointer's x across the window, at least 20.
void set_opacity_from_pointer(AppState& s, int x);

}  // namespace vellora
