// A short line shown for a moment: in the picture's top-left corner, where the padlock shows (a
// colour copied, a picture that could not be fetched), or beside the red dot while the picture is
// hidden or closed.
#pragma once

#include <chrono>
#include <string>

#include "app/app_state.h"

namespace vellora {

// Replaces a line still showing.
void show_brief_line(AppState& s, const std::string& text, std::chrono::milliseconds shown_for);

}  // namespace vellora
