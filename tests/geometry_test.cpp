// How the picture box and its window hold together: the fit, keeping the window reachable, the
// window zooms, the picture zooms, the magnifier and the pan.
#include <array>
#include <functional>

#include "input/key_codes.h"
#include "platform/events.h"
#include "support.h"

namespace vellora::testing {
namespace {

using Box = std::array<int, 4>;  // left, top, width, height

Box bounds_of(ControlProps c) { return {c.left(), c.top(), c.width(), c.height()}; }

// A 400 × 300 picture (aspect 0.75) in a window of the same size at 50, 50.
class Geometry : public ::testing::Test {
protected:
    void SetUp() override {
        p.start_with(make_jpeg(pictures.file("p.jpg"), 400, 300));
        ASSERT_EQ(bounds_of(p.box()), (Box{0, 0, 400, 300}));
    }

    void key(int code, int modifiers = 0) { p.surface.press_key(PictureWindow, code, modifiers); }
    void alt_move(int x, int y) { p.surface.mouse_move(PictureWindow, 图片框1, x, y, kAlt); }

    // The picture box spans the window, which is as high as the box.
    void expect_fitted(int width) {
        EXPECT_EQ(p.window().width(), width);
        EXPECT_EQ(bounds_of(p.box()), (Box{0, 0, width, width * 3 / 4}));
        EXPECT_EQ(p.window().height(), width * 3 / 4);
        EXPECT_EQ(p.s.fit_width, width);
    }

    Program p;
    TempDir pictures;
};

TEST_F(Geometry, SizeChangeFitsThePictureToTheWidth) {
    struct Case {
        int written;
        int width;
    };
    const Case cases[] = {{345, 345}, {401, 401}, {15, 20}, {1, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        p.window().set_width(c.written);
        expect_fitted(c.width);
    }
}

TEST_F(Geometry, MovedWindowKeepsTenPixelsOnTheScreen) {
    struct Case {
        const char* what;
        int left, top;  // where the drag puts the window
        int kept_left, kept_top;
    };
    // Screen 1280 × 720, window 400 × 300.
    const Case cases[] = {
        {"left edge at the screen width", 1280, 50, 1280, 50},
        {"left edge one past it", 1281, 50, 1270, 50},
        {"five pixels left on the left", -395, 50, -390, 50},
        {"ten pixels left on the left", -390, 50, -390, 50},
        {"top edge at the screen height", 50, 720, 50, 720},
        {"top edge one past it", 50, 721, 50, 710},
        {"five pixels left at the top", 50, -295, 50, -290},
        {"ten pixels left at the top", 50, -290, 50, -290},
        {"off past both far edges", 3000, 2000, 1270, 710},
        {"off past both near edges", -2000, -2000, -390, -290},
    };
    p.surface.set_screen_size(1280, 720);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int from_left = p.window().left(), from_top = p.window().top();
        p.surface.drag(PictureWindow, 图片框1, 10, 10, c.left - from_left, c.top - from_top);
        EXPECT_EQ(p.window().left(), c.kept_left);
        EXPECT_EQ(p.window().top(), c.kept_top);
        EXPECT_EQ(p.window().width(), 400);
    }
}

TEST_F(Geometry, QuarterStepsRoundDownAndStayInBounds) {
    struct Case {
        int from;
        int key;
        int to;
    };
    // Screen 1920 wide.
    const Case cases[] = {
        {345, kKeyMinus, 258},        {258, kKeyNumpadPlus, 322}, {21, kKeyMinus, 20},
        {20, kKeyMinus, 20},          {1537, kKeyNumpadPlus, 1920}, {1600, kKeyNumpadPlus, 1920},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.key == kKeyMinus ? " minus" : " plus"));
        p.window().set_width(c.from);
        key(c.key);
        expect_fitted(c.to);
    }
}

