// The colour sampled under the pointer is the picture's own pixel: read from the file at full
// resolution however the box is sized, magnified or turned, and an effect result's pixel while
// that shows. The 256 x 256 fixture's red is its x and its green its y.
#include "input/key_codes.h"
#include "platform/events.h"
#include "sampler/colour_sampler.h"
#include "support.h"
#include "ui/definitions.h"

namespace vellora::testing {
namespace {

// A point in whole pixels, used both for places in the fixture and for window corners, so that one
// comparison checks both coordinates.
struct Place {
    int x, y;
    bool operator==(const Place&) const = default;
};
// GoogleTest finds this operator through the namespace of Place and prints "10,20" when a
// comparison fails, instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Place& p) { return out << p.x << "," << p.y; }

// Which fixture pixel a colour is.
Place place_of(uint32_t colour) { return {static_cast<int>(colour >> 16 & 0xFFu), static_cast<int>(colour >> 8 & 0xFFu)}; }

// The members are destroyed in reverse order, so the program goes before the directory that holds
// its picture. Keep pictures declared first.
struct OnTheFixture {
    TempDir pictures;
    Program p;
    OnTheFixture() {
        p.start_with(make_bmp(pictures.file("a.bmp"), 256, 256));
        p.surface.paint();
    }
    // The check is EXPECT and not ASSERT because ASSERT cannot be used in a function that returns
    // a value. A missing sample gives -1,-1, which equals no fixture pixel because place_of yields
    // 0 to 255, so the caller's comparison fails as well.
    Place sampled(int x, int y) {
        const std::optional<ColourSample> sample = sample_picture(p.s, x, y);
        EXPECT_TRUE(sample);
        return sample ? place_of(sample->colour) : Place{-1, -1};
    }
};

TEST(ColourSampler, IsTheFilesPixelHoweverTheBoxShowsIt) {
    OnTheFixture f;
    EXPECT_EQ(f.sampled(10, 20), (Place{10, 20})) << "at its own size";
    const std::optional<ColourSample> sample = sample_picture(f.p.s, 10, 20);
    ASSERT_TRUE(sample);
    // The pixels around lie row by row with the sampled one in the middle, 5 from either side: the
    // first is 10 - 5, 20 - 5 and the last 10 + 5, 20 + 5.
    EXPECT_EQ(place_of(sample->around.front()), (Place{5, 15})) << "the 11 x 11 around it, as shown";
    EXPECT_EQ(place_of(sample->around.back()), (Place{15, 25}));
    EXPECT_EQ(place_of(sample_picture(f.p.s, 0, 0)->around.front()), (Place{0, 0})) << "kept inside the picture";

    f.p.surface.wheel(PictureWindow, 120);  // smaller: the box 80 narrower
    const Box fitted = box_of(f.p);
    ASSERT_EQ(fitted.width, 176);
    // The box is now 176 wide for 256 pixels, so 88 × 256 / 176 = 128 and 44 × 256 / 176 = 64. A
    // sample taken from the scaled image's own coordinates would give 88, 44.
    EXPECT_EQ(f.sampled(88, 44), (Place{128, 64}));

    f.p.surface.press_key(PictureWindow, kKeyPageDown);  // magnified: the box larger than the window
    const Box magnified = box_of(f.p);
    // Without this the next check could pass on a box that still fits, and would say nothing about
    // a magnified one.
    ASSERT_GT(magnified.width, f.p.window().width());
    // Multiplying before dividing keeps the whole-number result exact up to the final rounding
    // down, and each axis uses its own side of the box.
    EXPECT_EQ(f.sampled(100, 50), (Place{100 * 256 / magnified.width, 50 * 256 / magnified.height}));
}

TEST(ColourSampler, FollowsTheTurnsAndTakesAnEffectsResultAsItShows) {
    struct Case {
        int key;
        Place at_10_20;  // the fixture's pixel shown at 10, 20
    };
    // For a point x, y shown on the 256 square, the source pixel is y, 255 - x after a right turn
    // and 255 - y, x after a left one. Mirroring gives 255 - x, y or x, 255 - y. With 10, 20 these
    // give four different places, so mixing up two operations cannot pass.
    const Case cases[] = {
        {kKeyBracketRight, {20, 245}},  // turned right: the left column was the bottom row
        {kKeyBracketLeft, {235, 10}},   // turned left: the top row was the right column
        {kKeyHome, {245, 20}},          // mirrored left to right
        {kKeyEnd, {10, 235}},           // mirrored top to bottom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        OnTheFixture f;
        // An effect's window runs its pass at the first move over it, then closes.
        f.p.surface.while_modal([&] { f.p.surface.mouse_move(EffectsWindow, 画板1, 3, 3); });
        f.p.surface.press_key(PictureWindow, c.key);
        // The fixture is square, so a quarter turn leaves the box at 256 and one box pixel is
        // still one picture pixel. The expected places hold only at that scale.
        ASSERT_EQ(box_of(f.p).width, 256);
        EXPECT_EQ(f.sampled(10, 20), c.at_10_20);
    }
}

TEST(ColourSampler, HeldSShowsALoupeBesideThePointerAndAClickCopies) {
    OnTheFixture f;
    Program& p = f.p;
    const WindowProps picture = p.window();
    const Box before = window_of(p);
    p.surface.mouse_move(PictureWindow, 图片框1, 10, 20);
    p.surface.key_down(PictureWindow, kKeyS);
    ASSERT_TRUE(p.rt.exists(LoupeWindow));
    // Hex 0A is 10 and 14 is 20; the fixture's blue is the same 5A in all the texts expected here.
    EXPECT_EQ(p.rt.control(LoupeWindow, 色值标签).title(), "#0A145A") << "the fixture's pixel 10, 20";
    const WindowProps loupe = p.rt.window(LoupeWindow);
    // The loupe's corner lies 24 pixels right of and below the pointer, in desktop coordinates, so
    // the window's own corner is added to the pointer's place in the picture.
    EXPECT_EQ((Place{loupe.left(), loupe.top()}), (Place{picture.left() + 10 + 24, picture.top() + 20 + 24}));
    p.surface.mouse_move(PictureWindow, 图片框1, 200, 100);
    EXPECT_EQ(p.rt.control(LoupeWindow, 色值标签).title(), "#C8645A");
    const Image* magnified = p.rt.decode(p.rt.control(LoupeWindow, 放大图).picture());
    ASSERT_TRUE(magnified);
    ASSERT_EQ(magnified->width, 2 * kLoupeSide) << "sharp at twice the size too";
    // The mask drops the alpha byte, leaving the colour alone to be compared. C3 is 195 and 5F is
    // 95, the first of the 11 x 11 pixels around 200, 100.
    EXPECT_EQ(magnified->at(8, 8) & 0xFFFFFFu, 0xC35F5Au) << "the pixel 5 left and up: 195, 95";
    EXPECT_EQ(magnified->at(90, 100) & 0xFFFFFFu, 0u) << "the middle one framed dark";
    EXPECT_EQ(magnified->at(92, 100) & 0xFFFFFFu, 0xFFFFFFu) << "and light inside";
    EXPECT_EQ(magnified->at(95, 100) & 0xFFFFFFu, 0xC8645Au);

    p.surface.drag(PictureWindow, 图片框1, 200, 100, 0, 0);  // a click, S still held
    EXPECT_EQ(p.surface.copied_text(), "#C8645A");
    const ControlProps told = p.rt.control(PictureWindow, 取色提示);
    EXPECT_TRUE(told.visible());
    EXPECT_EQ(told.title(), "已复制 #C8645A");
    p.surface.run_timers(std::chrono::milliseconds(1100));
    // The handle is not fetched again after the timers run, so visible() has to report the
    // control's present state and not the one at the time of the fetch.
    EXPECT_FALSE(told.visible());
    EXPECT_EQ(window_of(p), before) << "the loupe never moves or sizes the picture";
    EXPECT_FALSE(p.rt.exists(LoupeWindow)) << "the click ends it";

    p.surface.key_down(PictureWindow, kKeyS);
    p.surface.drag(PictureWindow, 图片框1, 50, 50, 80, 40);
    EXPECT_EQ(window_of(p), before) << "held S: a drag does not move the window";
    // The click above ended the loupe while S was down, so S is pressed again here to have the
    // release tested from a fresh start.
    p.surface.key_down(PictureWindow, kKeyS);
    p.surface.key_up(PictureWindow, kKeyS);
    EXPECT_FALSE(p.rt.exists(LoupeWindow));
    p.surface.drag(PictureWindow, 图片框1, 50, 50, 80, 40);
    EXPECT_NE(window_of(p), before) << "the window drags again";
}

TEST(ColourSampler, TheLoupeGoesWithThePicture) {
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "hidden");
        OnTheFixture f;
        Program& p = f.p;
        // S is never released in this test: the picture goes away while the key is held, so
        // closing or hiding must itself end the sampling. Otherwise the drag after reopening would
        // still be held back.
        p.surface.key_down(PictureWindow, kKeyS);
        ASSERT_TRUE(p.rt.exists(LoupeWindow));
        if (closed)
            p.surface.key_down(PictureWindow, kKeyEscape);
        else
            p.surface.press_key(PictureWindow, kKeyH, kCtrl);
        EXPECT_FALSE(p.rt.exists(LoupeWindow));
        choose_in_marker_menu(p, "显示图片");
        ASSERT_TRUE(p.picture_open());
        const Box before = window_of(p);
        p.surface.drag(PictureWindow, 图片框1, 50, 50, 80, 40);
        EXPECT_NE(window_of(p), before) << "no longer held for sampling";
    }
}

