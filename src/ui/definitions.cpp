/*
 * Describes the program's windows and popup menus as plain data and hands them to the Runtime,
 * which builds them. Each definition function fills a fresh WindowDef or MenuDef and returns it;
 * what they share is the current language, which text() reads at the moment of the call. So a
 * language has to be chosen before they run, and a later choice shows only once the definitions
 * are made again, as switch_language does. The review's grid comes from review_cell and
 * review_height, which its own window definition uses too.
 */
#include "ui/definitions.h"

#include "practice/schedule.h"
#include "ui/art.h"
#include "ui/names.h"
#include "ui/texts.h"

namespace vellora {

namespace {
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kPictureGrey{96, 96, 96};
constexpr Rgb kReviewGrey{112, 112, 112};
constexpr Rgb kLoupeGrey{48, 48, 48};

constexpr int kReviewMargin = 8;
constexpr int kReviewThumbnailWidth = 104;
constexpr int kReviewThumbnailHeight = 78;
// The extra 16 holds the label with the time, so a cell is 78 + 16 = 94 high.
constexpr int kReviewCellHeight = kReviewThumbnailHeight + 16;
// The summary label ends at 8 + 36 = 44, and the grid starts one margin below it.
constexpr int kReviewGridTop = 52;
// Each column brings the gap to its right, so only the left margin is added separately: 8 + 6 ×
// (104 + 8) = 680.
constexpr int kReviewWidth = kReviewMargin + kReviewColumns * (kReviewThumbnailWidth + kReviewMargin);

// Sets what the controls here have in common; the caller adds text, colours, border or parent to
// the returned copy. The name should be a constant from ui/names.h, since handlers address the
// control by it.
ControlDef control(std::string_view name, ControlKind kind, Bounds bounds, bool visible = true) {
    ControlDef c;
    c.name = std::string(name);
    c.kind = kind;
    c.bounds = bounds;
    c.visible = visible;
    return c;
}

// Takes captions that have no Text key, such as the languages' own names. Text is a scoped enum
// and does not convert to a string, so the two overloads cannot be confused.
MenuItemDef item(std::string caption) { return MenuItemDef{std::move(caption), true, true, {}}; }
MenuItemDef item(Text caption) { return item(text(caption)); }
// An ordinary item with "-" as its caption, so it takes up a place in the list like the others.
MenuItemDef separator() { return item("-"); }
// Unchecked until the program checks it (Runtime::check_menu_item).
MenuItemDef checkable_item(Text caption) {
    MenuItemDef checkable = item(caption);
    checkable.checkable = true;
    return checkable;
}
}  // namespace

WindowDef marker_window_def() {
    WindowDef w;
    w.id = MarkerWindow;
    w.name = "MarkerWindow";
    // The same 15 × 15 as the picture marker_background() draws; change the two together.
    w.bounds = {50, 50, 15, 15};
    w.visible = false;
    w.title = "Vellora";
    w.background = kRed;
    w.background_picture = Picture::from_image(marker_background());
    w.icon = Picture::from_image(logo(48));
    return w;
}

WindowDef picture_window_def() {
    WindowDef w;
    w.id = PictureWindow;
    w.name = "PictureWindow";
    w.bounds = {50, 50, 345, 504};

    ControlDef box = control(图片框1, ControlKind::PictureBox, {0, 0, 345, 504});
    box.border = true;
    box.background = kPictureGrey;

    ControlDef info = control(图像信息标签, ControlKind::TransparentLabel, {0, 0, 100, 15});
    info.text_colour = kWhite;

    ControlDef shortcuts =
        control(快捷键透明标签, ControlKind::TransparentLabel, {0, 8, 343, 359}, false);
    shortcuts.text_colour = kYellow;
    shortcuts.align = Align::Left;
    // A text's last line has no line end of its own, so the breaks between the three are added
    // here.
    shortcuts.text = text(Text::Shortcuts) + "\r\n" + text(Text::DrawingAidsLine) + "\r\n" + text(Text::PracticeLine);

    ControlDef dialog = control(通用对话框1, ControlKind::OpenDialog, {});
    dialog.dialog_title = text(Text::OpenDialogTitle);
    dialog.filter = text(Text::OpenDialogFilter);

    ControlDef padlock = control(锁定标记, ControlKind::PictureBox, {4, 4, 16, 16}, false);

    ControlDef copied = control(取色提示, ControlKind::TransparentLabel, {4, 4, 320, 15}, false);
    copied.text_colour = kYellow;
    copied.align = Align::Left;

    // The list copies the controls, so a change to one of the locals after this line would be
    // lost.
    w.controls = {box, info, shortcuts, dialog, padlock, copied};
    return w;
}

WindowDef help_window_def() {
    WindowDef w;
    w.id = HelpWindow;
    w.name = "HelpWindow";
    w.bounds = {50, 50, 326, 176};
    w.sized_for_text = true;
    w.title = text(Text::HelpTitle);

    ControlDef group = control(分组框1, ControlKind::GroupBox, {7, -1, 312, 121});

    ControlDef logo_box = control(图片框1, ControlKind::PictureBox, {32, 15, 40, 40});
    logo_box.parent = std::string(分组框1);
    logo_box.border = true;
    // Four times the box: sharp on a 2x screen with text at twice its size, and quick to draw.
    logo_box.picture = Picture::from_image(logo(160));

    ControlDef name = control(标签2, ControlKind::Label, {135, 26, 141, 24});
    // The parent is given by its name, which has to match the group box's exactly.
    name.parent = std::string(分组框1);
    name.text = text(Text::HelpName);
    name.align = Align::Left;

    ControlDef author = control(标签1, ControlKind::Label, {29, 68, 199, 48});
    author.parent = std::string(分组框1);
    author.text = text(Text::Author);
    author.align = Align::Left;

    ControlDef photo = control(图片框4, ControlKind::PictureBox, {101, 64, 15, 15});
    photo.parent = std::string(分组框1);
    photo.picture = Picture::from_image(small_picture(80));

    ControlDef close = control(按钮2, ControlKind::Button, {289, 8, 20, 20});
    close.parent = std::string(分组框1);
    close.text = "×";

    ControlDef guide_button = control(操作说明按钮, ControlKind::Button, {7, 122, 312, 23});
    guide_button.text = text(Text::GuideClosed);
    guide_button.align = Align::Left;

    ControlDef thanks_button = control(特别鸣谢按钮, ControlKind::Button, {7, 146, 312, 23});
    thanks_button.text = text(Text::ThanksClosed);
    thanks_button.align = Align::Left;

    // Both panels start hidden and reach far below the window's height of 176: this one ends at
    // 150 + 250 = 400, the thanks at 422. The window has to grow before either can be seen whole.
    ControlDef guide = control(操作说明编辑框, ControlKind::EditBox, {7, 150, 312, 250}, false);
    guide.text = text(Text::Instructions);
    guide.text_colour = kBlack;
    guide.background = kWhite;

    ControlDef thanks = control(特别鸣谢编辑框, ControlKind::EditBox, {7, 172, 312, 250}, false);
    thanks.text = text(Text::Thanks);
    thanks.text_colour = kBlack;
    thanks.background = kWhite;

    w.controls = {group, logo_box, name, author, photo, close, guide_button, thanks_button, guide,
                  thanks};
    return w;
}

WindowDef effects_window_def() {
    WindowDef w;
    w.id = EffectsWindow;
    w.name = "EffectsWindow";
    w.bounds = {50, 50, 464, 435};
    w.title = text(Text::EffectsTitle);
    w.in_taskbar = false;
    w.controls = {control(画板1, ControlKind::DrawingBoard, {0, 0, 208, 360}),
                  control(画板2, ControlKind::DrawingBoard, {229, 0, 208, 360})};
    return w;
}

WindowDef review_window_def() {
    WindowDef w;
    w.id = ReviewWindow;
    w.name = "ReviewWindow";
    // Made for all four rows: 52 + 4 × (94 + 8) = 460.
    w.bounds = {50, 50, kReviewWidth, review_height(kReviewRows)};
    w.sized_for_text = true;
    w.title = text(Text::ReviewTitle);
    w.background = kReviewGrey;
    w.in_taskbar = false;

    // The 48 taken off leaves room for the close button: the label spans 8 to 640, and the button
    // starts at 680 − 28 = 652.
    ControlDef summary = control(回顾总结标签, ControlKind::Label, {kReviewMargin, kReviewMargin, kReviewWidth - 48, 36});
    summary.text_colour = kWhite;
    summary.align = Align::Left;
    ControlDef close = control(回顾关闭按钮, ControlKind::Button, {kReviewWidth - 28, kReviewMargin, 20, 20});
    close.text = "×";
    w.controls = {summary, close};
    // The 24 names fill 6 columns × 4 rows exactly. kReviewThumbnails, kReviewColumns and
    // kReviewRows are set separately, so a change to one needs the others to follow, or cells fall
    // outside the window's height.
    for (int i = 0; i < kReviewThumbnails; ++i) {
        const Bounds cell = review_cell(i);
        // Thumbnail and time are hidden until there is a picture to show; the pair shares an
        // index, so 缩略图[i] belongs to 用时标签[i].
        ControlDef thumbnail = control(缩略图[i], ControlKind::PictureBox,
                                       {cell.left, cell.top, cell.width, kReviewThumbnailHeight}, false);
        thumbnail.border = true;
        thumbnail.background = kReviewGrey;
        ControlDef time = control(用时标签[i], ControlKind::Label,
                                  {cell.left, cell.top + kReviewThumbnailHeight, cell.width, 16}, false);
        time.text_colour = kWhite;
        w.controls.push_back(thumbnail);
        w.controls.push_back(time);
    }
    return w;
}

WindowDef loupe_window_def() {
    WindowDef w;
    w.id = LoupeWindow;
    w.name = "LoupeWindow";
    w.bounds = {0, 0, kLoupeWidth, kLoupeHeight};
    w.title = text(Text::LoupeTitle);
    w.background = kLoupeGrey;
    w.in_taskbar = false;
    w.takes_focus = false;
    w.sized_for_text = true;
    // The texts start at 4 + 99 + 8 = 111 and are 260 − 111 − 4 = 145 wide.
    constexpr int kMargin = 4, kTextLeft = kMargin + kLoupeSide + 8, kLine = 22;
    w.controls = {control(放大图, ControlKind::PictureBox, {kMargin, kMargin, kLoupeSide, kLoupeSide})};
    int top = kMargin + 4;
    // Four lines, 22 apart, at 8, 30, 52 and 74; the last ends at 92, within the window's height
    // of 107.
    for (std::string_view name : {色值标签, 三原色标签, 色相标签, 灰度标签}) {
        ControlDef line = control(name, ControlKind::Label, {kTextLeft, top, kLoupeWidth - kTextLeft - kMargin, 18});
        line.text_colour = kWhite;
        line.align = Align::Left;
        w.controls.push_back(line);
        top += kLine;
    }
    return w;
}

WindowDef note_window_def() {
    WindowDef w;
    w.id = NoteWindow;
    w.name = "NoteWindow";
    w.bounds = {0, 0, kNoteWidth, 20};
    w.visible = false;
    w.background = kLoupeGrey;
    w.in_taskbar = false;
    w.takes_focus = false;
    w.sized_for_text = true;
    // Six is left free on either side: 270 − 12 = 258.
    ControlDef line = control(提示文字, ControlKind::Label, {6, 3, kNoteWidth - 12, 15});
    line.text_colour = kYellow;
    line.align = Align::Left;
    w.controls = {line};
    return w;
}

// Cells run left to right, then down, counted from 0. Index 7 is column 1, row 1, so its left is 8
// + 112 = 120 and its top 52 + 102 = 154. The index is not checked against the number of
// thumbnails.
Bounds review_cell(int index) {
    const int column = index % kReviewColumns, row = index / kReviewColumns;
    return {kReviewMargin + column * (kReviewThumbnailWidth + kReviewMargin),
            kReviewGridTop + row * (kReviewCellHeight + kReviewMargin), kReviewThumbnailWidth, kReviewCellHeight};
}

// Each row brings the margin beneath it, so one row gives 52 + 102 = 154, and none leaves just the
// 52 above the grid.
int review_height(int rows) { return kReviewGridTop + rows * (kReviewCellHeight + kReviewMargin); }

MenuDef marker_menu_def() {
    // Hidden and disabled, yet it keeps the second place in the list, so the item that releases
    // click-through stays third.
    MenuItemDef never_offered = item(Text::ClickThrough);
    never_offered.visible = false;
    never_offered.enabled = false;
    return MenuDef{MarkerMenu,
                   "操作",
                   {item(Text::ShowPicture), never_offered, item(Text::ReleaseClickThrough), item(Text::QuitAltogether)}};
}

MenuDef picture_menu_def() {
    MenuItemDef drawing_aids = item(Text::DrawingAids);
    drawing_aids.items = {item(Text::Grid),         item(Text::TurnLeft),   item(Text::TurnRight),
                          item(Text::LockPosition), item(Text::ValueStudy), item(Text::SampleColour),
                          checkable_item(Text::StepThroughAll)};
    MenuItemDef practice = item(Text::Practice);
    // One item per schedule, in the order practice_schedules() gives them. The separator and the
    // two commands come after, so their positions shift when a schedule is added or removed.
    for (const Schedule& schedule : practice_schedules()) practice.items.push_back(item(schedule.shown));
    practice.items.push_back(separator());
    practice.items.push_back(item(Text::PauseOrResume));
    practice.items.push_back(item(Text::EndPractice));
    MenuItemDef flips = item(Text::Flips);
    flips.items = {item(Text::FlipHorizontal), item(Text::FlipVertical), item(Text::FlipBoth)};
    // Each language by its own name, so that whoever does not read the one shown finds theirs.
    MenuItemDef language = item(Text::LanguageMenu);
    for (const Language& l : languages()) language.items.push_back(item(std::string(l.name)));
    return MenuDef{PictureMenu,
                   "操作",
                   {item(Text::OpenPicture), item(Text::HidePicture), separator(), item(Text::RestorePicture),
                    item(Text::MakeOpaque), separator(), flips, item(Text::Desaturate), separator(),
                    item(Text::ClickThrough), item(Text::Avoidance), item(Text::FrontOrBack), separator(),
                    item(Text::HelpItem), item(Text::ClosePicture), separator(), drawing_aids, practice, language}};
}

// Runs again on a change of language: switch_language calls it after choose_language, then wires
// the menus anew and has the open windows take their new definitions.
void define_windows_and_menus(Runtime& rt) {
    rt.define_window(marker_window_def());
    rt.define_window(picture_window_def());
    rt.define_window(help_window_def());
    rt.define_window(effects_window_def());
    rt.define_window(review_window_def());
    rt.define_window(loupe_window_def());
    rt.define_window(note_window_def());
    rt.define_menu(marker_menu_def());
    rt.define_menu(picture_menu_def());
}

}  // namespace vellora
