// The language the interface speaks: Chinese unless the user chose another, with --lang or the
// picture menu's 语言 Language; the choice is kept in the settings file.
#pragma once

#include <string_view>

#include "app/app_state.h"

namespace vellora {

// Before the windows are defined: the language asked on the command line (kept from then on),
// else the one the settings file keeps, else Chinese.
void start_language(AppState& s);
// Chosen in the menu: kept, and every window open shows it at once.
void switch_language(AppState& s, std::string_view code);

}  // namespace vellora
