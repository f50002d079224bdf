// The global shortcuts at work: taken from the desktop at start by the settings file's keys, and
// carried out as their twins on the picture and the red dot are.
#pragma once

#include "app/app_state.h"

namespace vellora {

// Reads the settings file of the user's config folder (written with the defaults when there is
// none) and grabs its shortcuts. Keys given to more than one action are the first one's; those
// another program holds are left to it, and those the keyboard has no key for go untaken. Each
// of these is told of once: on standard error, and in the help window's instructions.
void take_global_shortcuts(AppState& s);
// The F1 label's line of the global shortcuts in use; empty when there are none.
std::string global_shortcuts_line(const AppState& s);
// The help window's lines of the global shortcuts not taken, a line for each reason; empty when none.
std::string untaken_shortcuts_lines(const AppState& s);
// A grabbed shortcut pressed, whichever program has the keyboard. While the picture or the red
// dot has it, keys that mean something there do that instead.
void on_global_key(AppState& s, size_t index);

}  // namespace vellora
