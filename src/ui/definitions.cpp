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
constexpr int kReviewCellHeight = kReviewThumbnailHeight + 16;
constexpr int kReviewGridTop = 52;
constexpr int kReviewWidth = kReviewMargin + kReviewColumns * (kReviewThumbnailWidth + kReviewMargin);

ControlDef control(std::string_view name, ControlKind kind, Bounds bounds, bool visible = true) {
    ControlDef c;
    c.name = std::string(name);
    c.kind = kind;
    c.bounds = bounds;
    c.visible = visible;
    return c;
}

MenuItemDef item(const char* caption) { return MenuItemDef{caption, true, true, {}}; }
MenuItemDef separator() { return item("-"); }
}  // namespace

WindowDef marker_window_def() {
    WindowDef w;
    w.id = MarkerWindow;
    w.name = "MarkerWindow";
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
    shortcuts.text = shortcut_text() + "\r\n" + drawing_aids_line() + "\r\n" + practice_line();

    ControlDef dialog = control(通用对话框1, ControlKind::OpenDialog, {});
    dialog.dialog_title = kOpenDialogTitle;
    dialog.filter = kOpenDialogFilter;

    ControlDef padlock = control(锁定标记, ControlKind::PictureBox, {4, 4, 16, 16}, false);

    ControlDef copied = control(取色提示, ControlKind::TransparentLabel, {4, 4, 200, 15}, false);
    copied.text_colour = kYellow;
    copied.align = Align::Left;

    w.controls = {box, info, shortcuts, dialog, padlock, copied};
    return w;
}

WindowDef help_window_def() {
    WindowDef w;
    w.id = HelpWindow;
    w.name = "HelpWindow";
    w.bounds = {50, 50, 326, 176};
    w.sized_for_text = true;
    w.title = "帮助信息";

    ControlDef group = control(分组框1, ControlKind::GroupBox, {7, -1, 312, 121});

    ControlDef logo_box = control(图片框1, ControlKind::PictureBox, {32, 15, 40, 40});
    logo_box.parent = std::string(分组框1);
    logo_box.border = true;
    // Four times the box: sharp on a 2x screen with text at twice its size, and quick to draw.
    logo_box.picture = Picture::from_image(logo(160));

    ControlDef name = control(标签2, ControlKind::Label, {135, 26, 141, 24});
    name.parent = std::string(分组框1);
    name.text = "电脑手绘Vellora v1.83";
    name.align = Align::Left;

    ControlDef author = control(标签1, ControlKind::Label, {29, 68, 199, 48});
    author.parent = std::string(分组框1);
    author.text = author_text();
    author.align = Align::Left;

    ControlDef photo = control(图片框4, ControlKind::PictureBox, {101, 64, 15, 15});
    photo.parent = std::string(分组框1);
    photo.picture = Picture::from_image(small_picture(80));

    ControlDef close = control(按钮2, ControlKind::Button, {289, 8, 20, 20});
    close.parent = std::string(分组框1);
    close.text = "×";

    ControlDef guide_button = control(操作说明按钮, ControlKind::Button, {7, 122, 312, 23});
    guide_button.text = std::string(kGuideCaptionClosed);
    guide_button.align = Align::Left;

    ControlDef thanks_button = control(特别鸣谢按钮, ControlKind::Button, {7, 146, 312, 23});
    thanks_button.text = std::string(kThanksCaptionClosed);
    thanks_button.align = Align::Left;

    ControlDef guide = control(操作说明编辑框, ControlKind::EditBox, {7, 150, 312, 250}, false);
    guide.text = instructions_text();
    guide.text_colour = kBlack;
    guide.background = kWhite;

    ControlDef thanks = control(特别鸣谢编辑框, ControlKind::EditBox, {7, 172, 312, 250}, false);
    thanks.text = thanks_text();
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
    w.title = "特效窗口";
    w.in_taskbar = false;
    w.controls = {control(画板1, ControlKind::DrawingBoard, {0, 0, 208, 360}),
                  control(画板2, ControlKind::DrawingBoard, {229, 0, 208, 360})};
    return w;
}

