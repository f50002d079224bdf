// The help window: opening and closing it, its two collapsible panels, and the program's texts.
#include <string>
#include <vector>

#include "input/key_codes.h"
#include "support.h"
#include "ui/texts.h"

namespace vellora::testing {
namespace {

constexpr int kEsc = 27;
// Captions are compared byte for byte, so the sign is spelled as its three UTF-8 bytes; an ASCII
// plus would not match.
const std::string kFullWidthPlus = "\xEF\xBC\x8B";  // U+FF0B in UTF-8
const std::string kBlanks(19, ' ');
const std::string kGuideClosed = kFullWidthPlus + kBlanks + "操作说明";
const std::string kGuideOpen = "-" + kBlanks + "操作说明";
const std::string kThanksClosed = kFullWidthPlus + kBlanks + "特别鸣谢";
const std::string kThanksOpen = "-" + kBlanks + "特别鸣谢";

// One expected state of the window. The two shown fields are numbers because each is compared both
// with a control's visible() and with the program's own flag.
struct Layout {
    const char* name;
    int height;
    int guide_shown;
    int thanks_shown;
    // The instructions box starts at 150 and is 250 high, so with it open the thanks button sits
    // at 150 + 250 = 400; otherwise it is at 146.
    int thanks_button_top;
    std::string guide_caption;
    std::string thanks_caption;
};

// Kept apart from kCollapsed because the heights differ: 176 when the window is created, 174 once
// a panel has been opened and closed.
const Layout kCreated{"collapsed as created", 176, 0, 0, 146, kGuideClosed, kThanksClosed};
const Layout kCollapsed{"collapsed after a panel closed", 174, 0, 0, 146, kGuideClosed, kThanksClosed};
const Layout kGuide{"instructions open", 431, 1, 0, 400, kGuideOpen, kThanksClosed};
const Layout kThanks{"thanks open", 431, 0, 1, 146, kGuideClosed, kThanksOpen};

// The layout on screen, the two flags agreeing with it, and what no transition may move.
void expect_layout(Program& p, const Layout& layout) {
    SCOPED_TRACE(layout.name);
    // A failed ASSERT leaves this function only; the calling test goes on to its next line.
    ASSERT_TRUE(p.rt.exists(HelpWindow));
    WindowProps help = p.rt.window(HelpWindow);
    ControlProps guide_button = p.rt.control(HelpWindow, 操作说明按钮);
    ControlProps thanks_button = p.rt.control(HelpWindow, 特别鸣谢按钮);
    ControlProps guide = p.rt.control(HelpWindow, 操作说明编辑框);
    ControlProps thanks = p.rt.control(HelpWindow, 特别鸣谢编辑框);

    EXPECT_EQ(help.height(), layout.height);
    EXPECT_EQ(guide.visible(), layout.guide_shown);
    EXPECT_EQ(thanks.visible(), layout.thanks_shown);
    EXPECT_EQ(thanks_button.top(), layout.thanks_button_top);
    EXPECT_EQ(guide_button.caption(), layout.guide_caption);
    EXPECT_EQ(thanks_button.caption(), layout.thanks_caption);
    // The flags are held to the same numbers as the boxes above, so a flag that drifts from what
    // is on screen fails here even when the screen is right.
    EXPECT_EQ(p.s.guide_open, layout.guide_shown);
    EXPECT_EQ(p.s.thanks_open, layout.thanks_shown);

    // The fourth member of Bounds is left out on both sides, since the height differs between
    // layouts and has been checked above.
    EXPECT_EQ((Bounds{help.left(), help.top(), help.width()}), (Bounds{50, 50, 326}));
    EXPECT_EQ(guide_button.top(), 122);
    EXPECT_EQ((Bounds{guide.left(), guide.top(), guide.width(), guide.height()}),
              (Bounds{7, 150, 312, 250}));
    EXPECT_EQ((Bounds{thanks.left(), thanks.top(), thanks.width(), thanks.height()}),
              (Bounds{7, 172, 312, 250}));
}

class HelpWindowTest : public ::testing::Test {
protected:
    // Checks that no help window exists yet, so the first F2 in a test creates one. A fatal
    // failure here keeps the test body from running.
    void SetUp() override {
        p.start_with(make_bmp(pictures.file("a.bmp"), 200, 150));
        ASSERT_FALSE(p.rt.exists(HelpWindow));
    }
    void open_with_f2() { p.surface.press_key(PictureWindow, kKeyF2); }
    void click(std::string_view button) { p.surface.click_button(HelpWindow, button); }

    // Declared before the program, so it is destroyed after it.
    TempDir pictures;
    Program p;
};

TEST_F(HelpWindowTest, OpensCollapsedFromF2AndFromTheMenu) {
    open_with_f2();
    expect_layout(p, kCreated);
    EXPECT_TRUE(p.rt.exists(PictureWindow));
    click(按钮2);
    ASSERT_FALSE(p.rt.exists(HelpWindow));

    // The menu's answer is set first, because the right click on the next line is what asks for
    // it.
    p.surface.answer_menu("帮助信息");
    p.surface.right_down(PictureWindow, 图片框1, 5, 5);
    expect_layout(p, kCreated);
}

TEST_F(HelpWindowTest, PanelsOpenAndCloseTransitionByTransition) {
    struct Step {
        std::string_view button;
        const Layout& after;
    };
    // Each click starts from the layout the step before left, so the order matters: the same
    // button opens its panel in step 1 and closes it in step 2.
    const Step steps[] = {
        {操作说明按钮, kGuide},      // open the instructions
        {操作说明按钮, kCollapsed},  // close them: 174 high, thanks button back at 146
        {特别鸣谢按钮, kThanks},
        {特别鸣谢按钮, kCollapsed},
        {操作说明按钮, kGuide},
        {特别鸣谢按钮, kThanks},  // from the instructions straight to the thanks: stays 431 high
        {操作说明按钮, kGuide},   // and back at once
        {操作说明按钮, kCollapsed},
    };
    open_with_f2();
    expect_layout(p, kCreated);
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + std::string(steps[i].button));
        click(steps[i].button);
        expect_layout(p, steps[i].after);
    }
}

