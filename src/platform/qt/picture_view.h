// Drawing a picture stretched to a box, fast at any size and with bounded memory. The box keeps
// the whole picture decoded at a size that covers the box (JPEG decodes reduced at once), within
// a budget, with halved copies for smaller boxes; where the budget makes that coarser than the
// screen shows, it also keeps the part on the screen decoded sharp. Decoding runs off the
// user-interface thread: the box shows what it has and refines when the decode arrives. Only
// what the screen shows is drawn.
#pragma once

#include <chrono>
#include <functional>
#include <vector>
#include <QBuffer>
#include <QFutureWatcher>
#include <QImage>
#include <QMovie>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "platform/codec.h"
#include "platform/qt/backing_store.h"

namespace vellora {

// A picture and its halves, the smallest one that covers a size picked for drawing.
class ScaledPicture {
public:
    ScaledPicture() = default;
    explicit ScaledPicture(QImage full);
    bool isNull() const { return levels_.empty(); }
    bool opaque() const { return !isNull() && levels_.front().format() == QImage::Format_RGB32; }
    // The smallest kept copy at least as large as size (the full picture when none is); with
    // value_levels, that copy's value study.
    const QImage& level_for(QSize size, int value_levels = 0);

private:
    const QImage& level_for_size(QSize size);
    std::vector<QImage> levels_;   // the picture, then each half of the one before
    std::vector<QImage> studied_;  // value studies of the levels, made when asked for
    int studied_levels_ = 0;
};

// Draws image stretched over target, smoothly, only where painter's clip lets it.
void draw_stretched(QPainter& painter, const QRectF& target, ScaledPicture& image, int value_levels = 0);

// A piece of the picture as decoded: part of the source (empty: all of it) at 1/reduction.
struct DecodedPiece {
    int reduction = 0;
    Bounds part;
    ScaledPicture image;
    bool empty() const { return image.isNull(); }
};

// A picture box: background, the picture stretched to the box (animated pictures play), and an
// optional one-pixel border.
class PictureView : public QWidget {
public:
    PictureView(QWidget* parent, QColor background, bool border, Codec& codec);
    ~PictureView() override;
    // The largest monitor: what a box larger than it keeps of its whole picture is bounded by
    // it (whole_budget_beside_parts).
    static PixelSize largest_screen();
    void set_picture(const Picture& picture);
    // The grid and the value study, drawn on the screen and never in a snapshot.
    void set_aids(const PictureAids& aids);
    // Waits for the decodes under way, so that a snapshot shows the picture as it stays.
    void finish_decoding();
    // Only what the screen shows is drawn; a window moved over the screen shows more of it.
    void draw_newly_visible();
    // A snapshot draws all of the box, on the screen or not.
    void set_drawing_all(bool all) { drawing_all_ = all; }
    // Runs task when the next paint is on the screen, or after a while when none comes.
    void after_next_paint(std::function<void()> task);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    struct Decode {
        int reduction = 0;
        Bounds part;
        bool ahead = false;  // for the steps to come, not for what the screen shows
        std::unique_ptr<QFutureWatcher<std::optional<Image>>> watcher;
    };

    void plan_decoding();
    bool plan_part(PixelSize box, int sharp, bool nothing_shown);
    void prepare_next_steps();
    bool detail_shows(PixelSize box, const Bounds& visible, double margin = 0.0) const;
    Bounds visible_in_box() const;
    void start(std::optional<Decode>& slot, int reduction, const Bounds& part);
    void arrived(std::optional<Decode>& slot, DecodedPiece& into, bool repaint = true);
    // Takes the decodes under way as they finish; those not finished by until are left to arrive.
    void take_decodes(bool repaint, std::optional<std::chrono::steady_clock::time_point> until = {});
    void start_movie_if_animated();
    void run_after_paint();

    QRegion visible_region() const;

    Codec& codec_;
    bool drawing_all_ = false;
    PictureAids aids_;
    // A small picture is never drawn from a preview, nor a large one drawn from nothing: the
    // first paint waits a while for their decodes, which run meanwhile, while the window is
    // being shown.
    bool paint_waits_for_decode_ = false;
    QRegion drawn_;  // what the box has drawn of the picture as it stands, in the box
    bool shown_ = false;                // its picture drawn on the screen
    bool resized_while_shown_ = false;  // the user changing the box's size
    BackingStorePages pages_;
    QColor background_;
    bool border_;
    Picture picture_;
    PixelSize source_{};
    DecodedPiece whole_;
    DecodedPiece detail_;
    std::optional<Decode> whole_decode_;
    std::optional<Decode> detail_decode_;
    QTimer* pause_ = nullptr;  // the user pausing: time to get ready for the next steps
    std::unique_ptr<QByteArray> movie_bytes_;
    std::unique_ptr<QBuffer> movie_buffer_;
    std::unique_ptr<QMovie> movie_;
    std::vector<std::function<void()>> after_paint_;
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
