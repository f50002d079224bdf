/*
 * Routes each request about a picture either to one of the pipeline's own decoders or, when the
 * first bytes match none of them, to the platform's readers. For most requests with_decoder pairs
 * the decoder with a PictureSource, and the request hands it a lambda making the one call it
 * needs. A picture held as an open file is read through that file, any other through its encoded
 * bytes. Full decodes leave their outcome on the Picture, success or failure, so later requests
 * can be answered from there.
 */
#include "pipeline/codec.h"

#include "platform/files.h"

namespace vellora {

namespace {
// The pipeline's own decoder for the bytes (nullptr for a kind left to the platform's readers),
// and a source over them, handed to use.
template <typename Use>
auto with_decoder(std::string_view bytes, Use use) {
    // The source lives only for this call, so what use returns must not point into it.
    PictureSource source(bytes);
    return use(decoder_for(bytes.substr(0, kKindBytes)), source);
}

// The same for a picture: a file held open is read as its decoder goes.
template <typename Use>
auto with_decoder(const Picture& picture, Use use) {
    if (const Picture::OpenedFile* opened = picture.opened_file()) {
        PictureSource source(*opened->file, opened->stamp.size);
        // The decoder is kept with the open file, so no first bytes are read here to find it.
        return use(opened->decoder, source);
    }
    return with_decoder(picture.encoded(), use);
}

// A file written to since it was opened decodes to nothing rather than to another picture.
bool written_since_opened(const Picture& picture) {
    const Picture::OpenedFile* opened = picture.opened_file();
    // A picture without an open file gives false: it has no stamp to compare.
    return opened && opened->file->written_since(opened->stamp);
}
}  // namespace

std::optional<PixelSize> Codec::measure(const std::string& path) {
    const std::shared_ptr<const OpenFile> file = OpenFile::open(path);
    // A file that does not open and one that gives no stamp end alike, as nullopt.
    const std::optional<FileStamp> stamp = file ? file->stamp() : std::nullopt;
    if (!stamp) return std::nullopt;
    PictureSource source(*file, stamp->size);
    const PictureDecoder* decoder = decoder_for(source.start(kKindBytes));
    return decoder ? decoder->measure(source) : measure_other(path);
}

std::optional<PixelSize> Codec::measure_bytes(std::string_view bytes) {
    return with_decoder(bytes, [&](const PictureDecoder* decoder, PictureSource& source) {
        return decoder ? decoder->measure(source) : measure_other_bytes(bytes);
    });
}

std::optional<Image> Codec::decode_part(std::string_view bytes, int reduction, const Bounds& part) {
    // Reduction is a divisor, so 0 is stopped here for the platform's readers as well as for the
    // pipeline's decoders.
    if (reduction < 1) return std::nullopt;
    return with_decoder(bytes, [&](const PictureDecoder* decoder, PictureSource& source) {
        return decoder ? decoder->decode_part(source, reduction, part, nullptr) : decode_other_part(bytes, reduction, part);
    });
}

bool Codec::decodes_top_alone(std::string_view bytes) {
    return with_decoder(bytes, [&](const PictureDecoder* decoder, PictureSource& source) {
        return decoder ? decoder->decodes_top_alone(source) : other_top_decodes_alone(bytes);
    });
}

const Image* Codec::decode(const Picture& picture) {
    if (picture.empty() || picture.decode_failed()) return nullptr;
    if (const Image* done = picture.image()) return done;
    // The empty part asks for the whole picture. A file written to since it was opened gives
    // nullopt here too, and so is marked undecodable below.
    std::optional<Image> image = decode_picture_part(picture, 1, {});
    if (!image || image->empty()) {
        picture.mark_undecodable();
        return nullptr;
    }
    picture.attach_decoded(std::make_shared<const Image>(std::move(*image)));
    // The local image has been moved from; the pointer returned is to the copy the picture now
    // holds.
    return picture.image();
}

std::optional<PixelSize> Codec::measure_picture(const Picture& picture) {
    // The size kept at opening answers without reading the file or comparing its stamp.
    if (const Picture::OpenedFile* opened = picture.opened_file()) return opened->size;
    return measure_bytes(picture.encoded());
}

std::optional<Image> Codec::decode_picture_part(const Picture& picture, int reduction, const Bounds& part,
                                               const DecodeWatch* watch) {
    if (reduction < 1 || written_since_opened(picture)) return std::nullopt;
    return with_decoder(picture, [&](const PictureDecoder* decoder, PictureSource& source) {
        // Only the pipeline's decoders get the watch; a platform reader has no way to learn that
        // it was dropped.
        return decoder ? decoder->decode_part(source, reduction, part, watch)
                       : decode_other_part(picture.encoded(), reduction, part);
    });
}

bool Codec::picture_top_decodes_alone(const Picture& picture) {
    return with_decoder(picture, [&](const PictureDecoder* decoder, PictureSource& source) {
        return decoder ? decoder->decodes_top_alone(source) : other_top_decodes_alone(picture.encoded());
    });
}

std::vector<AnimationFrame> Codec::animation(const Picture& picture) {
    if (written_since_opened(picture)) return {};
    return with_decoder(picture, [&](const PictureDecoder* decoder, PictureSource& source) {
        // The animation pointer is null for kinds without one, such as PNG, so it is tested before
        // the call.
        return decoder && decoder->animation ? decoder->animation(source) : std::vector<AnimationFrame>();
    });
}

}  // namespace vellora
