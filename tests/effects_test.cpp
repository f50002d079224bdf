// Picture effects in the whole program: the modal effects window, its pass, and the switches
// between result, source and loaded picture.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "effects/pixel_pass.h"
#include "input/key_codes.h"
#include "support.h"

namespace vellora::testing {
namespace {

::testing::AssertionResult same_pixels(const Image* actual, const Image& expected) {
    // The null check comes first because everything below dereferences actual; a picture that
    // cannot be decoded becomes a readable failure instead of a crash.
    if (!actual) return ::testing::AssertionFailure() << "no decodable picture";
    // Sizes are compared before any pixel, since the loops run over expected's bounds and would
    // index outside a smaller actual.
    if (actual->width != expected.width || actual->height != expected.height)
        return ::testing::AssertionFailure() << "size " << actual->width << "x" << actual->height
                                             << ", expected " << expected.width << "x" << expected.height;
    // The -1 values stay only when nothing differs, and then the function returns before they are
    // used as coordinates.
    int differing = 0, first_x = -1, first_y = -1;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x)
            if (actual->at(x, y) != expected.at(x, y) && differing++ == 0) {
                // The post-increment in the condition counts every mismatch but lets only the
                // first one in here, so the message gives the total and the topmost, leftmost
                // difference.
                first_x = x;
                first_y = y;
            }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differing << " pixels differ, the first at (" << first_x << ", " << first_y << "): 0x"
           << std::hex << actual->at(first_x, first_y) << ", expected 0x"
           << expected.at(first_x, first_y);
}

// Plain yes/no comparison for preconditions, where a difference may be the wanted answer. Width
// and height count as well: 200 x 150 and 150 x 200 hold the same number of pixels.
bool equal_pixels(const Image& a, const Image& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// The program showing a 200 x 150 BMP (lossless, so pixels compare exactly) at its own size.
class Effects : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, so each test may rely on the box
    // being exactly 200 x 150 at the start.
    void SetUp() override {
        // The path is kept because several tests start a second program on the same file.
        path = make_bmp(pictures.file("a.bmp"), 200, 150);
        p.start_with(path);
        ASSERT_EQ(p.window().width(), 200);
        ASSERT_EQ(p.box().width(), 200);
        ASSERT_EQ(p.box().height(), 150);
    }

    // Returned by value, so a snapshot taken before a command still holds the old pixels when the
    // result is compared with it.
    Image shown() { return p.surface.snapshot(PictureWindow); }
    // May be null when the picture in the box does not decode; same_pixels reports that as a
    // failure.
    const Image* result_pixels() { return p.rt.decode(p.box().picture()); }
    void run_pass_with_mouse_over_source() {
        // Only hands over the action; it runs later, while a command has the modal window open.
        // Without such an action the window is closed with Esc and no pass happens.
        p.surface.while_modal([this] { p.surface.mouse_move(EffectsWindow, 画板1, 3, 3); });
    }
    // An effect command through the key table, the pass run by the pointer over the source board.
    void effect_by_key(int key) {
        // Must come before the key press: the press returns only after the modal window has gone,
        // so an action handed over afterwards would be too late for it.
        run_pass_with_mouse_over_source();
        p.surface.press_key(PictureWindow, key);
    }
    void choose_from_menu(const std::string& caption) {
        // The answer is set before the click, because the right button opens the menu and the
        // choice has to be ready by then.
        p.surface.answer_menu(caption);
        p.surface.right_down(PictureWindow, 图片框1, 5, 5);
    }

    // Declared before the program, so it is destroyed after it and the folder object outlives the
    // program that shows its file.
    TempDir pictures;
    Program p;
    std::string path;
};

// One effect with both ways to call it. The kind serves twice: it selects the rule for the
// expected pixels and is the value the program must record in effect_kind.
struct Command {
    const char* name;
    int kind;
    int key;
    const char* menu_item;
};

const Command kCommands[] = {
    {"Horizontal", kFlipHorizontal, kKeyHome, "水平"},
    {"Vertical", kFlipVertical, kKeyEnd, "垂直"},
    {"Both", kFlipBoth, kKeyDelete, "对角"},
    {"Grey", kDesaturate, kKeyInsert, "去色灰度"},
};

// Four commands by two ways give eight runs, each in a new program: a second call of the same kind
// in one program would only switch pictures and run no pass. The fixture's own program merely
// supplies the starting pixels.
TEST_F(Effects, EveryCommandByKeyOrMenuShowsTheTransformedPicture) {
    const Image before = shown();
    for (const Command& command : kCommands) {
        for (bool by_menu : {false, true}) {
            SCOPED_TRACE(std::string(command.name) + (by_menu ? " from the menu" : " by key"));
            Program q;
            q.start_with(path);
            // Held separately because the box shows another picture after the pass, and
            // effect_source must still be this one.
            const Picture loaded = q.box().picture();
            // The expected image is computed from the fixture's snapshot, so it holds for q only
            // if q starts with the same pixels.
            ASSERT_TRUE(equal_pixels(q.surface.snapshot(PictureWindow), before));
            const Image expected = pass_by_rule(before, command.kind);
            // A picture that the effect leaves unchanged, such as a symmetric one under a mirror,
            // would let the test pass with no effect at all.
            ASSERT_FALSE(equal_pixels(expected, before)) << "the fixture must show the change";

            q.surface.while_modal([&] { q.surface.mouse_move(EffectsWindow, 画板1, 3, 3); });
            if (by_menu) {
                q.surface.answer_menu(std::string(command.menu_item));
                q.surface.right_down(PictureWindow, 图片框1, 5, 5);
            } else {
                q.surface.press_key(PictureWindow, command.key);
            }

            EXPECT_TRUE(same_pixels(q.rt.decode(q.box().picture()), expected));
            EXPECT_EQ(q.s.effect_kind, command.kind);
            // After a pass the state keeps both ends: the picture worked on as the source, and the
            // one now in the box as the result. Later repeats switch between these two.
            EXPECT_TRUE(q.s.effect_source.same_as(loaded));
            EXPECT_TRUE(q.s.effect_result.same_as(q.box().picture()));
            EXPECT_FALSE(q.rt.exists(EffectsWindow));
            EXPECT_EQ(q.surface.focused(), std::optional<WindowId>(PictureWindow));
        }
    }
}

TEST_F(Effects, EveryWayOfStartingThePassInTheEffectsWindow) {
    // An action performed inside the open effects window, and whether it should start the pass.
    // The row with false guards against a window that reacts to any key.
    struct Trigger {
        const char* name;
        std::function<void(Program&)> act;
        bool runs_the_pass;
    };
    // The two pointer rows use different boards and distant points, (3, 3) and (150, 100), yet
    // expect the same whole mirrored picture: the position starts the pass but does not limit it.
    const std::vector<Trigger> triggers = {
        {"pointer over the source board",
         [](Program& q) { q.surface.mouse_move(EffectsWindow, 画板1, 3, 3); }, true},
        {"pointer over the target board",
         [](Program& q) { q.surface.mouse_move(EffectsWindow, 画板2, 150, 100); }, true},
        {"Enter", [](Program& q) { q.surface.key_down(EffectsWindow, kKeyEnter); }, true},
        {"Ctrl+Shift+Alt+Enter",
         [](Program& q) { q.surface.key_down(EffectsWindow, kKeyEnter, kCtrl + kShift + kAlt); }, true},
        {"another key", [](Program& q) { q.surface.key_down(EffectsWindow, kKeySpace); }, false},
    };
    const Image before = shown();
    for (const Trigger& trigger : triggers) {
        SCOPED_TRACE(trigger.name);
        Program q;
        q.start_with(path);
        const Picture loaded = q.box().picture();
        // The reference captures are sound because the action runs inside the key press below,
        // while q and trigger are still alive.
        q.surface.while_modal([&] { trigger.act(q); });
        q.surface.press_key(PictureWindow, kKeyHome);
        if (trigger.runs_the_pass) {
            EXPECT_TRUE(same_pixels(q.rt.decode(q.box().picture()), pass_by_rule(before, kFlipHorizontal)));
        } else {
            // Nothing ran; the window was then closed with Esc.
            EXPECT_TRUE(q.box().picture().same_as(loaded));
        }
        EXPECT_FALSE(q.rt.exists(EffectsWindow));
    }
}

// The window moves of the command and of the effects window's set-up, seen from inside the
// modal window, with every move of the effects window recorded in order.
TEST_F(Effects, WindowMovesAroundTheSnapshot) {
    // Each coordinate is raised to at least 10 on its own: (3, -20) becomes (10, 10), (10, 9)
    // changes only its top, (9, 10) only its left, and (50, 60) stays.
    struct Case {
        int left, top;
        int expected_left, expected_top;
    };
    const Case cases[] = {
        {3, -20, 10, 10},
        {50, 60, 50, 60},
        {10, 9, 10, 10},
        {9, 10, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("picture window at " + std::to_string(c.left) + ", " + std::to_string(c.top));
        Program q;
        q.start_with(path);
        // The position is set after the start and before the command, so the command finds the
        // window there and has to correct it itself.
        q.window().set_left(c.left);
        q.window().set_top(c.top);
        const Image before = q.surface.snapshot(PictureWindow);

        std::vector<std::pair<int, int>> moves;
        // Registered before the key press, since the moves to be recorded happen while the window
        // is being set up, before the modal action gets its turn.
        q.rt.on(EffectsWindow, kWindowItself, Event::Moved, [&](const EventArgs&) {
            moves.emplace_back(q.rt.window(EffectsWindow).left(), q.rt.window(EffectsWindow).top());
        });
        // Shows that the modal action really ran; otherwise all the expectations inside it could
        // be skipped unnoticed.
        bool looked = false;
        q.surface.while_modal([&] {
            looked = true;
            EXPECT_EQ(q.window().left(), c.expected_left);
            EXPECT_EQ(q.window().top(), c.expected_top);
            WindowProps effects = q.rt.window(EffectsWindow);
            EXPECT_EQ(effects.left(), c.expected_left);
            EXPECT_EQ(effects.top(), c.expected_top);
            // Room for two boards of the shown size side by side: 2 x 200 wide and 150 high, the
            // source at left 0 and the target at left 200.
            EXPECT_EQ(effects.width(), 400);
            EXPECT_EQ(effects.height(), 150);
            ControlProps source = q.rt.control(EffectsWindow, 画板1);
            ControlProps target = q.rt.control(EffectsWindow, 画板2);
            EXPECT_EQ((Bounds{source.left(), source.top(), source.width(), source.height()}),
                      (Bounds{0, 0, 200, 150}));
            EXPECT_EQ((Bounds{target.left(), target.top(), target.width(), target.height()}),
                      (Bounds{200, 0, 200, 150}));
            const Image* snapshot = q.rt.board_pixels(EffectsWindow, 画板1);
            // Inside the lambda a fatal assertion leaves only the lambda, so the pass below is not
            // started and the outer test goes on.
            ASSERT_NE(snapshot, nullptr);
            EXPECT_TRUE(same_pixels(snapshot, before));
            // Comes last in the action, because the pass ends the visit and the boards have to be
            // inspected before that.
            q.surface.mouse_move(EffectsWindow, 画板1, 3, 3);
        });
        q.surface.press_key(PictureWindow, kKeyHome);
        ASSERT_TRUE(looked);

        // Right of the picture window with a 10-pixel gap (the window starts at 50, 50), then at
        // the picture window's own top, then over it.
        std::vector<std::pair<int, int>> expected = {{c.expected_left + 210, 50}};
        // For a window at (3, -20) the list is (220, 50), (220, 10), (10, 10), where 220 is 10 +
        // 200 + 10. For (50, 60) it is (260, 50), (260, 60), (50, 60). A top of 50 would need no
        // second move.
        if (c.expected_top != 50) expected.emplace_back(c.expected_left + 210, c.expected_top);
        expected.emplace_back(c.expected_left, c.expected_top);
        EXPECT_EQ(moves, expected);
        // The corrected position remains after the effect; the command does not put the window
        // back where it was.
        EXPECT_EQ(q.window().left(), c.expected_left);
        EXPECT_EQ(q.window().top(), c.expected_top);
    }
}

// The effect works on the picture at the size shown, not on the file's pixels.
TEST_F(Effects, ShrunkPictureIsTransformedAtItsShownSize) {
    // The wheel shrinks the picture from 200 x 150 to 120 x 90, keeping the 4:3 ratio.
    p.surface.wheel(PictureWindow, 120);
    ASSERT_EQ(p.box().width(), 120);
    ASSERT_EQ(p.box().height(), 90);
    // Taken after the shrinking, so the expected image is 120 x 90; a pass over the file's 200 x
    // 150 pixels would already fail on the size.
    const Image before = shown();
    effect_by_key(kKeyHome);
    EXPECT_TRUE(same_pixels(result_pixels(), pass_by_rule(before, kFlipHorizontal)));
}

TEST_F(Effects, RepeatingTheCommandAlternatesSourceAndResultWithoutANewPass) {
    const Picture loaded = p.box().picture();
    effect_by_key(kKeyHome);
    const Picture result = p.box().picture();
    ASSERT_FALSE(result.same_as(loaded));

    // Nothing is queued for the effects window: if it opened again, Esc would close it and the
    // unchanged picture would become the result.
    const Picture* expected[] = {&loaded, &result, &loaded, &result, &loaded};
    // The effect itself leaves the result in the box, so the first repeat goes back to the loaded
    // picture and the odd repeats show it again.
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("repeat " + std::to_string(i + 1));
        p.surface.press_key(PictureWindow, kKeyHome);
        EXPECT_TRUE(p.box().picture().same_as(*expected[i]));
        // Repeats change only what the box shows; the remembered pair must stay the same through
        // all five.
        EXPECT_TRUE(p.s.effect_source.same_as(loaded));
        EXPECT_TRUE(p.s.effect_result.same_as(result));
    }
}

// The toggle is shared by all kinds and never reset: after an odd number of repeats the next
// effect's first repeat shows its result (already shown), the second its source.
TEST_F(Effects, AfterAnOddNumberOfRepeatsTheNextEffectsFirstRepeatShowsItsResult) {
    const Image before = shown();
    const Picture loaded = p.box().picture();
    effect_by_key(kKeyHome);
    p.surface.press_key(PictureWindow, kKeyHome);  // one repeat: the source is shown
    ASSERT_TRUE(p.box().picture().same_as(loaded));

    // Another kind than the last one, so this is no repeat: it opens the window and runs a pass on
    // what the box shows, here the loaded picture.
    effect_by_key(kKeyEnd);  // a new effect on the source
    const Picture vertical = p.box().picture();
    EXPECT_TRUE(same_pixels(p.rt.decode(vertical), pass_by_rule(before, kFlipVertical)));
    EXPECT_TRUE(p.s.effect_source.same_as(loaded));

    p.surface.press_key(PictureWindow, kKeyEnd);
    EXPECT_TRUE(p.box().picture().same_as(vertical));
    p.surface.press_key(PictureWindow, kKeyEnd);
    EXPECT_TRUE(p.box().picture().same_as(loaded));
}

TEST_F(Effects, HorizontalThenVerticalGivesBothMirrorsAndVerticalAgainShowsTheHorizontalMirror) {
    const Image before = shown();
    effect_by_key(kKeyHome);
    const Picture horizontal = p.box().picture();

    effect_by_key(kKeyEnd);
    // The vertical pass worked on the mirrored picture, so the outcome must equal one pass with
    // both mirrors over the original pixels.
    EXPECT_TRUE(same_pixels(result_pixels(), pass_by_rule(before, kFlipBoth)));
    EXPECT_TRUE(p.s.effect_source.same_as(horizontal));

    // No repeat came before in this program, so the first one shows the source, which is the
    // horizontal mirror and not the loaded picture.
    p.surface.press_key(PictureWindow, kKeyEnd);
    EXPECT_TRUE(p.box().picture().same_as(horizontal));
    EXPECT_TRUE(same_pixels(result_pixels(), pass_by_rule(before, kFlipHorizontal)));
}

TEST_F(Effects, MagnifiedPictureIgnoresEveryEffectCommand) {
    // One real effect first, so that kind, result and toggle have known values which a wrongly
    // accepted command would change.
    effect_by_key(kKeyHome);
    const Picture result = p.box().picture();
    // Both coordinates lie below the minimum of 10 that an accepted command enforces, so even a
    // command that only moved the window would be noticed.
    p.window().set_left(3);
    p.window().set_top(-20);
    p.surface.press_key(PictureWindow, kKeyPageDown);
    ASSERT_GT(p.box().width(), p.window().width());

    // Key and menu item of each command make eight entries. The horizontal ones matter most: they
    // repeat the recorded kind and would switch to the source without opening any window.
    std::vector<std::pair<std::string, std::function<void()>>> commands;
    for (const Command& command : kCommands) {
        commands.emplace_back(std::string(command.name) + " key",
                              [this, key = command.key] { p.surface.press_key(PictureWindow, key); });
        commands.emplace_back(std::string(command.name) + " menu item",
                              [this, item = command.menu_item] { choose_from_menu(item); });
    }
    for (const auto& [name, act] : commands) {
        SCOPED_TRACE(name);
        act();
        EXPECT_FALSE(p.rt.exists(EffectsWindow));
        EXPECT_EQ(p.s.effect_kind, kFlipHorizontal);
        EXPECT_EQ(p.s.effect_toggle, 0);
        EXPECT_TRUE(p.box().picture().same_as(result));
        EXPECT_TRUE(p.s.effect_result.same_as(result));
        EXPECT_EQ(p.window().left(), 3);
        EXPECT_EQ(p.window().top(), -20);
    }
}

TEST_F(Effects, DoubleClickAlternatesResultAndLoadedPicture) {
    const Picture loaded = p.box().picture();
    effect_by_key(kKeyInsert);
    const Picture result = p.box().picture();

    // Starts with the result, which is already shown: the first double-click changes nothing
    // visible, and only the second brings back the loaded picture.
    const Picture* expected[] = {&result, &loaded, &result, &loaded};
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("double-click " + std::to_string(i + 1));
        p.surface.double_click(PictureWindow, 图片框1, 5, 5);
        EXPECT_TRUE(p.box().picture().same_as(*expected[i]));
    }
}

