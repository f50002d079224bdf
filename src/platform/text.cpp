/*
 * Cuts and searches strings by byte, so a cut can fall inside a UTF-8 character.
 */
#include "platform/text.h"

namespace vellora {

std::string text_left(std::string_view text, int n) {
    if (n <= 0) return {};
    return std::string(text.substr(0, static_cast<size_t>(n)));
}

std::string text_right(std::string_view text, int n) {
    if (n <= 0) return {};
    size_t count = static_cast<size_t>(n);
    // Keeps the subtraction below from wrapping when n exceeds the length.
    if (count >= text.size()) return std::string(text);
    return std::string(text.substr(text.size() - count));
}

int reverse_find(std::string_view text, std::string_view what) {
    // In "a/b/c" the last "/" is at index 3, which gives 4.
    size_t at = text.rfind(what);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string to_text(long long value) { return std::to_string(value); }

}  // namespace vellora
