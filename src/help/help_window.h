// The help window: logo, name, author line, and two collapsible text panels.
#pragma once

#include "app/app_state.h"

namespace vellora {

void open_help_window(AppState& s);  // a second open brings the open window to the front
void on_help_created(AppState& s);
void toggle_guide_panel(AppState& s);
void toggle_thanks_panel(AppState& s);
void close_help_window(AppState& s);

}  // namespace vellora
