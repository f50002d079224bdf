#include "pipeline/codec.h"

#include "platform/files.h"

namespace vellora {

std::optional<PixelSize> Codec::measure(const std::string& path) {
    const std::string start = read_file_start(path, kKindBytes);
    const PictureDecoder* decoder = decoder_for(start);
    if (!decoder) return measure_other(path);
    const std::shared_ptr<const OpenFile> file = OpenFile::open(path);
    const std::optional<FileStamp> stamp = file ? file->stamp() : std::nullopt;
    if (!stamp) return std::nullopt;
    PictureSource source(*file, stamp->size);
    return decoder->measure(source);
}

std::optional<PixelSize> Codec::measure_bytes(std::string_view bytes) {
    const PictureDecoder* decoder = decoder_for(bytes.substr(0, kKindBytes));
    if (!decoder) return measure_other_bytes(bytes);
    PictureSource source(bytes);
    return decoder->measure(source);
}

std::optional<Image> Codec::decode_part(std::string_view bytes, int reduction, const Bounds& part) {
    if (reduction < 1) return std::nullopt;
    const PictureDecoder* decoder = decoder_for(bytes.substr(0, kKindBytes));
    if (!decoder) return decode_other_part(bytes, reduction, part);
    PictureSource source(bytes);
    return decoder->decode_part(source, reduction, part, nullptr);
}

bool Codec::decodes_top_alone(std::string_view bytes) {
    const PictureDecoder* decoder = decoder_for(bytes.substr(0, kKindBytes));
    if (!decoder) return other_top_decodes_alone(bytes);
    PictureSource source(bytes);
    return decoder->decodes_top_alone(source);
}

const Image* Codec::decode(const Picture& picture) {
    if (picture.empty() || picture.decode_failed()) return nullptr;
    if (const Image* done = picture.image()) return done;
    std::optional<Image> image = decode_picture_part(picture, 1, {});
    if (!image || image->empty()) {
        picture.mark_undecodable();
        return nullptr;
    }
    picture.attach_decoded(std::make_shared<const Image>(std::move(*image)));
    return picture.image();
}

std::optional<PixelSize> Codec::measure_picture(const Picture& picture) {
    if (const Picture::OpenedFile* opened = picture.opened_file()) return opened->size;
    return measure_bytes(picture.encoded());
}

std::optional<Image> Codec::decode_picture_part(const Picture& picture, int reduction, const Bounds& part,
                                               const DecodeWatch* watch) {
    if (reduction < 1) return std::nullopt;
    if (const Picture::OpenedFile* opened = picture.opened_file()) {
        if (opened->file->written_since(opened->stamp)) return std::nullopt;
        PictureSource source(*opened->file, opened->stamp.size);
        return opened->decoder->decode_part(source, reduction, part, watch);
    }
    const std::string_view bytes = picture.encoded();
    const PictureDecoder* decoder = decoder_for(bytes.substr(0, kKindBytes));
    if (!decoder) return decode_other_part(bytes, reduction, part);
    PictureSource source(bytes);
    return decoder->decode_part(source, reduction, part, watch);
}

bool Codec::picture_top_decodes_alone(const Picture& picture) {
    if (const Picture::OpenedFile* opened = picture.opened_file()) {
        PictureSource source(*opened->file, opened->stamp.size);
        return opened->decoder->decodes_top_alone(source);
    }
    return decodes_top_alone(picture.encoded());
}

std::vector<AnimationFrame> Codec::animation(const Picture& picture) {
    if (const Picture::OpenedFile* opened = picture.opened_file()) {
        if (!opened->decoder->animation || opened->file->written_since(opened->stamp)) return {};
        PictureSource source(*opened->file, opened->stamp.size);
        return opened->decoder->animation(source);
    }
    const std::string_view bytes = picture.encoded();
    const PictureDecoder* decoder = decoder_for(bytes.substr(0, kKindBytes));
    if (!decoder || !decoder->animation) return {};
    PictureSource source(bytes);
    return decoder->animation(source);
}

}  // namespace vellora
