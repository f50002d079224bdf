/*
 * Makes and turns images, and wraps encoded bytes, an open file or a finished image in one block
 * that copies of a Picture share. Each factory fills its block before storing it as const; later
 * attachments change only mutable members, so every copy sees them.
 */
#include "pipeline/image.h"

namespace vellora {

// A negative side counts as zero for the pixels, but width and height keep the values given.
Image::Image(int w, int h, uint32_t fill)
    : width(w), height(h), pixels(static_cast<size_t>(w > 0 ? w : 0) * (h > 0 ? h : 0), fill) {}

Image turned(const Image& image, int quarter_turns) {
    // The remainder keeps its sign in C++, so 4 is added: -1 becomes 3, and 5 becomes 1.
    const int turns = ((quarter_turns % 4) + 4) % 4;
    if (turns == 0) return image;
    const int w = image.width, h = image.height;
    Image out(turns == 2 ? w : h, turns == 2 ? h : w);
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = image.row(y);
        for (int x = 0; x < w; ++x) {
            switch (turns) {
                // In an image 3 wide and 2 high, the top left pixel lands at row 0, column 1, the
                // new top right.
                case 1: out.row(x)[h - 1 - y] = row[x]; break;
                case 2: out.row(h - 1 - y)[w - 1 - x] = row[x]; break;
                default: out.row(w - 1 - x)[y] = row[x]; break;
            }
        }
    }
    return out;
}

Picture Picture::from_encoded(Bytes&& bytes) {
    Picture p;
    auto data = std::make_shared<Data>();
    data->encoded = std::move(bytes);
    p.data_ = std::move(data);
    return p;
}

Picture Picture::from_encoded(std::string_view bytes) { return from_encoded(Bytes(bytes)); }

Picture Picture::from_opened_file(OpenedFile file) {
    Picture p;
    auto data = std::make_shared<Data>();
    data->opened_file = std::move(file);
    p.data_ = std::move(data);
    return p;
}

const Picture::OpenedFile* Picture::opened_file() const {
    return data_ && data_->opened_file.file ? &data_->opened_file : nullptr;
}

Picture Picture::from_image(Image image) {
    Picture p;
    auto data = std::make_shared<Data>();
    data->decoded = std::make_shared<const Image>(std::move(image));
    p.data_ = std::move(data);
    return p;
}

std::string_view Picture::encoded() const { return data_ ? std::string_view(data_->encoded) : std::string_view(); }

// The pointer is borrowed: attaching another decoded image can free what it points to.
const Image* Picture::image() const { return data_ ? data_->decoded.get() : nullptr; }

void Picture::attach_decoded(std::shared_ptr<const Image> decoded) const {
    if (data_) data_->decoded = std::move(decoded);
}

const Picture::Preview& Picture::preview() const {
    static const Preview none;
    // An empty picture has no block, so the reference returned is to a static that outlives the
    // call.
    return data_ ? data_->preview : none;
}

void Picture::attach_preview(Preview preview) const {
    if (data_) data_->preview = std::move(preview);
}

const Picture::SharpPart& Picture::sharp_part() const {
    static const SharpPart none;
    return data_ ? data_->sharp_part : none;
}

void Picture::attach_sharp_part(SharpPart part) const {
    if (data_) data_->sharp_part = std::move(part);
}

void Picture::mark_undecodable() const {
    if (data_) data_->decode_failed = true;
}

}  // namespace vellora
