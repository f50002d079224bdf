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

// windows.h defines these as macros with the same values.
#ifndef GWL_EXSTYLE
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int32_t WS_EX_LAYERED = 0x80000;
inline constexpr int32_t WS_EX_TRANSPARENT = 0x20;
inline constexpr uint32_t LWA_ALPHA = 2;
#endif

// The Windows signatures, in fixed-size types: LONG, BYTE, DWORD, COLORREF and BOOL.
int32_t GetWindowLongA(NativeHandle handle, int index);
int32_t SetWindowLongA(NativeHandle handle, int index, int32_t value);
int SetLayeredWindowAttributes(NativeHandle handle, uint32_t key, uint8_t alpha, uint32_t flags);

}  // namespace vellora
