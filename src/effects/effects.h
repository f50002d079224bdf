// Mirroring and greying the shown picture in the modal effects window, and the switches
// between result, source and loaded picture.
#pragma once

#include "app/app_state.h"

namespace vellora {

void effect_command(AppState& s, int kind);
void setup_effects_window(AppState& s);  // the effects window's created handler
void run_effect_pass(AppState& s);       // mouse over a board, or Enter
void on_effects_key_down(AppState& s, int key);
void toggle_loaded_result(AppState& s);

}  // namespace vellora
