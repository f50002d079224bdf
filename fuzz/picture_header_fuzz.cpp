// The headers that decide a picture's size and how it stands: whatever a BMP's or a JPEG's first
// bytes say, the size measured from the bytes and from the file agree, it is a real size or none,
// and the EXIF orientation read from them is one of the eight.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "pipeline/exif.h"
#include "platform/qt/qt_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vellora::QtCodec codec;
    static const std::string file =
        (std::filesystem::temp_directory_path() / ("vellora-header-" + std::to_string(getpid()))).string();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    const int orientation = vellora::exif_orientation(bytes);
    FUZZ_REQUIRE(orientation >= 1 && orientation <= 8);
    const std::optional<vellora::PixelSize> from_bytes = codec.measure_bytes(bytes);
    const std::optional<vellora::PixelSize> from_file = codec.measure(file);
    FUZZ_REQUIRE(from_bytes.has_value() == from_file.has_value());
    if (from_bytes) {
        FUZZ_REQUIRE(from_bytes->width > 0 && from_bytes->height > 0);
        FUZZ_REQUIRE(from_bytes->width == from_file->width && from_bytes->height == from_file->height);
    }
    return 0;
}
