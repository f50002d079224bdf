/*
 * Cuts, searches, compares and splits texts byte by byte, so a cut can fall inside a UTF-8
 * character, and the views trimmed and lines_of return point into the caller's text, which must
 * outlive them.
 */
#include "platform/text.h"

#include <algorithm>

namespace vellora {

std::string text_left(std::string_view text, int n) {
    if (n <= 0) return {};
    return std::string(text.substr(0, static_cast<size_t>(n)));
}

std::string text_right(std::string_view text, int n) {
    if (n <= 0) return {};
    size_t count = static_cast<size_t>(n);
    // Keeps the unsigned subtraction below from wrapping: with 3 bytes and n = 5 it would give a
    // huge start, and substr would throw.
    if (count >= text.size()) return std::string(text);
    return std::string(text.substr(text.size() - count));
}

int reverse_find(std::string_view text, std::string_view what) {
    size_t at = text.rfind(what);
    // In "a/b/c" the last "/" is at offset 3, so 4 comes back; the + 1 leaves 0 free to mean
    // absent.
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string to_text(long long value) { return std::to_string(value); }

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == '\0'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool same_letters(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool starts_with_letters(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && same_letters(text.substr(0, start.size()), start);
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // Without a further "\n", end is npos and substr takes the whole rest. "a\n\nb" gives "a",
        // "" and "b".
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace vellora
