#include "ui/texts.h"

#include <vector>

namespace vellora {

namespace {

std::string joined(const std::vector<std::string_view>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += "\r\n";
        text += lines[i];
    }
    return text;
}

const std::vector<std::string_view> kShortcutLines = {
    "0、打开图片：右键菜单；Ctrl+R。",
    "1、调节图片大小：",
    "   （1）滚轮；（2）CTRL+鼠标左右移动；（3）按主键盘区的减号和等号键。",
    "   恢复原大小：H。",
    "2、局部缩放：ALT＋鼠标滚轮；把鼠标放在画面上不同的位置，然后叩击ALT键；PAGEUP/PAGEDOWN。放大后的局部移动：方向键。",
    "3、显示菜单：鼠标右键。",
    "4、移动窗口：拖曳图片。",
    "5、透明度调节：Shift + 鼠标左右移动。不透明：空格键。主键盘区数字键0-9。",
    "6、翻转：先置光标于画面上，然后操作。水平 HOME键，垂直 END键，水平加垂直 DEL键，要费点时间。翻转结束后，双击切换现图原图。",
    "7、去色：Q键，操作同上。",
    "8、显示图片大小、透明度信息：按住 F 键不放。",
    "9、鼠标穿透：",
    "   启动：按C键或红点菜单命令。取消：红点右键菜单或按C键。",
    "10、图片避让：",
    "   （1）启动：右键菜单；Ins键。",
    "   （2）取消：右键菜单；Ins键。",
    "11、隐藏显示窗口：",
    "   隐藏：Alt+双击图片；Ctrl+H。",
    "   显示：双击红点。",
    "12、前置或后置：按 B键 切换。",
    "13、切换图片。在图片完全显示时，按方向键切换同目录下图片，图片大时请慎用。",
    "14、退出：图片菜单或红点菜单中相关选项。只关闭图片：ESC键。",
    "15、帮助信息：F1在图片上即时查看快捷键，F2弹出信息窗口。",
};

const std::vector<std::string_view> kInstructionLines = {
    "                   ",
    "                    操作说明",
    "",
    "------------------------------------------------",
    "",
    "1、调节图片大小：",
    "  （1）鼠标滚轮；（2）按住 左CTRL 键，然后左右移动鼠标。（3）按主键盘区的减号和等号键，可以在百分之、25、33、50、67、75、100的大小内调整。",
    "",
    "2、局部缩放：",
    "   （1）缩放：ALT＋鼠标滚轮；鼠标置画面上不同位置，叩击ALT键；PAGEUP缩小，PAGEDOWN放大。",
    "   （2）移动：上下左右方向键。",
    "",
    "3、显示菜单：",
    "   在图片上按 鼠标右键。",
    "",
    "4、移动窗口：拖曳图片。",
    "",
    "5、透明度调节：",
    "   可调透明度：Shift + 鼠标左右移动。恢复为不透明：空格键。",
    "",
    "6、翻转：",
    "   水平： HOME键",
    "   垂直： END键",
    "   水平加垂直：DEL键。",
    "",
    "7、去色：",
    "   Q键。。",
    "",
    "",
    "8、显示图片大小、透明度信息：",
    "   按住 F 键不放。",
    "",
    "9、鼠标穿透模式：",
    "   作用：在参考图底下作画。操作：按C键或红点菜单命令设置。要取消此功能，按红点右键菜单，然后点“解除穿透” 或 按C键。",
    "",
    "10、图片避让：",
    "   作用：用笔把图片赶开。",
    "   （1）启动：在右键菜单中设置。",
    "   （2）取消：仍然点菜单“图片避让”。",
    "   注意：如果抓不住它，可以先把它赶到角落，或者按住CTRL或SHIFT就能抓住，然后从快捷菜单中改回来。",
    "",
    "11、隐藏显示窗口：",
    "   隐藏：Alt+双击图片；Ctrl+H。显示：双击红点。",
    "",
    "12、前置或后置：",
    "    作用取消或启用窗口“总在最前”功能。操作：按 B键 切换。",
    "",
    "13、同目录图片切换：",
    "    在图片完全显示（非局部放大状态）时，按左右方向键切换。大图、特多图慎频繁按左右键。",
    "",
    "13、帮助信息",
    "    按F1键在现图片上即时显示快捷键信息；按F2进入帮助信息窗口。",
    "",
    "14、退出：ESC只退出图片而不完全退出。完全退出：X键；菜单。",
    "",
    "------------------------------------------------",
};

const std::vector<std::string_view> kThanksLines = {
    "                   ",
    "                    特别鸣谢",
    "",
    "------------------------------------------------",
    "",
    "感谢所有试用本工具并提出意见的临摹爱好者。",
    "",
    "主要贡献：",
    "",
    "1、Qt 6：窗口、控件、菜单与图片解码。（已用）",
    "2、libjpeg-turbo、libpng、zlib：图片格式。（已用）",
    "3、GoogleTest：行为测试。（已用）",
    "4、Google Benchmark：性能测量。（已用）",
    "",
    "------------------------------------------------",
    "",
    "另外感谢：",
    "   Debian、X.Org（Xvfb）、Openbox、picom、xdotool、",
    "   ImageMagick、文泉驿字体、mingw-w64、Wine。",
    "",
    "------------------------------------------------",
};

const std::vector<std::string_view> kAuthorLines = {
    "制作：开发组",
    "论坛账号：（暂无）",
    "电子邮件：（暂无）",
};

}  // namespace

const std::string& shortcut_text() {
    static const std::string text = joined(kShortcutLines);
    return text;
}

const std::string& drawing_aids_line() {
    static const std::string line =
        "绘画辅助：G 网格（三等分、四等分、方格）；[ ] 向左、向右旋转；L 锁定位置；V 明暗分析（2、3、5 阶）；"
        "按住 S 取色，单击复制色值。";
    return line;
}

const std::string& practice_line() {
    static const std::string line =
        "定时练习：T 开始（上次的时长，初次 1 分钟）或结束；P 暂停、继续；← → 跳到下一张、上一张。";
    return line;
}

const std::string& instructions_text() {
    static const std::string text = joined(kInstructionLines);
    return text;
}

const std::string& thanks_text() {
    static const std::string text = joined(kThanksLines);
    return text;
}

const std::string& author_text() {
    static const std::string text = joined(kAuthorLines);
    return text;
}

}  // namespace vellora
