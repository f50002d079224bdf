#include "platform/user32.h"

#ifndef _WIN32
#include "platform/runtime.h"

namespace vellora {

LONG GetWindowLongA(HWND handle, int index) {
    if (!handle || index != GWL_EXSTYLE) return 0;
    return handle->runtime->ex_style(handle);
}

LONG SetWindowLongA(HWND handle, int index, LONG value) {
    if (!handle || index != GWL_EXSTYLE) return 0;
    LONG previous = handle->runtime->ex_style(handle);
    handle->runtime->set_ex_style(handle, value);
    return previous;
}

BOOL SetLayeredWindowAttributes(HWND handle, COLORREF, BYTE alpha, DWORD flags) {
    if (!handle || !(flags & LWA_ALPHA)) return 0;
    handle->runtime->set_layered_alpha(handle, alpha);
    return 1;
}

}  // namespace vellora
#endif
