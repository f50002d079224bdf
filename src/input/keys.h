// The picture window's key table, its key-up rules and the red dot's keys.
#pragma once

#include "app/app_state.h"

namespace vellora {

void on_picture_key_down(AppState& s, int key, int modifiers);
void on_picture_key_up(AppState& s, int key);
void on_marker_key_down(AppState& s, int key);
// Whether a key with these modifiers does anything on the picture, or on the red dot.
bool picture_key_has_a_rule(AppState& s, int key, int modifiers);
bool marker_key_has_a_rule(int key);

void show_info_label(AppState& s);      // F: source size, shown size, opacity
void show_shortcut_label(AppState& s);  // F1: the shortcut text over the window
void arrow_rule(AppState& s, int key);  // step through the folder, or pan a magnified picture

}  // namespace vellora
