/*
 * Looks up the program's texts in the chosen language. The tables live in files of their own;
 * texts_of turns one into a vector indexed by key the first time it is needed, and text() reads
 * from that. choose_language only moves the index in current, so vectors already built stay, and
 * references from text() remain valid but keep the old language.
 */
#include "ui/texts.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vellora {

extern const std::span<const TextEntry> kChineseTexts;
extern const std::span<const TextEntry> kEnglishTexts;

namespace {
const std::array<Language, 2> kLanguages{{
    {"zh", "中文", kChineseTexts},
    {"en", "English", kEnglishTexts},
}};

size_t current = 0;

// Each language's texts by key; a key a table lacks shows the first language's text.
const std::vector<std::string>& texts_of(size_t language) {
    static std::array<std::vector<std::string>, kLanguages.size()> built;
    std::vector<std::string>& texts = built[language];
    if (texts.empty()) {
        texts.resize(kTextCount);
        std::vector<bool> given(kTextCount, false);
        for (const TextEntry& entry : kLanguages[language].texts) {
            texts[static_cast<size_t>(entry.key)] = std::string(entry.text);
            given[static_cast<size_t>(entry.key)] = true;
        }
        // The first language is the fallback itself, so it is left out; this also ends the
        // recursion after one step.
        if (language != 0)
            for (size_t key = 0; key < kTextCount; ++key)
                if (!given[key]) texts[key] = texts_of(0)[key];
    }
    return texts;
}
}  // namespace

std::span<const Language> languages() { return kLanguages; }

const Language* language_of(std::string_view code) {
    const auto found = std::find_if(kLanguages.begin(), kLanguages.end(), [&](const Language& l) { return l.code == code; });
    return found == kLanguages.end() ? nullptr : &*found;
}

bool choose_language(std::string_view code) {
    const Language* language = language_of(code);
    if (language) current = static_cast<size_t>(language - kLanguages.data());
    return language != nullptr;
}

const Language& current_language() { return kLanguages[current]; }

const std::string& text(Text key) { return texts_of(current)[static_cast<size_t>(key)]; }

std::string text_with(Text key, std::initializer_list<std::string_view> values) {
    const std::string& pattern = text(key);
    std::string filled;
    auto value = values.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A value is copied in without being searched for "{}" itself. Once the values run out, a
        // further "{}" stays as written; values left over are ignored. "{} ({})" with "C" and
        // "click-through" gives "C (click-through)".
        if (pattern.compare(i, 2, "{}") == 0 && value != values.end()) {
            filled += *value++;
            ++i;
        } else {
            filled += pattern[i];
        }
    }
    return filled;
}

}  // namespace vellora
