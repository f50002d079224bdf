// Starts a picture viewer and reports how long until its picture is on the screen, and the
// viewer's peak memory: `first_paint X Y program args...` waits until the screen pixel at X, Y
// turns red (the first test picture is red all over), then prints "<milliseconds> <peak KiB>"
// and ends the viewer. With `--step KEYCODE` first, it then lets the viewer settle, presses the
// key (X keycode, through XTest, as a keyboard would) and adds how long until the pixel turns
// blue (the next picture is blue). With `--sharp DETAIL` before them, the picture counts as on
// the screen once it is also drawn sharp: a block from X, Y shows at least that much detail
// (detail_in_block), as much as the picture itself scaled to the window shows, not a preview.
// For the whole-program figures of tools/bench.sh.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "screen_probe.h"

namespace {

using namespace vellora::probe;

long peak_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    int step_key = 0;
    double detail = 0;
    if (argc > 2 && std::strcmp(argv[1], "--sharp") == 0) {
        detail = std::atof(argv[2]);
        argc -= 2;
        argv += 2;
    }
    if (argc > 2 && std::strcmp(argv[1], "--step") == 0) {
        step_key = std::atoi(argv[2]);
        argc -= 2;
        argv += 2;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: first_paint [--sharp DETAIL] [--step KEYCODE] X Y program [args...]\n");
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (colour_at(c, root, x, y, Colour::Red)) {
        std::fprintf(stderr, "the screen is red at %d, %d already\n", x, y);
        return 1;
    }
    const auto started = Clock::now();
    const pid_t viewer = start_viewer(argv + 3);
    if (!wait_for_sharp(c, root, x, y, Colour::Red, detail, viewer)) {
        std::fprintf(stderr, "no picture from %s\n", argv[3]);
        kill(viewer, SIGKILL);
        return 1;
    }
    const double first = ms_since(started);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // what it holds once settled
    const long peak = peak_kib(viewer);
    if (step_key) {
        const auto pressed = Clock::now();
        const auto code = static_cast<uint8_t>(step_key);
        xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
        if (!wait_for_sharp(c, root, x, y, Colour::Blue, detail, viewer)) {
            std::fprintf(stderr, "no step from %s\n", argv[3]);
            kill(viewer, SIGKILL);
            return 1;
        }
        std::printf("%.0f %ld %.1f\n", first, peak, ms_since(pressed));
    } else {
        std::printf("%.0f %ld\n", first, peak);
    }
    kill(viewer, SIGKILL);
    waitpid(viewer, nullptr, 0);
    xcb_disconnect(c);
    return 0;
}