// The flags are not touched when the window closes; the next created window resets them, so the
// first click on a button opens its panel.
TEST_F(HelpWindowTest, ClosedWithAPanelOpenReopensCollapsed) {
    struct Case {
        std::string_view button;
        const Layout& opened;
    };
    const Case cases[] = {{操作说明按钮, kGuide}, {特别鸣谢按钮, kThanks}};
    // Both rounds use one program. The first ends with the instructions still open, so the second
    // also shows that a flag left by the other panel does not reach the new window.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button));
        open_with_f2();
        click(c.button);
        expect_layout(p, c.opened);
        click(按钮2);
        ASSERT_FALSE(p.rt.exists(HelpWindow));

        open_with_f2();
        expect_layout(p, kCreated);
        click(c.button);
        expect_layout(p, c.opened);
        click(按钮2);
    }
}

TEST_F(HelpWindowTest, EscClosesOnlyTheHelpWindow) {
    open_with_f2();
    click(操作说明按钮);
    // Taken before the key is pressed, to compare with the picture window afterwards.
    const Bounds picture_before{p.window().left(), p.window().top(), p.window().width(),
                                p.window().height()};
    p.surface.key_down(HelpWindow, kEsc);

    EXPECT_FALSE(p.rt.exists(HelpWindow));
    ASSERT_TRUE(p.rt.exists(PictureWindow));
    EXPECT_EQ((Bounds{p.window().left(), p.window().top(), p.window().width(), p.window().height()}),
              picture_before);
    // Esc in the picture window would bring up the red dot, so a hidden dot shows that the key
    // stayed with the help window.
    EXPECT_EQ(p.marker().visible(), 0);

    open_with_f2();
    expect_layout(p, kCreated);
}

TEST_F(HelpWindowTest, SecondOpenKeepsTheOneWindowWithItsLayout) {
    open_with_f2();
    // A panel is opened so that the two cases can be told apart: a window created anew would come
    // up as kCreated, not kGuide.
    click(操作说明按钮);
    p.surface.left_down(PictureWindow, 图片框1, 5, 5);  // the picture window takes the focus
    p.surface.left_up(PictureWindow, 图片框1, 5, 5);
    // Without this the focus check after the second F2 could pass with the focus having stayed on
    // the help window all along.
    ASSERT_EQ(p.surface.focused(), std::optional<WindowId>(PictureWindow));

    open_with_f2();
    expect_layout(p, kGuide);
    EXPECT_EQ(p.surface.focused(), std::optional<WindowId>(HelpWindow));

    p.surface.answer_menu("帮助信息");
    p.surface.right_down(PictureWindow, 图片框1, 5, 5);
    expect_layout(p, kGuide);
}

// Splits at each CR LF pair and adds what follows the last one, even when it is empty: n breaks
// give n + 1 lines, "a\r\n" gives "a" and "", and an empty text gives one empty line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// The split has used up the CR LF pairs, so a CR or LF still inside a line stood alone in the
// text.
void expect_no_stray_line_breaks(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].find_first_of("\r\n"), std::string::npos) << "line " << i + 1;
}

TEST_F(HelpWindowTest, InstructionsPanelHoldsTheFiftySixLines) {
    open_with_f2();
    const std::vector<std::string> lines = lines_of(p.rt.control(HelpWindow, 操作说明编辑框).title());
    // Fatal, because the checks below index up to lines[55].
    ASSERT_EQ(lines.size(), 56u);
    expect_no_stray_line_breaks(lines);
    const std::string rule(48, '-');
    EXPECT_EQ(lines[0], std::string(19, ' '));
    EXPECT_EQ(lines[1], std::string(20, ' ') + "操作说明");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], rule);
    EXPECT_EQ(lines[5], "1、调节图片大小：");
    EXPECT_EQ(lines[26], "   Q键。。");
    EXPECT_EQ(lines[53], "14、退出：ESC只退出图片而不完全退出。完全退出：X键；菜单。");
    EXPECT_EQ(lines[54], "");
    EXPECT_EQ(lines[55], rule);
}

// The twenty-three lines word for word, then one line for the drawing aids.
TEST_F(HelpWindowTest, ShortcutLabelHoldsTheTwentyThreeLinesThenTheAidsAndPractice) {
    // The label belongs to the picture window, so the help window is not opened here.
    const std::vector<std::string> lines = lines_of(p.rt.control(PictureWindow, 快捷键透明标签).title());
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[23], vellora::text(Text::DrawingAidsLine));
    EXPECT_EQ(lines[24], vellora::text(Text::PracticeLine));
    expect_no_stray_line_breaks(lines);
    EXPECT_EQ(lines[0], "0、打开图片：右键菜单；Ctrl+R。");
    EXPECT_EQ(lines[2], "   （1）滚轮；（2）CTRL+鼠标左右移动；（3）按主键盘区的减号和等号键。");
    EXPECT_EQ(lines[12], "   启动：按C键或红点菜单命令。取消：红点右键菜单或按C键。");
    EXPECT_EQ(lines[22], "15、帮助信息：F1在图片上即时查看快捷键，F2弹出信息窗口。");
}

}  // namespace
}  // namespace vellora::testing
