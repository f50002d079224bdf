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

}  // namespace vellora
