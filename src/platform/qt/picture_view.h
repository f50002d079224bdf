// Drawing a picture stretched to a box, fast at any size: the scaled rendering for the current
// size is kept, and big pictures keep halved copies so that a new size is scaled from the
// smallest copy still at least as large, not from the full picture.
#pragma once

#include <QImage>
#include <QBuffer>
#include <QMovie>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/codec.h"

namespace vellora {

class ScaledPicture {
public:
    ScaledPicture() = default;
    explicit ScaledPicture(QImage full);
    bool isNull() const { return levels_.empty(); }
    // The picture smoothly scaled to size; the same size again costs nothing.
    const QImage& at(QSize size);
    // The smallest kept copy at least as large as size (the full picture when none is).
    const QImage& level_for(QSize size);

private:
    std::vector<QImage> levels_;  // the full picture, then each half of the one before
    QImage scaled_;
};

// A picture box: background, the picture stretched to the box (animated pictures play), and an
// optional one-pixel border. A magnified box, larger than its window, draws only what shows.
class PictureView : public QWidget {
public:
    PictureView(QWidget* parent, QColor background, bool border);
    void set_picture(const Picture& picture, Codec& codec);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_;
    bool border_;
    Picture picture_;
    ScaledPicture still_;
    std::unique_ptr<QByteArray> movie_bytes_;
    std::unique_ptr<QBuffer> movie_buffer_;
    std::unique_ptr<QMovie> movie_;
};

// A drawing board: its pixels at their own size, unscaled.
class BoardView : public QWidget {
public:
    explicit BoardView(QWidget* parent) : QWidget(parent) {}
    void set_pixels(const Image* pixels) { pixels_ = pixels; update(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Image* pixels_ = nullptr;
};

}  // namespace vellora
