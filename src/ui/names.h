// Names of the windows, menus and controls, as handlers address them. Control names are per
// window: the help window has a 图片框1 of its own.
#pragma once

#include <string_view>

#include "platform/definitions.h"

namespace vellora {

inline constexpr WindowId MarkerWindow = WindowId::Marker;
inline constexpr WindowId PictureWindow = WindowId::Picture;
inline constexpr WindowId HelpWindow = WindowId::Help;
inline constexpr WindowId EffectsWindow = WindowId::Effects;
inline constexpr WindowId ReviewWindow = WindowId::Review;
inline constexpr WindowId LoupeWindow = WindowId::Loupe;
inline constexpr WindowId NoteWindow = WindowId::Note;

inline constexpr MenuId MarkerMenu = MenuId::Marker;
inline constexpr MenuId PictureMenu = MenuId::Picture;

// The window itself, where an event belongs to no control.
inline constexpr std::string_view kWindowItself = "";

// PictureWindow
inline constexpr std::string_view 快捷键透明标签 = "快捷键透明标签";
inline constexpr std::string_view 图像信息标签 = "图像信息标签";
inline constexpr std::string_view 图片框1 = "图片框1";
inline constexpr std::string_view 通用对话框1 = "通用对话框1";
inline constexpr std::string_view 锁定标记 = "锁定标记";  // the padlock shown when locking
inline constexpr std::string_view 取色提示 = "取色提示";  // a colour copied, where the padlock shows

// HelpWindow
inline constexpr std::string_view 分组框1 = "分组框1";
inline constexpr std::string_view 标签1 = "标签1";
inline constexpr std::string_view 标签2 = "标签2";
inline constexpr std::string_view 图片框4 = "图片框4";
inline constexpr std::string_view 按钮2 = "按钮2";
inline constexpr std::string_view 操作说明按钮 = "操作说明按钮";
inline constexpr std::string_view 特别鸣谢按钮 = "特别鸣谢按钮";
inline constexpr std::string_view 操作说明编辑框 = "操作说明编辑框";
inline constexpr std::string_view 特别鸣谢编辑框 = "特别鸣谢编辑框";

// EffectsWindow
inline constexpr std::string_view 画板1 = "画板1";
inline constexpr std::string_view 画板2 = "画板2";

// LoupeWindow: the picture's pixels around the pointer, magnified, and their colour
inline constexpr std::string_view 放大图 = "放大图";
inline constexpr std::string_view 色值标签 = "色值标签";
inline constexpr std::string_view 三原色标签 = "三原色标签";
inline constexpr std::string_view 色相标签 = "色相标签";
inline constexpr std::string_view 灰度标签 = "灰度标签";

// NoteWindow: the brief line beside the red dot, while the picture that shows it is not there
inline constexpr std::string_view 提示文字 = "提示文字";

// ReviewWindow: a practice session's pictures, each a thumbnail with its time beneath
inline constexpr std::string_view 回顾总结标签 = "回顾总结标签";
inline constexpr std::string_view 回顾关闭按钮 = "回顾关闭按钮";
inline constexpr int kReviewThumbnails = 24;
inline constexpr std::string_view 缩略图[kReviewThumbnails] = {
    "缩略图1",  "缩略图2",  "缩略图3",  "缩略图4",  "缩略图5",  "缩略图6",  "缩略图7",  "缩略图8",
    "缩略图9",  "缩略图10", "缩略图11", "缩略图12", "缩略图13", "缩略图14", "缩略图15", "缩略图16",
    "缩略图17", "缩略图18", "缩略图19", "缩略图20", "缩略图21", "缩略图22", "缩略图23", "缩略图24"};
inline constexpr std::string_view 用时标签[kReviewThumbnails] = {
    "用时标签1",  "用时标签2",  "用时标签3",  "用时标签4",  "用时标签5",  "用时标签6",
    "用时标签7",  "用时标签8",  "用时标签9",  "用时标签10", "用时标签11", "用时标签12",
    "用时标签13", "用时标签14", "用时标签15", "用时标签16", "用时标签17", "用时标签18",
    "用时标签19", "用时标签20", "用时标签21", "用时标签22", "用时标签23", "用时标签24"};

}  // namespace vellora
