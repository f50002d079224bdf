// A rectangle in pixels: a window on the screen, a control in its window, a part of a picture.
#pragma once

namespace vellora {

struct Bounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Bounds&) const = default;
};

}  // namespace vellora
