#include "aids/drawing_aids.h"

#include <chrono>

#include "platform/text.h"
#include "platform/user32.h"
#include "ui/art.h"
#include "ui/names.h"
#include "view/geometry.h"
#include "view/loading.h"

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
    // Reached only when the stored number matches no Grid value; the cycle then starts again from
    // off.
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
    // A picture being fetched takes the countdown's bar for its progress while it comes.
    const bool fetching = s.fetch.running != nullptr;
    return {static_cast<Grid>(s.grid_kind), s.value_levels, fetching ? s.fetch.progress : s.countdown,
            !fetching && s.countdown_ends, (s.ex_style & WS_EX_TRANSPARENT) != 0};
}

void show_padlock(AppState& s) {
    ControlProps mark = s.rt.control(PictureWindow, 锁定标记);
    mark.set_picture(Picture::from_image(padlock(16, s.window_locked == 1)));
    mark.set_visible(1);
    const int shown = ++s.padlock_shows;
    s.rt.after(kPadlockShown, [&s, shown] {
        if (s.padlock_shows == shown && s.rt.exists(PictureWindow)) show_pause_mark_or_nothing(s);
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
    s.rt.hold_in_place(PictureWindow, s.window_locked == 1 || s.sampling);
    show_padlock(s);
}

bool window_locked(const AppState& s) { return s.window_locked == 1; }

void turn_picture(AppState& s, int quarter_turns) {
    if (s.loaded_picture.empty() || s.source_width <= 0 || s.source_height <= 0) return;
    if (s.quarter_turns == 0) s.unturned_picture = s.loaded_picture;
    s.quarter_turns = ((s.quarter_turns + quarter_turns) % 4 + 4) % 4;
    if (quarter_turns % 2 != 0) take_source_size(s, s.source_height, s.source_width);
    WindowProps window = s.rt.window(PictureWindow);
    ControlProps box = s.rt.control(PictureWindow, 图片框1);
    s.loaded_picture = s.quarter_turns == 0
                           ? s.unturned_picture
                           : s.rt.turned_picture(s.unturned_picture, s.quarter_turns, window.width());
    s.effect_kind = 0;  // the effects start again from the turned picture
    box.set_left(0);
    box.set_top(0);
    box.set_width(window.width());
    box.set_height(height_at_width(s, box.width()));
    size_window_to_box(s);
    box.set_picture(s.loaded_picture);
}

// An odd turn count means the stored width and height are swapped, so they are swapped back; after
// a half turn they already match the file.
void restore_unturned_picture(AppState& s) {
    if (s.quarter_turns == 0) {
        restore_picture(s);
        return;
    }
    s.loaded_picture = s.unturned_picture;
    // The size as the file has it, also when the file is gone and cannot be measured again.
    if (s.quarter_turns % 2 != 0) take_source_size(s, s.source_height, s.source_width);
    measure_current_picture(s);
    restore_picture(s);
    // A picture turned at its own width keeps that width: the window takes the box's height.
    size_window_to_box(s);
}

void show_pause_mark_or_nothing(AppState& s) {
    ControlProps mark = s.rt.control(PictureWindow, 锁定标记);
    const bool paused = s.practice.running && s.practice.paused;
    if (paused) mark.set_picture(Picture::from_image(pause_mark(16)));
    mark.set_visible(paused ? 1 : 0);
}

namespace {
// While the red dot stands for the picture, its pie: of a picture being fetched, else of a
// practice picture's time left; redrawn as a percent goes, and plain again once neither runs.
void show_marker_pie(AppState& s) {
    const int light = s.fetch.running ? 1000 - s.fetch.progress : s.countdown;  // thousandths; -1: none
    const int shows = light < 0 ? -1 : light / 10;
    if (shows == s.marker_pie || (shows != -1 && !s.rt.window(MarkerWindow).visible())) return;
    s.marker_pie = shows;
    s.rt.window(MarkerWindow)
        .set_background_picture(Picture::from_image(shows == -1 ? marker_background() : marker_time_left(light)));
}
}  // namespace

void apply_drawing_aids(AppState& s) {
    s.rt.control(PictureWindow, 图片框1).set_aids(aids_of(s));
    s.rt.hold_in_place(PictureWindow, s.window_locked == 1 || s.sampling);
    show_marker_pie(s);
}

}  // namespace vellora