WindowDef review_window_def() {
    WindowDef w;
    w.id = ReviewWindow;
    w.name = "ReviewWindow";
    w.bounds = {50, 50, kReviewWidth, review_height(kReviewRows)};
    w.sized_for_text = true;
    w.title = "练习回顾";
    w.background = kReviewGrey;
    w.in_taskbar = false;

    ControlDef summary = control(回顾总结标签, ControlKind::Label, {kReviewMargin, kReviewMargin, kReviewWidth - 48, 36});
    summary.text_colour = kWhite;
    summary.align = Align::Left;
    ControlDef close = control(回顾关闭按钮, ControlKind::Button, {kReviewWidth - 28, kReviewMargin, 20, 20});
    close.text = "×";
    w.controls = {summary, close};
    for (int i = 0; i < kReviewThumbnails; ++i) {
        const Bounds cell = review_cell(i);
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
    w.title = "取色";
    w.background = kLoupeGrey;
    w.in_taskbar = false;
    w.takes_focus = false;
    w.sized_for_text = true;
    constexpr int kMargin = 4, kTextLeft = kMargin + kLoupeSide + 8, kLine = 22;
    w.controls = {control(放大图, ControlKind::PictureBox, {kMargin, kMargin, kLoupeSide, kLoupeSide})};
    int top = kMargin + 4;
    for (std::string_view name : {色值标签, 三原色标签, 色相标签, 灰度标签}) {
        ControlDef line = control(name, ControlKind::Label, {kTextLeft, top, kLoupeWidth - kTextLeft - kMargin, 18});
        line.text_colour = kWhite;
        line.align = Align::Left;
        w.controls.push_back(line);
        top += kLine;
    }
    return w;
}

Bounds review_cell(int index) {
    const int column = index % kReviewColumns, row = index / kReviewColumns;
    return {kReviewMargin + column * (kReviewThumbnailWidth + kReviewMargin),
            kReviewGridTop + row * (kReviewCellHeight + kReviewMargin), kReviewThumbnailWidth, kReviewCellHeight};
}

int review_height(int rows) { return kReviewGridTop + rows * (kReviewCellHeight + kReviewMargin); }

MenuDef marker_menu_def() {
    MenuItemDef never_offered = item("鼠标穿透");
    never_offered.visible = false;
    never_offered.enabled = false;
    return MenuDef{MarkerMenu, "操作", {item("显示图片"), never_offered, item("解除穿透"), item("完全退出")}};
}

MenuDef picture_menu_def() {
    MenuItemDef drawing_aids = item("绘画辅助");
    drawing_aids.items = {item("网格"), item("向左旋转"), item("向右旋转"), item("锁定位置"), item("明暗分析"),
                          item("取色")};
    MenuItemDef practice = item("定时练习");
    for (const Schedule& schedule : practice_schedules()) practice.items.push_back(item(std::string(schedule.caption).c_str()));
    practice.items.push_back(separator());
    practice.items.push_back(item("暂停/继续"));
    practice.items.push_back(item("结束练习"));
    MenuItemDef flips = item("图像翻转");
    flips.items = {item("水平"), item("垂直"), item("对角")};
    return MenuDef{PictureMenu,
                   "操作",
                   {item("打开图片"), item("隐藏图片"), separator(), item("恢复原图"),
                    item("取消透明"), separator(), flips, item("去色灰度"), separator(),
                    item("鼠标穿透"), item("图片避让"), item("前置后置"), separator(),
                    item("帮助信息"), item("关闭图片"), separator(), drawing_aids, practice}};
}

void define_windows_and_menus(Runtime& rt) {
    rt.define_window(marker_window_def());
    rt.define_window(picture_window_def());
    rt.define_window(help_window_def());
    rt.define_window(effects_window_def());
    rt.define_window(review_window_def());
    rt.define_window(loupe_window_def());
    rt.define_menu(marker_menu_def());
    rt.define_menu(picture_menu_def());
}

}  // namespace vellora
