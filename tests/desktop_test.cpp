// The program on the desktops people have: several monitors, moves and resizes made by the
// window manager, an installed copy that cannot write beside itself, and the end of a session.
#include <filesystem>

#include "input/key_codes.h"
#include "platform/events.h"
#include "platform/screens.h"
#include "support.h"

namespace vellora::testing {
namespace {

namespace fs = std::filesystem;

// Two 1920 × 1080 monitors side by side, the primary one on the left.
const std::vector<Bounds> kSideBySide{{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
// A smaller monitor left of the primary one: its coordinates are negative.
const std::vector<Bounds> kSmallOnTheLeft{{0, 0, 1920, 1080}, {-1280, 0, 1280, 720}};
// A smaller monitor right of the primary one: below it lies a corner that no monitor shows.
const std::vector<Bounds> kSmallOnTheRight{{0, 0, 1920, 1080}, {1920, 0, 1280, 720}};

TEST(Screens, DesktopSpansEveryMonitor) {
    EXPECT_EQ(desktop_of(kSideBySide), (Bounds{0, 0, 3840, 1080}));
    EXPECT_EQ(desktop_of(kSmallOnTheLeft), (Bounds{-1280, 0, 3200, 1080}));
}

// What of a picture box can be seen: the part inside its window and on a monitor, in the box's
// own coordinates, where a magnified box reaches past its window and a big window past the screen.
TEST(Screens, SeenPartOfABox) {
    struct Case {
        const char* what;
        std::vector<Bounds> monitors;
        Bounds window, box, seen;
    };
    const Case cases[] = {
        {"a window inside the screen, the box filling it", {{0, 0, 1920, 1080}}, {50, 50, 800, 600},
         {0, 0, 800, 600}, {0, 0, 800, 600}},
        {"a big picture at its own size, mostly off the screen", {{0, 0, 1920, 1080}}, {50, 50, 6000, 4000},
         {0, 0, 6000, 4000}, {0, 0, 1870, 1030}},
        {"a magnified box reaching past its window on every side", {{0, 0, 1920, 1080}}, {100, 100, 800, 600},
         {-400, -300, 1600, 1200}, {400, 300, 800, 600}},
        {"a window across two monitors", kSideBySide, {1800, 100, 400, 300}, {0, 0, 400, 300},
         {0, 0, 400, 300}},
        {"a window above the screen: only its lower part", {{0, 0, 1920, 1080}}, {100, -200, 400, 300},
         {0, 0, 400, 300}, {0, 200, 400, 100}},
        {"a window off every monitor", {{0, 0, 1920, 1080}}, {3000, 100, 400, 300}, {0, 0, 400, 300}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(seen_in_box(c.monitors, c.window, c.box), c.seen);
    }
}

TEST(Screens, MonitorHoldingMostOfTheWindow) {
    struct Case {
        const char* what;
        Bounds window;
        Bounds monitor;
    };
    const Case cases[] = {
        {"inside the right one", {2400, 100, 400, 300}, kSideBySide[1]},
        {"more on the left one", {1700, 100, 400, 300}, kSideBySide[0]},
        {"more on the right one", {1800, 100, 400, 300}, kSideBySide[1]},
        {"half on each: the primary one", {1720, 100, 400, 300}, kSideBySide[0]},
        {"below both, nearer the right one", {3000, 1500, 400, 300}, kSideBySide[1]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(monitor_holding(kSideBySide, c.window), c.monitor);
    }
}

// The program on an 800 × 600 picture, shown at 400 × 300.
class Desktop : public ::testing::Test {
protected:
    StartedOn800x600 run;
    Program& p = run.p;
    void SetUp() override { p.window().set_width(400); }
    void place(int left, int top) {
        const Box w = window_of(p);
        p.surface.place_by_system(PictureWindow, {left, top, w.width, w.height});
    }
};

// Moved by the window manager, as a drag or a keyboard move would: the rules keep the window
// reachable on the whole desktop, not on the primary monitor alone.
TEST_F(Desktop, WindowStaysReachableAnywhereOnTheDesktop) {
    struct Case {
        const char* what;
        std::vector<Bounds> monitors;
        int left, top;
        int kept_left, kept_top;
    };
    const Case cases[] = {
        {"on the right monitor", kSideBySide, 2400, 300, 2400, 300},
        {"left edge at the desktop's right edge", kSideBySide, 3840, 300, 3840, 300},
        {"past the desktop's right edge", kSideBySide, 3841, 300, 3830, 300},
        {"on a monitor left of the primary", kSmallOnTheLeft, -1000, 100, -1000, 100},
        {"past that monitor's left edge", kSmallOnTheLeft, -1675, 100, -1670, 100},
        {"in the corner no monitor shows", kSmallOnTheRight, 2500, 900, 2500, 710},
        {"on the smaller monitor", kSmallOnTheRight, 2500, 400, 2500, 400},
        {"one screen, as ever", {{0, 0, 1280, 720}}, 1281, 50, 1270, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.surface.set_monitors(c.monitors);
        place(100, 100);
        place(c.left, c.top);
        EXPECT_EQ(window_of(p), (Box{c.kept_left, c.kept_top, 400, 300}));
    }
}

TEST_F(Desktop, GrowingIsBoundByTheMonitorHoldingTheWindow) {
    p.surface.set_monitors(kSmallOnTheRight);
    place(1950, 50);
    p.window().set_width(1100);
    p.surface.press_key(PictureWindow, kKeyNumpadPlus);
    EXPECT_EQ(p.window().width(), 1280);  // 1375 is more than the small monitor's width

    place(100, 50);
    p.surface.press_key(PictureWindow, kKeyNumpadPlus);
    EXPECT_EQ(p.window().width(), 1600);  // 1280 × 5/4, within the primary's 1920
}

// Avoidance stops at the edges of the monitor the window is on; on the primary monitor those
// are the screen's edges, as before.
TEST_F(Desktop, AvoidanceStopsAtTheEdgesOfItsMonitor) {
    struct Case {
        const char* what;
        int left, top;
        int x, y;  // the pointer in the picture
        int to_left, to_top;
    };
    const Case cases[] = {
        {"right monitor, pushed against its right edge", 3437, 300, 10, 10, 3440, 305},
        {"right monitor, pushed against its left edge", 1922, 300, 390, 10, 1920, 305},
        {"primary monitor, pushed against the shared edge", 1517, 300, 10, 10, 1520, 305},
        {"right monitor, pushed against its bottom edge", 2400, 777, 10, 10, 2405, 780},
    };
    p.surface.set_monitors(kSideBySide);
    p.surface.press_key(PictureWindow, kKeyR);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place(c.left, c.top);
        p.surface.mouse_move(PictureWindow, 图片框1, c.x, c.y);
        EXPECT_EQ(window_of(p), (Box{c.to_left, c.to_top, 400, 300}));
    }
}

TEST_F(Desktop, RedDotFollowsOntoAMonitorLeftOfThePrimary) {
    p.surface.set_monitors(kSmallOnTheLeft);
    place(-1000, 100);
    p.surface.mouse_move(PictureWindow, 图片框1, 10, 10);
    EXPECT_EQ(p.marker().left(), -1015);
    EXPECT_EQ(p.marker().top(), 85);
}

// What the window manager does to the window is what the program then works from: a wheel step
// after an outside move keeps the new place, and an outside resize is fitted like any other.
TEST_F(Desktop, OutsideMovesAndResizesAreTheProgramsToo) {
    place(300, 200);
    EXPECT_EQ(window_of(p), (Box{300, 200, 400, 300}));
    p.surface.wheel(PictureWindow, -120);
    EXPECT_EQ(window_of(p), (Box{300, 200, 480, 360}));

    p.surface.place_by_system(PictureWindow, {300, 200, 640, 100});
    EXPECT_EQ(window_of(p), (Box{300, 200, 640, 480}));  // the height follows the picture
    EXPECT_EQ(box_of(p), (Box{0, 0, 640, 480}));
    EXPECT_EQ(p.s.fit_width, 640);
}

// A window manager that will not take the fitted height (it keeps the window inside the screen,
// say) answers the fit with its own height again; the program then holds what the screen shows
// instead of fitting for ever.
TEST_F(Desktop, SystemThatRefusesTheFitIsBelievedTheSecondTime) {
    p.surface.place_by_system(PictureWindow, {50, 50, 400, 250});
    EXPECT_EQ(window_of(p), (Box{50, 50, 400, 300}));  // fitted once
    p.surface.place_by_system(PictureWindow, {50, 50, 400, 250});
    EXPECT_EQ(window_of(p), (Box{50, 50, 400, 250}));  // refused: what the screen shows
    p.surface.wheel(PictureWindow, -120);
    EXPECT_EQ(window_of(p), (Box{50, 50, 480, 360}));  // the next step fits again
}

TEST_F(Desktop, EchoOfTheProgramsOwnWriteRaisesNothing) {
    int moves = 0;
    p.rt.on(PictureWindow, "", Event::Moved, [&](const EventArgs&) { ++moves; });
    place(50, 50);
    EXPECT_EQ(moves, 0);
    place(60, 50);
    EXPECT_EQ(moves, 1);
}

// The start-up dialog cancelled while the last-file file names a missing picture leaves the
// picture unmeasured: resizing keeps the window's height rather than collapsing it to a line.
TEST(UnmeasuredPicture, ResizedWindowKeepsItsHeight) {
    Program p;
    TempDir elsewhere;
    write_file(p.last_file(), elsewhere.file("gone.jpg"));
    ASSERT_FALSE(p.start().has_value());
    ASSERT_EQ(p.s.aspect, 0.0f);
    const int height = p.window().height();
    ASSERT_GT(height, 0);
    p.surface.wheel(PictureWindow, 120);
    EXPECT_EQ(p.window().width(), 265);
    EXPECT_EQ(p.window().height(), height);
    EXPECT_EQ(p.box().height(), height);
}

// An installed copy: the program's folder cannot be written, so the last-file file lives in the
// user's folder, which is made when missing, and the next start reads it back from there.
TEST(InstalledCopy, LastFileLivesInTheUsersFolder) {
    TempDir pictures;
    const std::string first = make_jpeg(pictures.file("first.jpg"), 64, 48);
    const std::string second = make_jpeg(pictures.file("second.jpg"), 80, 60);
    TempDir user;
    const std::string config = user.file("config/vellora");
    const std::string locked = pictures.file("not-writable/bin");  // no such folder to write in

    Program p;
    p.rt.set_program_dir(locked);
    p.rt.set_config_dir(config);
    p.surface.answer_dialog(first);
    ASSERT_FALSE(p.start().has_value());
    p.surface.press_key(PictureWindow, kKeyRight);
    ASSERT_EQ(p.s.current_path, second);
    EXPECT_EQ(exit_code_of([&] { p.surface.press_key(PictureWindow, kKeyX); }), 0);
    EXPECT_EQ(read_file(config + "/上次文件.txt"), second);
    EXPECT_FALSE(fs::exists(as_path(locked)));

    Program next;
    next.rt.set_program_dir(locked);
    next.rt.set_config_dir(config);
    ASSERT_FALSE(next.start().has_value());
    EXPECT_EQ(next.s.current_path, second);
    EXPECT_TRUE(next.surface.dialogs().empty());
}

TEST(InstalledCopy, WritableProgramFolderKeepsTheFileBesideTheProgram) {
    StartedOn800x600 run;
    Program& p = run.p;
    EXPECT_EQ(exit_code_of([&] { p.surface.press_key(PictureWindow, kKeyX); }), 0);
    EXPECT_EQ(read_file(p.last_file()), run.path);
    EXPECT_FALSE(fs::exists(as_path(p.config_dir.file("上次文件.txt")))) << "beside the program alone";
}

// Logging out, a signal or a lost display end the program as closing the picture does: the
// picture stepped to is remembered and the program ends with code 0.
TEST(SessionEnd, RemembersTheLastPictureAndEndsNormally) {
    TempDir pictures;
    const std::string first = make_jpeg(pictures.file("a.jpg"), 64, 48);
    const std::string second = make_jpeg(pictures.file("b.jpg"), 80, 60);
    Program p;
    p.start_with(first);
    p.surface.press_key(PictureWindow, kKeyRight);
    EXPECT_EQ(exit_code_of([&] { p.rt.end_session(); }), 0);
    EXPECT_EQ(read_file(p.last_file()), second);
}

}  // namespace
}  // namespace vellora::testing
