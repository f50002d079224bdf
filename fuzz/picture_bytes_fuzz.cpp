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
// A header may claim a picture far larger than its bytes. Such a claim is decoded reduced, as
// the program keeps a picture that large, and must cost what its result holds, not what the
// claim would at full size (tools/fuzz.sh bounds the run's memory). A GIF's screen may be far
// larger than the frame its header gives: Qt's own limit on a decode's memory keeps those small
// here.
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
    // The last byte chooses the reduction and the part, so that the fuzzer can steer both.
    const uint8_t steer = size > 0 ? data[size - 1] : 0;
    int reduction = 1 << (steer & 3);
    const auto too_many = [&] { return vellora::pixels_of(vellora::reduced(*source, reduction)) > kLargestDecoded; };
    while (too_many() && reduction < vellora::kLargestReduction) reduction *= 2;
    if (too_many()) return 0;
    if (std::optional<vellora::Image> whole = codec.decode_part(bytes, reduction, {})) {
        const vellora::PixelSize want = vellora::reduced(*source, reduction);
        FUZZ_REQUIRE(whole->width == want.width && whole->height == want.height);
        FUZZ_REQUIRE(whole->pixels.size() == static_cast<size_t>(want.width) * want.height);
    }
    const auto quarters = [](int side, int count) { return static_cast<int>(int64_t{side} * count / 4); };
    const int left = quarters(source->width, steer >> 2 & 3), top = quarters(source->height, steer >> 4 & 3);
    const vellora::Bounds part{left, top, source->width - left, source->height - top};
    if (std::optional<vellora::Image> piece = codec.decode_part(bytes, reduction, part)) {
        const vellora::PixelSize want = vellora::reduced({part.width, part.height}, reduction);
        FUZZ_REQUIRE(piece->width == want.width && piece->height == want.height);
    }
    return 0;
}
