// Global shortcuts on the in-memory surface: grabbed at start by the settings file, each one
// doing what its twin on the picture or the red dot does, keys that mean something on the focused
// picture left to it, and shortcuts another program holds, the keyboard lacks or the settings
// give to several actions told of.
#include <filesystem>

#include "app/settings.h"
#include "input/key_codes.h"
#include "platform/user32.h"
#include "shortcuts/shortcut_settings.h"
#include "support.h"
#include "ui/texts.h"

namespace vellora::testing {
namespace {

constexpr int kCtrlAlt = kCtrl + kAlt;
// The order follows the one the program grabs its defaults in, since the first test compares whole
// vectors. Codes 190 and 188 are the "." and "," that the F1 label names.
const Shortcut kClickThrough{kKeyC, kCtrlAlt}, kMoreOpaque{kKeyPageUp, kCtrlAlt}, kLessOpaque{kKeyPageDown, kCtrlAlt},
    kNext{190, kCtrlAlt}, kPrevious{188, kCtrlAlt}, kHide{kKeyH, kCtrlAlt}, kSample{kKeyS, kCtrlAlt};

// The program on a.jpg of a folder of three, the keyboard in another program.
struct Elsewhere {
    // Declared before the program, so destroyed after it: the folder is still there for as long as
    // the program runs.
    TempDir pictures;
    Program p;
    explicit Elsewhere(const std::string& settings = "", const std::vector<Shortcut>& held = {},
                       const std::vector<int>& lacking = {}) {
        make_jpeg(pictures.file("a.jpg"), 300, 200);
        make_jpeg(pictures.file("b.jpg"), 200, 300);
        make_jpeg(pictures.file("c.jpg"), 250, 250);
        // With empty settings no file is written, so the program starts without one and writes its
        // defaults. The file, the shortcuts held elsewhere and the missing keys must all be in
        // place before start_with, because the shortcuts are grabbed during the start.
        if (!settings.empty()) write_file(p.config_dir.file("settings.ini"), settings);
        p.surface.hold_elsewhere(held);
        p.surface.lack_keys(lacking);
        p.start_with(pictures.file("a.jpg"));
        p.surface.paint();
        // Comes last, so that a test's first global press finds the keyboard away from the
        // picture; a test that wants the picture focused has to move it back.
        p.surface.focus_another_program();
    }
    bool passes_clicks() { return p.picture_state().transparent_for_input(); }
    int opacity() { return p.picture_state().shown_opacity(); }
};

TEST(GlobalKeys, TheDefaultsAreGrabbedAtStartAndWrittenForTheUser) {
    Elsewhere e;
    EXPECT_EQ(e.p.surface.grabbed_keys(),
              (std::vector<Shortcut>{kClickThrough, kMoreOpaque, kLessOpaque, kNext, kPrevious, kHide, kSample}));
    const std::string written = read_file(e.p.config_dir.file("settings.ini"));
    // Only the beginning is compared, as the same file also holds the language setting.
    EXPECT_EQ(written.substr(0, default_settings_text().size()), default_settings_text());
    EXPECT_EQ(setting_value(written, "language"), "zh") << "one file keeps the language too";

    // An empty value switches an action off: hide_picture takes no grab. Actions the file doesn't
    // name keep their default keys and their places in the order.
    Elsewhere changed("click_through = Ctrl+Shift+F8\nhide_picture =\n");
    EXPECT_EQ(changed.p.surface.grabbed_keys(),
              (std::vector<Shortcut>{{kKeyF1 + 7, kCtrl + kShift}, kMoreOpaque, kLessOpaque, kNext, kPrevious, kSample}));
    // F8 is seven codes after F1.
    changed.p.surface.press_global_key({kKeyF1 + 7, kCtrl + kShift});
    EXPECT_TRUE(changed.passes_clicks());
}

TEST(GlobalKeys, ClickThroughAndHidingGoOnAndOffAsTheirTwinsDo) {
    Elsewhere global;
    // A second program, driven by plain C on its own windows, gives the state that the global
    // shortcut has to match.
    StartedOn800x600 local;
    global.p.surface.press_global_key(kClickThrough);
    local.p.surface.press_key(PictureWindow, kKeyC);
    EXPECT_TRUE(global.passes_clicks());
    EXPECT_EQ(global.p.s.ex_style, local.p.s.ex_style);
    EXPECT_TRUE(global.p.marker().visible());
    EXPECT_TRUE(global.p.box().aids().frame) << "the sign that clicks pass through";
    global.p.surface.press_global_key(kClickThrough);
    // While clicks pass through, the local twin gets its C on the red dot instead of the picture.
    local.p.surface.press_key(MarkerWindow, kKeyC);
    EXPECT_FALSE(global.passes_clicks());
    EXPECT_EQ(global.p.marker().visible(), local.p.marker().visible());
    EXPECT_FALSE(global.p.box().aids().frame);

    // Puts the keyboard elsewhere again, so that hiding is tested as a global press whatever focus
    // the earlier presses left.
    global.p.surface.focus_another_program();
    global.p.surface.press_global_key(kHide);
    EXPECT_FALSE(global.p.window().visible());
    EXPECT_TRUE(global.p.marker().visible());
    global.p.surface.press_global_key(kHide);
    EXPECT_TRUE(global.p.window().visible());
    EXPECT_FALSE(global.p.marker().visible());
}

TEST(GlobalKeys, OpacityStepsWithinItsBoundsAndArrowsStepTheFolder) {
    Elsewhere e;
    e.p.surface.press_global_key(kLessOpaque);
    EXPECT_EQ(e.opacity(), 230);
    // Steps are 25 and stop at the bounds: from 230, eight presses reach 30 and the ninth stops at
    // 25 instead of 5. Going up from 50, eight reach 250 and the ninth stops at 255.
    for (int i = 0; i < 12; ++i) e.p.surface.press_global_key(kLessOpaque);
    EXPECT_EQ(e.opacity(), 25);
    e.p.surface.press_global_key(kMoreOpaque);
    EXPECT_EQ(e.opacity(), 50);
    for (int i = 0; i < 12; ++i) e.p.surface.press_global_key(kMoreOpaque);
    EXPECT_EQ(e.opacity(), 255);

    e.p.surface.press_global_key(kNext);
    EXPECT_EQ(e.p.s.current_path, e.pictures.file("b.jpg"));
    // The first press goes back from b.jpg to a.jpg, the second wraps round from there to c.jpg.
    e.p.surface.press_global_key(kPrevious);
    e.p.surface.press_global_key(kPrevious);
    EXPECT_EQ(e.p.s.current_path, e.pictures.file("c.jpg")) << "round to the last";
}

TEST(GlobalKeys, KeysThatMeanSomethingOnTheFocusedPictureDoThat) {
    Elsewhere e;
    // Undoes the fixture's last step: with the picture focused, a press is first taken for what
    // its key does there.
    e.p.rt.focus_window(PictureWindow);
    const Box before = box_of(e.p);
    e.p.surface.press_global_key(kLessOpaque);  // Page Down on the picture: it magnifies
    EXPECT_EQ(e.opacity(), 255);
    EXPECT_NE(box_of(e.p), before);
    e.p.surface.press_global_key(kNext);  // "." means nothing there: the next picture
    EXPECT_EQ(e.p.s.current_path, e.pictures.file("b.jpg"));
}

TEST(GlobalKeys, ShortcutsAnotherProgramHoldsAreLeftToItAndToldOfOnce) {
    ::testing::internal::CaptureStderr();
    // The capture has to begin before this line, since the notice is written while the constructor
    // starts the program.
    Elsewhere e("", {kClickThrough, kHide});
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Ctrl+Alt+C (click_through), Ctrl+Alt+H (hide_picture)"), std::string::npos) << said;
    e.p.surface.press_global_key(kClickThrough);
    EXPECT_FALSE(e.passes_clicks()) << "not ours";
    choose_in_picture_menu(e.p, "帮助信息");
    const std::string guide = e.p.rt.control(HelpWindow, 操作说明编辑框).caption();
    // rfind from position 0 can match only at the very start, so this checks that the notice opens
    // the instructions.
    EXPECT_EQ(guide.rfind("全局快捷键已被其他程序占用，未能启用：Ctrl+Alt+C（鼠标穿透）、Ctrl+Alt+H（隐藏、显示图片）。\r\n", 0), 0u)
        << guide;
}

// The help window's instructions as they open now.
std::string help_guide(Program& p) {
    p.surface.press_key(PictureWindow, kKeyF2);
    const std::string guide = p.rt.control(HelpWindow, 操作说明编辑框).caption();
    // Closed again so that the next call opens a new window, with the text of the language then in
    // use.
    p.rt.destroy_window(HelpWindow);
    return guide;
}

size_t times_in(const std::string& text, const std::string& what) {
    size_t times = 0;
    // The search goes on one character after each match, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++times;
    return times;
}

// The language a test chose goes back to Chinese, as the program starts, however the test ends.
struct ChineseAfterwards {
    ~ChineseAfterwards() { choose_language("zh"); }
};

TEST(GlobalKeys, KeysGivenToSeveralActionsAreTheFirstOnesAndToldOfOnceInEitherLanguage) {
    // Declared first, so destroyed last: the language goes back only after the program below is
    // gone.
    ChineseAfterwards chinese;
    const Shortcut j{'J', kCtrlAlt};
    ::testing::internal::CaptureStderr();
    // Letter case and the order of the modifiers make no difference, so all three lines give the
    // same shortcut. The file has hide_picture before next_picture, yet the notices list them the
    // other way round: the order is that of the actions, not of the lines.
    Elsewhere e("click_through = Ctrl+Alt+J\nhide_picture = Ctrl+Alt+J\nnext_picture = alt+ctrl+j\n");
    EXPECT_EQ(e.p.surface.grabbed_keys(), (std::vector<Shortcut>{j, kMoreOpaque, kLessOpaque, kPrevious, kSample}))
        << "the later actions take no grab";
    EXPECT_EQ(help_guide(e.p).rfind("全局快捷键设给了多个动作，只由第一个使用：Ctrl+Alt+J（“鼠标穿透”、“下一张”、“隐藏、显示图片”）。\r\n"
                                    + text(Text::Instructions), 0),
              0u);
    choose_in_picture_menu(e.p, "English");
    e.p.surface.run_timers(std::chrono::milliseconds(0));
    EXPECT_EQ(help_guide(e.p).rfind("Global shortcuts set for more than one action, kept by the first: "
                                    "Ctrl+Alt+J (click-through, next picture, hide/show).\r\n", 0),
              0u);
    e.p.surface.focus_another_program();
    e.p.surface.press_global_key(j);
    EXPECT_TRUE(e.passes_clicks());
    EXPECT_TRUE(e.p.window().visible()) << "not hidden by the same press";
    EXPECT_EQ(e.p.s.current_path, e.pictures.file("a.jpg")) << "nor stepped on";
    // The capture spans the start, the change of language, both openings of the help and the
    // press, so a count of one shows that none of the later steps repeats the notice.
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(times_in(said, "vellora: global shortcuts set for more than one action, kept by the first: "
                             "Ctrl+Alt+J (click_through, next_picture, hide_picture)\n"), 1u)
        << said;
}

TEST(GlobalKeys, KeysTheKeyboardHasNoneOfAreToldOfAsSuchApartFromThoseHeldElsewhere) {
    constexpr int kF23 = kKeyF1 + 22, kF24 = kKeyF1 + 23;
    ::testing::internal::CaptureStderr();
    // Missing keys are given as bare key codes, so F23 is lacking with its modifiers and F24
    // without any. The held shortcut is there to show that each cause gets its own notice.
    Elsewhere e("next_picture = Ctrl+Alt+F23\nprevious_picture = F24\n", {kHide}, {kF23, kF24});
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("vellora: global shortcuts this keyboard has no key for: Ctrl+Alt+F23 (next_picture), "
                        "F24 (previous_picture)\n"), std::string::npos) << said;
    EXPECT_NE(said.find("vellora: global shortcuts another program holds, left to it: Ctrl+Alt+H (hide_picture)\n"),
              std::string::npos) << said;
    EXPECT_EQ(help_guide(e.p).rfind("全局快捷键已被其他程序占用，未能启用：Ctrl+Alt+H（隐藏、显示图片）。\r\n"
                                    "全局快捷键在这个键盘上没有对应的键，未能启用：Ctrl+Alt+F23（下一张）、F24（上一张）。\r\n", 0),
              0u);
}

TEST(GlobalKeys, APressJustAfterTheUserWentOnElsewhereIsTheShortcutsThoughTheNewsComesLater) {
    Elsewhere e;
    // Click-through on and off from the other program: the picture window is made anew.
    e.p.surface.press_global_key(kClickThrough);
    e.p.surface.press_global_key(kClickThrough);
    ASSERT_FALSE(e.passes_clicks());
    // A click on the picture brings the keyboard back to it, so that there is a focus to lose in
    // the next step.
    e.p.surface.left_down(PictureWindow, 图片框1, 10, 10);
    e.p.surface.left_up(PictureWindow, 图片框1, 10, 10);
    // The keyboard moves on but the program isn't told yet; going by the last news alone, it would
    // take Page Down for the picture's and magnify.
    e.p.surface.focus_another_program_untold();
    const Box before = box_of(e.p);
    e.p.surface.press_global_key(kLessOpaque);
    EXPECT_EQ(e.opacity(), 230) << "Page Down is the other program's, not the picture's";
    EXPECT_EQ(box_of(e.p), before) << "nothing magnified";
}

TEST(GlobalKeys, TheF1LabelEndsWithThoseInUse) {
    Elsewhere e("", {kHide});
    // The key is pressed and not released, and the label is read while it is down.
    e.p.surface.key_down(PictureWindow, kKeyF1);
    const std::string text = e.p.rt.control(PictureWindow, 快捷键透明标签).title();
    // Finds the last two line breaks: the text after the second is the last line, the text between
    // them the line before it.
    const size_t last = text.rfind("\r\n"), before = text.rfind("\r\n", last - 1);
    EXPECT_EQ(text.substr(last + 2),
              "全局快捷键（在任何程序中）：Ctrl+Alt+C 鼠标穿透；Ctrl+Alt+PageUp 更不透明；Ctrl+Alt+PageDown 更透明；"
              "Ctrl+Alt+. 下一张；Ctrl+Alt+, 上一张；Ctrl+Alt+S 取色。")
        << "Ctrl+Alt+H is another program's";
    // Each break is two characters, hence the 2 added to the start and taken from the length:
    // breaks at 10 and 30 give 18 characters from 12. The function needs its namespace here
    // because the local string named text hides it.
    EXPECT_EQ(text.substr(before + 2, last - before - 2), vellora::text(Text::PracticeLine)) << "after the other lines";
}

}  // namespace
}  // namespace vellora::testing
