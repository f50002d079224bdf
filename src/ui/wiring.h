// Which handler runs for which event of every window, control and menu item.
#pragma once

#include "app/app_state.h"

namespace vellora {

// Defines the windows and menus in the language chosen and wires every event to its handler over s.
void build_program(AppState& s);
// Wires every menu item, by its caption in the current language, to its handler over s, a
// checkable one showing its check as s has it.
void wire_menus(AppState& s);

}  // namespace vellora
