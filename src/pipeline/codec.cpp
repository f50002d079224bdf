#include "pipeline/codec.h"

#include "pipeline/jpeg_codec.h"

namespace vellora {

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
    if (const Picture::JpegFile* jpeg = picture.jpeg_file()) return jpeg->size;
    return measure_bytes(picture.encoded());
}

std::optional<Image> Codec::decode_picture_part(const Picture& picture, int reduction, const Bounds& part,
                                               const std::atomic<bool>* dropped) {
    const Picture::JpegFile* jpeg = picture.jpeg_file();
    if (jpeg) {
        if (jpeg->file->written_since(jpeg->stamp)) return std::nullopt;
        return jpeg::decode_file_part(*jpeg->file, reduction, part, dropped);
    }
    const std::string_view bytes = picture.encoded();
    if (jpeg::is_jpeg(bytes)) return jpeg::decode_part(bytes, reduction, part, dropped);
    return decode_part(bytes, reduction, part);
}

bool Codec::picture_top_decodes_alone(const Picture& picture) {
    if (const Picture::JpegFile* jpeg = picture.jpeg_file()) return jpeg::file_decodes_top_alone(*jpeg->file);
    return decodes_top_alone(picture.encoded());
}

}  // namespace vellora
