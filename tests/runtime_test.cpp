// The window runtime's own rules, where no handler shows them.
#include "input/key_codes.h"
#include "support.h"

namespace vellora::testing {
namespace {

// Colour words have red in the low byte; a board's picture keeps the colours written.
TEST(Runtime, BoardPixelsAreColourWordsAndItsPictureKeepsThem) {
    Program p;
    p.rt.load_window(EffectsWindow, false);  // its boards take the (absent) picture's size, 0 × 0
    ControlProps board = p.rt.control(EffectsWindow, 画板2);
    board.set_width(8);
    board.set_height(4);
    const uint32_t orange = 0x0040A0FFu;  // red FF, green A0, blue 40
    p.rt.board_set_pixel(EffectsWindow, 画板2, 3, 2, orange);
    EXPECT_EQ(p.rt.board_get_pixel(EffectsWindow, 画板2, 3, 2), orange);
    const Picture picture = p.rt.board_picture(EffectsWindow, 画板2);  // kept: the image is its
    const Image* image = p.rt.decode(picture);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->at(3, 2), 0xFFFFA040u);  // 0xAARRGGBB
    // Outside the board nothing is written and nothing is read.
    p.rt.board_set_pixel(EffectsWindow, 画板2, -1, 0, orange);
    EXPECT_EQ(p.rt.board_get_pixel(EffectsWindow, 画板2, 9999, 0), 0u);
}

// A write of the value a property already holds raises nothing; a change raises its event once.
TEST(Runtime, OnlyChangedBoundsRaiseSizeChangedAndMoved) {
    Program p;
    int sized = 0, moved = 0;
    p.rt.on(HelpWindow, kWindowItself, Event::SizeChanged, [&](const EventArgs&) { ++sized; });
    p.rt.on(HelpWindow, kWindowItself, Event::Moved, [&](const EventArgs&) { ++moved; });
    p.rt.load_window(HelpWindow, false);
    WindowProps help = p.rt.window(HelpWindow);
    help.set_width(help.width());
    help.set_left(help.left());
    EXPECT_EQ(sized + moved, 0);
    help.set_height(300);
    help.set_top(-40);  // values are kept as written, negative ones too
    EXPECT_EQ(sized, 1);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(help.top(), -40);
}

}  // namespace
}  // namespace vellora::testing

namespace vellora::testing {
namespace {

// The effects window is modal: while it is open, keys, mouse and menus of the other windows
// are not the user's to use, so nothing can close or recreate the window it works on.
TEST(Runtime, WhileAModalWindowIsOpenTheOtherWindowsTakeNoInput) {
    StartedOn800x600 run;
    Program& p = run.p;
    p.surface.while_modal([&] {
        p.surface.key_down(PictureWindow, 27);                    // Esc
        p.surface.key_down(PictureWindow, kKeyX);                 // would end the program
        p.surface.wheel(PictureWindow, -120);                     // would widen the window
        p.surface.answer_menu("鼠标穿透");
        p.surface.right_down(PictureWindow, 图片框1, 5, 5);
        p.surface.mouse_move(EffectsWindow, 画板1, 3, 3);          // the pass, in the modal window
    });
    p.surface.key_down(PictureWindow, kKeyHome);
    EXPECT_TRUE(p.rt.exists(PictureWindow));
    EXPECT_FALSE(p.rt.exists(EffectsWindow));
    EXPECT_EQ(window_of(p), (Box{50, 50, 800, 600}));
    EXPECT_EQ(p.s.click_through, 0);
    EXPECT_EQ(p.s.effect_kind, 1);
    EXPECT_FALSE(p.s.effect_result.same_as(p.s.effect_source));
    // Once it is gone, the picture window takes input again.
    p.surface.wheel(PictureWindow, -120);
    EXPECT_EQ(p.window().width(), 880);
}

}  // namespace
}  // namespace vellora::testing
