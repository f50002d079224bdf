#include "platform/picture_file.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/files.h"
#include "platform/picture_levels.h"

namespace vellora {

namespace {
// The bytes with the picture decoded at the reduction that choose_reduction gives for its size.
template <typename ChooseReduction>
Picture read_checked(Codec& codec, const std::string& path, ChooseReduction choose_reduction) {
    std::optional<Bytes> bytes = read_file_within(path, kLargestPictureFile);
    if (!bytes) return {};
    Picture picture = Picture::from_encoded(std::move(*bytes));
    const std::optional<PixelSize> source = codec.measure_bytes(picture.encoded());
    if (!source) return {};
    const int reduction = choose_reduction(*source);
    std::optional<Image> image = codec.decode_part(picture.encoded(), reduction, {});
    if (!image || image->empty()) return {};
    picture.attach_preview({std::make_shared<const Image>(std::move(*image)), reduction});
    return picture;
}
}  // namespace

Picture read_picture(Codec& codec, const std::string& path) {
    return read_checked(codec, path, [](PixelSize source) {
        return static_cast<int64_t>(source.width) * source.height <= kDecodedWholeAtOnce ? 1 : kLargestReduction;
    });
}

Picture read_picture_for_box(Codec& codec, const std::string& path, int box_width) {
    return read_checked(codec, path, [box_width](PixelSize source) {
        const int width = std::max(box_width, 1);
        const PixelSize box{width, std::max(1, static_cast<int>(static_cast<int64_t>(width) * source.height / source.width))};
        return whole_reduction(source, box);
    });
}

}  // namespace vellora
