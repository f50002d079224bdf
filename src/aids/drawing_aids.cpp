#include "aids/drawing_aids.h"

#include <chrono>

#include "ui/art.h"
#include "ui/names.h"

namespace vellora {

namespace {
constexpr std::chrono::milliseconds kPadlockShown{1000};

using Grid = PictureAids::Grid;

Grid next_grid(Grid grid) {
    switch (grid) {
        case Grid::None: return Grid::Thirds;
        case Grid::Thirds: return Grid::Fourths;
        case Grid::Fourths: return Grid::SquaresEightAcross;
        case Grid::SquaresEightAcross: return Grid::None;
    }
    return Grid::None;
}

int next_value_levels(int levels) {
    switch (levels) {
        case 0: return 2;
        case 2: return 3;
        case 3: return 5;
        default: return 0;
    }
}

PictureAids aids_of(const AppState& s) {
    return {static_cast<Grid>(s.grid_kind), s.value_levels};
}

void show_padlock(AppState& s) {
    ControlProps mark = s.rt.control(PictureWindow, 锁定标记);
    mark.set_picture(Picture::from_image(padlock(16, s.window_locked == 1)));
    mark.set_visible(1);
    const int shown = ++s.padlock_shows;
    s.rt.after(kPadlockShown, [&s, shown] {
        if (s.padlock_shows == shown && s.rt.exists(PictureWindow))
            s.rt.control(PictureWindow, 锁定标记).set_visible(0);
    });
}
}  // namespace

void cycle_grid(AppState& s) {
    s.grid_kind = static_cast<int32_t>(next_grid(static_cast<Grid>(s.grid_kind)));
    apply_drawing_aids(s);
}

void cycle_value_study(AppState& s) {
    s.value_levels = next_value_levels(s.value_levels);
    apply_drawing_aids(s);
}

void toggle_lock(AppState& s) {
    s.window_locked = flipped(s.window_locked);
    s.rt.hold_in_place(PictureWindow, s.window_locked == 1);
    show_padlock(s);
}

bool window_locked(const AppState& s) { return s.window_locked == 1; }

void apply_drawing_aids(AppState& s) {
    s.rt.control(PictureWindow, 图片框1).set_aids(aids_of(s));
    s.rt.hold_in_place(PictureWindow, s.window_locked == 1);
}

}  // namespace vellora
