#include "overlay/transparency.h"

#include <algorithm>

#include "input/key_codes.h"
#include "platform/text.h"
#include "platform/user32.h"
#include "ui/names.h"

namespace vellora {

void apply_opacity(AppState& s, int opacity) {
    SetLayeredWindowAttributes(s.rt.native_handle(PictureWindow), 0,
                               static_cast<uint8_t>(std::clamp(opacity, 0, 255)), LWA_ALPHA);
}

void make_opaque(AppState& s) {
    s.alpha = 255;
    apply_opacity(s, s.alpha);
}

void apply_digit_opacity(AppState& s, int key) {
    apply_opacity(s, key == kKey0 ? 255 : 25 * (key - kKey0));
}

namespace {
constexpr int kLeastPointerOpacity = 20;
}  // namespace

void set_opacity_from_pointer(AppState& s, int x) {
    const int p = floor_int(static_cast<double>(x) / s.rt.window(PictureWindow).width() * 255);
    // The least is 20, what the left edge gives: with a button held the pointer can leave the
    // window to the left, and the window must never become invisible.
    s.alpha = std::clamp(p + kLeastPointerOpacity, kLeastPointerOpacity, 255);
    apply_opacity(s, s.alpha);
}

}  // namespace vellora