TEST_F(Geometry, ZoomingOutNeverLeavesThePictureNarrowerThanTheWindow) {
    struct Case {
        const char* what;
        std::function<void()> zoom_in;
        Box zoomed;
        Box after;
    };
    const Case cases[] = {
        {"30 pixels wider", [&] { alt_move(30, 0); }, {-15, 0, 430, 322}, {0, 0, 400, 300}},
        {"100 pixels wider",
         [&] {
             key(kKeyPageDown);
             key(kKeyPageDown);
         },
         {-50, -50, 500, 375},
         {-25, -25, 450, 337}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.zoom_in();
        ASSERT_EQ(bounds_of(p.box()), c.zoomed);
        key(kKeyPageUp);
        EXPECT_EQ(bounds_of(p.box()), c.after);
        EXPECT_EQ(p.window().width(), 400);
        EXPECT_EQ(p.window().height(), 300);
    }
}

TEST_F(Geometry, MagnifierFollowsThePointer) {
    struct Case {
        int x, y;
        Box box;
    };
    const Case cases[] = {
        {0, 0, {0, 0, 400, 300}},
        {5, 0, {-2, 0, 405, 303}},       // half of -5 is cut toward zero
        {3, -7, {-1, 0, 403, 302}},      // left -1.5 cut to -1; top 3 brought back to 0
        {-40, 0, {0, 0, 400, 300}},      // never narrower than the window
        {30, 700, {-15, 0, 430, 322}},   // bottom would rise into the window: top back to 0
        {100, 60, {-50, -30, 500, 375}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        alt_move(c.x, c.y);
        EXPECT_EQ(bounds_of(p.box()), c.box);
        EXPECT_EQ(p.window().width(), 400);
        EXPECT_EQ(p.window().height(), 300);
    }
}

TEST_F(Geometry, PanStopsAtThePictureEdges) {
    struct Case {
        int x, y;  // where the magnifier was set
        int key;
        int presses;
        int left, top;
    };
    // Magnified at 20, 10: box 420 × 315 at -10, -5, less than a step from every edge.
    // Magnified at 100, 100: box 500 × 375 at -50, -50, a whole step from every edge.
    const Case cases[] = {
        {20, 10, kKeyUp, 1, -10, 0},      {20, 10, kKeyDown, 1, -10, -15},
        {20, 10, kKeyDown, 2, -10, -15},  {20, 10, kKeyLeft, 1, 0, -5},
        {20, 10, kKeyRight, 1, -20, -5},  {100, 100, kKeyRight, 1, -65, -50},
        {100, 100, kKeyDown, 1, -50, -65}, {100, 100, kKeyUp, 1, -50, -35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " key " +
                     std::to_string(c.key) + " x" + std::to_string(c.presses));
        alt_move(c.x, c.y);
        const Box magnified = bounds_of(p.box());
        for (int i = 0; i < c.presses; ++i) key(c.key);
        EXPECT_EQ(bounds_of(p.box()), (Box{c.left, c.top, magnified[2], magnified[3]}));
        EXPECT_EQ(p.window().width(), 400);
    }
}

// Whatever zoomed the picture, the next change of the window's size fits it again.
TEST_F(Geometry, SizeChangeAfterAPictureZoomFitsThePictureAgain) {
    struct Action {
        const char* what;
        std::function<void()> act;
    };
    const Action zooms[] = {
        {"Page Down", [&] { key(kKeyPageDown); }},
        {"Page Down twice, Page Up",
         [&] {
             key(kKeyPageDown);
             key(kKeyPageDown);
             key(kKeyPageUp);
         }},
        {"Alt wheel toward the user", [&] { p.surface.wheel(PictureWindow, -120, kAlt); }},
        {"Alt move", [&] { alt_move(60, 40); }},
    };
    const Action resizes[] = {
        {"wheel", [&] { p.surface.wheel(PictureWindow, 120); }},
        {"Ctrl wheel", [&] { p.surface.wheel(PictureWindow, -120, kCtrl); }},
        {"minus key", [&] { key(kKeyMinus); }},
        {"plus key", [&] { key(kKeyNumpadPlus); }},
        {"Ctrl move", [&] { p.surface.mouse_move(PictureWindow, 图片框1, 300, 10, kCtrl); }},
    };
    for (const Action& zoom : zooms) {
        for (const Action& resize : resizes) {
            SCOPED_TRACE(std::string(zoom.what) + ", then " + resize.what);
            p.window().set_width(400);
            zoom.act();
            ASSERT_NE(bounds_of(p.box()), (Box{0, 0, 400, 300}));
            resize.act();
            ASSERT_NE(p.window().width(), 400);
            expect_fitted(p.window().width());
        }
    }
}

// A picture too large to show whole opens at the largest size that keeps both sides within
// 8192 pixels, and no step grows the window or the picture past it; pictures within the bound
// open at their own size as ever.
// A picture at its own width is exactly its own height, however its proportions round in 32
// bits (127 × 64 and 2400 × 2000 would each lose a row), and scaled heights come from its exact
// sides: half of 127 × 64 is 63 × 31, as 63 × 64 / 127 floors.
TEST(OwnSize, APictureAtItsOwnWidthIsExactlyItsOwnHeight) {
    TempDir pictures;
    const struct {
        int width, height, half_height;
    } cases[] = {{127, 64, 31}, {2400, 2000, 1000}, {300, 200, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Program p;
        p.start_with(make_bmp(pictures.file(std::to_string(c.width) + ".bmp"), c.width, c.height));
        EXPECT_EQ(window_of(p), (testing::Box{50, 50, c.width, c.height}));
        EXPECT_EQ(box_of(p), (testing::Box{0, 0, c.width, c.height}));
        p.window().set_width(c.width / 2);
        EXPECT_EQ(window_of(p).height, c.half_height);
        p.window().set_width(c.width);
        EXPECT_EQ(window_of(p).height, c.height);
    }
}

TEST(LargestSide, PicturesPastTheBoundOpenWithinItAndNoStepGrowsPastIt) {
    struct Case {
        const char* what;
        int width, height;
        testing::Box opened;
    };
    const Case cases[] = {
        {"wide", 9000, 90, {50, 50, 8192, 81}},
        {"tall", 90, 9000, {50, 50, 81, 8100}},  // floor(8192 / 100) wide, 100 × as high
        {"at the bound", 8192, 64, {50, 50, 8192, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir pictures;
        Program p;
        p.start_with(make_jpeg(pictures.file("big.jpg"), c.width, c.height));
        EXPECT_EQ(p.s.source_width, c.width);
        EXPECT_EQ(window_of(p), c.opened);
        EXPECT_EQ(box_of(p), (testing::Box{0, 0, c.opened.width, c.opened.height}));

        p.surface.wheel(PictureWindow, -120);  // toward the user: grow
        EXPECT_EQ(window_of(p), c.opened);
        p.surface.press_key(PictureWindow, kKeyPageDown);  // magnify
        EXPECT_LE(p.box().width(), 8192);
        EXPECT_LE(p.box().height(), 8192);
        p.surface.wheel(PictureWindow, 120);   // shrink, then restore the own size
        p.surface.press_key(PictureWindow, kKeyH);
        EXPECT_EQ(window_of(p), c.opened);
        EXPECT_EQ(box_of(p), (testing::Box{0, 0, c.opened.width, c.opened.height}));
    }
}

// Pictures so narrow (or, turned, so flat) that the narrowest window and the largest side cannot
// both hold: the narrowest width wins, the box stops at the largest side, and every size change
// settles at once, opened, stepped onto or turned. Such a picture used to make the fit undo
// itself until the stack ran out.
TEST(LargestSide, NarrowestWidthWinsWhereBothBoundsCannotHold) {
    struct Case {
        const char* what;
        int width, height;
        int turns;  // ']' presses after it is shown
        testing::Box shown;
    };
    const Case cases[] = {
        {"1 x 410", 1, 410, 0, {50, 50, 20, 8192}},
        {"1 x 20000", 1, 20000, 0, {50, 50, 20, 8192}},
        {"20000 x 1", 20000, 1, 0, {50, 50, 8192, 1}},
        {"1000 x 2 turned once", 1000, 2, 1, {50, 50, 20, 8192}},
        {"1000 x 2 turned three times", 1000, 2, 3, {50, 50, 20, 8192}},
        {"1000 x 2 turned back at the width it was turned to", 1000, 2, 2, {50, 50, 20, 1}},
    };
    for (const bool stepped_onto : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (stepped_onto ? ", stepped onto" : ", opened"));
            TempDir pictures;
            const std::string odd = make_jpeg(pictures.file("b.jpg"), c.width, c.height);
            Program p;
            if (stepped_onto) {
                // From a picture as wide as the odd one opens, so the step keeps the width.
                p.start_with(make_jpeg(pictures.file("a.jpg"), std::min(c.width, 8192), 40));
                p.surface.press_key(PictureWindow, kKeyRight);
                ASSERT_EQ(p.s.current_path, odd);
            } else {
                p.start_with(odd);
            }
            for (int i = 0; i < c.turns; ++i) p.surface.press_key(PictureWindow, kKeyBracketRight);
            EXPECT_EQ(window_of(p), c.shown);
            EXPECT_EQ(box_of(p), (testing::Box{0, 0, c.shown.width, c.shown.height}));

            p.surface.wheel(PictureWindow, 120);  // smaller: already the narrowest, or narrower
            p.surface.press_key(PictureWindow, kKeyPageDown);  // magnify
            p.surface.press_key(PictureWindow, kKeyMinus);
            EXPECT_GE(p.window().width(), 20);
            EXPECT_LE(p.window().height(), 8192);
            EXPECT_LE(p.box().height(), 8192);
            EXPECT_GE(p.window().height(), 1);
        }
    }
}

// A picture whose file went away after it was shown can still be turned and given back its own
// size: it keeps the proportions it was shown with, and no size is ever computed from a file
// that measures 0 × 0.
TEST(LargestSide, APictureWhoseFileWentAwayTurnsAndRestoresAsShown) {
    TempDir pictures;
    const std::string path = make_jpeg(pictures.file("a.jpg"), 300, 200);
    Program p;
    p.start_with(path);
    p.window().set_width(150);
    ASSERT_TRUE(std::filesystem::remove(as_path(path)));

    p.surface.press_key(PictureWindow, kKeyBracketRight);
    EXPECT_EQ(window_of(p), (testing::Box{50, 50, 150, 225}));
    p.surface.press_key(PictureWindow, kKeyH);  // as the restore of a missing file: its own size
    EXPECT_EQ(p.s.source_width, 300);
    EXPECT_EQ(p.s.source_height, 200);
    EXPECT_FLOAT_EQ(p.s.aspect, 200.0f / 300.0f);
    EXPECT_EQ(window_of(p), (testing::Box{50, 50, 300, 200}));
    EXPECT_EQ(box_of(p), (testing::Box{0, 0, 300, 200}));

    p.surface.press_key(PictureWindow, kKeyBracketLeft);  // turned at its own width, and back
    EXPECT_EQ(window_of(p), (testing::Box{50, 50, 300, 450}));
    p.surface.press_key(PictureWindow, kKeyH);
    EXPECT_EQ(window_of(p), (testing::Box{50, 50, 300, 200}));
    EXPECT_EQ(box_of(p), (testing::Box{0, 0, 300, 200}));
}

}  // namespace
}  // namespace vellora::testing
