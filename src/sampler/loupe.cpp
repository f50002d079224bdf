#include "sampler/loupe.h"

#include <chrono>

#include "aids/drawing_aids.h"
#include "sampler/colour_sampler.h"
#include "ui/art.h"
#include "ui/definitions.h"
#include "ui/names.h"
#include "ui/texts.h"
#include "view/brief_line.h"

namespace vellora {

namespace {
constexpr std::chrono::milliseconds kCopiedShown{1000};
// Made at twice the loupe's size: a desktop that shows texts twice as large shows it at one
// pixel per device pixel, and at its own size it is halved exactly, block for block.
constexpr int kMagnified = 2 * kLoupeSide / kSampledSide;

// Where the pointer is on the screen, from its place in the picture box.
std::pair<int, int> on_screen(AppState& s, int x, int y) {
    WindowProps window = s.rt.window(PictureWindow);
    ControlProps box = s.rt.control(PictureWindow, 图片框1);
    return {window.left() + box.left() + x, window.top() + box.top() + y};
}

void hide_loupe(AppState& s) {
    if (s.rt.exists(LoupeWindow)) s.rt.destroy_window(LoupeWindow);
}

void show_loupe(AppState& s) {
    const std::optional<ColourSample> sample = sample_picture(s, s.pointer_x, s.pointer_y);
    if (!sample) {
        hide_loupe(s);
        return;
    }
    if (!s.rt.exists(LoupeWindow)) s.rt.load_window(LoupeWindow, false);
    s.rt.control(LoupeWindow, 放大图)
        .set_picture(Picture::from_image(loupe_picture(sample->around.data(), kSampledSide, kMagnified)));
    const ColourTexts texts = colour_texts(sample->colour);
    s.rt.control(LoupeWindow, 色值标签).set_title(texts.hex);
    s.rt.control(LoupeWindow, 三原色标签).set_title(texts.rgb);
    s.rt.control(LoupeWindow, 色相标签).set_title(texts.hsv);
    s.rt.control(LoupeWindow, 灰度标签).set_title(texts.grey);
    WindowProps loupe = s.rt.window(LoupeWindow);
    const auto [x, y] = on_screen(s, s.pointer_x, s.pointer_y);
    const Bounds at = loupe_bounds(x, y, s.rt.shown_size(LoupeWindow), s.rt.monitor_of(PictureWindow));
    loupe.set_left(at.left);
    loupe.set_top(at.top);
}

void copy(AppState& s, uint32_t colour) {
    const std::string hex = colour_texts(colour).hex;
    s.rt.copy_text(hex);
    show_brief_line(s, text_with(Text::Copied, {hex}), kCopiedShown);
}
}  // namespace

void start_sampling(AppState& s) {
    if (s.sampling || !s.rt.exists(PictureWindow)) return;
    s.sampling = true;
    s.rt.hold_in_place(PictureWindow, true);  // a click copies; it does not drag the window
    show_loupe(s);
}

void stop_sampling(AppState& s) {
    if (!s.sampling) return;
    s.sampling = false;
    s.sampled = {};  // the pixels read for it
    hide_loupe(s);
    apply_drawing_aids(s);  // the window held as the lock has it again
}

void toggle_sampling(AppState& s) {
    if (s.sampling)
        stop_sampling(s);
    else
        start_sampling(s);
}

void pointer_over_picture(AppState& s, int x, int y) {
    s.pointer_x = x;
    s.pointer_y = y;
    if (s.sampling) show_loupe(s);
}

void copy_sampled_colour(AppState& s) {
    if (!s.sampling) return;
    if (const std::optional<ColourSample> sample = sample_picture(s, s.pointer_x, s.pointer_y)) copy(s, sample->colour);
    stop_sampling(s);
}

void copy_colour_under_pointer(AppState& s) {
    if (!s.rt.exists(PictureWindow) || !s.rt.window(PictureWindow).visible()) return;
    const auto [x, y] = s.rt.pointer();
    const auto [left, top] = on_screen(s, 0, 0);
    ControlProps box = s.rt.control(PictureWindow, 图片框1);
    const int in_x = x - left, in_y = y - top;
    if (in_x < 0 || in_y < 0 || in_x >= box.width() || in_y >= box.height()) return;
    if (const std::optional<ColourSample> sample = sample_picture(s, in_x, in_y)) copy(s, sample->colour);
    if (!s.sampling) s.sampled = {};
}

}  // namespace vellora
