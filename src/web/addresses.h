// What a web browser offers when an image is dragged or copied out of a page, read for the
// image's address; and the names and bytes that address gives a picture kept in the cache.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/definitions.h"

namespace vellora {

// The address of the picture a page offers: the first <img> of its HTML fragment, else the
// first address of its URL list, its Mozilla URL, or plain text that is one address alone. Only
// http and https addresses and data: addresses of images count; nothing when none is offered.
std::optional<std::string> offered_address(const OfferedText& offered);

bool is_data_address(std::string_view address);
// The bytes a data: address holds, base64 or percent-encoded; nothing when it is malformed.
std::optional<std::string> data_address_bytes(std::string_view address);

// The last part of the address's path, decoded, fit to end a file name of the cache folder: no
// separators, no character a file system refuses, no "..", at most kSavedNameBytes of UTF-8.
// Empty where the address names no file.
std::string saved_name(std::string_view address);
inline constexpr size_t kSavedNameBytes = 80;

// The extension of the picture format the bytes begin with ("jpg", "png", ...); empty when the
// bytes begin as none of them.
std::string_view picture_extension(std::string_view bytes);
// The name as it is when its extension is one of the format's (or it is empty), else with the
// format's added.
std::string with_picture_extension(const std::string& name, std::string_view extension);

}  // namespace vellora
