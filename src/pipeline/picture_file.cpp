/*
 * Checks encoded pictures by decoding them, and later decodes them for the box that shows them. A
 * path goes through read_picture to checked_picture, which gives back the same picture, perhaps
 * with a preview attached, or an empty one. The two box functions start from the encoded bytes
 * again and derive the same box from its width, so that the whole picture and its sharp part fit
 * together.
 */
#include "pipeline/picture_file.h"

#include <algorithm>
#include <memory>

#include "pipeline/picture_levels.h"
#include "platform/files.h"
#include "platform/screens.h"

namespace vellora {

namespace {
// The rows a large picture is checked by: a strip 16 rows high at an eighth.
constexpr int kCheckedRows = 16 * kLargestDecoderReduction;

// An empty part asks for the whole picture. The reduction stays with the image because
// decode_for_box compares it to tell how fine a kept image is.
std::optional<Picture::Preview> decoded(Codec& codec, std::string_view bytes, int reduction, const Bounds& part) {
    std::optional<Image> image = codec.decode_part(bytes, reduction, part);
    if (!image || image->empty()) return std::nullopt;
    return Picture::Preview{std::make_shared<const Image>(std::move(*image)), reduction};
}
// A box of this width showing the whole picture: its height follows at the picture's aspect.
PixelSize box_of_width(PixelSize source, int box_width) {
    const int width = std::max(box_width, 1);
    // The product needs 64 bits, and source.width must not be zero. A 6000 × 4000 picture in a box
    // 900 wide gives 600; 5000 × 2 in a box 100 wide would give 0 and is raised to 1.
    return {width, std::max(1, static_cast<int>(static_cast<int64_t>(width) * source.height / source.width))};
}
}  // namespace

Picture checked_picture(Codec& codec, Picture picture) {
    const std::string_view bytes = picture.encoded();
    const std::optional<PixelSize> source = codec.measure_bytes(bytes);
    if (!source) return {};
    // Decoded whole anyway, a small picture keeps the decode; one whose top decodes alone is
    // decoded by its box, where the user interface need not wait for it.
    if (static_cast<int64_t>(source->width) * source->height <= kDecodedWholeAtOnce &&
        !codec.decodes_top_alone(bytes)) {
        std::optional<Picture::Preview> whole = decoded(codec, bytes, 1, {});
        if (!whole) return {};
        picture.attach_preview(std::move(*whole));
        return picture;
    }
    const Bounds top{0, 0, source->width, std::min(source->height, kCheckedRows)};
    // The decoded strip is thrown away, so this picture goes back without a preview.
    return decoded(codec, bytes, kLargestDecoderReduction, top) ? picture : Picture();
}

Picture read_picture(Codec& codec, const std::string& path) {
    std::optional<Bytes> bytes = read_file_within(path, kLargestPictureFile);
    if (!bytes) return {};
    return checked_picture(codec, Picture::from_encoded(std::move(*bytes)));
}

std::optional<Picture::Preview> decode_for_box(Codec& codec, std::string_view bytes,
                                               const Picture::Preview& kept, int box_width,
                                               std::optional<PixelSize> screen) {
    const std::optional<PixelSize> source = codec.measure_bytes(bytes);
    if (!source) return std::nullopt;
    const PixelSize box = box_of_width(*source, box_width);
    const int64_t budget = screen ? whole_budget_beside_parts(box, *screen) : kWholeLevelBudget;
    const int reduction = whole_reduction(*source, box, budget);
    // A smaller reduction is finer. Returning kept with its own image lets ReadAhead see that
    // nothing new was made.
    if (kept.image && kept.reduction <= reduction) return kept;
    return decoded(codec, bytes, reduction, {});
}

std::optional<Picture::SharpPart> decode_sharp_for_box(Codec& codec, std::string_view bytes, int box_width,
                                                       PixelSize screen, const Bounds& screens_from_box) {
    const std::optional<PixelSize> source = codec.measure_bytes(bytes);
    if (!source) return std::nullopt;
    const PixelSize box = box_of_width(*source, box_width);
    const int sharp = reduction_covering(*source, box);
    // The budget must match the one decode_for_box uses with a screen. For 8000 × 6000 in a box
    // 4000 wide on a 1920 × 1080 screen, reduction 2 covers the box but makes 12,000,000 pixels,
    // over the 4,147,200 allowed: the whole is kept at 4, and the part is decoded at 2.
    if (whole_reduction(*source, box, whole_budget_beside_parts(box, screen)) <= sharp) return std::nullopt;
    const int left = std::max(screens_from_box.left, 0), top = std::max(screens_from_box.top, 0);
    const int right = std::min(right_of(screens_from_box), box.width);
    const int bottom = std::min(bottom_of(screens_from_box), box.height);
    // A box wholly off the monitors has no part to decode.
    if (right <= left || bottom <= top) return std::nullopt;
    const Bounds part = source_part(*source, box, {left, top, right - left, bottom - top}, sharp, 0.0);
    std::optional<Image> image = codec.decode_part(bytes, sharp, part);
    if (!image || image->empty()) return std::nullopt;
    return Picture::SharpPart{std::make_shared<const Image>(std::move(*image)), sharp, part};
}

}  // namespace vellora