// Switching to another picture of the folder keeps the last effect: the double-click alternates
// between the new picture and the earlier result, and the command's repeat shows the earlier source.
TEST_F(Effects, AfterAFolderStepTheEarlierEffectStaysReachable) {
    // Written before q starts so that q's folder list holds both files; the fixture's program
    // started when a.bmp was alone.
    make_bmp(pictures.file("b.bmp"), 240, 180);
    Program q;
    q.start_with(path);
    ASSERT_EQ(q.s.folder_list.size(), 2u);
    const Picture first_loaded = q.box().picture();
    q.surface.while_modal([&] { q.surface.mouse_move(EffectsWindow, 画板1, 3, 3); });
    q.surface.press_key(PictureWindow, kKeyHome);
    const Picture result = q.box().picture();

    q.surface.press_key(PictureWindow, kKeyRight);
    ASSERT_EQ(q.s.current_path, pictures.file("b.bmp"));
    const Picture second_loaded = q.box().picture();
    ASSERT_TRUE(q.s.loaded_picture.same_as(second_loaded));
    EXPECT_EQ(q.s.effect_kind, kFlipHorizontal);

    const Picture* expected[] = {&result, &second_loaded, &result};
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("double-click " + std::to_string(i + 1));
        q.surface.double_click(PictureWindow, 图片框1, 5, 5);
        EXPECT_TRUE(q.box().picture().same_as(*expected[i]));
    }
    // The kind is still the horizontal mirror, so this counts as a repeat: no pass runs on b.bmp,
    // and the box gets the source remembered from a.bmp.
    q.surface.press_key(PictureWindow, kKeyHome);
    EXPECT_TRUE(q.box().picture().same_as(first_loaded));
}

