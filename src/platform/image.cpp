#include "platform/image.h"

namespace vellora {

Image::Image(int w, int h, uint32_t fill)
    : width(w), height(h), pixels(static_cast<size_t>(w > 0 ? w : 0) * (h > 0 ? h : 0), fill) {}

Picture Picture::from_encoded(std::string bytes) {
    Picture p;
    auto data = std::make_shared<Data>();
    data->encoded = std::move(bytes);
    p.data_ = std::move(data);
    return p;
}

Picture Picture::from_image(Image image) {
    Picture p;
    auto data = std::make_shared<Data>();
    data->decoded = std::make_shared<const Image>(std::move(image));
    p.data_ = std::move(data);
    return p;
}

const std::string& Picture::encoded() const {
    static const std::string none;
    return data_ ? data_->encoded : none;
}

const Image* Picture::image() const { return data_ ? data_->decoded.get() : nullptr; }

void Picture::attach_decoded(std::shared_ptr<const Image> decoded) const {
    if (data_) data_->decoded = std::move(decoded);
}

const Picture::Preview& Picture::preview() const {
    static const Preview none;
    return data_ ? data_->preview : none;
}

void Picture::attach_preview(Preview preview) const {
    if (data_) data_->preview = std::move(preview);
}

void Picture::mark_undecodable() const {
    if (data_) data_->decode_failed = true;
}

}  // namespace vellora
