// A picture box on the screen: it tells its PictureBox where it stands, draws what that lists, and
// only what the screen shows; it keeps the window's memory ready for the next steps.
#pragma once

#include <chrono>
#include <functional>
#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "pipeline/codec.h"
#include "pipeline/picture_aids.h"
#include "pipeline/picture_box.h"
#include "platform/qt/backing_store.h"

namespace vellora {

// Draws an image stretched over target (box pixels), smoothly, only where painter's clip lets it.
void draw_stretched(QPainter& painter, const DrawnImage& drawn);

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
    BoxView where() const;
    Bounds visible_in_box() const;
    void plan_decoding();
    void prepare_next_steps();
    void take_decoded();
    void redraw_all();
    void show_next_frame();
    void run_after_paint();

    QRegion visible_region() const;

    bool drawing_all_ = false;
    PictureAids aids_;
    // Decodes finish on threads of their own; the box takes them on this one, while it lives.
    std::shared_ptr<PictureView*> self_;
    PictureBox box_;
    Codec& codec_;
    QRegion drawn_;  // what the box has drawn of the picture as it stands, in the box
    BackingStorePages pages_;
    QColor background_;
    bool border_;
    QTimer* pause_ = nullptr;  // the user pausing: time to get ready for the next steps
    // An animation's frames, composed by the pipeline, and the one shown.
    std::vector<AnimationFrame> frames_;
    size_t frame_ = 0;
    QTimer* next_frame_ = nullptr;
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
