// What the whole-program tools of tools/bench.sh read off the screen: the colour of one pixel,
// the viewer's window, and the time since a moment.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace vellora::probe {

enum class Colour { Red, Blue };

// The test pictures are red all over, the next one blue all over.
inline bool colour_at(xcb_connection_t* c, xcb_window_t root, int x, int y, Colour colour) {
    auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(x),
                                static_cast<int16_t>(y), 1, 1, ~0u);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(c, cookie, nullptr);
    if (!reply) return false;
    const uint8_t* p = xcb_get_image_data(reply);  // B, G, R, X on a 24-bit screen
    const bool seen = colour == Colour::Red ? p[2] > 150 && p[1] < 100 && p[0] < 100
                                            : p[0] > 150 && p[1] < 100 && p[2] < 100;
    free(reply);
    return seen;
}

// How much fine detail a block of the screen shows: the mean difference between horizontally
// neighbouring pixels, over the three colours, in levels of 255. The test pictures are noise on
// every pixel: drawn sharp they show about 30 here, and a preview stretched from a reduced copy
// a few.
inline double detail_in_block(xcb_connection_t* c, xcb_window_t root, int x, int y, int size) {
    auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(x),
                                static_cast<int16_t>(y), static_cast<uint16_t>(size), static_cast<uint16_t>(size), ~0u);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(c, cookie, nullptr);
    if (!reply) return 0;
    const uint8_t* p = xcb_get_image_data(reply);
    const int stride = xcb_get_image_data_length(reply) / size;
    double sum = 0;
    for (int row = 0; row < size; ++row)
        for (int col = 0; col + 1 < size; ++col)
            for (int k = 0; k < 3; ++k) {
                const int a = p[row * stride + col * 4 + k], b = p[row * stride + (col + 1) * 4 + k];
                sum += a > b ? a - b : b - a;
            }
    free(reply);
    return sum / (3.0 * size * (size - 1));
}

// The block measured for detail, at the probed pixel.
constexpr int kDetailBlock = 64;

inline xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(reply);
    return a;
}

inline std::optional<uint32_t> cardinal(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<uint32_t> value;
    if (reply && xcb_get_property_value_length(reply) == 4)
        value = *static_cast<uint32_t*>(xcb_get_property_value(reply));
    free(reply);
    return value;
}

// The managed window of the process: the window manager lists the windows it manages.
inline std::optional<xcb_window_t> window_of(xcb_connection_t* c, xcb_window_t root, pid_t pid) {
    const xcb_atom_t clients = atom(c, "_NET_CLIENT_LIST"), wm_pid = atom(c, "_NET_WM_PID");
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, clients, XCB_ATOM_WINDOW, 0, 1024), nullptr);
    std::optional<xcb_window_t> found;
    if (reply) {
        const auto* windows = static_cast<xcb_window_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < count && !found; ++i)
            if (cardinal(c, windows[i], wm_pid) == static_cast<uint32_t>(pid)) found = windows[i];
    }
    free(reply);
    return found;
}

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Waits until the pixel shows the colour; false when the viewer ended or a minute passed.
inline bool wait_for_colour(xcb_connection_t* c, xcb_window_t root, int x, int y, Colour colour, pid_t viewer) {
    const auto limit = Clock::now() + std::chrono::seconds(60);
    while (!colour_at(c, root, x, y, colour)) {
        if (Clock::now() > limit || waitpid(viewer, nullptr, WNOHANG) != 0) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

// Waits until the pixel shows the colour and the block from it shows at least this much detail
// (detail_in_block): the picture drawn sharp, not a preview of it.
inline bool wait_for_sharp(xcb_connection_t* c, xcb_window_t root, int x, int y, Colour colour, double detail,
                           pid_t viewer) {
    const auto limit = Clock::now() + std::chrono::seconds(60);
    while (!colour_at(c, root, x, y, colour) || detail_in_block(c, root, x, y, kDetailBlock) < detail) {
        if (Clock::now() > limit || waitpid(viewer, nullptr, WNOHANG) != 0) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

// Starts the viewer, argv[0] on the PATH.
inline pid_t start_viewer(char** argv) {
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[0], argv);
        _exit(127);
    }
    return child;
}

}  // namespace vellora::probe
