/*
 * Turns a path into a picture and decodes it at the size a box needs. Opening looks at the file's
 * first bytes to choose between a picture that reads from its open file and one that holds all its
 * bytes; a trial decode then weeds out what does not decode. The two functions for boxes choose a
 * reduction from the box's width: one gives the whole picture, the other the part on the screens
 * where the whole is too coarse. Failure comes back as an empty picture or nullopt.
 */
#include "pipeline/picture_file.h"

#include <algorithm>
#include <memory>

#include "pipeline/decoders.h"
#include "pipeline/picture_levels.h"
#include "platform/files.h"
#include "platform/screens.h"

namespace vellora {

namespace {
// The rows a large picture is checked by: a strip 16 rows high at an eighth.
constexpr int kCheckedRows = 16 * kLargestDecoderReduction;

// An empty part asks for the whole picture. An image without pixels counts as a failed decode, so
// a preview returned from here has something to draw.
std::optional<Picture::Preview> decoded(Codec& codec, const Picture& picture, int reduction, const Bounds& part) {
    std::optional<Image> image = codec.decode_picture_part(picture, reduction, part);
    if (!image || image->empty()) return std::nullopt;
    return Picture::Preview{std::make_shared<const Image>(std::move(*image)), reduction};
}
// A box of this width showing the whole picture: its height follows at the picture's aspect.
PixelSize box_of_width(PixelSize source, int box_width) {
    const int width = std::max(box_width, 1);
    // A 4000 × 3000 source in a box 800 wide gives a height of 600. The product is taken in 64
    // bits, and a very flat picture still gets one row.
    return {width, std::max(1, static_cast<int>(static_cast<int64_t>(width) * source.height / source.width))};
}
}  // namespace

Picture checked_picture(Codec& codec, Picture picture) {
    const std::optional<PixelSize> source = codec.measure_picture(picture);
    if (!source) return {};
    // Decoded whole anyway, a small picture keeps the decode; one whose top decodes alone is
    // decoded by its box, where the user interface need not wait for it.
    if (static_cast<int64_t>(source->width) * source->height <= kDecodedWholeAtOnce &&
        !codec.picture_top_decodes_alone(picture)) {
        std::optional<Picture::Preview> whole = decoded(codec, picture, 1, {});
        if (!whole) return {};
        // Kept at reduction 1, this decode serves as the box's whole picture, so the work of
        // checking is not repeated.
        picture.attach_preview(std::move(*whole));
        return picture;
    }
    // Only this strip is tried and its pixels are thrown away: a picture that passes may still
    // fail further down.
    const Bounds top{0, 0, source->width, std::min(source->height, kCheckedRows)};
    return decoded(codec, picture, kLargestDecoderReduction, top) ? picture : Picture();
}

Picture open_picture_file(const std::string& path) {
    const std::shared_ptr<const OpenFile> file = OpenFile::open(path);
    const std::optional<FileStamp> stamp = file ? file->stamp() : std::nullopt;
    if (!stamp || stamp->size > static_cast<uint64_t>(kLargestPictureFile)) return {};
    char start[kKindBytes] = {};
    // Only the bytes actually read are passed on, so a file shorter than the buffer is judged by
    // what it has.
    const PictureDecoder* decoder = decoder_for(std::string_view(start, file->read_at(0, start, sizeof start)));
    if (decoder && !decoder->reads_all) {
        PictureSource source(*file, stamp->size);
        const std::optional<PixelSize> size = decoder->measure(source);
        // The picture keeps the open file, with the stamp and size found here, instead of a copy
        // of its bytes.
        return size ? Picture::from_opened_file({file, *stamp, *size, decoder}) : Picture();
    }
    // Also the way for a kind no decoder claims, which is not refused here. The path is opened
    // anew, so the size limit is applied again.
    std::optional<Bytes> bytes = read_file_within(path, kLargestPictureFile);
    return bytes ? Picture::from_encoded(std::move(*bytes)) : Picture();
}

Picture read_picture(Codec& codec, const std::string& path) {
    Picture picture = open_picture_file(path);
    return picture.empty() ? picture : checked_picture(codec, std::move(picture));
}

std::optional<Picture::Preview> decode_for_box(Codec& codec, const Picture& picture,
                                               const Picture::Preview& kept, int box_width,
                                               std::optional<PixelSize> screen) {
    const std::optional<PixelSize> source = codec.measure_picture(picture);
    if (!source) return std::nullopt;
    const PixelSize box = box_of_width(*source, box_width);
    const int64_t budget = screen ? whole_budget_beside_parts(box, *screen) : kWholeLevelBudget;
    const int reduction = whole_reduction(*source, box, budget);
    // A smaller reduction is finer: with 4 needed, a preview kept at 2 is returned as it is, while
    // one kept at 8 is decoded anew.
    if (kept.image && kept.reduction <= reduction) return kept;
    return decoded(codec, picture, reduction, {});
}

std::optional<Picture::SharpPart> decode_sharp_for_box(Codec& codec, const Picture& picture, int box_width,
                                                       PixelSize screen, const Bounds& screens_from_box) {
    const std::optional<PixelSize> source = codec.measure_picture(picture);
    if (!source) return std::nullopt;
    const PixelSize box = box_of_width(*source, box_width);
    const int sharp = reduction_covering(*source, box);
    // Where the whole picture is kept at least as fine as the box shows it, a sharp part would add
    // nothing.
    if (whole_reduction(*source, box, whole_budget_beside_parts(box, screen)) <= sharp) return std::nullopt;
    // Clips the screens to the box. Screens starting at -100 and 1920 wide leave 0 to 1820 of a
    // box 3000 wide; no overlap means nothing to decode.
    const int left = std::max(screens_from_box.left, 0), top = std::max(screens_from_box.top, 0);
    const int right = std::min(right_of(screens_from_box), box.width);
    const int bottom = std::min(bottom_of(screens_from_box), box.height);
    if (right <= left || bottom <= top) return std::nullopt;
    const Bounds part = source_part(*source, box, {left, top, right - left, bottom - top}, sharp, kPlacementMargin);
    std::optional<Image> image = codec.decode_picture_part(picture, sharp, part);
    if (!image || image->empty()) return std::nullopt;
    return Picture::SharpPart{std::make_shared<const Image>(std::move(*image)), sharp, part};
}

}  // namespace vellora
