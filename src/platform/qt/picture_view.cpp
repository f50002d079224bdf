#include "platform/qt/picture_view.h"

#include <QBuffer>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>

#include "platform/qt/qt_codec.h"

namespace vellora {

ScaledPicture::ScaledPicture(QImage full) { levels_.push_back(std::move(full)); }

const QImage& ScaledPicture::level_for(QSize size) {
    // Halve while the next half still covers the requested size.
    for (;;) {
        const QImage& last = levels_.back();
        QSize half(last.width() / 2, last.height() / 2);
        if (half.width() < size.width() || half.height() < size.height() || half.isEmpty()) break;
        levels_.push_back(last.scaled(half, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    for (size_t i = levels_.size(); i-- > 0;)
        if (levels_[i].width() >= size.width() && levels_[i].height() >= size.height())
            return levels_[i];
    return levels_.front();
}

const QImage& ScaledPicture::at(QSize size) {
    if (scaled_.size() == size || isNull() || size.isEmpty()) return scaled_;
    const QImage& from = level_for(size);
    scaled_ = from.size() == size ? from
                                  : from.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled_;
}

PictureView::PictureView(QWidget* parent, QColor background, bool border)
    : QWidget(parent), background_(background), border_(border) {}

void PictureView::set_picture(const Picture& picture, Codec& codec) {
    if (picture.same_as(picture_)) return;
    picture_ = picture;
    movie_.reset();
    movie_buffer_.reset();
    movie_bytes_.reset();
    still_ = ScaledPicture();
    if (const Image* image = codec.decode(picture)) still_ = ScaledPicture(qimage_view(*image));

    const std::string& bytes = picture.encoded();
    if (!bytes.empty()) {
        movie_bytes_ = std::make_unique<QByteArray>(
            QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
        movie_buffer_ = std::make_unique<QBuffer>(movie_bytes_.get());
        movie_buffer_->open(QIODevice::ReadOnly);
        QImageReader probe(movie_buffer_.get());
        bool animated = probe.supportsAnimation() && probe.imageCount() > 1;
        movie_buffer_->seek(0);
        if (animated) {
            movie_ = std::make_unique<QMovie>(movie_buffer_.get());
            connect(movie_.get(), &QMovie::frameChanged, this, [this] { update(); });
            movie_->start();
        } else {
            movie_buffer_.reset();
            movie_bytes_.reset();
        }
    }
    update();
}

void PictureView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.fillRect(rect(), background_);
    const bool magnified = parentWidget() && !parentWidget()->rect().contains(geometry());
    if (movie_ || (magnified && !still_.isNull())) {
        const QImage& image = movie_ ? movie_->currentImage() : still_.level_for(size());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), image, QRectF(image.rect()));
    } else if (!still_.isNull()) {
        painter.drawImage(0, 0, still_.at(size()));
    }
    if (border_) {
        painter.setPen(Qt::black);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void BoardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (pixels_ && !pixels_->empty()) painter.drawImage(0, 0, qimage_view(*pixels_));
}

}  // namespace vellora
