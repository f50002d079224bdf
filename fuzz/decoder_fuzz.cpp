// Bytes straight into one of the pipeline's decoders (the kind given when it is built, as
// VELLORA_FUZZ_KIND), whatever their first bytes say: measuring them, decoding them whole at a
// reduction and a part of them, and composing their animation. Nothing faults, and bytes that
// measure decode to exactly the size the reduction and the part promise, or not at all.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "pipeline/decoders.h"
#include "pipeline/picture_levels.h"

namespace {
// A header may claim a picture far larger than its bytes; such a claim is decoded reduced, as the
// program keeps a picture that large, and must cost what its result holds (tools/fuzz.sh bounds
// the run's memory).
constexpr int64_t kLargestDecoded = 1'000'000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const vellora::PictureDecoder& decoder = *vellora::decoder_of(vellora::PictureKind::VELLORA_FUZZ_KIND);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    vellora::PictureSource source(bytes);
    const std::optional<vellora::PixelSize> measured = decoder.measure(source);
    if (!measured) {
        FUZZ_REQUIRE(!decoder.decode_part(source, 1, {}, nullptr));
        return 0;
    }
    FUZZ_REQUIRE(measured->width > 0 && measured->height > 0);
    // The last byte chooses the reduction and the part, so that the fuzzer can steer both.
    const uint8_t steer = size > 0 ? data[size - 1] : 0;
    int reduction = 1 << (steer & 3);
    const auto too_many = [&] { return vellora::pixels_of(vellora::reduced(*measured, reduction)) > kLargestDecoded; };
    while (too_many() && reduction < vellora::kLargestReduction) reduction *= 2;
    if (too_many()) return 0;
    if (std::optional<vellora::Image> whole = decoder.decode_part(source, reduction, {}, nullptr)) {
        const vellora::PixelSize want = vellora::reduced(*measured, reduction);
        FUZZ_REQUIRE(whole->width == want.width && whole->height == want.height);
        FUZZ_REQUIRE(whole->pixels.size() == static_cast<size_t>(want.width) * want.height);
    }
    const auto quarters = [](int side, int count) { return static_cast<int>(int64_t{side} * count / 4); };
    const int left = quarters(measured->width, steer >> 2 & 3), top = quarters(measured->height, steer >> 4 & 3);
    const vellora::Bounds part{left, top, measured->width - left, measured->height - top};
    if (std::optional<vellora::Image> piece = decoder.decode_part(source, reduction, part, nullptr)) {
        const vellora::PixelSize want = vellora::reduced({part.width, part.height}, reduction);
        FUZZ_REQUIRE(piece->width == want.width && piece->height == want.height);
    }
    decoder.decodes_top_alone(source);
    if (decoder.animation && steer & 0x40) {
        for (const vellora::AnimationFrame& frame : decoder.animation(source)) {
            FUZZ_REQUIRE(frame.delay_ms > 0);
            FUZZ_REQUIRE(frame.image.pixels.size() == static_cast<size_t>(frame.image.width) * frame.image.height);
        }
    }
    return 0;
}