TEST(ColourSampler, TheMenuItemAndCtrlAltSCopyToo) {
    OnTheFixture f;
    Program& p = f.p;
    choose_in_picture_menu(p, "取色");
    EXPECT_TRUE(p.rt.exists(LoupeWindow));
    p.surface.mouse_move(PictureWindow, 图片框1, 30, 40);
    p.surface.left_down(PictureWindow, 图片框1, 30, 40);
    p.surface.left_up(PictureWindow, 图片框1, 30, 40);
    EXPECT_EQ(p.surface.copied_text(), "#1E285A");
    EXPECT_FALSE(p.rt.exists(LoupeWindow));

    // The global key has to work while another program has the focus. The pointer is set in
    // desktop coordinates, and 100, 60 within the window reads as 64 and 3C in hex.
    p.surface.focus_another_program();
    p.surface.set_pointer(p.window().left() + 100, p.window().top() + 60);
    p.surface.press_global_key({kKeyS, kCtrl + kAlt});
    EXPECT_EQ(p.surface.copied_text(), "#643C5A");
    p.surface.set_pointer(p.window().left() + 300, p.window().top() + 60);  // beside the picture
    p.surface.press_global_key({kKeyS, kCtrl + kAlt});
    // With the pointer at 300, past the 256 wide picture, nothing is copied and the earlier text
    // stays on the clipboard.
    EXPECT_EQ(p.surface.copied_text(), "#643C5A");
}

