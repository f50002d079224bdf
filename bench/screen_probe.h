// What the whole-program tools of tools/bench.sh read off the screen: the colour of one pixel,
// and the time since a moment.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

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

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace vellora::probe
