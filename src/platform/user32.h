// The few user32 calls the program makes, under their Windows names. They take the runtime's
// native handle. Where the window is a real Windows window, they are the system's own calls on
// it; the runtime also keeps the style word and layered alpha per window, which other surfaces
// map onto the screen (WS_EX_TRANSPARENT: input passes through; the alpha: the window opacity).
#pragma once

#include <cstdint>

namespace vellora {

class Runtime;
enum class WindowId;

// A native handle: one live window of the runtime.
struct NativeWindow {
    Runtime* runtime;
    WindowId window;
};
using NativeHandle = NativeWindow*;

using LONG = int32_t;
using BYTE = uint8_t;
using DWORD = uint32_t;
using COLORREF = uint32_t;
using BOOL = int;

// windows.h defines these as macros with the same values.
#ifndef GWL_EXSTYLE
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr LONG WS_EX_LAYERED = 0x80000;
inline constexpr LONG WS_EX_TRANSPARENT = 0x20;
inline constexpr DWORD LWA_ALPHA = 2;
#endif

LONG GetWindowLongA(NativeHandle handle, int index);
LONG SetWindowLongA(NativeHandle handle, int index, LONG value);
BOOL SetLayeredWindowAttributes(NativeHandle handle, COLORREF key, BYTE alpha, DWORD flags);

}  // namespace vellora
