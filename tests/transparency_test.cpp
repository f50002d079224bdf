// The picture window's opacity: what the window shows against the stored alpha.
#include "input/key_codes.h"
#include "support.h"

namespace vellora::testing {
namespace {

// The program started on an 800 × 600 picture: the window is 800 wide, the box fills it.
using Session = StartedOn800x600;

int shown(Program& p) { return p.picture_state().shown_opacity(); }

// Shift with a mouse move at x over the picture box sets alpha from x / window width.
void shift_move(Program& p, int x) { p.surface.mouse_move(PictureWindow, 图片框1, x, 10, kShift); }

std::string opacity_line(Program& p) {
    p.surface.key_down(PictureWindow, kKeyF);
    std::string title = p.rt.control(PictureWindow, 图像信息标签).title();
    p.surface.key_up(PictureWindow, kKeyF);
    return title.substr(title.rfind("\r\n") + 2);
}

class TransparencyTest : public ::testing::Test {
protected:
    Session run;
    Program& p = run.p;
};

TEST_F(TransparencyTest, DigitKeysShowTheirOpacityAndLeaveAlphaAlone) {
    struct Case {
        int digit;
        int modifiers;
        int shown;
    };
    const Case cases[] = {
        {1, 0, 25},      {2, kCtrl, 50},          {3, kShift, 75}, {4, kAlt, 100},
        {5, 0, 125},     {6, kCtrl + kShift, 150}, {7, 0, 175},     {8, kCtrl + kAlt, 200},
        {9, 0, 225},     {0, kShift, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("digit " + std::to_string(c.digit) + ", modifiers " + std::to_string(c.modifiers));
        p.surface.press_key(PictureWindow, kKey0 + c.digit, c.modifiers);
        EXPECT_EQ(shown(p), c.shown);
        EXPECT_EQ(p.s.alpha, 255);
    }
}

TEST_F(TransparencyTest, DigitFiveDimsTheWindowWhileTheLabelStillReportsFullAndHBringsItBack) {
    p.surface.press_key(PictureWindow, kKey0 + 5);
    EXPECT_EQ(shown(p), 125);
    EXPECT_EQ(p.s.alpha, 255);
    EXPECT_EQ(opacity_line(p), "透明：100");

    p.surface.press_key(PictureWindow, kKeyH);
    EXPECT_EQ(shown(p), 255);
}

TEST_F(TransparencyTest, RestoringThePictureAppliesTheStoredAlphaNotFullOpacity) {
    struct Case {
        const char* name;
        void (*restore)(Program&);
    };
    const Case cases[] = {
        {"key H", [](Program& q) { q.surface.press_key(PictureWindow, kKeyH); }},
        {"menu 恢复原图", [](Program& q) { choose_in_picture_menu(q, "恢复原图"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shift_move(p, 336);  // floor(336 / 800 × 255) + 20
        ASSERT_EQ(p.s.alpha, 127);
        p.surface.press_key(PictureWindow, kKey0 + 5);
        ASSERT_EQ(shown(p), 125);

        c.restore(p);
        EXPECT_EQ(shown(p), 127);
        EXPECT_EQ(p.s.alpha, 127);
    }
}

TEST_F(TransparencyTest, MakeOpaqueSetsAlphaToFullAndAppliesIt) {
    struct Case {
        const char* name;
        void (*command)(Program&);
    };
    const Case cases[] = {
        {"Space", [](Program& q) { q.surface.press_key(PictureWindow, kKeySpace); }},
        {"Ctrl+Alt+Space", [](Program& q) { q.surface.press_key(PictureWindow, kKeySpace, kCtrl + kAlt); }},
        {"menu 取消透明", [](Program& q) { choose_in_picture_menu(q, "取消透明"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shift_move(p, 336);
        ASSERT_EQ(p.s.alpha, 127);
        ASSERT_EQ(shown(p), 127);

        c.command(p);
        EXPECT_EQ(p.s.alpha, 255);
        EXPECT_EQ(shown(p), 255);
    }
}

// alpha = floor(x / 800 × 255) + 20, capped at 255; an x left of the box (the pointer leaves the
// window while a button is held) gives the least, 20, so the window never turns invisible. Consecutive rows differ, so a move that did nothing would show.
TEST_F(TransparencyTest, ShiftMoveSetsAlphaFromThePointerAcrossTheWindowWidth) {
    struct Case {
        int x;
        int alpha;
    };
    const Case cases[] = {
        {0, 20},     // the least an on-box pointer gives
        {738, 255},  // from 235/255 of the width on, full
        {336, 127},
        {1600, 255},  // a magnified box reaches past the window: the cap holds
        {737, 254},   // just below 235/255 of the width
        {400, 147},
        {-100, 20},  // -32 + 20 would be below 0 and wrap to 244 as a byte
        {-10, 20},   // 16 would be fainter than the left edge gives
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("x " + std::to_string(c.x));
        shift_move(p, c.x);
        EXPECT_EQ(p.s.alpha, c.alpha);
        EXPECT_EQ(shown(p), c.alpha);
    }
}

TEST(Transparency, RecreatedWindowShowsThePreviousAlphaWhileAlphaReadsFull) {
    struct Case {
        const char* name;
        int x;  // of the Shift move before the window is recreated
        void (*recreate)(Program&);
        int shown;
    };
    auto release = [](Program& q) {
        q.surface.press_key(PictureWindow, kKeyC);
        q.surface.answer_menu("解除穿透");
        q.surface.right_down(MarkerWindow, "", 1, 1);
    };
    auto close_and_show = [](Program& q) {
        q.surface.key_down(PictureWindow, 27);
        q.surface.press_key(MarkerWindow, kKeySpace);
    };
    const Case cases[] = {
        {"released from click-through", 336, release, 127},
        {"closed with Esc, shown from the red dot", 336, close_and_show, 127},
        {"a pointer left of the box gave the least", -100, release, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session run;
        Program& p = run.p;
        shift_move(p, c.x);

        c.recreate(p);
        ASSERT_TRUE(p.picture_open());
        EXPECT_EQ(shown(p), c.shown);
        EXPECT_EQ(p.s.alpha, 255);
        EXPECT_EQ(opacity_line(p), "透明：100");
    }
}

TEST_F(TransparencyTest, OpeningAnotherPictureKeepsTheShownOpacityAndResetsAlpha) {
    std::string other = make_jpeg(run.pictures.file("b.jpg"), 400, 300);
    shift_move(p, 336);
    ASSERT_EQ(shown(p), 127);

    p.surface.answer_dialog(other);
    choose_in_picture_menu(p, "打开图片");
    ASSERT_EQ(p.s.current_path, other);
    EXPECT_EQ(shown(p), 127);
    EXPECT_EQ(p.s.alpha, 255);
}

}  // namespace
}  // namespace vellora::testing
