// How long a viewer's window takes to settle after one wheel step: `wheel_settle BUTTON BEFORE X Y
// program args...` starts the viewer, waits until the screen pixel at X, Y turns red (its
// picture), points there, turns the wheel BEFORE times (X button 4 or 5; a size other than the
// first; a negative BEFORE turns the other button), lets the viewer settle, then turns it once more and watches the window: its new size
// (ConfigureNotify) and every drawing into it (DAMAGE). The first drawing at the new size is the
// step on the screen; the last before half a second without any is the window settled, sharp
// parts decoded anew included. Prints "<drawn ms> <settled ms> <width before> <width after>".
// For tools/bench.sh.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "screen_probe.h"

namespace {

using namespace vellora::probe;

constexpr double kQuietMs = 500;

void turn_wheel(xcb_connection_t* c, uint8_t button) {
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
}

int width_of(xcb_connection_t* c, xcb_window_t window) {
    xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    const int width = reply ? reply->width : 0;
    free(reply);
    return width;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: wheel_settle BUTTON BEFORE X Y program [args...]\n");
        return 2;
    }
    const auto button = static_cast<uint8_t>(std::atoi(argv[1]));
    const int before = std::abs(std::atoi(argv[2]));
    const uint8_t before_button = std::atoi(argv[2]) >= 0 ? button : (button == 4 ? 5 : 4);
    const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_query_extension_reply_t* damage_extension = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damage_extension || !damage_extension->present) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 1;
    }
    xcb_damage_query_version_reply_t* version =
        xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr);
    free(version);

    const pid_t viewer = start_viewer(argv + 5);
    auto fail = [&](const char* what) {
        std::fprintf(stderr, "%s from %s\n", what, argv[5]);
        kill(viewer, SIGKILL);
        return 1;
    };
    if (!wait_for_colour(c, root, x, y, Colour::Red, viewer)) return fail("no picture");
    const std::optional<xcb_window_t> window = window_of(c, root, viewer);
    if (!window) return fail("no window");
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
    for (int i = 0; i < before; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        turn_wheel(c, before_button);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // decodes and read-ahead done

    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, *window, XCB_CW_EVENT_MASK, &mask);
    const xcb_damage_damage_t damage = xcb_generate_id(c);
    xcb_damage_create(c, damage, *window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    const int width_before = width_of(c, *window);
    const uint8_t damage_notify = damage_extension->first_event + XCB_DAMAGE_NOTIFY;

    const Clock::time_point turned = Clock::now();
    turn_wheel(c, button);
    std::optional<double> first_drawn, last_drawn;
    int width_after = width_before;
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const uint8_t type = event->response_type & 0x7F;
            if (type == damage_notify) {
                last_drawn = ms_since(turned);
                if (!first_drawn && width_after != width_before) first_drawn = last_drawn;
                xcb_damage_subtract(c, damage, XCB_NONE, XCB_NONE);  // report the next drawing too
                xcb_flush(c);
            } else if (type == XCB_CONFIGURE_NOTIFY) {
                width_after = reinterpret_cast<xcb_configure_notify_event_t*>(event)->width;
            }
            free(event);
        }
        const double now = ms_since(turned);
        if (last_drawn && now - *last_drawn > kQuietMs) break;
        if (!last_drawn && now > 10'000) return fail("no drawing after the wheel");
        poll(&fd, 1, 5);
    }
    std::printf("%.1f %.1f %d %d\n", first_drawn.value_or(*last_drawn), *last_drawn, width_before, width_after);
    kill(viewer, SIGKILL);
    waitpid(viewer, nullptr, 0);
    xcb_disconnect(c);
    return 0;
}
