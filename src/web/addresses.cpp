/*
 * Turns what a web page offers in a drop or paste into one picture address, and an address or
 * picture bytes into a file name. offered_address looks through the offered texts in a fixed order
 * and returns the first address that passes is_usable_address. A data: address carries its picture
 * inside itself, which data_address_bytes decodes; for an address with a path, saved_name makes a
 * name from the path's last part. picture_extension judges the format from the bytes, and
 * with_picture_extension adds that ending where the name lacks a fitting one. No state is kept
 * between calls, and malformed input gives an empty result, nullopt or the text left as it was.
 */
#include "web/addresses.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "pipeline/decoders.h"
#include "platform/text.h"

namespace vellora {

namespace {
// Changes A to Z only, whatever the locale, so the bytes of a multi-byte UTF-8 character pass
// through untouched.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// An http or https address with a host, or a data: address of an image; no spaces or control
// characters anywhere in it.
bool is_usable_address(std::string_view address) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there,
    // count as below 0x20 and have the address refused.
    if (std::any_of(address.begin(), address.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }))
        return false;
    if (starts_with_letters(address, "data:")) return starts_with_letters(address.substr(5), "image/");
    for (std::string_view scheme : {"http://", "https://"}) {
        if (!starts_with_letters(address, scheme)) continue;
        const std::string_view rest = address.substr(scheme.size());
        // The first character after the scheme must belong to a host, so a bare scheme, or one
        // followed at once by a path, query or fragment, is refused.
        return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
    }
    return false;
}

