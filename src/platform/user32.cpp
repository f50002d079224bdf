/*
 * Applies style and opacity calls to the system's own window where there is one, and records each
 * write in the runtime as well, which answers reads when there is no such window. A null handle,
 * or a request other than the extended style or the alpha, changes nothing and returns 0.
 */
#include "platform/user32.h"

#include "platform/runtime.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace vellora {

namespace {
#ifdef _WIN32
::HWND system_window(NativeHandle handle) {
    return static_cast<::HWND>(handle->runtime->system_window(handle));
}
#endif
}  // namespace

int32_t GetWindowLongA(NativeHandle handle, int index) {
    if (!handle || index != GWL_EXSTYLE) return 0;
#ifdef _WIN32
    if (::HWND real = system_window(handle)) return static_cast<int32_t>(::GetWindowLongA(real, index));
#endif
    return handle->runtime->ex_style(handle);
}

int32_t SetWindowLongA(NativeHandle handle, int index, int32_t value) {
    if (!handle || index != GWL_EXSTYLE) return 0;
    // Read before the write, since the caller gets the old word back.
    int32_t previous = GetWindowLongA(handle, index);
#ifdef _WIN32
    if (::HWND real = system_window(handle)) ::SetWindowLongA(real, index, value);
#endif
    handle->runtime->set_ex_style(handle, value);
    return previous;
}

int SetLayeredWindowAttributes(NativeHandle handle, uint32_t key, uint8_t alpha, uint32_t flags) {
    if (!handle || !(flags & LWA_ALPHA)) return 0;
#ifdef _WIN32
    if (::HWND real = system_window(handle)) ::SetLayeredWindowAttributes(real, key, alpha, flags);
#else
    (void)key;
#endif
    handle->runtime->set_layered_alpha(handle, alpha);
    return 1;
}

}  // namespace vellora
