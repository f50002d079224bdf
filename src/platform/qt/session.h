// The end of a session on X11: log-out and kill send SIGTERM or SIGHUP, Ctrl+C in a terminal
// SIGINT, and Qt ends the process with exit(1) when the X connection is lost. Each reaches the
// runtime as the session's end, on the user-interface thread.
#pragma once

#include "platform/runtime.h"

namespace vellora {

// Whether an X display can be reached; Qt would abort without one.
bool x_display_reachable();

// Qt joins the desktop's session bus (for screen readers) while the first window shows, and the
// show waits for it; with no bus running, finding that out takes a launcher started in vain.
// This starts the joining on a thread of its own, while the windows are built. Needs the
// application to exist.
void join_session_bus_ahead();

// From here on, the signals and the loss of the display end the session through rt.
void end_session_on_signals_and_display_loss(Runtime& rt);

}  // namespace vellora