// The code must be below 0x110000, which both callers ensure. The lead byte tells the length and
// each later byte carries six bits: 0x20AC becomes E2 (top bits 2), 82 (middle bits 2), AC (low
// bits 0x2C).
void append_utf8(std::string& to, uint32_t code) {
    if (code < 0x80) {
        to += static_cast<char>(code);
    } else if (code < 0x800) {
        to += static_cast<char>(0xC0 | (code >> 6));
        to += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        to += static_cast<char>(0xE0 | (code >> 12));
        to += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        to += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        to += static_cast<char>(0xF0 | (code >> 18));
        to += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        to += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        to += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Some browsers give the Mozilla URL in UTF-16 (little-endian, with or without its mark).
std::string as_utf8(std::string_view text) {
    // An ASCII character in UTF-16 has a zero byte, and an address scheme is ASCII, so text with
    // no zero byte is taken as UTF-8 already.
    if (text.find('\0') == std::string_view::npos) return std::string(text);
    std::string utf8;
    size_t i = 0;
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF && static_cast<unsigned char>(text[1]) == 0xFE) i = 2;
    // Two bytes make a unit, low byte first; an odd byte left at the end is ignored.
    for (; i + 1 < text.size(); i += 2) {
        uint32_t unit = static_cast<unsigned char>(text[i]) | static_cast<unsigned char>(text[i + 1]) << 8;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < text.size()) {
            const uint32_t low = static_cast<unsigned char>(text[i + 2]) | static_cast<unsigned char>(text[i + 3]) << 8;
            if (low >= 0xDC00 && low < 0xE000) {
                // A high and a low surrogate join into one code past 0xFFFF: D83D DE00 gives
                // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of two passes over the
                // low half, which would otherwise be read again as a unit of its own.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // A zero unit is taken as the terminator, and whatever follows it is dropped.
        if (unit == 0) break;
        append_utf8(utf8, unit);
    }
    return utf8;
}

// The characters HTML attributes escape, and numeric references.
std::string unescaped_html(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, char>, 5> kNamed{
        {{"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}}};
    std::string out;
    // One pass, and what is written out is not read again: "&amp;lt;" gives "&lt;", not "<".
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        const auto named = std::find_if(kNamed.begin(), kNamed.end(), [&](const auto& entry) {
            return text.substr(i, entry.first.size()) == entry.first;
        });
        if (named != kNamed.end()) {
            out += named->second;
            i += named->first.size();
            continue;
        }
        // A numeric reference is short: its end is looked for nearby, not in the rest of the text.
        const size_t near = text.substr(i, 12).find(';');
        // near counts from i, end from the start of the text. The window of 12 also bounds the
        // number: at most nine decimal or eight hex digits fit before the semicolon, so code
        // cannot overflow 32 bits.
        const size_t end = near == std::string_view::npos ? near : i + near;
        if (text.substr(i, 2) == "&#" && end != std::string_view::npos) {
            const bool hex = i + 2 < text.size() && lower(text[i + 2]) == 'x';
            uint32_t code = 0;
            // At least one digit must stand between the prefix and the semicolon; "&#;" and "&#x;"
            // stay as text.
            bool digits = end > i + (hex ? 3 : 2);
            for (size_t k = i + (hex ? 3 : 2); k < end && digits; ++k) {
                const char c = lower(text[k]);
                const int digit = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
                if (digit < 0) digits = false;
                else code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
            }
            if (digits && code > 0 && code < 0x110000) {
                append_utf8(out, code);
                i = end + 1;
                continue;
            }
        }
        // An ampersand that starts no known reference is kept as it is, as in the query
        // "?a=1&b=2".
        out += text[i++];
    }
    return out;
}

// The src attributes of the fragment's <img> elements, in their order.
std::vector<std::string> image_sources(std::string_view html) {
    std::vector<std::string> sources;
    for (size_t at = 0;;) {
        size_t open = std::string_view::npos;
        // The character after "<img" must end the element's name, so a longer name that merely
        // begins with those letters is not taken. Four characters from k on are enough, since a
        // fragment may stop right there.
        for (size_t k = at; k + 4 <= html.size(); ++k)
            if (html[k] == '<' && starts_with_letters(html.substr(k + 1), "img") &&
                (k + 4 == html.size() || is_space(html[k + 4]) || html[k + 4] == '/' || html[k + 4] == '>')) {
                open = k;
                break;
            }
        if (open == std::string_view::npos) break;
        size_t i = open + 4;
        // Each round reads one attribute, with or without a value. Quoted values are consumed
        // whole, so a ">" inside quotes does not end the element.
        while (i < html.size() && html[i] != '>') {
            while (i < html.size() && (is_space(html[i]) || html[i] == '/')) ++i;
            const size_t name_start = i;
            while (i < html.size() && !is_space(html[i]) && html[i] != '=' && html[i] != '>' && html[i] != '/') ++i;
            const std::string_view name = html.substr(name_start, i - name_start);
            while (i < html.size() && is_space(html[i])) ++i;
            std::string_view value;
            if (i < html.size() && html[i] == '=') {
                ++i;
                while (i < html.size() && is_space(html[i])) ++i;
                if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                    const char quote = html[i++];
                    // With no closing quote the value runs to the end of the fragment; both uses
                    // of min keep i within it.
                    const size_t end = std::min(html.find(quote, i), html.size());
                    value = html.substr(i, end - i);
                    i = std::min(end + 1, html.size());
                } else {
                    const size_t start = i;
                    while (i < html.size() && !is_space(html[i]) && html[i] != '>') ++i;
                    value = html.substr(start, i - start);
                }
            }
            // The length test leaves out names that only begin with these letters, such as srcset.
            // References are resolved after the value is cut out, so an escaped quote cannot end
            // it early.
            if (name.size() == 3 && starts_with_letters(name, "src")) sources.push_back(unescaped_html(trimmed(value)));
            if (name.empty() && i < html.size() && html[i] != '>') ++i;  // a stray character
        }
        // i is at least four past the "<" just found, so the search moves on each time and ends.
        at = i;
    }
    return sources;
}

int hex_digit(char c) {
    c = lower(c);
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A "%" without two hex digits after it is kept literally: "100%" stays "100%", while "%41"
// becomes "A". The result may hold any byte, zero included, and need not be UTF-8.
std::string percent_decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Takes the standard and the URL alphabet alike, skips white space and does not require padding.
// Six bits come in per character and a byte goes out once eight are held: "TWE=" brings 18 bits,
// which give "Ma" and leave two bits that are dropped.
std::optional<std::string> base64_decoded(std::string_view text) {
    std::string out;
    // Room for the longest result: seven characters give 7 / 4 * 3 + 2 = 5 bytes.
    out.reserve(text.size() / 4 * 3 + 2);
    uint32_t bits = 0;
    int held = 0;
    size_t padding = 0;
    for (const char c : text) {
        int value;
        if (c >= 'A' && c <= 'Z') value = c - 'A';
        else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
        else if (c >= '0' && c <= '9') value = c - '0' + 52;
        else if (c == '+' || c == '-') value = 62;
        else if (c == '/' || c == '_') value = 63;
        else if (c == '=') { ++padding; continue; }
        else if (is_space(c)) continue;
        else return std::nullopt;
        if (padding > 0) return std::nullopt;  // data after the padding
        bits = (bits << 6) | static_cast<uint32_t>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out += static_cast<char>((bits >> held) & 0xFF);
        }
    }
    // After whole bytes are taken out, 0, 2, 4 or 6 bits remain. Six means that the last group had
    // a single character, too little for a byte.
    if (held >= 6 || padding > 2) return std::nullopt;  // a lone sixth of a byte
    return out;
}

// A byte sequence that is not UTF-8 text, and what a file system refuses in a name.
bool unsafe_in_name(unsigned char c) {
    // Judges one byte, and saved_name asks only about single-byte characters; bytes from 0x80 up
    // are left to utf8_length.
    return c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
           c == '<' || c == '>' || c == '|';
}

// The length of the UTF-8 character at the start, 0 when the bytes there are no character: no
// overlong form, no surrogate, nothing past U+10FFFF.
size_t utf8_length(std::string_view text) {
    // The text must not be empty, as its first byte is read at once; the callers stop at the end
    // of theirs.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    // 0x80 to 0xBF only continue a character, and 0xC0 and 0xC1 could only start overlong forms,
    // so all below 0xC2 are refused as a first byte.
    const size_t length = first < 0x80 ? 1 : first < 0xC2 ? 0 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : first < 0xF5 ? 4 : 0;
    if (length == 0 || length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80) return 0;
    // Four first bytes allow a narrower second byte: E0 and F0 to shut out overlong forms, ED
    // surrogates, and F4 codes past U+10FFFF.
    const unsigned char second = length > 1 ? byte(1) : 0;
    if ((first == 0xE0 && second < 0xA0) || (first == 0xED && second >= 0xA0) || (first == 0xF0 && second < 0x90) ||
        (first == 0xF4 && second >= 0x90))
        return 0;
    return length;
}
}  // namespace

// The HTML comes first because its src names the picture itself, where the other texts may give a
// link around it. A relative src has no scheme and is passed over.
std::optional<std::string> offered_address(const OfferedText& offered) {
    for (const std::string& source : image_sources(offered.html))
        if (is_usable_address(source)) return source;
    for (std::string_view line : lines_of(offered.uri_list)) {
        line = trimmed(line);
        // Lines starting with "#" are comments in a URI list.
        if (!line.starts_with('#') && is_usable_address(line)) return std::string(line);
    }
    const std::string moz = as_utf8(offered.moz_url);
    // The Mozilla form has the address on its first line and a title after it, so only that line
    // is tried. The lines are views into moz, which must outlive them.
    if (const std::vector<std::string_view> lines = lines_of(moz); !lines.empty() && is_usable_address(trimmed(lines.front())))
        return std::string(trimmed(lines.front()));
    const std::string_view plain = trimmed(offered.plain);
    // The plain text must be an address as a whole: a sentence containing one has spaces and is
    // refused.
    if (is_usable_address(plain)) return std::string(plain);
    return std::nullopt;
}

bool is_data_address(std::string_view address) { return starts_with_letters(address, "data:"); }

// nullopt means no data: address, no comma or broken base64; an address with nothing after the
// comma gives an empty string instead.
std::optional<std::string> data_address_bytes(std::string_view address) {
    if (!is_data_address(address)) return std::nullopt;
    const size_t comma = address.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::string_view header = address.substr(5, comma - 5);
    // Copied unescaped only where it holds an escape: most hold none, and may be long.
    std::string_view payload = address.substr(comma + 1);
    std::string unescaped;
    // payload becomes a view of unescaped, which is therefore declared outside this condition.
    // Decoding the escapes first lets base64 with "%2B" or "%3D" be read as "+" and "=".
    if (payload.find('%') != std::string_view::npos) payload = unescaped = percent_decoded(payload);
    const bool base64 = header.size() >= 7 && starts_with_letters(header.substr(header.size() - 7), ";base64");
    if (!base64) return std::string(payload);
    return base64_decoded(payload);
}

// Empty when the address has no path or its path ends in "/". For a path "/a/b%20c.png?x=1" the
// name is "b c.png".
std::string saved_name(std::string_view address) {
    if (is_data_address(address)) return {};
    const size_t scheme_end = address.find("://");
    if (scheme_end == std::string_view::npos) return {};
    std::string_view rest = address.substr(scheme_end + 3);
    rest = rest.substr(0, rest.find_first_of("?#"));
    const size_t path_start = rest.find('/');
    if (path_start == std::string_view::npos) return {};
    const std::string_view path = rest.substr(path_start);
    // The query and the folders are cut off before decoding, so an escaped "?" or "/" belongs to
    // the name and is replaced below: "a%2Fb.png" gives "a_b.png".
    const std::string decoded = percent_decoded(path.substr(path.rfind('/') + 1));

    std::string name;
    for (size_t i = 0; i < decoded.size();) {
        const size_t length = utf8_length(std::string_view(decoded).substr(i));
        if (length == 0 || (length == 1 && unsafe_in_name(static_cast<unsigned char>(decoded[i])))) {
            name += '_';
            // A byte that starts no character has length 0, yet one byte must be passed or the
            // loop would not end.
            i += std::max<size_t>(length, 1);
            continue;
        }
        // A run of dots is one dot: no "..", whatever it would mean where the name goes.
        if (decoded[i] == '.' && !name.empty() && name.back() == '.') {
            ++i;
            continue;
        }
        name.append(decoded, i, length);
        i += length;
    }
    // No dot or space at either end: a name that hides itself, or one Windows cuts short.
    const auto trim_end = [](std::string& text) {
        while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    };
    while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(name.begin());
    trim_end(name);
    if (name.size() <= kSavedNameBytes) return name;

    // Too long: the start of the name, cut at a character's end, with its extension kept.
    const size_t dot = name.rfind('.');
    // An extension counts as one only up to eight bytes with its dot; a longer tail is cut like
    // the rest of the name.
    const std::string extension = dot != std::string::npos && name.size() - dot <= 8 ? name.substr(dot) : "";
    std::string stem = name.substr(0, name.size() - extension.size());
    size_t cut = 0;
    while (cut < stem.size()) {
        // Never 0 here: the loop above let only whole characters into name, and the split falls at
        // a dot. A length of 0 would keep this loop from ending.
        const size_t length = utf8_length(std::string_view(stem).substr(cut));
        if (cut + length + extension.size() > kSavedNameBytes) break;
        cut += length;
    }
    stem.resize(cut);
    trim_end(stem);  // nor before the extension, where a dot would make ".."
    return stem + extension;
}

// The bytes decide, not a name or a declared type; a kind not listed gives an empty view, which
// with_picture_extension takes as nothing to add.
std::string_view picture_extension(std::string_view bytes) {
    switch (kind_of(bytes.substr(0, kKindBytes))) {
        case PictureKind::Jpeg: return "jpg";
        case PictureKind::Png: return "png";
        case PictureKind::Gif: return "gif";
        case PictureKind::Webp: return "webp";
        case PictureKind::Bmp: return "bmp";
        case PictureKind::Tiff: return "tif";
        default: return {};
    }
}

// The name's own ending stays when it means the same format, in either case: for "jpg",
// "photo.JPEG" is kept, "photo" becomes "photo.jpg" and "photo.php" becomes "photo.php.jpg".
std::string with_picture_extension(const std::string& name, std::string_view extension) {
    struct Format {
        std::string_view extension;
        std::array<std::string_view, 3> others;
    };
    static constexpr std::array<Format, 6> kFormats{{{"jpg", {"jpeg", "jpe", "jfif"}},
                                                     {"png", {}},
                                                     {"gif", {}},
                                                     {"webp", {}},
                                                     {"bmp", {"dib"}},
                                                     {"tif", {"tiff"}}}};
    if (extension.empty() || name.empty()) return name;
    const size_t dot = name.rfind('.');
    std::string own = dot == std::string::npos ? "" : name.substr(dot + 1);
    std::transform(own.begin(), own.end(), own.begin(), lower);
    const auto format = std::find_if(kFormats.begin(), kFormats.end(), [&](const Format& f) { return f.extension == extension; });
    // Unused places in others are empty views, so an empty own must be ruled out first: otherwise
    // "photo" would match the empty places of "png" and get no extension.
    const bool own_fits =
        own == extension || (!own.empty() && format != kFormats.end() &&
                             std::find(format->others.begin(), format->others.end(), own) != format->others.end());
    return own_fits ? name : name + "." + std::string(extension);
}

}  // namespace vellora
