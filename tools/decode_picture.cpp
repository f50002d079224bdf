// One picture file decoded by the pipeline's own decoder for its kind, read from the file as the
// program reads a file it opens, whole and upright; its pixels go to standard output as a PAM
// (RGB_ALPHA, 8 bits a sample). tools/conformance.sh holds them against another decoder's.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/decoders.h"
#include "pipeline/image.h"
#include "pipeline/picture_file.h"
#include "pipeline/picture_source.h"

namespace {

using vellora::Image;

std::optional<Image> decoded(const std::string& path) {
    const vellora::Picture picture = vellora::open_picture_file(path);
    if (const vellora::Picture::OpenedFile* opened = picture.opened_file()) {
        vellora::PictureSource source(*opened->file, opened->stamp.size);
        return opened->decoder->decode_part(source, 1, {}, nullptr);
    }
    // Held whole (WebP, BMP), or a kind the pipeline leaves to the face.
    const std::string_view bytes = picture.encoded();
    const vellora::PictureDecoder* decoder = vellora::decoder_for(bytes.substr(0, vellora::kKindBytes));
    if (!decoder) return std::nullopt;
    vellora::PictureSource source(bytes);
    return decoder->decode_part(source, 1, {}, nullptr);
}

bool write_pam(const Image& image, std::FILE* out) {
    std::fprintf(out, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", image.width,
                 image.height);
    std::vector<unsigned char> row(static_cast<size_t>(image.width) * 4);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.at(x, y);
            for (int c = 0; c < 4; ++c) row[static_cast<size_t>(x) * 4 + c] = static_cast<unsigned char>(p >> (16 - 8 * c));
        }
        if (std::fwrite(row.data(), 1, row.size(), out) != row.size()) return false;
    }
    return std::fflush(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: decode_picture FILE > PIXELS.pam\n");
        return 2;
    }
    const std::optional<Image> image = decoded(argv[1]);
    if (!image || image->empty()) {
        std::fprintf(stderr, "%s: does not decode\n", argv[1]);
        return 1;
    }
    return write_pam(*image, stdout) ? 0 : 1;
}
