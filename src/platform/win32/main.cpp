// Vellora on Windows: the Win32 surface over the runtime, the program's handlers over it.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/command_line.h"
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

// The arguments after the program's name, as UTF-8.
std::vector<std::string> arguments() {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; wide && i < count; ++i) args.push_back(vellora::narrow(wide[i]));
    LocalFree(wide);
    return args;
}

std::string full_path(const std::string& path) {
    const std::wstring wide = vellora::widen(path);
    std::wstring full(GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr) + 1, L'\0');
    full.resize(GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    return full.empty() ? path : vellora::narrow(full);
}

// A program without a console writes to the one it was started from, where there is one (or to
// where its output was sent); else the text shows in a message box.
void say(const std::string& text) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if ((!out || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS))
        out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD written = 0;
    if (out && out != INVALID_HANDLE_VALUE &&
        WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        return;
    MessageBoxW(nullptr, vellora::widen(text).c_str(), L"Vellora", MB_OK);
}
}  // namespace

// The program's manifest makes it aware of each monitor's DPI: positions and picture sizes are
// device pixels everywhere, and the surface scales the texts.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    const vellora::CommandLine line = vellora::read_command_line(arguments());
    switch (line.action) {
        case vellora::CommandLine::Action::PrintHelp:
            say(vellora::help_text());
            return vellora::kPrintedExitCode;
        case vellora::CommandLine::Action::PrintVersion:
            say(vellora::version_text());
            return vellora::kPrintedExitCode;
        case vellora::CommandLine::Action::Refuse:
            say("vellora: " + line.error + "\n");
            return vellora::kUsageExitCode;
        case vellora::CommandLine::Action::Run: break;
    }
    vellora::WicCodec codec;
    vellora::Win32Surface surface(codec, instance);
    vellora::Runtime runtime(surface, codec);
    runtime.set_program_dir(program_dir());
    runtime.set_config_dir(vellora::user_config_dir());
    runtime.set_cache_dir(vellora::user_cache_dir());
    static vellora::AppState state(runtime);
    if (!line.path.empty()) state.path_to_open = full_path(line.path);
    state.language_asked = line.language;
    vellora::read_start_picture_ahead(state);
    vellora::build_program(state);
    vellora::start_program(state);
    runtime.run_message_loop();
    runtime.exit_program(0);
}
