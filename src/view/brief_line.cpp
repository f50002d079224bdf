/*
 * Shows one short line at a time, over the visible picture or else in a note window beside the
 * visible marker, and takes it away after a delay; with neither visible, nothing is shown.
 */
#include "view/brief_line.h"

#include <algorithm>

#include "ui/names.h"

namespace vellora {

namespace {
constexpr int kBesideMarker = 4;

void hide_brief_lines(AppState& s) {
    if (s.rt.exists(PictureWindow)) s.rt.control(PictureWindow, 取色提示).set_visible(0);
    if (s.rt.exists(NoteWindow)) s.rt.destroy_window(NoteWindow);
}

// Right of the red dot, or left of it where the monitor ends, level with it.
void show_beside_marker(AppState& s, const std::string& text) {
    if (!s.rt.exists(NoteWindow)) s.rt.load_window(NoteWindow, false);
    s.rt.control(NoteWindow, 提示文字).set_title(text);
    const WindowProps marker = s.rt.window(MarkerWindow);
    const Bounds monitor = s.rt.monitor_of(MarkerWindow);
    const int width = s.rt.shown_size(NoteWindow).width;
    WindowProps note = s.rt.window(NoteWindow);
    const int right = marker.left() + marker.width() + kBesideMarker;
    // With a monitor from 0 to 1920, a marker at 1880 that is 30 wide and a note 100 wide, right
    // is 1914; 2014 passes the edge, so the note goes to 1776.
    note.set_left(right + width <= monitor.left + monitor.width ? right : marker.left() - kBesideMarker - width);
    note.set_top(std::max(monitor.top, marker.top()));
    note.set_visible(1);
}
}  // namespace

void show_brief_line(AppState& s, const std::string& text, std::chrono::milliseconds shown_for) {
    hide_brief_lines(s);
    if (s.rt.exists(PictureWindow) && s.rt.window(PictureWindow).visible()) {
        ControlProps line = s.rt.control(PictureWindow, 取色提示);
        line.set_title(text);
        line.set_visible(1);
    } else if (s.rt.window(MarkerWindow).visible()) {
        show_beside_marker(s, text);
    } else {
        return;
    }
    // Numbers this showing so that an earlier line's timer, still running, finds a different count
    // and leaves the newer line alone.
    const int shown = ++s.brief_line_shows;
    s.rt.after(shown_for, [&s, shown] {
        if (s.brief_line_shows == shown) hide_brief_lines(s);
    });
}

}  // namespace vellora
