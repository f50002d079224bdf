// Click-through, hiding and showing the picture, and the red dot that stands for it.
#include <ostream>

#include "input/key_codes.h"
#include "support.h"

namespace vellora::testing {
namespace {

// Drives the program with simulated keys, mouse actions and menu choices, then compares what its
// windows and state variables show. One-action helpers taking Program& serve as the steps of the
// case tables, and seen() folds the outcome into a single comparable value. Each test, and each
// row of a table, starts its own Session, so no state carries over between cases. Within a case
// the order matters: the setup comes first, then the snapshots of bounds or picture, then the step
// being tested. ASSERTs stop a case whose setup did not take hold, so that the later EXPECTs
// cannot pass for the wrong reason.
constexpr int kEsc = 27;

// The program started on an 800 × 600 picture, window at 50, 50.
using Session = StartedOn800x600;

// Drags the picture by its box so that the window ends at left, top.
void drag_window_to(Program& p, int left, int top) {
    // The target is turned into a distance from where the window stands now. From 50, 50 to 120,
    // 90 the drag is 70, 40, starting at the point 10, 10 of the box.
    p.surface.drag(PictureWindow, 图片框1, 10, 10, left - p.window().left(), top - p.window().top());
}

struct Bounds4 {
    int left, top, width, height;
    bool operator==(const Bounds4&) const = default;
};
// Lets a failed EXPECT_EQ print the bounds in readable form, such as 130,170 880x660.
std::ostream& operator<<(std::ostream& out, const Bounds4& b) {
    return out << b.left << "," << b.top << " " << b.width << "x" << b.height;
}
Bounds4 window_bounds(Program& p) {
    return {p.window().left(), p.window().top(), p.window().width(), p.window().height()};
}
Bounds4 box_bounds(Program& p) { return {p.box().left(), p.box().top(), p.box().width(), p.box().height()}; }

// Which of the five states (closed, normal, hidden, click-through, click-through by key) holds.
struct Seen {
    bool open;
    int picture_visible;
    int marker_visible;
    // Read from the window itself, apart from click_through below, because the two can disagree:
    // entering by key makes the window let the mouse through while click_through stays 0.
    bool lets_mouse_through;
    int click_through;
    int closed;
    bool operator==(const Seen&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << "{open " << s.open << ", picture visible " << s.picture_visible << ", marker visible "
               << s.marker_visible << ", lets mouse through " << s.lets_mouse_through << ", click_through "
               << s.click_through << ", closed " << s.closed << "}";
}
Seen seen(Program& p) {
    // The values follow the order of Seen's fields. The window's state is asked about input only
    // when a picture is open; for a closed picture the && stops early and the field is false.
    return {p.picture_open(),
            p.window().visible(),
            p.marker().visible(),
            p.picture_open() && p.picture_state().transparent_for_input(),
            p.s.click_through,
            p.s.picture_window_closed};
}

constexpr Seen kNormal{true, 1, 0, false, 0, 0};
constexpr Seen kHidden{true, 0, 1, false, 0, 0};
constexpr Seen kThroughShown{true, 1, 1, true, 1, 0};
// Hiding in this state does not end click-through: the window still lets the mouse through and
// click_through stays 1, which is what sets it apart from kHidden.
constexpr Seen kThroughHidden{true, 0, 1, true, 1, 0};
// Differs from kThroughShown only in click_through, which the C key leaves at 0. That difference
// decides what Space on the marker does next.
constexpr Seen kByKey{true, 1, 1, true, 0, 0};
// With click_through at 0 and the picture visible, Space or a double-click on the marker hides the
// marker instead of the picture, and the window goes on letting the mouse through.
constexpr Seen kByKeyMarkerGone{true, 1, 0, true, 0, 0};
// The marker stays visible after closing, so the picture can be brought back from it.
constexpr Seen kClosed{false, 0, 1, false, 0, 1};

// Fills the arrange or enter step of cases that begin in the normal state.
void nothing(Program&) {}
void enter_by_menu(Program& p) { choose_in_picture_menu(p, "鼠标穿透"); }
void enter_by_key(Program& p) { p.surface.press_key(PictureWindow, kKeyC); }
void hide_by_menu(Program& p) { choose_in_picture_menu(p, "隐藏图片"); }
void close_by_esc(Program& p) { p.surface.key_down(PictureWindow, kEsc); }
void marker_space(Program& p) { p.surface.press_key(MarkerWindow, kKeySpace); }
void marker_c(Program& p) { p.surface.press_key(MarkerWindow, kKeyC); }
void marker_double_click(Program& p) { p.surface.double_click(MarkerWindow, "", 7, 7); }
void marker_show(Program& p) { choose_in_marker_menu(p, "显示图片"); }
void marker_release(Program& p) { choose_in_marker_menu(p, "解除穿透"); }

TEST(ClickThroughStates, EveryCommandLeadsToItsState) {
    struct Case {
        const char* name;
        // Plain function pointers, so a lambda in the table must capture nothing and work only
        // through the Program& it is given.
        void (*arrange)(Program&);
        void (*act)(Program&);
        Seen want;
    };
    // Each row gives the state to start from, the one command to run and the full state expected.
    // Esc out of click-through is written out instead of using kClosed, because click_through is
    // still 1 after closing.
    const Case cases[] = {
        {"normal, 鼠标穿透", nothing, enter_by_menu, kThroughShown},
        {"normal, C", nothing, enter_by_key, kByKey},
        {"normal, Ctrl+Shift+C", nothing,
         [](Program& p) { p.surface.press_key(PictureWindow, kKeyC, kCtrl + kShift); }, kByKey},

        {"normal, 隐藏图片", nothing, hide_by_menu, kHidden},
        {"normal, Ctrl+H", nothing, [](Program& p) { p.surface.press_key(PictureWindow, kKeyH, kCtrl); },
         kHidden},
        {"normal, Alt+double-click", nothing,
         [](Program& p) { p.surface.double_click(PictureWindow, 图片框1, 5, 5, kAlt); }, kHidden},

        {"hidden, 显示图片", hide_by_menu, marker_show, kNormal},
        {"hidden, Space on the marker", hide_by_menu, marker_space, kNormal},
        {"hidden, double-click on the marker", hide_by_menu, marker_double_click, kNormal},

        {"click-through, Space on the marker", enter_by_menu, marker_space, kThroughHidden},
        {"click-through, double-click on the marker", enter_by_menu, marker_double_click, kThroughHidden},
        {"click-through, 显示图片", enter_by_menu, marker_show, kThroughHidden},
        {"click-through, Ctrl+H", enter_by_menu,
         [](Program& p) { p.surface.press_key(PictureWindow, kKeyH, kCtrl); }, kThroughHidden},

        {"click-through by key, double-click on the marker", enter_by_key, marker_double_click, kByKeyMarkerGone},
        {"click-through by key, Space on the marker", enter_by_key, marker_space, kByKeyMarkerGone},

        {"click-through, 解除穿透", enter_by_menu, marker_release, kNormal},
        {"click-through, C on the marker", enter_by_menu, marker_c, kNormal},
        {"click-through by key, C on the marker", enter_by_key, marker_c, kNormal},
        {"click-through by key, 解除穿透", enter_by_key, marker_release, kNormal},

        {"normal, Esc", nothing, close_by_esc, kClosed},
        {"click-through, Esc", enter_by_menu, close_by_esc, {false, 0, 1, false, 1, 1}},
        {"closed, Space on the marker", close_by_esc, marker_space, kNormal},
        {"closed, C on the marker", close_by_esc, marker_c, kNormal},
        {"closed, double-click on the marker", close_by_esc, marker_double_click, kNormal},
        {"closed, 显示图片", close_by_esc, marker_show, kNormal},
        {"closed, 解除穿透", close_by_esc, marker_release, kNormal},
        {"closed from click-through, Space on the marker",
         [](Program& p) {
             // Leaves the program closed with click_through at 1. Reopening must clear that value
             // too, or the result would not equal kNormal.
             enter_by_menu(p);
             close_by_esc(p);
         },
         marker_space, kNormal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built inside the loop, after the trace: each row gets a program in the normal state, and
        // a failure reported while it starts still carries the row's name.
        Session run;
        c.arrange(run.p);
        c.act(run.p);
        EXPECT_EQ(seen(run.p), c.want);
    }
}

TEST(ClickThroughStates, EverySpaceOnTheMarkerTogglesThePictureInClickThrough) {
    Session run;
    Program& p = run.p;
    enter_by_menu(p);
    // Odd presses hide and even presses show: hidden, shown, hidden, shown. Going round twice
    // checks that coming back leaves the state able to toggle again, with the marker visible
    // throughout.
    for (int press = 1; press <= 4; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        marker_space(p);
        EXPECT_EQ(seen(p), press % 2 == 1 ? kThroughHidden : kThroughShown);
    }
}

TEST(ClickThroughStates, OnlyTheDoubleClickHideAlsoHidesTheInfoLabel) {
    struct Case {
        const char* name;
        void (*hide)(Program&);
        int label_visible;
    };
    const Case cases[] = {
        {"Alt+double-click", [](Program& p) { p.surface.double_click(PictureWindow, 图片框1, 5, 5, kAlt); }, 0},
        {"Ctrl+H", [](Program& p) { p.surface.press_key(PictureWindow, kKeyH, kCtrl); }, 1},
        {"隐藏图片", hide_by_menu, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session run;
        Program& p = run.p;
        p.surface.key_down(PictureWindow, kKeyF);  // held
        // The label must be showing first, or the 0 expected after the double-click would prove
        // nothing.
        ASSERT_EQ(p.rt.control(PictureWindow, 图像信息标签).visible(), 1);

        c.hide(p);
        ASSERT_EQ(p.window().visible(), 0);
        // The label's own visible value is read, not whether it can be seen on screen: it is still
        // 1 after Ctrl+H although the window holding it is hidden.
        EXPECT_EQ(p.rt.control(PictureWindow, 图像信息标签).visible(), c.label_visible);
    }
}

TEST(ClickThrough, EnteringKeepsThePictureAsItIsAndHandsTheFocusToTheMarker) {
    struct Case {
        const char* name;
        void (*enter)(Program&);
    };
    const Case cases[] = {{"鼠标穿透", enter_by_menu}, {"C", enter_by_key}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session run;
        Program& p = run.p;
        // The window is moved and its opacity changed so that neither has its starting value. A
        // reset to 50, 50 or to an opacity of 255 while entering would then show up below.
        drag_window_to(p, 120, 90);
        p.surface.press_key(PictureWindow, kKey0 + 3);
        const Bounds4 before = window_bounds(p);
        const Picture picture = p.box().picture();

        c.enter(p);
        EXPECT_TRUE(p.picture_state().transparent_for_input());
        // Windows applies a whole-window opacity only to layered windows, so this style has to
        // remain beside the one that lets the mouse through.
        EXPECT_TRUE(p.picture_state().ex_style & WS_EX_LAYERED);
        EXPECT_EQ(p.surface.focused(), MarkerWindow);
        EXPECT_EQ(p.marker().visible(), 1);
        EXPECT_EQ(p.window().visible(), 1);
        EXPECT_EQ(window_bounds(p), before);
        EXPECT_TRUE(p.box().picture().same_as(picture));
        EXPECT_EQ(p.picture_state().shown_opacity(), 75);
    }
}

// Every mouse action reaches the window beneath; none of the picture's mouse commands runs.
TEST(ClickThrough, MouseActionsOnAClickThroughWindowDoNothing) {
    Session run;
    Program& p = run.p;
    p.surface.press_key(PictureWindow, kKeyR);  // avoidance on: a plain move would move the window
    p.surface.key_down(PictureWindow, kKeyF);   // info label shown; a left-up would hide it
    enter_by_menu(p);
    // Taken once click-through is on, so that changes made by the setup, including the menu used
    // to enter, are not counted against the mouse actions that follow.
    const Bounds4 window_before = window_bounds(p);
    const Bounds4 box_before = box_bounds(p);
    const size_t menus_before = p.surface.menus().size();
    const int marker_left = p.marker().left();

    // Each action below has a visible effect to look for. In the normal state the wheel step would
    // grow the window to 880 × 660, Alt with a move would magnify the box, and Alt with a
    // double-click would hide the picture.
    p.surface.mouse_move(PictureWindow, 图片框1, 0, 0, kShift);
    p.surface.mouse_move(PictureWindow, 图片框1, 100, 100);
    p.surface.mouse_move(PictureWindow, 图片框1, 300, 200, kAlt);
    p.surface.mouse_move(PictureWindow, 图片框1, 100, 100, kCtrl);
    p.surface.wheel(PictureWindow, -120);
    p.surface.double_click(PictureWindow, 图片框1, 5, 5, kAlt);
    p.surface.right_down(PictureWindow, 图片框1, 5, 5);
    p.surface.left_up(PictureWindow, 图片框1, 5, 5);
    p.surface.drag(PictureWindow, 图片框1, 10, 10, 200, 150);

    EXPECT_EQ(p.s.alpha, 255);
    EXPECT_EQ(p.picture_state().shown_opacity(), 255);
    EXPECT_EQ(window_bounds(p), window_before);
    EXPECT_EQ(box_bounds(p), box_before);
    EXPECT_EQ(p.window().visible(), 1);
    EXPECT_EQ(p.surface.menus().size(), menus_before);
    EXPECT_EQ(p.rt.control(PictureWindow, 图像信息标签).visible(), 1);
    EXPECT_EQ(p.marker().left(), marker_left);
}

// The window is destroyed and built again: bounds come back from saved_bounds, a local
// magnification is gone and the window takes the mouse again.
TEST(ClickThroughRelease, RecreatesTheWindowAtItsBoundsWithoutMagnification) {
    struct Case {
        const char* name;
        void (*enter)(Program&);
        void (*release)(Program&);
    };
    // The last row releases a window that never was click-through; it is expected to come out just
    // like the others, magnification gone included.
    const Case cases[] = {
        {"鼠标穿透, then 解除穿透", enter_by_menu, marker_release},
        {"鼠标穿透, then C on the marker", enter_by_menu, marker_c},
        {"C, then C on the marker", enter_by_key, marker_c},
        {"C, then 解除穿透", enter_by_key, marker_release},
        {"not click-through, 解除穿透", nothing, marker_release},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session run;
        Program& p = run.p;
        drag_window_to(p, 130, 170);
        // One wheel step makes the window a tenth larger: 800 × 600 becomes 880 × 660.
        p.surface.wheel(PictureWindow, -120);                          // 880 × 660
        p.surface.mouse_move(PictureWindow, 图片框1, 100, 60, kAlt);  // box 980 wide at -50, -30
        const Bounds4 before = window_bounds(p);
        ASSERT_EQ(before, (Bounds4{130, 170, 880, 660}));
        // Confirms the box really is magnified, 980 against 880, before the release. Otherwise
        // finding it at 0, 0 with the window's size afterwards would say nothing.
        ASSERT_GT(p.box().width(), p.window().width());

        c.enter(p);
        c.release(p);
        ASSERT_TRUE(p.picture_open());
        EXPECT_EQ(window_bounds(p), before);
        EXPECT_EQ(box_bounds(p), (Bounds4{0, 0, 880, 660}));
        EXPECT_FALSE(p.picture_state().transparent_for_input());
        EXPECT_TRUE(p.picture_state().ex_style & WS_EX_LAYERED);
        EXPECT_EQ(p.s.click_through, 0);
        EXPECT_EQ(p.window().visible(), 1);
        EXPECT_EQ(p.marker().visible(), 0);
        EXPECT_EQ(p.surface.focused(), PictureWindow);
        // The last file must still name the same picture after the release.
        EXPECT_EQ(read_file(p.last_file()), run.path);
    }
}

TEST(ClickThroughRelease, ReadsThePictureAgainFromTheFileNamedInTheLastFile) {
    Session run;
    Program& p = run.p;
    // The callback is handed over before Home is pressed, as it has to be in place by the time the
    // effects window is open.
    p.surface.while_modal([&] { p.surface.mouse_move(EffectsWindow, 画板1, 1, 1); });
    p.surface.press_key(PictureWindow, kKeyHome);  // mirrored result shown
    ASSERT_EQ(p.s.effect_kind, 1);
    ASSERT_TRUE(p.box().picture().same_as(p.s.effect_result));
    // The new size differs from 800 × 600, so a picture read again can be told from one kept in
    // memory by its bytes, its source size and the title.
    make_jpeg(run.path, 400, 300);  // the file changes on disk meanwhile

    enter_by_key(p);
    marker_c(p);
    ASSERT_TRUE(p.picture_open());
    EXPECT_EQ(held_bytes(p.box().picture()), read_file(run.path));
    EXPECT_FALSE(p.box().picture().same_as(p.s.effect_result));
    EXPECT_TRUE(p.s.loaded_picture.same_as(p.box().picture()));
    EXPECT_EQ(p.s.source_width, 400);
    EXPECT_EQ(p.s.source_height, 300);
    EXPECT_EQ(p.window().title(), "Vellora －  原图大小：400  ×300");
    EXPECT_EQ(window_bounds(p), (Bounds4{50, 50, 800, 600}));  // saved bounds, not the new size
}

TEST(ClickThroughMarker, MenuOffersShowReleaseAndQuit) {
    Session run;
    Program& p = run.p;
    enter_by_key(p);
    p.surface.right_down(MarkerWindow, "", 1, 1);  // dismissed
    ASSERT_FALSE(p.surface.menus().empty());
    EXPECT_EQ(p.surface.menus().back().owner, MarkerWindow);
    EXPECT_EQ(p.surface.menus().back().captions, (std::vector<std::string>{"显示图片", "解除穿透", "完全退出"}));

    // Quitting ends the run, so the choice is made inside exit_code_of. An empty optional would
    // not equal 0, so the test also fails if no exit takes place.
    EXPECT_EQ(exit_code_of([&] { choose_in_marker_menu(p, "完全退出"); }), std::optional<int>(0));
}

// The marker sits at 35, 35 above a window at 50, 50; dragging it carries the window at
// +15/+15, and a marker pushed past the screen's left or top edge comes back to 0, pulling
// the window to 15.
TEST(ClickThroughMarker, DraggingTheMarkerCarriesThePictureWindow) {
    struct Case {
        int dx, dy;
        int marker_left, marker_top;
        int window_left, window_top;
    };
    // First row: 35 + 100 = 135 and 35 + 60 = 95, with the window 15 further at 150, 110. Second
    // row: 35 - 200 is below 0, so the marker stops at 0 and the window at 15, while the vertical
    // positions stay 35 and 50.
    const Case cases[] = {
        {100, 60, 135, 95, 150, 110},
        {-200, 0, 0, 35, 15, 50},
        {0, -100, 35, 0, 50, 15},
        {-50, -50, 0, 0, 15, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("drag by " + std::to_string(c.dx) + ", " + std::to_string(c.dy));
        Session run;
        Program& p = run.p;
        p.surface.mouse_move(PictureWindow, 图片框1, 5, 5);  // places the marker
        enter_by_key(p);
        // The rows' results are counted from 35, 35, so a marker placed elsewhere ends the test
        // here.
        ASSERT_EQ(p.marker().left(), 35);
        ASSERT_EQ(p.marker().top(), 35);

        p.surface.drag(MarkerWindow, "", 7, 7, c.dx, c.dy);
        EXPECT_EQ(p.marker().left(), c.marker_left);
        EXPECT_EQ(p.marker().top(), c.marker_top);
        EXPECT_EQ(p.window().left(), c.window_left);
        EXPECT_EQ(p.window().top(), c.window_top);
    }
}

// While the picture holds the focus the marker follows it, clamped at 0, and the clamp does
// not pull the window along.
TEST(ClickThroughMarker, PlacingTheMarkerNearTheScreenEdgeClampsItAtZero) {
    struct Case {
        int window_left, window_top;
        int marker_left, marker_top;
    };
    // The marker belongs 15 left of and above the window: 5 - 15 = -10 becomes 0, and 300 - 15 =
    // 285 stays. The last two rows sit on either side of the limit: 14 gives -1 and is clamped, 15
    // gives exactly 0 without it.
    const Case cases[] = {{5, 300, 0, 285}, {300, 8, 285, 0}, {14, 14, 0, 0}, {15, 15, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("window at " + std::to_string(c.window_left) + ", " + std::to_string(c.window_top));
        Session run;
        Program& p = run.p;
        drag_window_to(p, c.window_left, c.window_top);
        // A plain move over the picture makes the marker take its place; the window itself must
        // stay where it was dragged.
        p.surface.mouse_move(PictureWindow, 图片框1, 5, 5);
        EXPECT_EQ(p.marker().left(), c.marker_left);
        EXPECT_EQ(p.marker().top(), c.marker_top);
        EXPECT_EQ(p.window().left(), c.window_left);
        EXPECT_EQ(p.window().top(), c.window_top);
    }
}

}  // namespace
}  // namespace vellora::testing
