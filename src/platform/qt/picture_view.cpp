#include "platform/qt/picture_view.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <chrono>
#include <cmath>

#include "pipeline/picture_aids.h"
#include "platform/qt/qt_codec.h"
#include "platform/qt/x11_window.h"

namespace vellora {

namespace {
// How long the user leaves the box alone before it gets ready for the next steps.
constexpr std::chrono::milliseconds kPauseBeforeDecodingAhead{100};

// The pixels as Qt is to draw them, without a copy. Opaque pictures draw without blending, and
// over no background: Qt is told so by their format.
QImage shown_view(const Image& image, bool opaque) {
    return QImage(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                  static_cast<qsizetype>(image.width) * 4, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
}

// Lines across the box, which shows the whole picture: tied to the picture however the box is
// sized or placed. Each is a dark line with a light one beside it, to show on any picture.
void draw_grid(QPainter& painter, PictureAids::Grid grid, QSize box) {
    const GridLines lines = grid_lines(grid, box.width(), box.height());
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const auto& [colour, offset] : {std::pair{QColor(0, 0, 0), 0}, std::pair{QColor(255, 255, 255), 1}}) {
        painter.setPen(QPen(colour, 0));
        for (int x : lines.across) painter.drawLine(x + offset, 0, x + offset, box.height() - 1);
        for (int y : lines.down) painter.drawLine(0, y + offset, box.width() - 1, y + offset);
    }
}

// The time left of a practice picture: a dark bar, red in its last seconds, under a light line.
void draw_countdown(QPainter& painter, const std::optional<CountdownBar>& bar) {
    if (!bar) return;
    const auto rect = [](const Bounds& b) { return QRect(b.left, b.top, b.width, b.height); };
    painter.fillRect(rect(bar->light), QColor(255, 255, 255));
    painter.fillRect(rect(bar->dark), bar->ends ? QColor(220, 30, 30) : QColor(20, 20, 20));
}
// Clicks pass through the picture: a frame in the red dot's colour round what shows of it.
void draw_frame(QPainter& painter, const Bounds& shown) {
    if (shown.width <= 0 || shown.height <= 0) return;
    painter.setPen(QPen(QColor(255, 0, 0), 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(shown.left, shown.top, shown.width - 1, shown.height - 1));
}
}  // namespace

void draw_stretched(QPainter& painter, const DrawnImage& drawn) {
    if (!drawn.image || drawn.image->empty() || drawn.width <= 0 || drawn.height <= 0) return;
    const QImage level = shown_view(*drawn.image, drawn.opaque);
    const QRectF target(drawn.left, drawn.top, drawn.width, drawn.height);
    if (level.size() == target.size() && target.topLeft() == target.topLeft().toPoint()) {
        painter.drawImage(target.topLeft(), level);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, level, QRectF(level.rect()));
}

PictureView::PictureView(QWidget* parent, QColor background, bool border, Codec& codec)
    : QWidget(parent),
      self_(std::make_shared<PictureView*>(this)),
      box_(codec, [self = std::weak_ptr<PictureView*>(self_)] {
          // On the decoding thread: the box takes it on the user interface's, while it lives.
          QMetaObject::invokeMethod(qApp, [self] {
              if (const auto view = self.lock()) (*view)->take_decoded();
          }, Qt::QueuedConnection);
      }),
      codec_(codec),
      background_(background),
      border_(border) {
    // The box paints all it shows itself: nothing beneath it needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    next_frame_ = new QTimer(this);
    next_frame_->setSingleShot(true);
    connect(next_frame_, &QTimer::timeout, this, [this] { show_next_frame(); });
    pause_ = new QTimer(this);
    pause_->setSingleShot(true);
    pause_->setInterval(kPauseBeforeDecodingAhead);
    connect(pause_, &QTimer::timeout, this, [this] { prepare_next_steps(); });
}

PictureView::~PictureView() = default;

void PictureView::set_picture(const Picture& picture) {
    if (picture.same_as(box_.picture()) && !picture.empty()) return;
    drawn_ = QRegion();
    next_frame_->stop();
    frames_ = picture.image() ? std::vector<AnimationFrame>() : codec_.animation(picture);
    frame_ = 0;
    if (!frames_.empty()) next_frame_->start(frames_[0].delay_ms);
    box_.set_picture(picture, !frames_.empty());
    if (box_.first_paint_waits()) plan_decoding();
    update();
}

void PictureView::show_next_frame() {
    if (frames_.empty()) return;
    frame_ = (frame_ + 1) % frames_.size();
    next_frame_->start(frames_[frame_].delay_ms);
    update();
}

PixelSize PictureView::largest_screen() {
    std::vector<Bounds> monitors;
    for (const QScreen* screen : QGuiApplication::screens())
        monitors.push_back({0, 0, screen->geometry().width(), screen->geometry().height()});
    return largest_monitor(monitors);
}

// The box in its window, and the window on the screens: only that part of the box is seen.
QRegion PictureView::visible_region() const {
    QRect seen = rect();
    if (const QWidget* top = window(); top != this) seen &= QRect(mapFrom(top, QPoint(0, 0)), top->size());
    QRegion screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens += QRect(mapFromGlobal(screen->geometry().topLeft()), screen->geometry().size());
    return QRegion(seen) & screens;
}

Bounds PictureView::visible_in_box() const {
    const QRect seen = visible_region().boundingRect();
    return {seen.x(), seen.y(), seen.width(), seen.height()};
}

BoxView PictureView::where() const {
    return {{width(), height()}, visible_in_box(), largest_screen(), window()->isVisible()};
}

void PictureView::draw_newly_visible() {
    const QRegion missing = visible_region() - drawn_;
    if (!missing.isEmpty()) update(missing);
}

void PictureView::redraw_all() {
    drawn_ = QRegion();
    update();
}

void PictureView::plan_decoding() {
    if (box_.plan(where())) redraw_all();
    pause_->start();
}

void PictureView::take_decoded() {
    if (box_.take_decoded(where())) redraw_all();
}

// While a user who is changing the box's size pauses, the box gets ready for the steps to come,
// and so does the window's memory.
void PictureView::prepare_next_steps() {
    if (box_.prepare_next_steps(where(), aids_.value_levels) && isVisible()) pages_.make_room_both_ways(*this, drawn_);
}

void PictureView::finish_decoding() {
    box_.finish_decoding(where());
    redraw_all();
}

void PictureView::set_aids(const PictureAids& aids) {
    if (aids == aids_) return;
    const bool countdown_alone = aids.same_beside_countdown(aids_);
    aids_ = aids;
    if (!countdown_alone) {
        redraw_all();
        return;
    }
    // A countdown's step: its strip alone is drawn anew.
    const Bounds shown = visible_in_box();
    update(QRect(shown.left, shown.top + shown.height - kCountdownBarHeight, shown.width, kCountdownBarHeight));
}

void PictureView::after_next_paint(std::function<void()> task) {
    constexpr int kLongestWaitMs = 500;  // a box hidden or off the screen may never paint
    after_paint_.push_back(std::move(task));
    QTimer::singleShot(kLongestWaitMs, this, [this] { run_after_paint(); });
}

void PictureView::run_after_paint() {
    std::vector<std::function<void()>> tasks = std::move(after_paint_);
    after_paint_.clear();
    for (auto& task : tasks) task();
}

void PictureView::resizeEvent(QResizeEvent*) {
    pages_.make_room_to_grow(*this);
    box_.resized();
    drawn_ = QRegion();
    plan_decoding();
}

void PictureView::moveEvent(QMoveEvent*) {
    drawn_ = QRegion();
    plan_decoding();
}

void PictureView::paintEvent(QPaintEvent* event) {
    const auto until = std::chrono::steady_clock::now() + kLongestPaintWait;
    // A window larger than the screen (a big picture at its own size) is mostly off it: drawing
    // only what shows keeps a frame in proportion to the screen, not to the picture.
    const QRegion area = drawing_all_ ? event->region() : event->region() & visible_region();
    // The window's memory is mapped while the decodes below run; a snapshot draws elsewhere.
    if (!drawing_all_) pages_.map_for(*this, area);
    // A small picture is never drawn from a preview, nor a large one drawn from nothing: the
    // first paint waits a while for their decodes, which run meanwhile, while the window is
    // being shown.
    if (box_.first_paint_waits()) {
        box_.first_paint(where(), until);
        pause_->start();
    }
    if (!drawing_all_) {
        drawn_ += area;
        box_.drawn_on_screen();
    }
    QPainter painter(this);
    painter.setClipRegion(area);
    // A snapshot takes the picture as it is: the aids are the screen's alone.
    const int value_levels = drawing_all_ ? 0 : aids_.value_levels;
    const bool animated = !frames_.empty();
    const BoxDrawing drawing = animated ? BoxDrawing{} : box_.drawing({width(), height()}, value_levels);
    // An opaque picture covers the whole box: the background would be painted over at once.
    if (!drawing.opaque()) painter.fillRect(area.boundingRect(), background_);
    if (animated) {
        const Image& frame = frames_[frame_].image;
        const Image studied = value_levels ? value_study(frame, value_levels) : Image();
        draw_stretched(painter, {value_levels ? &studied : &frame, 0, 0, double(width()), double(height())});
    } else {
        // Where an opaque sharp part covers whole pixels, the whole picture beneath it would be
        // drawn for nothing: on a big picture that is most of the frame's time.
        const Bounds& covered = drawing.sharp_covers;
        if (covered.width > 0 && covered.height > 0)
            painter.setClipRegion(area - QRect(covered.left, covered.top, covered.width, covered.height));
        if (drawing.whole) draw_stretched(painter, *drawing.whole);
        painter.setClipRegion(area);
        if (drawing.sharp) draw_stretched(painter, *drawing.sharp);
    }
    if (!drawing_all_) {
        draw_grid(painter, aids_.grid, size());
        draw_countdown(painter, countdown_bar(visible_in_box(), aids_));
    }
    if (border_) {
        painter.setPen(Qt::black);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (!drawing_all_ && aids_.frame) draw_frame(painter, visible_in_box());
    plan_decoding();  // newly exposed parts of a big picture
    // The frame is sent when this paint returns. What waits for it runs once the X server has
    // put it on the screen: copying a frame the size of the screen takes the server tens of
    // milliseconds, and on a machine with few cores it should not share them with that work.
    if (!after_paint_.empty()) QTimer::singleShot(0, this, [this] {
        x11::wait_for_server();
        run_after_paint();
    });
}

void BoardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (pixels_ && !pixels_->empty()) painter.drawImage(0, 0, qimage_view(*pixels_));
}

}  // namespace vellora
