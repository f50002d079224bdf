// Click-through mode, hiding and showing the picture, and the red dot that stands for it.
#pragma once

#include "app/app_state.h"

namespace vellora {

void apply_click_through_style(AppState& s);  // key C in the picture window
void enter_click_through(AppState& s);        // "鼠标穿透"
void release_click_through(AppState& s);      // "解除穿透", C on the red dot
void show_picture(AppState& s);               // "显示图片", Space on the red dot
void show_picture_by_double_click(AppState& s);
void hide_picture(AppState& s);  // "隐藏图片", Ctrl+H
void hide_picture_by_double_click(AppState& s);
void on_marker_moved(AppState& s);
void place_marker(AppState& s);
void popup_marker_menu(AppState& s);

}  // namespace vellora
