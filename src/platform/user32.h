// The few user32 calls the program makes, under their Windows names. On Windows they are the
// system's own; elsewhere they keep the style word per window in the runtime, which maps
// WS_EX_TRANSPARENT onto input pass-through and the layered alpha onto the window's opacity.
#pragma once

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
namespace vellora {

class Runtime;
enum class WindowId;

// What a native handle stands for on this platform: one live window of the runtime.
struct NativeWindow {
    Runtime* runtime;
    WindowId window;
};

using HWND = NativeWindow*;
using LONG = int32_t;
using BYTE = uint8_t;
using DWORD = uint32_t;
using COLORREF = uint32_t;
using BOOL = int;

inline constexpr int GWL_EXSTYLE = -20;
inline constexpr LONG WS_EX_LAYERED = 0x80000;
inline constexpr LONG WS_EX_TRANSPARENT = 0x20;
inline constexpr DWORD LWA_ALPHA = 2;

LONG GetWindowLongA(HWND handle, int index);
LONG SetWindowLongA(HWND handle, int index, LONG value);
BOOL SetLayeredWindowAttributes(HWND handle, COLORREF key, BYTE alpha, DWORD flags);

}  // namespace vellora
#endif
