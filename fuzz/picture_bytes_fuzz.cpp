// Picture bytes through the program's own codec path: measuring them, decoding them whole at each
// reduction and decoding a part. Whatever the bytes, nothing faults, and bytes that measure decode
// to exactly the size the reduction and the part promise, or not at all.
#include <QImageReader>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "pipeline/picture_levels.h"
#include "platform/qt/qt_codec.h"

namespace {
// A header may claim a picture far larger than its bytes; decoding such a claim costs seconds
// and says nothing new, so those are measured only. A GIF's screen may be far larger than the
// frame its header gives: Qt's own limit on a decode's memory keeps those small here.
constexpr int64_t kLargestDecoded = 1'000'000;
constexpr int kDecodeMegabytes = 16;

vellora::QtCodec& codec() {
    static vellora::QtCodec codec;
    QImageReader::setAllocationLimit(kDecodeMegabytes);
    return codec;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vellora::QtCodec& codec = ::codec();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<vellora::PixelSize> source = codec.measure_bytes(bytes);
    if (!source) {
        FUZZ_REQUIRE(!codec.decode_part(bytes, 1, {}));
        return 0;
    }
    FUZZ_REQUIRE(source->width > 0 && source->height > 0);
    if (static_cast<int64_t>(source->width) * source->height > kLargestDecoded) return 0;
    // The last byte chooses the reduction and the part, so that the fuzzer can steer both.
    const uint8_t steer = size > 0 ? data[size - 1] : 0;
    const int reduction = 1 << (steer & 3);
    if (std::optional<vellora::Image> whole = codec.decode_part(bytes, reduction, {})) {
        const vellora::PixelSize want = vellora::reduced(*source, reduction);
        FUZZ_REQUIRE(whole->width == want.width && whole->height == want.height);
        FUZZ_REQUIRE(whole->pixels.size() == static_cast<size_t>(want.width) * want.height);
    }
    const int left = (steer >> 2 & 3) * source->width / 4, top = (steer >> 4 & 3) * source->height / 4;
    const vellora::Bounds part{left, top, source->width - left, source->height - top};
    if (std::optional<vellora::Image> piece = codec.decode_part(bytes, reduction, part)) {
        const vellora::PixelSize want = vellora::reduced({part.width, part.height}, reduction);
        FUZZ_REQUIRE(piece->width == want.width && piece->height == want.height);
    }
    return 0;
}
