// Starts a picture viewer and reports how long until its picture is on the screen, and the
// viewer's peak memory: `first_paint X Y program args...` waits until the screen pixel at X, Y
// turns red (the test pictures are red all over), then prints "<milliseconds> <peak KiB>" and
// ends the viewer. For the whole-program figures of tools/bench.sh.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

bool red_at(xcb_connection_t* c, xcb_window_t root, int x, int y) {
    auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(x),
                                static_cast<int16_t>(y), 1, 1, ~0u);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(c, cookie, nullptr);
    if (!reply) return false;
    const uint8_t* p = xcb_get_image_data(reply);  // B, G, R, X on a 24-bit screen
    const bool red = p[2] > 150 && p[1] < 100 && p[0] < 100;
    free(reply);
    return red;
}

long peak_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: first_paint X Y program [args...]\n");
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (red_at(c, root, x, y)) {
        std::fprintf(stderr, "the screen is red at %d, %d already\n", x, y);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t viewer = fork();
    if (viewer == 0) {
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    const auto limit = start + std::chrono::seconds(60);
    while (!red_at(c, root, x, y)) {
        if (std::chrono::steady_clock::now() > limit || waitpid(viewer, nullptr, WNOHANG) != 0) {
            std::fprintf(stderr, "no picture from %s\n", argv[3]);
            kill(viewer, SIGKILL);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // what it holds once settled
    std::printf("%.0f %ld\n", ms, peak_kib(viewer));
    kill(viewer, SIGKILL);
    waitpid(viewer, nullptr, 0);
    xcb_disconnect(c);
    return 0;
}
