// The program's texts in Simplified Chinese, as it has always shown them.
#include "ui/texts.h"

namespace vellora {

namespace {
// Each row pairs a Text key with its wording, so callers name the key and the string can change
// alone, within limits. A {} carries no index, so only order tells the values apart: PictureInfo
// takes original width and height, current width and height, then transparency. Captions within
// one menu must stay distinct, because wire_menus attaches handlers by caption. Adjacent literals
// join into one string, so inside a long text no comma may separate its lines. OpenDialogFilter
// alternates label and pattern between bars. Instructions quotes the captions of
// ReleaseClickThrough and Avoidance, so renaming those means editing it too.
constexpr TextEntry kTexts[] = {
    {Text::ShowPicture, "显示图片"},
    {Text::ReleaseClickThrough, "解除穿透"},
    {Text::QuitAltogether, "完全退出"},
    {Text::OpenPicture, "打开图片"},
    {Text::HidePicture, "隐藏图片"},
    {Text::RestorePicture, "恢复原图"},
    {Text::MakeOpaque, "取消透明"},
    {Text::Flips, "图像翻转"},
    {Text::FlipHorizontal, "水平"},
    {Text::FlipVertical, "垂直"},
    {Text::FlipBoth, "对角"},
    {Text::Desaturate, "去色灰度"},
    {Text::ClickThrough, "鼠标穿透"},
    {Text::Avoidance, "图片避让"},
    {Text::FrontOrBack, "前置后置"},
    {Text::HelpItem, "帮助信息"},
    {Text::ClosePicture, "关闭图片"},
    {Text::DrawingAids, "绘画辅助"},
    {Text::Grid, "网格"},
    {Text::TurnLeft, "向左旋转"},
    {Text::TurnRight, "向右旋转"},
    {Text::LockPosition, "锁定位置"},
    {Text::ValueStudy, "明暗分析"},
    {Text::SampleColour, "取色"},
    {Text::StepThroughAll, "步进所有图片"},
    {Text::Practice, "定时练习"},
    {Text::Schedule30Seconds, "30 秒"},
    {Text::Schedule1Minute, "1 分钟"},
    {Text::Schedule2Minutes, "2 分钟"},
    {Text::Schedule5Minutes, "5 分钟"},
    {Text::Schedule10Minutes, "10 分钟"},
    {Text::ScheduleClass, "课堂"},
    {Text::PauseOrResume, "暂停/继续"},
    {Text::EndPractice, "结束练习"},
    {Text::LanguageMenu, "语言 Language"},
    {Text::PictureTitle, "Vellora －  原图大小：{}  ×{}"},
    {Text::PictureInfo, "原图：{}×{}\r\n现图：{}×{}\r\n透明：{}"},
    {Text::Shortcuts,
     "0、打开图片：右键菜单；Ctrl+R。\r\n"
     "1、调节图片大小：\r\n"
     "   （1）滚轮；（2）CTRL+鼠标左右移动；（3）按主键盘区的减号和等号键。\r\n"
     "   恢复原大小：H。\r\n"
     "2、局部缩放：ALT＋鼠标滚轮；把鼠标放在画面上不同的位置，然后叩击ALT键；PAGEUP/PAGEDOWN。放大后的局部移动：方向键。\r\n"
     "3、显示菜单：鼠标右键。\r\n"
     "4、移动窗口：拖曳图片。\r\n"
     "5、透明度调节：Shift + 鼠标左右移动。不透明：空格键。主键盘区数字键0-9。\r\n"
     "6、翻转：先置光标于画面上，然后操作。水平 HOME键，垂直 END键，水平加垂直 DEL键，要费点时间。翻转结束后，双击切换现图原图。\r\n"
     "7、去色：Q键，操作同上。\r\n"
     "8、显示图片大小、透明度信息：按住 F 键不放。\r\n"
     "9、鼠标穿透：\r\n"
     "   启动：按C键或红点菜单命令。取消：红点右键菜单或按C键。\r\n"
     "10、图片避让：\r\n"
     "   （1）启动：右键菜单；Ins键。\r\n"
     "   （2）取消：右键菜单；Ins键。\r\n"
     "11、隐藏显示窗口：\r\n"
     "   隐藏：Alt+双击图片；Ctrl+H。\r\n"
     "   显示：双击红点。\r\n"
     "12、前置或后置：按 B键 切换。\r\n"
     "13、切换图片。在图片完全显示时，按方向键切换同目录下图片，图片大时请慎用。\r\n"
     "14、退出：图片菜单或红点菜单中相关选项。只关闭图片：ESC键。\r\n"
     "15、帮助信息：F1在图片上即时查看快捷键，F2弹出信息窗口。"},
    {Text::DrawingAidsLine,
     "绘画辅助：G 网格（三等分、四等分、方格）；[ ] 向左、向右旋转；L 锁定位置；V 明暗分析（2、3、5 阶）；"
     "按住 S 取色，单击复制色值。"},
    {Text::PracticeLine, "定时练习：T 开始（上次的时长，初次 1 分钟）或结束；P 暂停、继续；← → 跳到下一张、上一张。"},
    {Text::OpenDialogTitle, "打开图片"},
    {Text::OpenDialogFilter, "图形交换格式(*.jpg)|*.jpg|位图(*.bmp)|*.bmp|所有文件(*.*)|*.*"},
    {Text::Copied, "已复制 {}"},
    {Text::GlobalClickThrough, "鼠标穿透"},
    {Text::GlobalMoreOpaque, "更不透明"},
    {Text::GlobalLessOpaque, "更透明"},
    {Text::GlobalNextPicture, "下一张"},
    {Text::GlobalPreviousPicture, "上一张"},
    {Text::GlobalHidePicture, "隐藏、显示图片"},
    {Text::GlobalSampleColour, "取色"},
    {Text::GlobalKeysLine, "全局快捷键（在任何程序中）：{}。"},
    {Text::GlobalKeysRefused, "全局快捷键已被其他程序占用，未能启用：{}。"},
    {Text::GlobalKeysNoSuchKey, "全局快捷键在这个键盘上没有对应的键，未能启用：{}。"},
    {Text::GlobalKeysShared, "全局快捷键设给了多个动作，只由第一个使用：{}。"},
    {Text::GlobalKeyAndAction, "{}（{}）"},
    {Text::GlobalActionInList, "“{}”"},
    {Text::GlobalDescription, "Vellora：{}"},
    {Text::ListSeparator, "、"},
    {Text::LineSeparator, "；"},
    {Text::HelpTitle, "帮助信息"},
    {Text::HelpName, "电脑手绘Vellora v1.83"},
    {Text::Author,
     "制作：开发组\r\n"
     "论坛账号：（暂无）\r\n"
     "电子邮件：（暂无）"},
    {Text::GuideClosed, "＋                   操作说明"},
    {Text::GuideOpen, "-                   操作说明"},
    {Text::ThanksClosed, "＋                   特别鸣谢"},
    {Text::ThanksOpen, "-                   特别鸣谢"},
    {Text::Instructions,
     "                   \r\n"
     "                    操作说明\r\n"
     "\r\n"
     "------------------------------------------------\r\n"
     "\r\n"
     "1、调节图片大小：\r\n"
     "  （1）鼠标滚轮；（2）按住 左CTRL 键，然后左右移动鼠标。（3）按主键盘区的减号和等号键，可以在百分之、25、33、50、67、75、100的大小内调整。\r\n"
     "\r\n"
     "2、局部缩放：\r\n"
     "   （1）缩放：ALT＋鼠标滚轮；鼠标置画面上不同位置，叩击ALT键；PAGEUP缩小，PAGEDOWN放大。\r\n"
     "   （2）移动：上下左右方向键。\r\n"
     "\r\n"
     "3、显示菜单：\r\n"
     "   在图片上按 鼠标右键。\r\n"
     "\r\n"
     "4、移动窗口：拖曳图片。\r\n"
     "\r\n"
     "5、透明度调节：\r\n"
     "   可调透明度：Shift + 鼠标左右移动。恢复为不透明：空格键。\r\n"
     "\r\n"
     "6、翻转：\r\n"
     "   水平： HOME键\r\n"
     "   垂直： END键\r\n"
     "   水平加垂直：DEL键。\r\n"
     "\r\n"
     "7、去色：\r\n"
     "   Q键。。\r\n"
     "\r\n"
     "\r\n"
     "8、显示图片大小、透明度信息：\r\n"
     "   按住 F 键不放。\r\n"
     "\r\n"
     "9、鼠标穿透模式：\r\n"
     "   作用：在参考图底下作画。操作：按C键或红点菜单命令设置。要取消此功能，按红点右键菜单，然后点“解除穿透” 或 按C键。\r\n"
     "\r\n"
     "10、图片避让：\r\n"
     "   作用：用笔把图片赶开。\r\n"
     "   （1）启动：在右键菜单中设置。\r\n"
     "   （2）取消：仍然点菜单“图片避让”。\r\n"
     "   注意：如果抓不住它，可以先把它赶到角落，或者按住CTRL或SHIFT就能抓住，然后从快捷菜单中改回来。\r\n"
     "\r\n"
     "11、隐藏显示窗口：\r\n"
     "   隐藏：Alt+双击图片；Ctrl+H。显示：双击红点。\r\n"
     "\r\n"
     "12、前置或后置：\r\n"
     "    作用取消或启用窗口“总在最前”功能。操作：按 B键 切换。\r\n"
     "\r\n"
     "13、同目录图片切换：\r\n"
     "    在图片完全显示（非局部放大状态）时，按左右方向键切换。大图、特多图慎频繁按左右键。\r\n"
     "\r\n"
     "13、帮助信息\r\n"
     "    按F1键在现图片上即时显示快捷键信息；按F2进入帮助信息窗口。\r\n"
     "\r\n"
     "14、退出：ESC只退出图片而不完全退出。完全退出：X键；菜单。\r\n"
     "\r\n"
     "------------------------------------------------"},
    {Text::Thanks,
     "                   \r\n"
     "                    特别鸣谢\r\n"
     "\r\n"
     "------------------------------------------------\r\n"
     "\r\n"
     "感谢所有试用本工具并提出意见的临摹爱好者。\r\n"
     "\r\n"
     "主要贡献：\r\n"
     "\r\n"
     "1、Qt 6：窗口、控件、菜单与图片解码。（已用）\r\n"
     "2、libjpeg-turbo、libpng、zlib：图片格式。（已用）\r\n"
     "3、GoogleTest：行为测试。（已用）\r\n"
     "4、Google Benchmark：性能测量。（已用）\r\n"
     "\r\n"
     "------------------------------------------------\r\n"
     "\r\n"
     "另外感谢：\r\n"
     "   Debian、X.Org（Xvfb）、Openbox、picom、xdotool、\r\n"
     "   ImageMagick、文泉驿字体、mingw-w64、Wine。\r\n"
     "\r\n"
     "------------------------------------------------"},
    {Text::EffectsTitle, "特效窗口"},
    {Text::ReviewTitle, "练习回顾"},
    {Text::ReviewSummary, "本次练习（{}）：{} 张，{} 分钟"},
    {Text::ReviewLastShown, "，下面是最后 {} 张"},
    {Text::ReviewTotals, "\r\n今天共 {} 分钟，本周共 {} 分钟"},
    {Text::LoupeTitle, "取色"},
    {Text::LoupeGrey, "灰度 {}%"},
    {Text::FetchNoConnection, "下载失败：连不上服务器"},
    {Text::FetchInsecure, "下载失败：服务器证书不可信"},
    {Text::FetchHttpError, "下载失败：服务器返回 {}"},
    {Text::FetchTooLarge, "下载失败：文件超过 256 MB"},
    {Text::FetchTimedOut, "下载失败：超时"},
    {Text::FetchTooManyRedirects, "下载失败：重定向次数过多"},
    {Text::FetchBadHeaders, "下载失败：服务器响应头有误"},
    {Text::FetchEncoded, "下载失败：服务器发来的是压缩数据"},
    {Text::FetchNotAPicture, "下载失败：不是图片"},
    {Text::FetchKindNotShown, "下载失败：{} 图片无法显示"},
    {Text::FetchNotKept, "下载失败：无法保存"},
};
}  // namespace

// A const variable at namespace scope has internal linkage unless a declaration says extern. This
// declaration comes before the definition to give the span external linkage, so that code in
// another translation unit can refer to it by name. Without any such declaration the definition
// below would stay private to this translation unit, and a reference from elsewhere would fail to
// link. The array itself remains private in the unnamed namespace and is reached from outside
// through the span.
extern const std::span<const TextEntry> kChineseTexts;
// The span owns nothing: it holds a pointer to kTexts and its length, and stays valid for the
// whole run because the array has static storage. The length comes from the array type, so a new
// row is counted without a number to update here. constinit makes the compiler reject any
// initialiser that would have to run at start-up; the table can therefore be read even from
// another translation unit's static initialisers, whatever order they run in. The const is still
// needed, as constinit alone does not make a variable read-only.
constinit const std::span<const TextEntry> kChineseTexts{kTexts};

}  // namespace vellora
