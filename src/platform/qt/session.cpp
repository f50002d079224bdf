#include "platform/qt/session.h"

#include <QDBusConnection>
#include <QSocketNotifier>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

namespace vellora {

namespace {
int signal_pipe[2] = {-1, -1};
Runtime* session_runtime = nullptr;

// Only what is safe in a signal handler: one byte into the pipe the user-interface thread reads.
extern "C" void on_session_signal(int) {
    const char byte = 1;
    [[maybe_unused]] ssize_t written = write(signal_pipe[1], &byte, 1);
}

// The runtime ends the program with _Exit, so exit() comes only from Qt, which calls it once
// the X connection is lost. The last picture is remembered all the same, and the end is normal.
extern "C" void on_unexpected_exit() {
    if (session_runtime) session_runtime->end_session();
}
}  // namespace

bool x_display_reachable() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    return reachable;
}

// The process ends with _Exit, so the thread is never waited for.
void join_session_bus_ahead() {
    std::thread([] { QDBusConnection::sessionBus(); }).detach();
}

void end_session_on_signals_and_display_loss(Runtime& rt) {
    session_runtime = &rt;
    std::atexit(on_unexpected_exit);
    if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [&rt] { rt.end_session(); });
    struct sigaction action {};
    action.sa_handler = on_session_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
}

}  // namespace vellora
