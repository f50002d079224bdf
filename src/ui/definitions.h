// The six windows, their controls and the two popup menus, as the runtime builds them.
#pragma once

#include "platform/runtime.h"

namespace vellora {

WindowDef marker_window_def();
WindowDef picture_window_def();
WindowDef help_window_def();
WindowDef effects_window_def();
// A practice session's review: its summary, then thumbnails with their times, kReviewColumns
// across, as many rows as it shows pictures.
WindowDef review_window_def();
inline constexpr int kReviewColumns = 6;
inline constexpr int kReviewRows = 4;
Bounds review_cell(int index);  // a thumbnail and its time beneath, in the window
int review_height(int rows);
// The colour sampler's loupe: the magnified pixels, then the colour's texts, larger where the
// desktop shows texts larger. It never takes the keyboard from the picture.
WindowDef loupe_window_def();
// The brief line beside the red dot: kNoteWidth wide, one line high, larger where texts are.
WindowDef note_window_def();
inline constexpr int kNoteWidth = 270;
inline constexpr int kLoupeSide = 99;  // 11 pixels, 9 each
inline constexpr int kLoupeWidth = 260;
inline constexpr int kLoupeHeight = kLoupeSide + 8;
MenuDef marker_menu_def();
MenuDef picture_menu_def();

void define_windows_and_menus(Runtime& rt);

}  // namespace vellora
