// What a web page offers for a dropped or copied image, as any bytes: the address read from it
// is an http, https or image data: address without spaces, a data: address decodes or is
// refused, and the name kept from any address is fit for a file of the cache folder. The input
// holds the four offered formats one after another, each ended by a NUL and a 0x01.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/text.h"
#include "web/addresses.h"

namespace {
// Decoded, each character must come back encoded the same: no overlong form, no surrogate,
// nothing past U+10FFFF.
bool valid_utf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto byte = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(text[i + k])); };
        const size_t length = byte(0) < 0x80 ? 1 : (byte(0) >> 5) == 0x6 ? 2 : (byte(0) >> 4) == 0xE ? 3 : (byte(0) >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        uint32_t code = length == 1 ? byte(0) : byte(0) & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            if ((byte(k) & 0xC0) != 0x80) return false;
            code = code << 6 | (byte(k) & 0x3F);
        }
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return false;
        i += length;
    }
    return true;
}

// An extension added to a saved name makes it at most ".webp" longer.
void require_safe_name(const std::string& name, size_t most = vellora::kSavedNameBytes) {
    FUZZ_REQUIRE(name.size() <= most);
    FUZZ_REQUIRE(name.find_first_of("/\\:*?\"<>|") == std::string::npos);
    FUZZ_REQUIRE(name.find("..") == std::string::npos);
    FUZZ_REQUIRE(valid_utf8(name));
    for (const char c : name) FUZZ_REQUIRE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
    if (!name.empty()) {
        FUZZ_REQUIRE(name.front() != '.' && name.front() != ' ');
        FUZZ_REQUIRE(name.back() != '.' && name.back() != ' ');
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string fields[4];
    size_t at = 0;
    for (std::string& field : fields) {
        const size_t end = input.find(std::string_view("\0\x01", 2), at);
        field = std::string(input.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) break;
        at = end + 2;
    }
    const vellora::OfferedText offered{fields[0], fields[1], fields[2], fields[3]};
    if (const std::optional<std::string> address = vellora::offered_address(offered)) {
        FUZZ_REQUIRE(vellora::starts_with_letters(*address, "http://") || vellora::starts_with_letters(*address, "https://") ||
                     vellora::starts_with_letters(*address, "data:image/"));
        for (const char c : *address) FUZZ_REQUIRE(static_cast<unsigned char>(c) > 0x20 && c != 0x7f);
        if (vellora::is_data_address(*address)) vellora::data_address_bytes(*address);
        require_safe_name(vellora::saved_name(*address));
    }
    for (const std::string& field : fields) require_safe_name(vellora::saved_name(field));
    require_safe_name(vellora::with_picture_extension(vellora::saved_name(fields[3]), vellora::picture_extension(fields[0])),
                      vellora::kSavedNameBytes + 5);
    return 0;
}
