// What Qt does not do reliably for a frameless X11 window: the opacity property, an empty input
// shape for click-through, and leaving the taskbar. Each call re-applies the state to the
// window's current X id, since Qt may re-create the X window when its flags change.
#pragma once

#include <QPoint>
#include <QWidget>
#include <xcb/xcb.h>

#include <optional>

namespace vellora::x11 {

// The application's own connection to the X server (null before the application exists), and
// its screen's root window.
xcb_connection_t* connection();
xcb_window_t root_of(xcb_connection_t* c);

void set_opacity(QWidget* window, int alpha);  // _NET_WM_WINDOW_OPACITY = alpha × 0x01010101
void set_input_transparent(QWidget* window, bool transparent);
void skip_taskbar(QWidget* window);  // before mapping, and again once mapped
// Where the X server has the window's top-left corner on the root window now. Qt's own idea can
// be wrong for a while after the window manager has reparented the window.
std::optional<QPoint> root_position(QWidget* window);
void flush();
// Until the X server has handled everything sent before: a frame flushed is on the screen.
void wait_for_server();

}  // namespace vellora::x11
