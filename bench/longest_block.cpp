// How long a viewer's user interface can stay unanswering: `longest_block KEYCODE X Y program
// args...` starts the viewer, waits until the screen pixel at X, Y turns red (its first picture),
// presses the key at once (an arrow step onto a picture nothing has read ahead yet), and from
// then until a second after the pixel turns blue (the next picture) pings the viewer's window
// without a pause. A window manager's ping (_NET_WM_PING) is answered by the thread that handles
// the user's input, so the longest wait for an answer is the longest the viewer kept the user
// waiting. Prints "<longest ms> <pings answered>". For tools/bench.sh.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "screen_probe.h"

namespace {

using namespace vellora::probe;

struct Pinger {
    xcb_connection_t* c;
    xcb_window_t root, window;
    xcb_atom_t protocols, ping;
    uint32_t serial = 0;

    // Sends a ping and waits for its answer; the milliseconds it took, or none within a minute.
    std::optional<double> ping_once() {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = ping;
        message.data.data32[1] = ++serial;
        message.data.data32[2] = window;
        const auto sent = Clock::now();
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(c);
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        while (ms_since(sent) < 60'000) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                const bool answer = (event->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
                                    reinterpret_cast<xcb_client_message_event_t*>(event)->data.data32[1] == serial;
                free(event);
                if (answer) return ms_since(sent);
            }
            poll(&fd, 1, 10);
        }
        return std::nullopt;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: longest_block KEYCODE X Y program [args...]\n");
        return 2;
    }
    const auto key = static_cast<uint8_t>(std::atoi(argv[1]));
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Answers to pings go to the root window, to those who watch its structure (Qt) or the
    // structure beneath it (Wine).
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);

    const pid_t viewer = start_viewer(argv + 4);
    auto fail = [&](const char* what) {
        std::fprintf(stderr, "%s from %s\n", what, argv[4]);
        kill(viewer, SIGKILL);
        return 1;
    };
    if (!wait_for_colour(c, root, x, y, Colour::Red, viewer)) return fail("no picture");
    const auto limit = Clock::now() + std::chrono::seconds(60);
    const std::optional<xcb_window_t> window = window_of(c, root, viewer);
    if (!window) return fail("no window");
    Pinger pinger{c, root, *window, atom(c, "WM_PROTOCOLS"), atom(c, "_NET_WM_PING")};

    auto press = [&] {
        xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
    };
    press();
    const Clock::time_point pressed = Clock::now();
    Clock::time_point last_press = pressed;
    double longest = 0, longest_ended = 0;
    int answered = 0;
    std::optional<Clock::time_point> stepped;
    while (!stepped || ms_since(*stepped) < 1000) {
        const std::optional<double> took = pinger.ping_once();
        if (!took) return fail("no answer to a ping");
        if (*took > longest) {
            longest = *took;
            longest_ended = ms_since(pressed);
        }
        ++answered;
        if (!stepped && colour_at(c, root, x, y, Colour::Blue)) stepped = Clock::now();
        // A window shown a moment ago may not have the keyboard yet (Wine gives it a little
        // later): the key is pressed again until the step comes.
        if (!stepped && ms_since(last_press) > 2000) {
            press();
            last_press = Clock::now();
        }
        if (Clock::now() > limit) return fail("no step");
    }
    std::printf("%.1f %d\n", longest, answered);
    // When it happened, for whoever looks for its cause.
    std::fprintf(stderr, "longest wait ended %.1f ms after the key; the step showed after %.1f ms\n",
                 longest_ended, ms_since(pressed) - ms_since(*stepped));
    kill(viewer, SIGKILL);
    waitpid(viewer, nullptr, 0);
    xcb_disconnect(c);
    return 0;
}
