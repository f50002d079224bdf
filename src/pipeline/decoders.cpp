/*
 * Tells a picture's kind from its first bytes and finds the table of functions that decodes it.
 * The JPEG and BMP functions take bytes or an open file, so small adapters here fit them to the
 * PictureSource signature; the other kinds' functions go into their tables directly. The tables
 * are constants that last as long as the program, so the pointers handed out need no owner. AVIF
 * and HEIC are recognised but have no table, which leaves them to the caller's other readers.
 */
#include "pipeline/decoders.h"

#include "pipeline/bmp_codec.h"
#include "pipeline/gif_codec.h"
#include "pipeline/jpeg_codec.h"
#include "pipeline/png_codec.h"
#include "pipeline/tiff_codec.h"
#include "pipeline/webp_codec.h"

namespace vellora {

namespace {
// An ISO media file (HEIF and its AVIF) names its brand after "ftyp".
bool has_brand(std::string_view start, std::initializer_list<std::string_view> brands) {
    // Bytes 0 to 3 hold the box's length and are not looked at. The size test must come first,
    // since substr throws when it starts past the end.
    if (start.size() < 12 || start.substr(4, 4) != "ftyp") return false;
    // Only the major brand counts; the compatible brands listed after it are not searched.
    const std::string_view brand = start.substr(8, 4);
    for (std::string_view b : brands)
        if (brand == b) return true;
    return false;
}

std::optional<PixelSize> measure_jpeg(PictureSource& source) {
    // With a file behind the source, the JPEG decoder reads from it directly, and whole() is not
    // asked for.
    if (const OpenFile* file = source.file()) return jpeg::measure_file(*file);
    return jpeg::measure(source.whole());
}
std::optional<Image> decode_jpeg(PictureSource& source, int reduction, const Bounds& part,
                                 const DecodeWatch* watch) {
    // Of the watch only the flag goes on, so a JPEG decode never reports rows on their way. The
    // pointer is into the watch, which must outlive the decode.
    const std::atomic<bool>* dropped = watch ? &watch->dropped : nullptr;
    if (const OpenFile* file = source.file()) return jpeg::decode_file_part(*file, reduction, part, dropped);
    return jpeg::decode_part(source.whole(), reduction, part, dropped);
}
bool jpeg_top_alone(PictureSource& source) { return jpeg::decodes_top_alone(source.start(jpeg::kHeaderBytes)); }

std::optional<PixelSize> measure_bmp(PictureSource& source) { return bmp::measure(source.start(bmp::kHeaderBytes)); }
// The watch is ignored: a BMP decode runs to its end even when dropped.
std::optional<Image> decode_bmp(PictureSource& source, int reduction, const Bounds& part, const DecodeWatch*) {
    return bmp::decode_part(source.whole(), reduction, part);
}
bool bmp_top_alone(PictureSource& source) { return bmp::decodes_top_alone(source.start(bmp::kHeaderBytes)); }

const PictureDecoder kJpeg{PictureKind::Jpeg, measure_jpeg, decode_jpeg, jpeg_top_alone, nullptr};
// The last value sets reads_all, because decode_bmp asks for the whole source whatever the part.
const PictureDecoder kBmp{PictureKind::Bmp, measure_bmp, decode_bmp, bmp_top_alone, nullptr, true};
const PictureDecoder kPng{PictureKind::Png, png::measure, png::decode_part, png::decodes_top_alone, nullptr};
const PictureDecoder kWebp{PictureKind::Webp, webp::measure, webp::decode_part, webp::decodes_top_alone,
                           webp::animation, true};
const PictureDecoder kGif{PictureKind::Gif, gif::measure, gif::decode_part, gif::decodes_top_alone, gif::animation};
const PictureDecoder kTiff{PictureKind::Tiff, tiff::measure, tiff::decode_part, tiff::decodes_top_alone, nullptr};
}  // namespace

PictureKind kind_of(std::string_view start) {
    if (jpeg::is_jpeg(start)) return PictureKind::Jpeg;
    if (start.substr(0, 8) == "\x89PNG\r\n\x1a\n") return PictureKind::Png;
    // Other formats such as WAV share the RIFF container, so the name at byte 8 decides.
    if (start.size() >= 12 && start.substr(0, 4) == "RIFF" && start.substr(8, 4) == "WEBP") return PictureKind::Webp;
    if (start.substr(0, 6) == "GIF87a" || start.substr(0, 6) == "GIF89a") return PictureKind::Gif;
    // The lengths are spelled out because of the zero bytes: without them "MM\0*" would stop at
    // "MM" and never equal four bytes. The forms with "+" are BigTIFF.
    if (start.substr(0, 4) == std::string_view("II*\0", 4) || start.substr(0, 4) == std::string_view("MM\0*", 4) ||
        start.substr(0, 4) == std::string_view("II+\0", 4) || start.substr(0, 4) == std::string_view("MM\0+", 4))
        return PictureKind::Tiff;
    if (bmp::is_bmp(start)) return PictureKind::Bmp;
    if (has_brand(start, {"avif", "avis"})) return PictureKind::Avif;
    if (has_brand(start, {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"})) return PictureKind::Heic;
    return PictureKind::Other;
}

std::string_view kind_name(PictureKind kind) {
    // With no default, a compiler that checks switches over enums can point out a kind added
    // without a name.
    switch (kind) {
        case PictureKind::Jpeg: return "JPEG";
        case PictureKind::Png: return "PNG";
        case PictureKind::Webp: return "WebP";
        case PictureKind::Gif: return "GIF";
        case PictureKind::Tiff: return "TIFF";
        case PictureKind::Bmp: return "BMP";
        case PictureKind::Avif: return "AVIF";
        case PictureKind::Heic: return "HEIC";
        case PictureKind::Other: break;
    }
    return "";
}

const PictureDecoder* decoder_for(std::string_view start) { return decoder_of(kind_of(start)); }

const PictureDecoder* decoder_of(PictureKind kind) {
    switch (kind) {
        case PictureKind::Jpeg: return &kJpeg;
        case PictureKind::Png: return &kPng;
        case PictureKind::Gif: return &kGif;
        case PictureKind::Webp: return &kWebp;
        case PictureKind::Bmp: return &kBmp;
        case PictureKind::Tiff: return &kTiff;
        // Avif, Heic and Other end here; nullptr is what sends Codec to the platform's readers.
        default: return nullptr;
    }
}

}  // namespace vellora
