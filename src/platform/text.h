// Value operations on texts and numbers. Texts are byte strings (UTF-8); positions are 1-based.
#pragma once

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

// The first n bytes (all when n exceeds the length, none when n <= 0).
std::string text_left(std::string_view text, int n);
// The last n bytes.
std::string text_right(std::string_view text, int n);
// 1-based position of the last occurrence of what in text; 0 when absent.
int reverse_find(std::string_view text, std::string_view what);
std::string to_text(long long value);

// Without the spaces, tabs, line ends and NULs around it.
std::string_view trimmed(std::string_view text);
// The same letters, ASCII letters' case aside.
bool same_letters(std::string_view a, std::string_view b);
bool starts_with_letters(std::string_view text, std::string_view start);
// The text's lines as they stand (a "\r" before each "\n" kept), split at each "\n"; none for
// an empty text, and no empty last line after a final "\n".
std::vector<std::string_view> lines_of(std::string_view text);

// Rounds down; values beyond the 32-bit range saturate instead of wrapping.
inline int floor_int(double value) {
    double f = std::floor(value);
    if (!(f >= -2147483648.0)) return -2147483647 - 1;  // also NaN
    if (f > 2147483647.0) return 2147483647;
    return static_cast<int>(f);
}

// Toward zero, saturating like floor_int.
inline int truncate_int(double value) {
    return value < 0 ? -floor_int(-value) : floor_int(value);
}

}  // namespace vellora
