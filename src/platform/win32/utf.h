// Texts are UTF-8 inside the program; the Windows API takes UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace vellora {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace vellora
