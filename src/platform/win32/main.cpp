// Vellora on Windows: the Win32 surface over the runtime, the program's handlers over it.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "app/app_state.h"
#include "app/lifecycle.h"
#include "platform/files.h"
#include "platform/win32/utf.h"
#include "platform/win32/wic_codec.h"
#include "platform/win32/win32_surface.h"
#include "ui/wiring.h"

namespace {
std::string program_dir() {
    std::wstring path(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(n);
    return vellora::narrow(path.substr(0, path.find_last_of(L'\\')));
}
}  // namespace

// The program's manifest makes it aware of each monitor's DPI: positions and picture sizes are
// device pixels everywhere, and the surface scales the texts.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    vellora::WicCodec codec;
    vellora::Win32Surface surface(codec, instance);
    vellora::Runtime runtime(surface, codec);
    runtime.set_program_dir(program_dir());
    runtime.set_config_dir(vellora::user_config_dir());
    static vellora::AppState state(runtime);
    vellora::build_program(state);
    vellora::start_program(state);
    runtime.run_message_loop();
    runtime.exit_program(0);
}
