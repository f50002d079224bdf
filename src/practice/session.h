// Timed practice: the pictures of the shown picture's folder, shuffled, each shown for its
// schedule's time with a countdown over it (or in the red dot while the picture does not show),
// then a review of what was drawn. A user who never starts a session sees nothing of it.
#pragma once

#include "app/app_state.h"

namespace vellora {

// The menu's schedule (practice_schedules()); while a session runs, its pictures take that time
// from the one shown on, which starts anew.
void start_practice(AppState& s, int schedule);
// T: starts with the schedule started last, or ends the session.
void toggle_practice(AppState& s);
// P and 暂停/继续: the time stops, with a pause mark where the padlock shows, or goes on.
void toggle_practice_pause(AppState& s);
// 结束练习, T, or the schedule's end: the session's line goes to the history and its review shows.
void end_practice(AppState& s);
bool practice_running(const AppState& s);
// The arrows while the picture is fully shown: the session's next or previous picture, its time
// anew. Up and down do nothing.
void practice_step(AppState& s, int key);
// The program ends: a session under way goes to the history, with no review.
void record_practice_on_exit(AppState& s);

// The picture window closed (Esc): the session ends as with T, unless the window is made anew at
// once (leaving click-through).
void end_practice_if_closed(AppState& s);

// The review window; Esc closes it as it closes every window but the red dot.
void close_review(AppState& s);
void on_thumbnail_down(AppState& s, int index);
// A click (not a drag of the window) opens the thumbnail's picture as an open would.
void on_thumbnail_up(AppState& s, int index);

}  // namespace vellora
