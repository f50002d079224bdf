/*
 * Makes the effect picture by way of a modal window with two boards. The command keeps the shown
 * picture as source and loads that window, whose created handler puts a snapshot on the first
 * board; the pass then fills the second board, gives it to the picture box and destroys the
 * window. Only then does the command go on and read the result from the box.
 */
#include "effects/effects.h"

#include "effects/pixel_pass.h"
#include "input/key_codes.h"
#include "ui/names.h"
#include "view/geometry.h"

namespace vellora {

void effect_command(AppState& s, int kind) {
    if (!picture_fully_shown(s)) return;
    ControlProps picture = s.rt.control(PictureWindow, 图片框1);
    // Asking for the same effect again computes nothing: it switches between the kept source and
    // result.
    if (s.effect_kind == kind) {
        s.effect_toggle = flipped(s.effect_toggle);
        picture.set_picture(s.effect_toggle == 1 ? s.effect_source : s.effect_result);
        return;
    }
    WindowProps window = s.rt.window(PictureWindow);
    // Done before loading, because setup_effects_window takes its position and snapshot from the
    // picture window.
    if (window.left() < 10) window.set_left(10);
    if (window.top() < 10) window.set_top(10);
    s.effect_kind = kind;
    // Must be read before the window is loaded, since the pass replaces the picture in the box.
    s.effect_source = picture.picture();
    s.rt.load_window(EffectsWindow, true);
    s.effect_result = picture.picture();
}

void setup_effects_window(AppState& s) {
    WindowProps effects = s.rt.window(EffectsWindow);
    WindowProps window = s.rt.window(PictureWindow);
    ControlProps picture = s.rt.control(PictureWindow, 图片框1);
    ControlProps source = s.rt.control(EffectsWindow, 画板1);
    ControlProps target = s.rt.control(EffectsWindow, 画板2);

    effects.set_width(window.width() * 2);
    effects.set_height(window.height());
    effects.set_left(window.left() + window.width() + 10);
    effects.set_top(window.top());
    source.set_width(picture.width());
    target.set_width(picture.width());
    source.set_height(picture.height());
    target.set_height(picture.height());
    target.set_left(source.width());
    source.set_picture(s.rt.window_snapshot(s.rt.native_handle(PictureWindow)));
    effects.set_left(window.left());
}

void run_effect_pass(AppState& s) {
    const Image* source = s.rt.board_pixels(EffectsWindow, 画板1);
    Image* target = s.rt.board_pixels(EffectsWindow, 画板2);
    // Without both boards the effects window stays open and the picture is unchanged.
    if (!source || !target) return;
    run_pixel_pass(*source, *target, s.effect_kind);
    if (!source->empty())
        s.effect_pixel = static_cast<int32_t>(
            colour_word_of(source->at(source->width - 1, source->height - 1)));
    s.rt.control(PictureWindow, 图片框1).set_picture(s.rt.board_picture(EffectsWindow, 画板2));
    s.rt.destroy_window(EffectsWindow);
    s.rt.activate_window(PictureWindow);
}

void on_effects_key_down(AppState& s, int key) {
    if (key == kKeyEnter) run_effect_pass(s);
}

void toggle_loaded_result(AppState& s) {
    // Before the first effect there is no result to switch to.
    if (s.effect_kind == kNoEffect) return;
    s.rt.control(PictureWindow, 图片框1)
        .set_picture(s.show_loaded == 0 ? s.effect_result : s.loaded_picture);
    s.show_loaded = flipped(s.show_loaded);
}

}  // namespace vellora
