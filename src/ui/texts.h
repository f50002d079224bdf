// The program's own texts. Lines end in "\r\n"; the last line has none.
#pragma once

#include <string>
#include <string_view>

namespace vellora {

inline constexpr std::string_view kGuideCaptionClosed = "＋                   操作说明";
inline constexpr std::string_view kGuideCaptionOpen = "-                   操作说明";
inline constexpr std::string_view kThanksCaptionClosed = "＋                   特别鸣谢";
inline constexpr std::string_view kThanksCaptionOpen = "-                   特别鸣谢";

// A picture fetched from a web page that does not come, shown for a moment.
inline constexpr std::string_view kFetchNoConnection = "下载失败：连不上服务器";
inline constexpr std::string_view kFetchInsecure = "下载失败：服务器证书不可信";
inline constexpr std::string_view kFetchHttpError = "下载失败：服务器返回 ";  // and the HTTP status
inline constexpr std::string_view kFetchTooLarge = "下载失败：文件超过 256 MB";
inline constexpr std::string_view kFetchTimedOut = "下载失败：超时";
inline constexpr std::string_view kFetchTooManyRedirects = "下载失败：重定向次数过多";
inline constexpr std::string_view kFetchNotAPicture = "下载失败：不是图片";
inline constexpr std::string_view kFetchNotKept = "下载失败：无法保存";

const std::string& shortcut_text();      // the F1 label, 23 lines
const std::string& drawing_aids_line();  // shown under it: the drawing aids' keys
const std::string& practice_line();      // and under that: timed practice's keys
const std::string& instructions_text();  // the help window's instructions, 56 lines
const std::string& thanks_text();        // the projects Vellora stands on
const std::string& author_text();        // three lines: maker, forum account, e-mail

}  // namespace vellora