TEST_F(Effects, DoubleClickBeforeAnyEffectDoesNothing) {
    const Picture loaded = p.box().picture();
    // Two clicks, because after an effect the first one shows the result and the second the loaded
    // picture; neither may act here, and show_loaded must not advance.
    for (int i = 0; i < 2; ++i) p.surface.double_click(PictureWindow, 图片框1, 5, 5);
    EXPECT_TRUE(p.box().picture().same_as(loaded));
    EXPECT_EQ(p.s.show_loaded, 0);
}

TEST_F(Effects, OpeningAPictureForgetsTheEffect) {
    effect_by_key(kKeyHome);
    const std::string other = make_bmp(pictures.file("c.bmp"), 120, 90);
    // Both answers are set before the click: the menu choice opens the file dialog, which then
    // takes this path.
    p.surface.answer_dialog(other);
    choose_from_menu("打开图片");
    ASSERT_EQ(p.s.current_path, other);
    const Picture loaded = p.box().picture();

    EXPECT_EQ(p.s.effect_kind, kNoEffect);
    // One double-click is enough: it is the one that would bring up the earlier result if that
    // were still remembered.
    p.surface.double_click(PictureWindow, 图片框1, 5, 5);
    EXPECT_TRUE(p.box().picture().same_as(loaded));
}

TEST_F(Effects, EffectsWindowClosedBeforeAPassLeavesThePictureAndRecordsTheKind) {
    const Picture loaded = p.box().picture();
    p.surface.press_key(PictureWindow, kKeyEnd);  // nothing queued: the window is closed with Esc

    EXPECT_FALSE(p.rt.exists(EffectsWindow));
    EXPECT_TRUE(p.rt.exists(PictureWindow));
    // The kind is recorded even though no pass ran, which is why the same key counts as a repeat
    // afterwards.
    EXPECT_EQ(p.s.effect_kind, kFlipVertical);
    EXPECT_TRUE(p.box().picture().same_as(loaded));
    EXPECT_TRUE(p.s.effect_source.same_as(loaded));
    EXPECT_TRUE(p.s.effect_result.same_as(loaded));

    // Repeats alternate between two equal pictures and open no window.
    for (int i = 0; i < 2; ++i) {
        p.surface.press_key(PictureWindow, kKeyEnd);
        EXPECT_TRUE(p.box().picture().same_as(loaded));
    }
    // Two repeats are an even number, so the toggle is back at its starting value.
    EXPECT_EQ(p.s.effect_toggle, 0);
}

}  // namespace
}  // namespace vellora::testing