TEST(ColourSampler, TheLoupeKeepsInsideTheMonitorOnTheOtherSideOfThePointer) {
    // The monitor starts at 1920 and ends at 3200, so code that takes its width for its right edge
    // gets these cases wrong.
    const Bounds monitor{1920, 0, 1280, 800};  // a second monitor
    const PixelSize loupe{260, 107};
    struct Case {
        int x, y;
        Place at;
    };
    // The side is chosen for each axis alone. At x = 3150, 3150 + 24 + 260 passes 3200, so the
    // left becomes 3150 - 24 - 260 = 2866. At y = 760, 760 + 24 + 107 passes 800, so the top
    // becomes 760 - 24 - 107 = 629.
    const Case cases[] = {
        {2000, 100, {2024, 124}},   // below and right of it
        {3150, 100, {2866, 124}},   // near the right edge: left of it
        {2000, 760, {2024, 629}},   // near the bottom: above it
        {3190, 790, {2906, 659}},   // the corner
        {1925, 10, {1949, 34}},
    };
    for (const Case& c : cases) {
        const Bounds at = loupe_bounds(c.x, c.y, loupe, monitor);
        EXPECT_EQ((Place{at.left, at.top}), c.at) << c.x << "," << c.y;
        EXPECT_TRUE(at.left >= monitor.left && at.left + loupe.width <= monitor.left + monitor.width);
    }
}

TEST(ColourSampler, TellsTheColourInEachWay) {
    struct Case {
        uint32_t colour;
        ColourTexts texts;
    };
    // For 1A2B3C the largest channel is 60 and the smallest 26: saturation 34 / 60 is 57% and
    // value 60 / 255 is 24%. Black and greys have no hue, and black would divide by zero for its
    // saturation, so these read 0. Grey is weighted by channel: pure red gives 29%, where a plain
    // mean would give 33%.
    const Case cases[] = {
        {0xFF1A2B3Cu, {"#1A2B3C", "R 26  G 43  B 60", "210°  57%  24%", "灰度 15%"}},
        {0xFFFF0000u, {"#FF0000", "R 255  G 0  B 0", "0°  100%  100%", "灰度 29%"}},
        {0xFF00FF80u, {"#00FF80", "R 0  G 255  B 128", "150°  100%  100%", "灰度 64%"}},
        {0xFF000000u, {"#000000", "R 0  G 0  B 0", "0°  0%  0%", "灰度 0%"}},
        {0xFFFFFFFFu, {"#FFFFFF", "R 255  G 255  B 255", "0°  0%  100%", "灰度 100%"}},
    };
    for (const Case& c : cases) {
        const ColourTexts texts = colour_texts(c.colour);
        EXPECT_EQ(texts.hex, c.texts.hex);
        EXPECT_EQ(texts.rgb, c.texts.rgb);
        EXPECT_EQ(texts.hsv, c.texts.hsv);
        EXPECT_EQ(texts.grey, c.texts.grey);
    }
}

}  // namespace
}  // namespace vellora::testing
