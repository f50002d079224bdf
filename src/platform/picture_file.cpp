#include "platform/picture_file.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/files.h"
#include "platform/picture_levels.h"

namespace vellora {

namespace {
// The rows a large picture is checked by: a strip 16 rows high at an eighth.
constexpr int kCheckedRows = 16 * kLargestReduction;

struct Check {
    int reduction = 1;
    Bounds part;  // empty: the whole picture
    bool keep = true;
};

// The bytes, when the part the check asks for decodes; the decode kept where the check says.
template <typename ChooseCheck>
Picture read_checked(Codec& codec, const std::string& path, ChooseCheck choose_check) {
    std::optional<Bytes> bytes = read_file_within(path, kLargestPictureFile);
    if (!bytes) return {};
    Picture picture = Picture::from_encoded(std::move(*bytes));
    const std::optional<PixelSize> source = codec.measure_bytes(picture.encoded());
    if (!source) return {};
    const Check check = choose_check(picture.encoded(), *source);
    std::optional<Image> image = codec.decode_part(picture.encoded(), check.reduction, check.part);
    if (!image || image->empty()) return {};
    if (check.keep) picture.attach_preview({std::make_shared<const Image>(std::move(*image)), check.reduction});
    return picture;
}
}  // namespace

Picture read_picture(Codec& codec, const std::string& path) {
    return read_checked(codec, path, [&codec](std::string_view bytes, PixelSize source) {
        // Decoded whole anyway, a small picture keeps the decode; one whose top decodes alone
        // is decoded by its box, where the user interface need not wait for it.
        if (static_cast<int64_t>(source.width) * source.height <= kDecodedWholeAtOnce &&
            !codec.decodes_top_alone(bytes))
            return Check{};
        return Check{kLargestReduction, {0, 0, source.width, std::min(source.height, kCheckedRows)}, false};
    });
}

Picture read_picture_for_box(Codec& codec, const std::string& path, int box_width,
                             std::optional<PixelSize> screen) {
    return read_checked(codec, path, [box_width, screen](std::string_view, PixelSize source) {
        const int width = std::max(box_width, 1);
        const PixelSize box{width, std::max(1, static_cast<int>(static_cast<int64_t>(width) * source.height / source.width))};
        const int64_t budget = screen ? whole_budget_beside_parts(box, *screen) : kWholeLevelBudget;
        return Check{whole_reduction(source, box, budget), {}, true};
    });
}

}  // namespace vellora
