// 32-bit pixel images and immutable, shared picture bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bounds.h"
#include "platform/files.h"
#include "platform/pixel_memory.h"

namespace vellora {

struct PictureDecoder;

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// Rows top to bottom, each pixel 0xAARRGGBB in native byte order (B, G, R, A in memory).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t, PixelAllocator<uint32_t>> pixels;

    Image() = default;
    Image(int w, int h, uint32_t fill = 0xFF000000u);
    bool empty() const { return width <= 0 || height <= 0; }
    uint32_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
    const uint32_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
    uint32_t at(int x, int y) const { return row(y)[x]; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// The image turned by quarter turns clockwise (negative: anticlockwise).
Image turned(const Image& image, int quarter_turns);

// Colour word: red in the low byte, then green, then blue.
inline uint32_t colour_word_of(uint32_t argb) {
    return ((argb >> 16) & 0xFFu) | (argb & 0xFF00u) | ((argb & 0xFFu) << 16);
}
inline uint32_t argb_of(uint32_t colour) {
    return 0xFF000000u | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

// Picture bytes: a file's encoded content, a file held open, or an image made at run time.
// Immutable and shared, so copying one costs a reference count. A decoder may attach its decoded
// form once.
class Picture {
public:
    Picture() = default;
    static Picture from_encoded(Bytes&& bytes);
    static Picture from_encoded(std::string_view bytes);
    static Picture from_image(Image image);
    // A picture read from its file by each decode, never held whole: a photo's bytes weigh as
    // much as several screens of its pixels, and reading them all costs more than the first look
    // at it takes. Its decoder is the pipeline's for its kind, its size (upright) is known from
    // its header, and the stamp tells whether it was written to since.
    struct OpenedFile {
        std::shared_ptr<const OpenFile> file;
        FileStamp stamp;
        PixelSize size;
        const PictureDecoder* decoder = nullptr;
    };
    static Picture from_opened_file(OpenedFile file);

    bool empty() const { return !data_; }
    std::string_view encoded() const;       // empty for runtime-made images and opened files
    const OpenedFile* opened_file() const;  // nullptr for any other picture
    const Image* image() const;           // the runtime-made image, or the decoded one once attached
    bool decode_failed() const { return data_ && data_->decode_failed; }
    void attach_decoded(std::shared_ptr<const Image> decoded) const;
    // A small copy of the whole picture, made when the file was read and checked, shown until
    // the picture is decoded at the size it is shown.
    struct Preview {
        std::shared_ptr<const Image> image;
        int reduction = 0;
    };
    const Preview& preview() const;
    void attach_preview(Preview preview) const;
    // A part of the picture decoded sharp where its box is to show it on the screen, made while
    // the picture was read ahead, so that a box larger than the screen shows it sharp at once.
    struct SharpPart {
        std::shared_ptr<const Image> image;
        int reduction = 0;
        Bounds part;  // of the source
    };
    const SharpPart& sharp_part() const;
    void attach_sharp_part(SharpPart part) const;
    void mark_undecodable() const;
    bool same_as(const Picture& other) const { return data_ == other.data_; }
    const void* identity() const { return data_.get(); }

private:
    struct Data {
        Bytes encoded;
        OpenedFile opened_file;
        mutable std::shared_ptr<const Image> decoded;
        mutable Preview preview;
        mutable SharpPart sharp_part;
        mutable bool decode_failed = false;
    };
    std::shared_ptr<const Data> data_;
};

}  // namespace vellora
