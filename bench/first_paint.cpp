// Starts a picture viewer and reports how long until its picture is on the screen, and the
// viewer's peak memory: `first_paint X Y program args...` waits until the screen pixel at X, Y
// turns red (the first test picture is red all over), then prints "<milliseconds> <peak KiB>"
// and ends the viewer. With `--step KEYCODE` first, it then lets the viewer settle, presses the
// key (X keycode, through XTest, as a keyboard would) and adds how long until the pixel turns
// blue (the next picture is blue). With `--sharp DETAIL` before them, the picture counts as on
// the screen once it is also drawn sharp: a block from X, Y shows at least that much detail
// (detail_in_block), as much as the picture itself scaled to the window shows, not a preview.
// With `--mapped` among the options, the line ends with one more figure: the milliseconds from the
// viewer's window mapping (its top-level window's MapNotify) to the first time the pixel shows the
// picture's colour, whatever part of it has been decoded by then: how long a window stays empty.
// For the whole-program figures of tools/bench.sh and tools/bench-kinds.sh.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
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

std::string one_decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

struct Options {
    double detail = 0;
    int step_key = 0;
    bool mapped = false;
};

// The options before X Y, in any order; argv is left at X.
std::optional<Options> options_of(int& argc, char**& argv) {
    Options options;
    while (argc > 1 && std::strncmp(argv[1], "--", 2) == 0) {
        const bool valued = std::strcmp(argv[1], "--sharp") == 0 || std::strcmp(argv[1], "--step") == 0;
        if (valued && argc < 3) return std::nullopt;
        if (std::strcmp(argv[1], "--sharp") == 0) options.detail = std::atof(argv[2]);
        else if (std::strcmp(argv[1], "--step") == 0) options.step_key = std::atoi(argv[2]);
        else if (std::strcmp(argv[1], "--mapped") == 0) options.mapped = true;
        else return std::nullopt;
        argc -= valued ? 2 : 1;
        argv += valued ? 2 : 1;
    }
    return options;
}

// When each window of the root was mapped, as the X server tells those who watch the root's
// structure beneath it: the window manager's frames, and windows it does not manage.
class MapWatch {
public:
    MapWatch(xcb_connection_t* c, xcb_window_t root) : c_(c) {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
    }
    // Notes the mappings told since the last call, at the time they are read.
    void take_events() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY)
                mapped_.emplace(reinterpret_cast<xcb_map_notify_event_t*>(event)->window, Clock::now());
            free(event);
        }
    }
    std::optional<Clock::time_point> first_mapped(xcb_window_t window) const {
        const auto found = mapped_.find(window);
        return found == mapped_.end() ? std::nullopt : std::optional(found->second);
    }

private:
    xcb_connection_t* c_;
    std::map<xcb_window_t, Clock::time_point> mapped_;
};

// The window's ancestor that is a child of the root: its frame, when the window manager gave it one.
xcb_window_t top_level_of(xcb_connection_t* c, xcb_window_t root, xcb_window_t window) {
    for (;;) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        const xcb_window_t parent = tree ? tree->parent : root;
        free(tree);
        if (parent == root || parent == XCB_NONE) return window;
        window = parent;
    }
}

// Waits until the pixel shows the first picture's colour, noting the mappings meanwhile; then the
// milliseconds since the viewer's window was mapped, or nothing when that was not seen.
std::optional<double> wait_for_content_after_map(xcb_connection_t* c, xcb_window_t root, int x, int y, pid_t viewer,
                                                 MapWatch& watch) {
    const auto limit = Clock::now() + std::chrono::seconds(60);
    for (watch.take_events(); !colour_at(c, root, x, y, Colour::Red); watch.take_events()) {
        if (Clock::now() > limit || waitpid(viewer, nullptr, WNOHANG) != 0) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const Clock::time_point shown = Clock::now();
    const std::optional<xcb_window_t> window = window_of(c, root, viewer);
    if (!window) return std::nullopt;
    const std::optional<Clock::time_point> mapped = watch.first_mapped(top_level_of(c, root, *window));
    if (!mapped) return std::nullopt;
    return std::chrono::duration<double, std::milli>(shown - *mapped).count();
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = options_of(argc, argv);
    if (!options || argc < 4) {
        std::fprintf(stderr, "usage: first_paint [--sharp DETAIL] [--step KEYCODE] [--mapped] X Y program [args...]\n");
        return 2;
    }
    const double detail = options->detail;
    const int step_key = options->step_key;
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (colour_at(c, root, x, y, Colour::Red)) {
        std::fprintf(stderr, "the screen is red at %d, %d already\n", x, y);
        return 1;
    }
    std::optional<MapWatch> watch;
    if (options->mapped) watch.emplace(c, root);
    const auto started = Clock::now();
    const pid_t viewer = start_viewer(argv + 3);
    auto fail = [&](const char* what) {
        std::fprintf(stderr, "%s from %s\n", what, argv[3]);
        kill(viewer, SIGKILL);
        return 1;
    };
    std::optional<double> map_to_content;
    if (watch && !(map_to_content = wait_for_content_after_map(c, root, x, y, viewer, *watch)))
        return fail("no mapped window showing its picture");
    if (!wait_for_sharp(c, root, x, y, Colour::Red, detail, viewer)) return fail("no picture");
    const double first = ms_since(started);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // what it holds once settled
    const long peak = peak_kib(viewer);
    std::string line = std::to_string(std::lround(first)) + " " + std::to_string(peak);
    if (step_key) {
        const auto pressed = Clock::now();
        const auto code = static_cast<uint8_t>(step_key);
        xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
        if (!wait_for_sharp(c, root, x, y, Colour::Blue, detail, viewer)) return fail("no step");
        line += " " + one_decimal(ms_since(pressed));
    }
    if (map_to_content) line += " " + one_decimal(*map_to_content);
    std::printf("%s\n", line.c_str());
    kill(viewer, SIGKILL);
    waitpid(viewer, nullptr, 0);
    xcb_disconnect(c);
    return 0;
}
