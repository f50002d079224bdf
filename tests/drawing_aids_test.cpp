// The drawing aids: the grid (G), the value study (V) and the lock (L).
#include <random>

#include "aids/drawing_aids.h"
#include "effects/pixel_pass.h"
#include "input/key_codes.h"
#include "pipeline/exif.h"
#include "pipeline/picture_aids.h"
#include "support.h"

namespace vellora::testing {
namespace {

using Grid = PictureAids::Grid;
constexpr int kEsc = 27;

// Returns a copy, read through the box anew at each call, so it also holds after the picture
// window has been closed and made again.
PictureAids aids_of(Program& p) { return p.box().aids(); }

TEST(DrawingAids, GAndVCycleTheirKindsAndCtrlVIsNoStudy) {
    StartedOn800x600 run;
    Program& p = run.p;
    // The list ends with None, so four presses go once round the whole cycle and leave the grid
    // off for the Ctrl check that follows.
    const Grid grids[] = {Grid::Thirds, Grid::Fourths, Grid::SquaresEightAcross, Grid::None};
    for (Grid grid : grids) {
        p.surface.press_key(PictureWindow, kKeyG);
        EXPECT_EQ(aids_of(p).grid, grid);
    }
    // Starting from None, a Ctrl+G taken for a plain G would show up as Thirds.
    p.surface.press_key(PictureWindow, kKeyG, kCtrl);
    EXPECT_EQ(aids_of(p).grid, Grid::None);
    // Zero levels means that the study is off, and the fourth press returns to it.
    for (int levels : {2, 3, 5, 0}) {
        p.surface.press_key(PictureWindow, kKeyV);
        EXPECT_EQ(aids_of(p).value_levels, levels);
    }
    p.surface.press_key(PictureWindow, kKeyV, kCtrl);
    EXPECT_EQ(aids_of(p).value_levels, 0);
}

TEST(DrawingAids, AidsStayThroughAStepAndAWindowMadeAnew) {
    TempDir d;
    make_jpeg(d.file("a.jpg"), 300, 200);
    // The second picture is upright and the first lies wide, so the step changes the shape of the
    // box while the aids must stay.
    make_jpeg(d.file("b.jpg"), 200, 300);
    Program p;
    p.start_with(d.file("a.jpg"));
    p.surface.press_key(PictureWindow, kKeyG);
    p.surface.press_key(PictureWindow, kKeyV);
    p.surface.press_key(PictureWindow, kKeyL);
    // One press each of G and V gives the first kind of grid and two values.
    const PictureAids set{Grid::Thirds, 2};
    p.surface.press_key(PictureWindow, kKeyRight);
    EXPECT_EQ(p.s.current_path, d.file("b.jpg"));
    EXPECT_EQ(aids_of(p), set);
    choose_in_picture_menu(p, "鼠标穿透");
    choose_in_marker_menu(p, "解除穿透");  // the picture window is made anew
    EXPECT_EQ(aids_of(p), set);
    // The lock must be put on the new window too: the program's own state surviving is not enough,
    // so the window's state is asked.
    EXPECT_TRUE(p.picture_state().held_in_place);
    p.surface.key_down(PictureWindow, kEsc);
    choose_in_marker_menu(p, "显示图片");  // and reopened
    EXPECT_EQ(aids_of(p), set);
}

TEST(DrawingAids, MenuItemsDoWhatTheirKeysDo) {
    StartedOn800x600 run;
    Program& p = run.p;
    choose_in_picture_menu(p, "网格");
    choose_in_picture_menu(p, "明暗分析");
    choose_in_picture_menu(p, "锁定位置");
    // Each item is chosen once, so the result is the same as after one press of its key.
    EXPECT_EQ(aids_of(p), (PictureAids{Grid::Thirds, 2}));
    EXPECT_TRUE(window_locked(p.s));
}

TEST(DrawingAids, GridLinesDivideTheBox) {
    struct Case {
        Grid grid;
        int width, height;
        // The lines' x positions and their y positions, in box pixels, without the box's own
        // edges.
        std::vector<int> across, down;
    };
    // Positions are rounded to the nearest pixel, halves up: 200 / 3 gives 67 and 2 × 200 / 3
    // gives 133. Squares take their side from the width alone, so 400 wide gives a side of 50, and
    // a height of 130 has room for lines at 50 and 100. At 100 x 25 the side is 12.5: the first
    // line falls at 13, and one at 25 would lie on the edge and is left out. A box with no width
    // has no lines in either direction.
    const Case cases[] = {
        {Grid::None, 300, 200, {}, {}},
        {Grid::Thirds, 300, 200, {100, 200}, {67, 133}},
        {Grid::Fourths, 400, 300, {100, 200, 300}, {75, 150, 225}},
        {Grid::SquaresEightAcross, 400, 130, {50, 100, 150, 200, 250, 300, 350}, {50, 100}},
        {Grid::SquaresEightAcross, 100, 25, {13, 25, 38, 50, 63, 75, 88}, {13}},  // the last row partial
        {Grid::Thirds, 0, 200, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const GridLines lines = grid_lines(c.grid, c.width, c.height);
        EXPECT_EQ(lines.across, c.across);
        EXPECT_EQ(lines.down, c.down);
    }
}

// Each grey level's band and value, at the bands' edges.
TEST(DrawingAids, ValueStudyBandsAreEvenAndTheirValuesEvenlySpaced) {
    struct Case {
        int levels;
        uint32_t grey, value;
    };
    // The cases fit band = grey × levels / 256 and value = band × 255 / (levels - 1), both rounded
    // down. With 5 levels, grey 51 gives 255 / 256, band 0, while 52 gives 260 / 256, band 1,
    // whose value is 255 / 4 = 63. The last band always reaches 255.
    const Case cases[] = {
        {2, 0, 0},   {2, 127, 0},   {2, 128, 255}, {2, 255, 255},
        {3, 85, 0},  {3, 86, 127},  {3, 170, 127}, {3, 171, 255},
        {5, 51, 0},  {5, 52, 63},   {5, 102, 63},  {5, 103, 127}, {5, 153, 127}, {5, 154, 191},
        {5, 204, 191}, {5, 205, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.levels) + " values, grey " + std::to_string(c.grey));
        EXPECT_EQ(study_value(c.grey, c.levels), c.value);
    }
}

// The row pass, vectors and all, gives each pixel the value of its grey, and keeps its alpha.
TEST(DrawingAids, ValueStudyRowFollowsTheRuleForEveryPixel) {
    // The fixed seed gives the same rows on every run, so a failure can be repeated.
    std::mt19937 random(5);
    // The widths lie below, at and just past 8, and 33 is one past a multiple of it, so pixels
    // left over after whole groups are checked as well as the groups.
    for (int width : {1, 7, 8, 9, 33, 1000}) {
        std::vector<uint32_t> row(static_cast<size_t>(width)), out(row.size());
        for (uint32_t& p : row) p = random();
        for (int levels : {2, 3, 5}) {
            value_study_row(row.data(), out.data(), width, levels);
            for (int x = 0; x < width; ++x) {
                const uint32_t p = row[static_cast<size_t>(x)];
                // The pixel has red in bits 16 to 23, while grey is handed red in the lowest byte,
                // so red and blue change places first: 0x112233 becomes 0x332211. The mask then
                // takes one channel of the grey pixel as the level.
                const uint32_t level = grey(((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16)) & 0xFFu;
                // The multiplication copies the value into all three colour channels, so 127
                // becomes 0x7F7F7F, and the alpha is taken from the source pixel unchanged.
                const uint32_t want = (p & 0xFF000000u) | study_value(level, levels) * 0x010101u;
                ASSERT_EQ(out[static_cast<size_t>(x)], want) << "width " << width << ", x " << x;
            }
        }
    }
}

// While locked, nothing moves or resizes the window; the rest works.
TEST(DrawingAids, LockHoldsTheWindowsPlaceAndSize) {
    StartedOn800x600 run;
    Program& p = run.p;
    p.surface.press_key(PictureWindow, kKeyL);
    ASSERT_TRUE(window_locked(p.s));
    const Box locked = window_of(p);
    struct Try {
        const char* what;
        std::function<void()> act;
    };
    // The tries run in order on one program, so any mode a try switches on has to be switched off
    // again before it ends. Otherwise the later ones would be tested in that mode.
    const Try tries[] = {
        {"drag", [&] { p.surface.drag(PictureWindow, 图片框1, 10, 10, 120, 80); }},
        {"wheel", [&] { p.surface.wheel(PictureWindow, -120); }},
        {"Ctrl+wheel", [&] { p.surface.wheel(PictureWindow, 120, kCtrl); }},
        {"Ctrl+move", [&] { p.surface.mouse_move(PictureWindow, 图片框1, 200, 100, kCtrl); }},
        {"minus", [&] { p.surface.press_key(PictureWindow, kKeyMinus); }},
        {"plus", [&] { p.surface.press_key(PictureWindow, kKeyNumpadPlus); }},
        {"H", [&] { p.surface.press_key(PictureWindow, kKeyH); }},
        {"restore menu", [&] { choose_in_picture_menu(p, "恢复原图"); }},
        {"avoidance", [&] {
             // The first R turns avoidance on and the second turns it off. The pointer moves
             // between the two, when an unlocked window would give way.
             p.surface.press_key(PictureWindow, kKeyR);
             p.surface.mouse_move(PictureWindow, 图片框1, 400, 300);
             p.surface.press_key(PictureWindow, kKeyR);
         }},
        {"the red dot dragged in click-through", [&] {
             p.surface.press_key(PictureWindow, kKeyC);
             p.surface.drag(MarkerWindow, kWindowItself, 5, 5, 200, 150);
             EXPECT_EQ(window_of(p), locked) << "while click-through";
             // The key goes to the red dot's window, since the picture is click-through at this
             // point, and it ends that mode for whatever follows.
             p.surface.key_down(MarkerWindow, kKeyC, 0);
         }},
    };
    for (const Try& t : tries) {
        t.act();
        EXPECT_EQ(window_of(p), locked) << t.what;
    }
    p.surface.press_key(PictureWindow, kKey1);
    EXPECT_LT(p.picture_state().layered_alpha, 255);  // opacity still works
    p.surface.wheel(PictureWindow, -120, kAlt);
    // The window keeps its width, so a box wider than it shows that the magnifier enlarged the
    // picture alone.
    EXPECT_GT(p.box().width(), locked.width);  // and the magnifier
    p.surface.press_key(PictureWindow, kKeyL);
    p.surface.wheel(PictureWindow, -120);
    // The same wheel step did nothing while locked, so this shows that it was the lock that held
    // the window, and not a limit on its size.
    EXPECT_NE(window_of(p), locked);  // unlocked, the wheel resizes again
}

TEST(DrawingAids, PadlockShowsForAboutASecondShutThenOpen) {
    StartedOn800x600 run;
    Program& p = run.p;
    // This handle is kept for the whole test and must follow the control as it is shown, redrawn
    // and hidden.
    ControlProps mark = p.rt.control(PictureWindow, 锁定标记);
    EXPECT_EQ(mark.visible(), 0);
    p.surface.press_key(PictureWindow, kKeyL);
    EXPECT_EQ(mark.visible(), 1);
    const Picture shut = mark.picture();
    p.surface.run_timers(std::chrono::milliseconds(500));
    p.surface.press_key(PictureWindow, kKeyL);  // unlocked half a second later
    EXPECT_FALSE(mark.picture().same_as(shut));
    // Comparing the pixels as well proves that the open padlock is drawn differently, and is not
    // just another picture object with the same content.
    EXPECT_NE(mark.picture().image()->pixels, shut.image()->pixels);
    // This is 1100 ms after the first showing but only 600 ms after the second. A timer left over
    // from the first would have hidden the mark by now.
    p.surface.run_timers(std::chrono::milliseconds(600));
    EXPECT_EQ(mark.visible(), 1) << "the first showing's end does not hide the second";
    // Now 1100 ms have passed since the second showing, so its own time is over.
    p.surface.run_timers(std::chrono::milliseconds(500));
    EXPECT_EQ(mark.visible(), 0);
}

}  // namespace
}  // namespace vellora::testing

namespace vellora::testing {
namespace {

TEST(DrawingAids, ImagesTurnByQuarters) {
    // The sides differ and no two pixels are equal, so a wrong direction or swapped sides cannot
    // go unnoticed.
    Image image(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) image.row(y)[x] = static_cast<uint32_t>(10 * y + x);  // 0 1 2 / 10 11 12
    struct Case {
        int turns;
        int width;
        std::vector<uint32_t> pixels;
    };
    // Positive turns go clockwise: after one, the first row is the old left column read upwards,
    // 10 then 0. Turns count round by four, so -1 equals 3 and 4 gives the image back as it was.
    const Case cases[] = {
        {1, 2, {10, 0, 11, 1, 12, 2}},
        {2, 3, {12, 11, 10, 2, 1, 0}},
        {3, 2, {2, 12, 1, 11, 0, 10}},
        {-1, 2, {2, 12, 1, 11, 0, 10}},
        {4, 3, {0, 1, 2, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        const Image out = turned(image, c.turns);
        EXPECT_EQ(out.width, c.width) << c.turns;
        // The pixels are compared row after row. Together with the width their number also settles
        // the height.
        EXPECT_EQ(std::vector<uint32_t>(out.pixels.begin(), out.pixels.end()), c.pixels) << c.turns;
    }
}

// ] on an 800 x 600 picture shown 400 wide: a 400 x 533 window of the picture turned right.
TEST(DrawingAids, TurningKeepsTheWidthAndTakesTheTurnedHeight) {
    StartedOn800x600 run;
    Program& p = run.p;
    p.surface.mouse_move(PictureWindow, 图片框1, 267, 100, kCtrl);
    ASSERT_EQ(p.window().width(), 400);
    p.surface.press_key(PictureWindow, kKeyBracketRight);
    // The picture now counts as 600 x 800, so a width of 400 needs a height of 400 × 800 / 600 =
    // 533, rounded down. The window's corner stays where it was.
    EXPECT_EQ(window_of(p), (Box{50, 50, 400, 533}));
    EXPECT_EQ(box_of(p), (Box{0, 0, 400, 533}));
    // The source size is that of the picture as turned, so its sides change places, and whatever
    // fits the box by it needs no special case for turns.
    EXPECT_EQ(p.s.source_width, 600);
    EXPECT_EQ(p.s.source_height, 800);
    const Image* shown = p.box().picture().image();
    ASSERT_NE(shown, nullptr);
    EXPECT_LT(shown->width, shown->height);  // turned, and decoded no larger than needed
    // The shown image needs at least as many pixels across as the box, or it would be drawn
    // enlarged and blurred.
    EXPECT_GE(shown->width, 400);
    p.surface.press_key(PictureWindow, kKeyBracketLeft);
    EXPECT_EQ(window_of(p), (Box{50, 50, 400, 300}));
    EXPECT_TRUE(p.box().picture().same_as(p.s.unturned_picture) || p.s.quarter_turns == 0);
    EXPECT_EQ(p.s.quarter_turns, 0);
    // Two presses leave the sides as they were, so the window alone cannot tell this from no turn
    // at all; the count of turns does.
    for (int i = 0; i < 2; ++i) p.surface.press_key(PictureWindow, kKeyBracketRight);
    EXPECT_EQ(window_of(p), (Box{50, 50, 400, 300}));  // half a turn: the same shape
    EXPECT_EQ(p.s.quarter_turns, 2);
}

TEST(DrawingAids, AStepOrHStartsFromThePictureAsItsFileHasIt) {
    TempDir d;
    make_jpeg(d.file("a.jpg"), 300, 200);
    make_jpeg(d.file("b.jpg"), 240, 160);
    Program p;
    p.start_with(d.file("a.jpg"));
    p.surface.press_key(PictureWindow, kKeyBracketRight);
    // Confirms that the turn took effect, without which the checks after H would prove nothing.
    ASSERT_EQ(p.s.source_width, 200);
    p.surface.press_key(PictureWindow, kKeyH);
    EXPECT_EQ(p.s.quarter_turns, 0);
    EXPECT_EQ(p.s.source_width, 300);
    EXPECT_EQ(box_of(p), (Box{0, 0, 300, 200}));
    // It must be the very picture that was loaded, not an equal one made by turning back.
    EXPECT_TRUE(p.box().picture().same_as(p.s.loaded_picture));
    EXPECT_FALSE(held_bytes(p.s.loaded_picture).empty());  // the file's picture, not a turned copy
    // The turn is made just before the step, so a turn carried over would show as 160 wide instead
    // of 240.
    p.surface.press_key(PictureWindow, kKeyBracketLeft);
    p.surface.press_key(PictureWindow, kKeyRight);
    EXPECT_EQ(p.s.current_path, d.file("b.jpg"));
    EXPECT_EQ(p.s.quarter_turns, 0);
    EXPECT_EQ(p.s.source_width, 240);
    // The ratio 240 : 160 is 3 : 2, compared by cross-multiplying, so the check is free of
    // rounding and does not depend on the size at which the picture is shown.
    EXPECT_EQ(p.box().width() * 2, p.box().height() * 3);
}

}  // namespace
}  // namespace vellora::testing

namespace vellora::testing {
namespace {

// A phone's photo stored sideways stands upright: measured turned, decoded turned, at every
// reduction and for a part.
TEST(DrawingAids, PhotosStandAsTheirExifOrientationSays) {
    TempDir d;
    const std::string stored = read_file(make_jpeg(d.file("stored.jpg"), 80, 48));
    SystemCodec codec;
    // A reduction of 1 and an empty part ask for the whole picture at full size. It is the
    // reference from which the upright versions are made below.
    const std::optional<Image> plain = codec.decode_part(stored, 1, {});
    ASSERT_TRUE(plain);
    // The eight orientations as EXIF states them, spelt out for a 2 x 1 picture "ab": the
    // upright picture's rows.
    const std::vector<std::vector<uint32_t>> spelt[] = {
        {}, {{'a', 'b'}}, {{'b', 'a'}}, {{'b', 'a'}}, {{'a', 'b'}},
        {{'a'}, {'b'}}, {{'a'}, {'b'}}, {{'b'}, {'a'}}, {{'b'}, {'a'}},
    };
    Image ab(2, 1);
    ab.pixels = {'a', 'b'};
    // EXIF counts orientations from 1, so the table's first entry is a blank and the orientation
    // serves directly as the index. This loop checks stand_upright against rows written out by
    // hand, which lets the next loop use it to make its expected pictures.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const Image up = stand_upright(ab, orientation);
        std::vector<std::vector<uint32_t>> rows;
        for (int y = 0; y < up.height; ++y) rows.emplace_back(up.row(y), up.row(y) + up.width);
        EXPECT_EQ(rows, spelt[orientation]) << "orientation " << orientation;
    }
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const std::string photo = with_orientation(stored, orientation);
        const Image want = stand_upright(*plain, orientation);
        const std::optional<PixelSize> size = codec.measure_bytes(photo);
        ASSERT_TRUE(size);
        // Orientations 5 to 8 swap the sides, so the stored 80 x 48 must measure 48 x 80 before
        // anything is decoded.
        EXPECT_EQ(size->width, want.width);
        EXPECT_EQ(size->height, want.height);
        write_file(d.file("photo.jpg"), photo);
        EXPECT_EQ(codec.measure(d.file("photo.jpg"))->width, want.width);
        const std::optional<Image> whole = codec.decode_part(photo, 1, {});
        ASSERT_TRUE(whole);
        // With a wrong width the pixel lists would differ all over, so the test stops here with
        // the plainer message.
        ASSERT_EQ(whole->width, want.width);
        EXPECT_EQ(std::vector<uint32_t>(whole->pixels.begin(), whole->pixels.end()),
                  std::vector<uint32_t>(want.pixels.begin(), want.pixels.end()));
        const std::optional<Image> half = codec.decode_part(photo, 2, {});
        ASSERT_TRUE(half);
        EXPECT_EQ(half->width, (want.width + 1) / 2);
        // The part is given in upright coordinates and is the top right quarter. For an upright 48
        // x 80 it is 24 x 40 at 24, 0, which lies elsewhere in the stored rows, so the codec has
        // to map it back before decoding.
        const Bounds part{want.width / 2, 0, want.width / 2, want.height / 2};
        const std::optional<Image> piece = codec.decode_part(photo, 1, part);
        ASSERT_TRUE(piece);
        EXPECT_EQ(piece->width, part.width);
        EXPECT_EQ(piece->at(0, 0), want.at(part.left, 0));
    }
}

}  // namespace
}  // namespace vellora::testing

namespace vellora::testing {
namespace {

TEST(DrawingAids, ExifOrientationIsReadFromEitherByteOrderAndNeverPastTheEnd) {
    TempDir d;
    const std::string jpeg = read_file(make_jpeg(d.file("a.jpg"), 16, 16));
    std::string big_endian = with_orientation(jpeg, 8);
    // The same block in Motorola order: "MM", and every number's bytes the other way round.
    const size_t tiff = big_endian.find("II*");
    // The lengths are given because the text holds zero bytes, at which a plain literal would end.
    // Each replacement is as long as what it replaces, so the block's size and the positions after
    // it stay right.
    big_endian.replace(tiff, 8, std::string("MM\0*\0\0\0\x08", 8));
    big_endian.replace(tiff + 8, 2, std::string("\0\x01", 2));
    big_endian.replace(tiff + 10, 12, std::string("\x01\x12\0\x03\0\0\0\x01\0\x08\0\0", 12));
    struct Case {
        const char* what;
        std::string bytes;
        int orientation;
    };
    // Whatever cannot be read as an orientation from 1 to 8 counts as 1, upright as stored. That
    // covers a value of 9, a block that ends after 30 bytes of the file, another format and no
    // bytes at all.
    const Case cases[] = {
        {"none", jpeg, 1},
        {"little-endian", with_orientation(jpeg, 6), 6},
        {"big-endian", big_endian, 8},
        {"out of range", with_orientation(jpeg, 9), 1},
        {"cut inside the block", with_orientation(jpeg, 6).substr(0, 30), 1},
        {"no JPEG", "GIF89a", 1},
        {"empty", "", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(exif_orientation(c.bytes), c.orientation) << c.what;
}

}  // namespace
}  // namespace vellora::testing
