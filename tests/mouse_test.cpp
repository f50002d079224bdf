// The wheel on the picture window and the mouse on its picture box.
#include <ostream>

#include "input/key_codes.h"
#include "support.h"

namespace vellora::testing {
namespace {

// The program started on an 800 × 600 picture: window and box 800 × 600, window at 50, 50,
// the marker still at its own 50, 50.
using Session = StartedOn800x600;


// Starting from a box magnified by two Page Downs (900 × 675 at -50, -50): a width change
// fits the box to the window again, a picture zoom moves it by 50 and 25.
TEST(MouseWheel, ModifierStateAndDirectionChooseTheCommand) {
    struct Case {
        const char* name;
        int delta;
        int modifiers;
        int window_width, window_height;
        Box box;
    };
    const Case cases[] = {
        {"toward the user", -120, 0, 880, 660, {0, 0, 880, 660}},
        {"away from the user", 120, 0, 720, 540, {0, 0, 720, 540}},
        {"a double notch acts as one", -240, 0, 880, 660, {0, 0, 880, 660}},
        {"Ctrl toward", -120, kCtrl, 801, 600, {0, 0, 801, 600}},
        {"Ctrl away", 120, kCtrl, 799, 599, {0, 0, 799, 599}},
        {"Alt toward zooms in", -120, kAlt, 800, 600, {-75, -75, 950, 712}},
        {"Alt away zooms out", 120, kAlt, 800, 600, {-25, -25, 850, 637}},
        {"Shift toward", -120, kShift, 880, 660, {0, 0, 880, 660}},
        {"Ctrl+Shift toward", -120, kCtrl + kShift, 880, 660, {0, 0, 880, 660}},
        {"Alt+Shift away", 120, kAlt + kShift, 720, 540, {0, 0, 720, 540}},
        {"Ctrl+Alt toward", -120, kCtrl + kAlt, 880, 660, {0, 0, 880, 660}},
        {"Ctrl+Shift+Alt away", 120, kCtrl + kShift + kAlt, 720, 540, {0, 0, 720, 540}},
        {"no turn", 0, 0, 800, 600, {-50, -50, 900, 675}},
        {"no turn with Ctrl", 0, kCtrl, 800, 600, {-50, -50, 900, 675}},
        {"no turn with Alt", 0, kAlt, 800, 600, {-50, -50, 900, 675}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session run;
        Program& p = run.p;
        p.surface.press_key(PictureWindow, kKeyPageDown);
        p.surface.press_key(PictureWindow, kKeyPageDown);
        ASSERT_EQ(box_of(p), (Box{-50, -50, 900, 675}));

        p.surface.wheel(PictureWindow, c.delta, c.modifiers);
        EXPECT_EQ(p.window().width(), c.window_width);
        EXPECT_EQ(p.window().height(), c.window_height);
        EXPECT_EQ(box_of(p), c.box);
    }
}

// A move at 300, 200 over the box of a window at 100, 200, avoidance off. Alt alone magnifies,
// Shift alone sets the opacity, Ctrl alone sets the width; every other state does none of
// these. In every case the marker then stands 15 up and left of the window.
TEST(MouseMove, OnlyASingleModifierRunsACommandAndTheMarkerAlwaysFollows) {
    struct Case {
        int modifiers;
        Box window;
        Box box;
        int alpha;
    };
    const Box window{100, 200, 800, 600};
    const Box fitted{0, 0, 800, 600};
    const Case cases[] = {
        {kAlt, window, {-150, -100, 1100, 825}, 255},
        {kShift, window, fitted, 115},  // floor(300 / 800 × 255) + 20
        {kCtrl, {100, 200, 450, 337}, {0, 0, 450, 337}, 255},
        {0, window, fitted, 255},
        {kCtrl + kShift, window, fitted, 255},
        {kShift + kAlt, window, fitted, 255},
        {kCtrl + kAlt, window, fitted, 255},
        {kCtrl + kShift + kAlt, window, fitted, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("modifiers " + std::to_string(c.modifiers));
        Session run;
        Program& p = run.p;
        p.surface.drag(PictureWindow, 图片框1, 10, 10, 50, 150);
        ASSERT_EQ(window_of(p), window);
        ASSERT_EQ(p.marker().left(), 50);

        p.surface.mouse_move(PictureWindow, 图片框1, 300, 200, c.modifiers);
        EXPECT_EQ(window_of(p), c.window);
        EXPECT_EQ(box_of(p), c.box);
        EXPECT_EQ(p.s.alpha, c.alpha);
        EXPECT_EQ(p.picture_state().shown_opacity(), c.alpha);
        EXPECT_EQ(p.marker().left(), 85);
        EXPECT_EQ(p.marker().top(), 185);
    }
}

TEST(MouseMove, AMoveOverTheWindowOutsideTheBoxDoesNothing) {
    Session run;
    Program& p = run.p;
    p.surface.mouse_move(PictureWindow, "", 300, 200, kShift);
    EXPECT_EQ(p.s.alpha, 255);
    EXPECT_EQ(p.picture_state().shown_opacity(), 255);
    EXPECT_EQ(p.marker().left(), 50);
    EXPECT_EQ(p.marker().top(), 50);
}

// The double-click switches between the last effect's result and the loaded picture, first
// the result; only Alt alone hides the picture instead.
TEST(MouseDoubleClick, WithCtrlOrShiftSwitchesLikeWithoutModifiers) {
    Session run;
    Program& p = run.p;
    p.s.effect_kind = 1;
    p.s.effect_result = Picture::from_image(Image(800, 600, 0xFF2040C0u));
    for (int modifiers : {0, kCtrl, kShift, kCtrl + kShift, kShift + kAlt}) {
        SCOPED_TRACE("modifiers " + std::to_string(modifiers));
        p.surface.double_click(PictureWindow, 图片框1, 5, 5, modifiers);
        EXPECT_TRUE(p.box().picture().same_as(p.s.effect_result));
        p.surface.double_click(PictureWindow, 图片框1, 5, 5, modifiers);
        EXPECT_TRUE(p.box().picture().same_as(p.s.loaded_picture));
        EXPECT_EQ(p.window().visible(), 1);
    }
}

TEST(MouseDoubleClick, WithoutAnEffectKeepsTheLoadedPicture) {
    Session run;
    Program& p = run.p;
    p.s.effect_result = Picture::from_image(Image(800, 600, 0xFF2040C0u));  // left by an earlier picture
    ASSERT_EQ(p.s.effect_kind, 0);

    p.surface.double_click(PictureWindow, 图片框1, 5, 5);
    EXPECT_TRUE(p.box().picture().same_as(p.s.loaded_picture));
    EXPECT_EQ(p.s.show_loaded, 0);
}

TEST(MouseButtons, LeftUpHidesTheInfoLabelEvenWhileFIsHeld) {
    Session run;
    Program& p = run.p;
    p.surface.key_down(PictureWindow, kKeyF);
    ASSERT_EQ(p.rt.control(PictureWindow, 图像信息标签).visible(), 1);

    p.surface.left_up(PictureWindow, 图片框1, 5, 5);
    EXPECT_EQ(p.rt.control(PictureWindow, 图像信息标签).visible(), 0);
}

TEST(MouseButtons, RightDownPopsUpThePictureMenu) {
    Session run;
    Program& p = run.p;
    p.surface.right_down(PictureWindow, 图片框1, 5, 5);
    ASSERT_EQ(p.surface.menus().size(), 1u);
    EXPECT_EQ(p.surface.menus()[0].owner, PictureWindow);
    EXPECT_EQ(p.surface.menus()[0].captions,
              (std::vector<std::string>{"打开图片", "隐藏图片", "-", "恢复原图", "取消透明", "-", "图像翻转",
                                        "水平", "垂直", "对角", "去色灰度", "-", "鼠标穿透", "图片避让",
                                        "前置后置", "-", "帮助信息", "关闭图片", "-", "绘画辅助", "网格", "向左旋转", "向右旋转",
                                        "锁定位置", "明暗分析", "取色", "步进所有图片", "定时练习", "30 秒", "1 分钟",
                                        "2 分钟", "5 分钟", "10 分钟", "课堂", "-", "暂停/继续", "结束练习",
                                        "语言 Language", "中文", "English"}));
}

}  // namespace
}  // namespace vellora::testing
