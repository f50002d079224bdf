// Which handler runs for which event of every window, control and menu item.
#pragma once

#include "app/app_state.h"

namespace vellora {

// Defines the windows and menus and wires every event to its handler over s.
void build_program(AppState& s);

}  // namespace vellora
