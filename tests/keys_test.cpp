// The picture window's key table, its key-up rules, and Esc.
#include <ostream>

#include "input/key_codes.h"
#include "support.h"

namespace vellora::testing {
namespace {

// Drives simulated key presses through a running program and checks what they leave behind:
// windows, labels, the picture's box, stored state, the last-file file and the exit code. A
// Session supplies the program with three pictures already on disk. Tests of a toggle or a one-way
// change build a new Session for each case, so no row inherits the state of the one before, while
// tests whose rows set their own starting point share one. Where a key must do nothing, two
// Observed snapshots taken around the press are compared.
constexpr int kEsc = 27;

// Three pictures of 800 × 600 in one folder; the program starts on a.jpg, so the window and
// the box are 800 × 600 at 50, 50 and the folder list holds a, b, c.
struct Session {
    // Must stay the first member: the three initialisers below write into this folder, and
    // destruction in reverse order keeps it until the program is gone.
    TempDir pictures;
    std::string a = make_jpeg(pictures.file("a.jpg"), 800, 600);
    std::string b = make_jpeg(pictures.file("b.jpg"), 800, 600);
    std::string c = make_jpeg(pictures.file("c.jpg"), 800, 600);
    Program p;
    // Starting in the constructor body means all three files exist before the program looks
    // through the folder. Started earlier, its list could miss pictures that the arrow tests step
    // to.
    Session() { p.start_with(a); }
};

ControlProps info_label(Program& p) { return p.rt.control(PictureWindow, 图像信息标签); }
ControlProps shortcut_label(Program& p) { return p.rt.control(PictureWindow, 快捷键透明标签); }


// Everything a key could change that the user or the last-file file would see.
struct Observed {
    // The field order is a contract with observe(), which fills this aggregate by position. Two
    // neighbouring ints swapped on one side only would still compile and would mislabel the values
    // in a failure.
    int left, top, width, height, visible, on_top, ex_style, opacity;
    Box box;
    // Compared as an address, so it tells whether the box still holds the same picture object, not
    // whether the pixels are equal.
    const void* picture;
    int info_visible;
    std::string info_title;
    int shortcut_visible;
    int marker_left, marker_top, marker_visible;
    bool help_open;
    int alpha, avoid_mode, effect_kind, show_loaded, folder_index;
    std::string current_path;
    size_t dialogs, menus;
    // Compares member by member, so a field added above takes part by itself, but observe() must
    // be given its value too.
    bool operator==(const Observed&) const = default;
};
// Lets GoogleTest print both snapshots readably when they differ. The picture's identity and the
// info label's text are left out, so two printouts that look the same mean that one of those two
// changed.
std::ostream& operator<<(std::ostream& out, const Observed& o) {
    return out << "window " << o.left << "," << o.top << " " << o.width << "x" << o.height << " visible "
               << o.visible << " on top " << o.on_top << " style " << o.ex_style << " opacity " << o.opacity
               << "; box " << o.box << "; info " << o.info_visible << " shortcut " << o.shortcut_visible
               << "; marker " << o.marker_left << "," << o.marker_top << " visible " << o.marker_visible
               << "; help " << o.help_open << "; alpha " << o.alpha << " avoid " << o.avoid_mode << " effect "
               << o.effect_kind << " show_loaded " << o.show_loaded << " index " << o.folder_index << " path "
               << o.current_path << "; dialogs " << o.dialogs << " menus " << o.menus;
}
// Takes the values at the moment of the call; nothing in the result follows later changes except
// through the picture's address, which is only compared. Values are listed in the order of
// Observed's fields.
Observed observe(Program& p) {
    return {p.window().left(),
            p.window().top(),
            p.window().width(),
            p.window().height(),
            p.window().visible(),
            p.window().always_on_top(),
            p.picture_state().ex_style,
            p.picture_state().shown_opacity(),
            box_of(p),
            p.box().picture().identity(),
            info_label(p).visible(),
            info_label(p).title(),
            shortcut_label(p).visible(),
            p.marker().left(),
            p.marker().top(),
            p.marker().visible(),
            p.rt.exists(HelpWindow),
            p.s.alpha,
            p.s.avoid_mode,
            p.s.effect_kind,
            p.s.show_loaded,
            p.s.folder_index,
            p.s.current_path,
            p.surface.dialogs().size(),
            p.surface.menus().size()};
}

// Only Ctrl by itself opens the dialog: with Shift or Alt added, the key acts as plain R.
// Avoidance ends at 1 in every row, so cancelling the dialog does not stop the toggle that follows
// it.
TEST(Keys, CtrlROpensTheDialogAndThenTogglesAvoidanceWhileROnlyToggles) {
    struct Case {
        int modifiers;
        size_t dialogs;
    };
    const Case cases[] = {{kCtrl, 1}, {0, 0}, {kCtrl + kShift, 0}, {kCtrl + kAlt, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("modifiers " + std::to_string(c.modifiers));
        // A new program for each row, since a second R in the same one would toggle avoidance
        // back.
        Session run;
        Program& p = run.p;
        p.surface.press_key(PictureWindow, kKeyR, c.modifiers);  // a dialog is cancelled
        EXPECT_EQ(p.surface.dialogs().size(), c.dialogs);
        EXPECT_EQ(p.s.avoid_mode, 1);
    }
}

// Ctrl+H hides the picture and then restores it at its source size and stored alpha; H alone
// only restores.
TEST(Keys, CtrlHHidesThenRestoresWhileHAloneOnlyRestores) {
    struct Case {
        int modifiers;
        int picture_visible;
        int marker_visible;
    };
    // Only the first row hides. Ctrl with Shift added, or Alt alone, gives the same result as bare
    // H.
    const Case cases[] = {{kCtrl, 0, 1}, {0, 1, 0}, {kCtrl + kShift, 1, 0}, {kAlt, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("modifiers " + std::to_string(c.modifiers));
        Session run;
        Program& p = run.p;
        // The wheel and the digit move the width and the shown opacity away from 800 and 255.
        // Without them the checks below would hold even if H restored nothing.
        p.surface.wheel(PictureWindow, -120);         // 880 wide
        p.surface.press_key(PictureWindow, kKey0 + 3);  // shows 75
        ASSERT_EQ(p.window().width(), 880);

        p.surface.press_key(PictureWindow, kKeyH, c.modifiers);
        EXPECT_EQ(p.window().visible(), c.picture_visible);
        EXPECT_EQ(p.marker().visible(), c.marker_visible);
        // Checked in every row, the hidden one included: Ctrl+H resets the size, box and opacity
        // as well as hiding the window.
        EXPECT_EQ(p.window().width(), 800);
        EXPECT_EQ(box_of(p), (Box{0, 0, 800, 600}));
        EXPECT_EQ(p.picture_state().shown_opacity(), 255);
    }
}

// Equals, keypad minus, Q and the keypad digits are no rows of the table.
TEST(Keys, KeysOutsideTheTableChangeNothing) {
    Session run;
    Program& p = run.p;
    // Digits show 25 per step, so 5 gives 125 and 3 gives 75.
    p.surface.press_key(PictureWindow, kKey0 + 5);  // shows 125: a keypad digit taken as a digit would change it
    // With the label up, a key that hid it or rewrote its text would show in the snapshot.
    p.surface.key_down(PictureWindow, kKeyF);       // info label up, with its text
    std::vector<int> keys = {187, 109, 81};
    for (int key = 96; key <= 105; ++key) keys.push_back(key);

    for (int modifiers : {0, kCtrl, kShift + kAlt}) {
        for (int key : keys) {
            SCOPED_TRACE("key " + std::to_string(key) + ", modifiers " + std::to_string(modifiers));
            // Taken anew before each press, so a failure names the key that caused it and does not
            // repeat for the keys after it.
            const Observed before = observe(p);
            p.surface.press_key(PictureWindow, key, modifiers);
            EXPECT_EQ(observe(p), before);
        }
    }
}

// The new width is the old one times 0.75 or 1.25, rounded down and kept within 20 to 1920. The
// box must follow the window to the same width.
TEST(Keys, MinusShrinksAndKeypadPlusGrowsTheWindowByAQuarter) {
    Session run;
    Program& p = run.p;
    struct Case {
        int width;
        int key;
        int want;
    };
    // 345 × 0.75 = 258.75 gives 258, and 258 × 1.25 = 322.5 gives 322, so growing does not undo
    // shrinking exactly. The last two rows reach the limits: 21 × 0.75 = 15.75 is raised to 20,
    // and 1600 × 1.25 = 2000 is cut to 1920.
    const Case cases[] = {
        {800, kKeyMinus, 600}, {345, kKeyMinus, 258}, {258, kKeyNumpadPlus, 322},
        {21, kKeyMinus, 20},   {1600, kKeyNumpadPlus, 1920},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width) + ", key " + std::to_string(c.key));
        p.window().set_width(c.width);
        p.surface.press_key(PictureWindow, c.key);
        EXPECT_EQ(p.window().width(), c.want);
        EXPECT_EQ(p.box().width(), c.want);
    }
}

// Each step changes the box's width by 50 and moves its left and top by 25 each, while the window
// keeps its size. The height follows the picture's proportions, rounded down: 850 × 600 / 800 =
// 637.5 gives 637. The steps build on each other, and the modifiers passed along make no
// difference.
TEST(Keys, PageDownZoomsThePictureInAndPageUpOut) {
    Session run;
    Program& p = run.p;
    p.surface.press_key(PictureWindow, kKeyPageDown);
    EXPECT_EQ(box_of(p), (Box{-25, -25, 850, 637}));
    p.surface.press_key(PictureWindow, kKeyPageDown, kCtrl + kAlt);
    EXPECT_EQ(box_of(p), (Box{-50, -50, 900, 675}));
    p.surface.press_key(PictureWindow, kKeyPageUp, kShift);
    EXPECT_EQ(box_of(p), (Box{-25, -25, 850, 637}));
    p.surface.press_key(PictureWindow, kKeyPageUp);
    EXPECT_EQ(box_of(p), (Box{0, 0, 800, 600}));
    EXPECT_EQ(p.window().width(), 800);
    EXPECT_EQ(p.window().height(), 600);
}

// Fully shown, Left and Right step through the folder (a → b, a → c round the end); magnified
// (two Page Downs: 900 × 675 at -50, -50) the arrows pan by 15; with a box narrower than the
// window nothing happens. State 18 gets no faster pan.
TEST(Keys, ArrowsStepThroughTheFolderPanOrDoNothingByTheGeometry) {
    // The three geometries that decide what an arrow does; the loop below sets each one up before
    // pressing the key.
    enum class Shape { FullyShown, Magnified, Narrower };
    struct Case {
        const char* name;
        Shape shape;
        int key;
        int modifiers;
        Box box;
        const char* picture;
    };
    // Panning moves the box the opposite way to the view: Up takes its top from -50 to -35, Down
    // to -65. In the narrower rows the box is 700 high against a window of 600, so there is height
    // to pan over, yet Up and Down still do nothing because the width decides.
    const Case cases[] = {
        {"fully shown, Right", Shape::FullyShown, kKeyRight, 0, {0, 0, 800, 600}, "b.jpg"},
        {"fully shown, Left", Shape::FullyShown, kKeyLeft, kCtrl, {0, 0, 800, 600}, "c.jpg"},
        {"fully shown, Up", Shape::FullyShown, kKeyUp, 0, {0, 0, 800, 600}, "a.jpg"},
        {"fully shown, Down", Shape::FullyShown, kKeyDown, 0, {0, 0, 800, 600}, "a.jpg"},
        {"fully shown, Down with state 18", Shape::FullyShown, kKeyDown, 18, {0, 0, 800, 600}, "a.jpg"},
        {"magnified, Up", Shape::Magnified, kKeyUp, 0, {-50, -35, 900, 675}, "a.jpg"},
        {"magnified, Down", Shape::Magnified, kKeyDown, kShift, {-50, -65, 900, 675}, "a.jpg"},
        {"magnified, Left", Shape::Magnified, kKeyLeft, 0, {-35, -50, 900, 675}, "a.jpg"},
        {"magnified, Right", Shape::Magnified, kKeyRight, kCtrl + kShift, {-65, -50, 900, 675}, "a.jpg"},
        {"magnified, Down with state 18", Shape::Magnified, kKeyDown, 18, {-50, -65, 900, 675}, "a.jpg"},
        {"magnified, Up with state 18", Shape::Magnified, kKeyUp, 18, {-50, -35, 900, 675}, "a.jpg"},
        {"narrower, Up", Shape::Narrower, kKeyUp, 0, {-50, -20, 700, 700}, "a.jpg"},
        {"narrower, Down", Shape::Narrower, kKeyDown, 0, {-50, -20, 700, 700}, "a.jpg"},
        {"narrower, Left", Shape::Narrower, kKeyLeft, 0, {-50, -20, 700, 700}, "a.jpg"},
        {"narrower, Right", Shape::Narrower, kKeyRight, 0, {-50, -20, 700, 700}, "a.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session run;
        Program& p = run.p;
        if (c.shape == Shape::Magnified) {
            p.surface.press_key(PictureWindow, kKeyPageDown);
            p.surface.press_key(PictureWindow, kKeyPageDown);
        } else if (c.shape == Shape::Narrower) {
            // Set directly on the box, leaving the window at 800 × 600.
            p.box().set_left(-50);
            p.box().set_top(-20);
            p.box().set_width(700);
            p.box().set_height(700);
        }

        p.surface.press_key(PictureWindow, c.key, c.modifiers);
        EXPECT_EQ(box_of(p), c.box);
        // Needed beside the box check: all three pictures are the same size, so after a step the
        // box looks just as it did before.
        EXPECT_EQ(p.s.current_path, run.pictures.file(c.picture));
        EXPECT_EQ(p.window().width(), 800);
    }
}

// Home, End, Del and Ins start an effect only while the picture is fully shown. No pass runs
// here: the effects window is closed unused, which still records the kind.
TEST(Keys, EffectKeysActOnlyWhileThePictureIsFullyShown) {
    struct Case {
        int key;
        bool zoomed;
        int kind;
    };
    // The zoomed rows expect 0, the value a new session starts with, so an effect that wrongly
    // started would show as 1 to 4.
    const Case cases[] = {
        {kKeyHome, true, 0},  {kKeyEnd, true, 0},  {kKeyDelete, true, 0},  {kKeyInsert, true, 0},
        {kKeyHome, false, 1}, {kKeyEnd, false, 2}, {kKeyDelete, false, 3}, {kKeyInsert, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.key) + (c.zoomed ? ", zoomed" : ", fully shown"));
        Session run;
        Program& p = run.p;
        if (c.zoomed) p.surface.press_key(PictureWindow, kKeyPageDown);

        p.surface.press_key(PictureWindow, c.key, kShift);
        EXPECT_EQ(p.s.effect_kind, c.kind);
        // The effect's source is filled exactly when an effect was started: empty for kind 0, set
        // for the others.
        EXPECT_EQ(p.s.effect_source.empty(), c.kind == 0);
        EXPECT_FALSE(p.rt.exists(EffectsWindow));
    }
}

// An 800 × 600 picture fitted to width 345: the box is 345 × 258.
TEST(Keys, FShowsSourceSizeShownSizeAndOpacityPercent) {
    struct Case {
        int shift_x;  // Shift move that sets alpha: floor(x / 345 × 255) + 20; -1 for none
        int alpha;
        int modifiers;
        const char* percent;
    };
    // 147 / 345 × 255 = 108.6 gives 108, plus 20 is 128. The percentage is rounded down as well:
    // 25 / 255 is 9.8 %, shown as 9.
    const Case cases[] = {
        {-1, 255, 0, "100"},
        {147, 128, kCtrl, "50"},
        {7, 25, kAlt + kShift, "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("alpha " + std::to_string(c.alpha));
        Session run;
        Program& p = run.p;
        p.window().set_width(345);
        // Skipped for -1, which leaves alpha at the 255 the program starts with.
        if (c.shift_x >= 0) p.surface.mouse_move(PictureWindow, 图片框1, c.shift_x, 10, kShift);
        ASSERT_EQ(p.s.alpha, c.alpha);

        p.surface.key_down(PictureWindow, kKeyF, c.modifiers);
        EXPECT_EQ(info_label(p).visible(), 1);
        EXPECT_EQ(info_label(p).title(), std::string("原图：800×600\r\n现图：345×258\r\n透明：") + c.percent);
        EXPECT_EQ(info_label(p).height(), 40);
    }
}

TEST(Keys, ReleasingFCtrlOrShiftHidesTheInfoLabel) {
    Session run;
    Program& p = run.p;
    struct Case {
        int key;
        int visible_after;
    };
    // The last three rows are released with Ctrl and Shift reported as held, and the label stays
    // up: the released key decides, not the modifier state.
    const Case cases[] = {{kKeyF, 0}, {kKeyCtrl, 0}, {kKeyShift, 0}, {18, 1}, {kKeyF1, 1}, {'A', 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("key up " + std::to_string(c.key));
        // Pressed again in each row, because the first three rows hide the label and the session
        // is shared.
        p.surface.key_down(PictureWindow, kKeyF);
        ASSERT_EQ(info_label(p).visible(), 1);
        p.surface.key_up(PictureWindow, c.key, kCtrl + kShift);
        EXPECT_EQ(info_label(p).visible(), c.visible_after);
    }
}

TEST(Keys, F1StretchesTheShortcutLabelOverTheWindowUntilReleased) {
    Session run;
    Program& p = run.p;
    p.window().set_width(345);  // 345 × 258
    ASSERT_EQ(shortcut_label(p).visible(), 0);

    p.surface.key_down(PictureWindow, kKeyF1);
    EXPECT_EQ(shortcut_label(p).visible(), 1);
    EXPECT_EQ(shortcut_label(p).width(), 345);
    EXPECT_EQ(shortcut_label(p).height(), 258);

    // Releasing F, which hides the info label, must leave this one alone.
    p.surface.key_up(PictureWindow, kKeyF);
    EXPECT_EQ(shortcut_label(p).visible(), 1);
    p.surface.key_up(PictureWindow, kKeyF1);
    EXPECT_EQ(shortcut_label(p).visible(), 0);
}

TEST(Keys, F2OpensTheHelpWindowOnceAndASecondF2KeepsIt) {
    Session run;
    Program& p = run.p;
    p.surface.press_key(PictureWindow, kKeyF2);
    ASSERT_TRUE(p.rt.exists(HelpWindow));
    // Opens a panel inside the help window, a mark that only the same window can still carry after
    // the second F2.
    p.surface.click_button(HelpWindow, 操作说明按钮);
    ASSERT_EQ(p.s.guide_open, 1);

    p.surface.press_key(PictureWindow, kKeyF2);
    EXPECT_TRUE(p.rt.exists(HelpWindow));
    EXPECT_EQ(p.s.guide_open, 1);  // a window built anew would start with both panels closed
    EXPECT_EQ(p.rt.control(HelpWindow, 操作说明编辑框).visible(), 1);
}

TEST(Keys, XWritesTheLastFileAndEndsWithCodeZero) {
    Session run;
    Program& p = run.p;
    // Stepping does not write the last-file file, so finding b.jpg in it afterwards shows that X
    // wrote it.
    p.surface.press_key(PictureWindow, kKeyRight);  // now on b.jpg; the file still names a.jpg
    ASSERT_EQ(p.s.current_path, run.b);
    ASSERT_EQ(read_file(p.last_file()), run.a);

    // Only the key down is sent, inside the call that catches the program's exit and returns its
    // code. Ctrl held does not keep X from ending the program.
    EXPECT_EQ(exit_code_of([&] { p.surface.key_down(PictureWindow, kKeyX, kCtrl); }), std::optional<int>(0));
    EXPECT_EQ(read_file(p.last_file()), run.b);
}

// Esc destroys the picture window and shows the red dot; on the red dot, which stands for the
// program all run long, it does nothing.
TEST(Keys, EscClosesThePictureWindowButNotTheMarker) {
    Session run;
    Program& p = run.p;
    // Moves to b.jpg so that the file check below can tell a write made by Esc from the a.jpg
    // already recorded.
    p.surface.press_key(PictureWindow, kKeyRight);
    p.surface.key_down(PictureWindow, kEsc);
    EXPECT_FALSE(p.picture_open());
    EXPECT_EQ(p.s.picture_window_closed, 1);
    EXPECT_EQ(p.marker().visible(), 1);
    EXPECT_EQ(read_file(p.last_file()), run.b);

    p.surface.key_down(MarkerWindow, kEsc);
    EXPECT_TRUE(p.rt.exists(MarkerWindow));
    EXPECT_EQ(p.marker().visible(), 1);
    EXPECT_FALSE(p.picture_open());
}

}  // namespace
}  // namespace vellora::testing
