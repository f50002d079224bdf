// Always-on-top, and the avoidance mode in which the window steps away from the pointer.
#include <algorithm>

#include "input/key_codes.h"
#include "support.h"

namespace vellora::testing {
namespace {

// The program started on an 800 × 600 picture: box 800 × 600, so its middle is 400, 300.
using Session = StartedOn800x600;

// C on the picture, then C on the marker, leaves a newly created picture window behind. Callers
// use it to tell what a new window resets, the always-on-top flag, from what the program state
// keeps, avoid_mode.
void release_by_marker_c(Program& p) {
    p.surface.press_key(PictureWindow, kKeyC);
    p.surface.press_key(MarkerWindow, kKeyC);
}

TEST(Stacking, BAndTheMenuFlipAlwaysOnTopEachTime) {
    Session run;
    Program& p = run.p;
    struct Step {
        const char* name;
        void (*toggle)(Program&);
        int on_top;
    };
    const Step steps[] = {
        {"B", [](Program& q) { q.surface.press_key(PictureWindow, kKeyB); }, 0},
        {"前置后置", [](Program& q) { choose_in_picture_menu(q, "前置后置"); }, 1},
        {"Ctrl+B", [](Program& q) { q.surface.press_key(PictureWindow, kKeyB, kCtrl); }, 0},
        {"前置后置 again", [](Program& q) { choose_in_picture_menu(q, "前置后置"); }, 1},
        {"Alt+Shift+B", [](Program& q) { q.surface.press_key(PictureWindow, kKeyB, kAlt + kShift); }, 0},
    };
    ASSERT_EQ(p.window().always_on_top(), 1);
    // The rows share one session, so each value builds on the row before: from 1, the five toggles
    // give 0, 1, 0, 1, 0. Adding or removing a row flips the values expected after it.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.toggle(p);
        EXPECT_EQ(p.window().always_on_top(), step.on_top);
    }
}

TEST(Stacking, RecreatedWindowIsOnTopAgain) {
    Session run;
    Program& p = run.p;
    // Turned off first, so that the 1 read after the recreation cannot be left over from the old
    // window.
    p.surface.press_key(PictureWindow, kKeyB);
    ASSERT_EQ(p.window().always_on_top(), 0);

    release_by_marker_c(p);
    ASSERT_TRUE(p.picture_open());
    EXPECT_EQ(p.window().always_on_top(), 1);
}

TEST(Stacking, RAndTheMenuToggleAvoidanceWhichOutlivesTheWindowAndThePicture) {
    Session run;
    Program& p = run.p;
    std::string other = make_jpeg(run.pictures.file("b.jpg"), 400, 300);
    ASSERT_EQ(p.s.avoid_mode, 0);

    p.surface.press_key(PictureWindow, kKeyR);
    EXPECT_EQ(p.s.avoid_mode, 1);
    choose_in_picture_menu(p, "图片避让");
    EXPECT_EQ(p.s.avoid_mode, 0);
    p.surface.press_key(PictureWindow, kKeyR, kAlt);
    EXPECT_EQ(p.s.avoid_mode, 1);

    release_by_marker_c(p);
    EXPECT_EQ(p.s.avoid_mode, 1);

    p.surface.answer_dialog(other);
    choose_in_picture_menu(p, "打开图片");
    // Without this check a picture that failed to open would leave avoid_mode at 1, and the last
    // expectation would pass for nothing.
    ASSERT_EQ(p.s.current_path, other);
    EXPECT_EQ(p.s.avoid_mode, 1);
}

// One unmodified move over the box with avoidance on: 5 pixels away on each axis, held at the
// screen's edges; the marker then follows the window (clamped at 0).
TEST(StackingAvoidance, WindowStepsAwayFromThePointerAndStopsAtTheScreenEdges) {
    // A pointer at or before the middle adds 5 on that axis, one past it takes 5 off. Only the
    // edge ahead of the move limits it: 1117 + 5 = 1122 is held at 1920 - 800 = 1120, and 2 - 5 =
    // -3 at 0. On the 600 wide screen the right-hand limit is 600 - 800 = -200, so 55 becomes
    // -200, while -205 on the way left becomes 0.
    struct Case {
        const char* name;
        int screen_width, screen_height;
        int left, top;
        int x, y;
        int want_left, want_top;
    };
    const Case cases[] = {
        {"pointer on the middle column and row moves right and down", 1920, 1080, 500, 300, 400, 300, 505, 305},
        {"pointer just past the middle moves left and up", 1920, 1080, 500, 300, 401, 301, 495, 295},
        {"left 2, pointer in the right half", 1920, 1080, 2, 300, 600, 100, 0, 305},
        {"top 2, pointer in the lower half", 1920, 1080, 500, 2, 100, 500, 505, 0},
        {"right edge 3 px from the screen's", 1920, 1080, 1117, 300, 100, 301, 1120, 295},
        {"bottom edge 3 px from the screen's", 1920, 1080, 500, 477, 401, 100, 495, 480},
        {"top-left corner, pointer right and low", 1920, 1080, 0, 0, 600, 400, 0, 0},
        {"wider and taller than the screen, pointer left and high", 600, 400, 50, 50, 100, 100, -200, -200},
        {"wider and taller than the screen, pointer right and low", 600, 400, -200, -200, 600, 500, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // R toggles, so each row needs its own session; in a shared one the second row would
        // switch avoidance off.
        Session run;
        Program& p = run.p;
        p.surface.set_screen_size(c.screen_width, c.screen_height);
        p.window().set_left(c.left);
        p.window().set_top(c.top);
        p.surface.press_key(PictureWindow, kKeyR);
        ASSERT_EQ(p.s.avoid_mode, 1);
        // The expected values count from the row's own position, so neither the placing nor the
        // key press may have shifted the window.
        ASSERT_EQ(p.window().left(), c.left);
        ASSERT_EQ(p.window().top(), c.top);

        p.surface.mouse_move(PictureWindow, 图片框1, c.x, c.y);
        EXPECT_EQ(p.window().left(), c.want_left);
        EXPECT_EQ(p.window().top(), c.want_top);
        // The marker sits 15 pixels left of and above the window: 505 gives 490, while 0 and -200
        // both give 0.
        EXPECT_EQ(p.marker().left(), std::max(c.want_left - 15, 0));
        EXPECT_EQ(p.marker().top(), std::max(c.want_top - 15, 0));
    }
}

// Ctrl, Shift or Alt alone runs the width, opacity or magnifier command instead; every other
// modifier state, none included, avoids.
TEST(StackingAvoidance, OnlyASingleCtrlShiftOrAltStopsTheFlight) {
    struct Case {
        int modifiers;
        bool avoids;
    };
    const Case cases[] = {
        {0, true},
        {kCtrl, false},
        {kShift, false},
        {kAlt, false},
        {kCtrl + kShift, true},
        {kCtrl + kAlt, true},
        {kShift + kAlt, true},
        {kCtrl + kShift + kAlt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("modifiers " + std::to_string(c.modifiers));
        Session run;
        Program& p = run.p;
        p.window().set_left(500);
        p.window().set_top(300);
        p.surface.press_key(PictureWindow, kKeyR);

        // 100, 100 lies before the middle on both axes, so a step shows as +5 on each.
        p.surface.mouse_move(PictureWindow, 图片框1, 100, 100, c.modifiers);
        EXPECT_EQ(p.window().left(), c.avoids ? 505 : 500);
        EXPECT_EQ(p.window().top(), c.avoids ? 305 : 300);
    }
}

}  // namespace
}  // namespace vellora::testing
