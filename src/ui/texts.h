// The program's own texts. Lines end in "\r\n"; the last line has none.
#pragma once

#include <string>
#include <string_view>

namespace vellora {

inline constexpr std::string_view kGuideCaptionClosed = "＋                   操作说明";
inline constexpr std::string_view kGuideCaptionOpen = "-                   操作说明";
inline constexpr std::string_view kThanksCaptionClosed = "＋                   特别鸣谢";
inline constexpr std::string_view kThanksCaptionOpen = "-                   特别鸣谢";

const std::string& shortcut_text();      // the F1 label, 23 lines
const std::string& drawing_aids_line();  // shown under it: the drawing aids' keys
const std::string& practice_line();      // and under that: timed practice's keys
const std::string& instructions_text();  // the help window's instructions, 56 lines
const std::string& thanks_text();        // the projects Vellora stands on
const std::string& author_text();        // three lines: maker, forum account, e-mail

}  // namespace vellora
