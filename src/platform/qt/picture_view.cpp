#include "platform/qt/picture_view.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/background.h"
#include "platform/picture_aids.h"
#include "platform/picture_levels.h"
#include "platform/qt/qt_codec.h"
#include "platform/qt/x11_window.h"

namespace vellora {

namespace {
// How long the user leaves the box alone before it gets ready for the next steps.
constexpr std::chrono::milliseconds kPauseBeforeDecodingAhead{100};
// The most pixels of a part decoded ahead: twice a whole picture's, 128 MB. A part for a
// 1920 × 1080 screen stays within it at any size of the box.
constexpr int64_t kPartAheadBudget = 2 * kWholeLevelBudget;

// Opaque pictures draw without blending, and over no background: Qt is told so by their format.
QImage::Format shown_format(const Image& image) {
    const bool opaque = std::all_of(image.pixels.begin(), image.pixels.end(),
                                    [](uint32_t p) { return (p >> 24) == 0xFFu; });
    return opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32;
}

// The pixels as Qt is to draw them, without a copy.
QImage shown_view(const Image& image) {
    return QImage(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                  static_cast<qsizetype>(image.width) * 4, shown_format(image));
}

// The decoded pixels handed to Qt without a copy.
QImage owning_qimage(Image&& image) {
    const QImage::Format format = shown_format(image);
    auto* kept = new Image(std::move(image));
    return QImage(
        reinterpret_cast<uchar*>(kept->pixels.data()), kept->width, kept->height,
        static_cast<qsizetype>(kept->width) * 4, format,
        [](void* p) { delete static_cast<Image*>(p); }, kept);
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

QRectF in_box(const Bounds& part, PixelSize source, QSize box) {
    const double sx = static_cast<double>(box.width()) / source.width;
    const double sy = static_cast<double>(box.height()) / source.height;
    return QRectF(part.left * sx, part.top * sy, part.width * sx, part.height * sy);
}

// The pixels rect covers whole.
QRect pixels_within(const QRectF& rect) {
    const QPoint top_left(static_cast<int>(std::ceil(rect.left())), static_cast<int>(std::ceil(rect.top())));
    const QPoint end(static_cast<int>(std::floor(rect.right())), static_cast<int>(std::floor(rect.bottom())));
    return QRect(top_left, QSize(end.x() - top_left.x(), end.y() - top_left.y()));
}
}  // namespace

ScaledPicture::ScaledPicture(QImage full) { levels_.push_back(std::move(full)); }

namespace {
QImage value_study_of(const QImage& level, int value_levels) {
    QImage studied(level.size(), level.format());
    for (int y = 0; y < level.height(); ++y)
        value_study_row(reinterpret_cast<const uint32_t*>(level.constScanLine(y)),
                        reinterpret_cast<uint32_t*>(studied.scanLine(y)), level.width(), value_levels);
    return studied;
}
}  // namespace

const QImage& ScaledPicture::level_for(QSize size, int value_levels) {
    const QImage& level = level_for_size(size);
    if (value_levels == 0) return level;
    if (studied_levels_ != value_levels) {
        studied_.assign(levels_.size(), QImage());
        studied_levels_ = value_levels;
    }
    studied_.resize(levels_.size());
    const size_t index = static_cast<size_t>(&level - levels_.data());
    if (studied_[index].isNull()) studied_[index] = value_study_of(level, value_levels);
    return studied_[index];
}

const QImage& ScaledPicture::level_for_size(QSize size) {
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

void draw_stretched(QPainter& painter, const QRectF& target, ScaledPicture& image, int value_levels) {
    if (image.isNull() || target.isEmpty()) return;
    const QSize size(static_cast<int>(std::ceil(target.width())), static_cast<int>(std::ceil(target.height())));
    const QImage& level = image.level_for(size, value_levels);
    if (level.size() == target.size() && target.topLeft() == target.topLeft().toPoint()) {
        painter.drawImage(target.topLeft(), level);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, level, QRectF(level.rect()));
}

PictureView::PictureView(QWidget* parent, QColor background, bool border, Codec& codec)
    : QWidget(parent), codec_(codec), background_(background), border_(border) {
    // The box paints all it shows itself: nothing beneath it needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    pause_ = new QTimer(this);
    pause_->setSingleShot(true);
    pause_->setInterval(kPauseBeforeDecodingAhead);
    connect(pause_, &QTimer::timeout, this, [this] { prepare_next_steps(); });
}

PictureView::~PictureView() = default;

void PictureView::set_picture(const Picture& picture) {
    if (picture.same_as(picture_)) return;
    picture_ = picture;
    drawn_ = QRegion();
    shown_ = resized_while_shown_ = false;
    whole_ = detail_ = DecodedPiece{};
    whole_decode_.reset();
    detail_decode_.reset();
    paint_waits_for_decode_ = false;
    movie_.reset();
    movie_buffer_.reset();
    movie_bytes_.reset();
    source_ = {};
    if (const Image* made = picture.image()) {
        // A picture the program made (an effect's result) is there already, whole.
        source_ = {made->width, made->height};
        whole_ = {1, {}, ScaledPicture(shown_view(*made))};
    } else if (!picture.empty()) {
        if (auto size = codec_.measure_bytes(picture.encoded())) source_ = *size;
        const Picture::Preview& preview = picture.preview();
        if (preview.image) whole_ = {preview.reduction, {}, ScaledPicture(shown_view(*preview.image))};
        start_movie_if_animated();
        if (whole_.image.isNull() || pixels_of(source_) <= kDecodedWholeAtOnce) {
            plan_decoding();
            paint_waits_for_decode_ = true;
        }
    }
    update();
}

void PictureView::start_movie_if_animated() {
    const std::string_view bytes = picture_.encoded();
    movie_bytes_ = std::make_unique<QByteArray>(
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    movie_buffer_ = std::make_unique<QBuffer>(movie_bytes_.get());
    movie_buffer_->open(QIODevice::ReadOnly);
    QImageReader probe(movie_buffer_.get());
    const bool animated = probe.supportsAnimation() && probe.imageCount() > 1;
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

void PictureView::draw_newly_visible() {
    const QRegion missing = visible_region() - drawn_;
    if (!missing.isEmpty()) update(missing);
}

void PictureView::plan_decoding() {
    if (picture_.image() || movie_ || source_.width <= 0 || source_.height <= 0) return;
    const PixelSize box{width(), height()};
    if (box.width <= 0 || box.height <= 0) return;
    const int whole = whole_reduction(source_, box, whole_budget_beside_parts(box, largest_screen()));
    const int sharp = reduction_covering(source_, box);
    // With nothing to show yet, the sharp part on the screen comes first and alone: it is done
    // soonest. The whole picture follows it.
    const bool nothing_shown = whole_.image.isNull() && detail_.empty();
    pause_->start();
    if (sharp < whole && plan_part(box, sharp, nothing_shown) && nothing_shown) return;

    // The whole picture: decoded again only when the box needs it finer than it is kept, and
    // the sharp part kept is not all of it already.
    const int kept = whole_decode_ ? whole_decode_->reduction : whole_.reduction;
    if (kept != 0 && whole >= kept) return;
    if (!whole_decode_ && !detail_.empty() && detail_.reduction <= whole &&
        covers(detail_.part, {0, 0, source_.width, source_.height})) {
        whole_ = {detail_.reduction, {}, detail_.image};
        drawn_ = QRegion();
        update();
        return;
    }
    start(whole_decode_, whole, {});
}

// The part on the screen, sharp, where the whole picture is kept coarser than the box needs:
// whether it is decoded or on its way.
bool PictureView::plan_part(PixelSize box, int sharp, bool nothing_shown) {
    const Bounds visible = visible_in_box();
    if (visible.width <= 0 || visible.height <= 0) return false;
    const int have = detail_decode_ ? detail_decode_->reduction : detail_.reduction;
    const Bounds& part = detail_decode_ ? detail_decode_->part : detail_.part;
    if (have != 0 && have <= sharp && covers(part, source_part(source_, box, visible, sharp, 0.0)))
        return true;
    // Room to pan around it. A first look at a shown window is the part alone, which comes
    // soonest; before the window is shown the window manager may place it elsewhere.
    const double margin = nothing_shown && window()->isVisible() ? 0.0 : kPanMargin;
    start(detail_decode_, sharp, source_part(source_, box, visible, sharp, margin));
    return true;
}

// The sharp part kept holds what the visible part of the box shows, fine enough, and margin
// times its size around it.
bool PictureView::detail_shows(PixelSize box, const Bounds& visible, double margin) const {
    const int sharp = reduction_covering(source_, box);
    return !detail_.empty() && detail_.reduction <= sharp &&
           covers(detail_.part, source_part(source_, box, visible, sharp, margin));
}

// While a user who is changing the box's size pauses, the box gets ready for the steps to come:
// room for them in the window's memory, the next smaller copy of the whole picture, and a sharp
// part that would not last a few more steps away from the user decoded anew, larger, within
// kPartAheadBudget.
void PictureView::prepare_next_steps() {
    if (!resized_while_shown_) return;
    if (isVisible()) pages_.make_room_both_ways(*this, drawn_);
    const PixelSize box{width(), height()};
    // The next smaller copy of the whole picture, made now rather than in a step's frame.
    const PixelSize smaller = zoomed_out(box, kZoomOutAhead);
    if (!whole_.image.isNull()) whole_.image.level_for(QSize(smaller.width, smaller.height), aids_.value_levels);
    if (detail_decode_ || detail_.empty()) return;
    const Bounds visible = visible_in_box();
    if (visible.width <= 0 || visible.height <= 0 || !detail_shows(box, visible)) return;
    if (detail_shows(box, visible, kPanMargin / 2) && detail_shows(zoomed_out(box, kZoomOutSoon), visible))
        return;
    const int sharp = reduction_covering(source_, box);
    const Bounds part = part_ahead(source_, box, visible, sharp);
    if (pixels_of(reduced({part.width, part.height}, sharp)) > kPartAheadBudget) return;
    start(detail_decode_, sharp, part);
    detail_decode_->ahead = true;
}

namespace {
// Decodes run on threads of their own: Qt spreads big draws and scalings over its global pool,
// and a paint would otherwise wait behind a decode for a thread.
QThreadPool& decoding_pool() {
    static QThreadPool* pool = new QThreadPool;  // its threads may decode still as the program ends
    return *pool;
}
}  // namespace

void PictureView::start(std::optional<Decode>& slot, int reduction, const Bounds& part) {
    DecodedPiece& into = &slot == &whole_decode_ ? whole_ : detail_;
    slot.emplace();
    slot->reduction = reduction;
    slot->part = part;
    slot->watcher = std::make_unique<QFutureWatcher<std::optional<Image>>>();
    connect(slot->watcher.get(), &QFutureWatcherBase::finished, this,
            [this, &slot, &into, watcher = slot->watcher.get()] {
                if (slot && slot->watcher.get() == watcher) arrived(slot, into);
            });
    slot->watcher->setFuture(QtConcurrent::run(&decoding_pool(), [codec = &codec_, picture = picture_, reduction, part] {
        give_way_to_the_ui();
        return codec->decode_part(picture.encoded(), reduction, part);
    }));
}

void PictureView::arrived(std::optional<Decode>& slot, DecodedPiece& into, bool repaint) {
    std::optional<Image> image = slot->watcher->future().takeResult();
    const int reduction = slot->reduction;
    const Bounds part = slot->part;
    const bool ahead = slot->ahead;
    // It may be the one whose signal runs this, or have that signal queued still.
    QFutureWatcherBase* done = slot->watcher.release();
    done->disconnect(this);
    done->deleteLater();
    slot.reset();
    if (ahead && !image) return;  // the part kept stays
    // A part decoded ahead that the screen does not need yet replaces one that shows the same.
    if (ahead && detail_shows({width(), height()}, visible_in_box()))
        repaint = false;
    else
        drawn_ = QRegion();
    into.reduction = reduction;
    into.part = part;
    into.image = image ? ScaledPicture(owning_qimage(std::move(*image))) : ScaledPicture();
    if (repaint) update();
}

void PictureView::finish_decoding() { take_decodes(true); }

namespace {
// A JPEG decoder reads every row above the part it decodes, at any reduction: a decode costs
// about as much as the source pixels down to the part's last row. This many take a paint's
// longest wait on a two-core machine; a paint does not wait for a decode of more.
constexpr int64_t kDecodedWithinAWait = 12'000'000;

int64_t pixels_read_for(PixelSize source, const Bounds& part) {
    const int64_t bottom = part.width > 0 ? part.top + part.height : source.height;
    return bottom * source.width;
}
}  // namespace

void PictureView::take_decodes(bool repaint, std::optional<std::chrono::steady_clock::time_point> until) {
    if (until) {
        // The sharp part on the screen is all a paint needs, where one is being decoded.
        std::optional<Decode>& needed = detail_decode_ ? detail_decode_ : whole_decode_;
        if (needed && pixels_read_for(source_, needed->part) <= kDecodedWithinAWait) {
            const QFuture<std::optional<Image>> future = needed->watcher->future();
            while (!future.isFinished() && std::chrono::steady_clock::now() < *until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    for (auto [slot, into] : {std::pair{&whole_decode_, &whole_}, std::pair{&detail_decode_, &detail_}}) {
        if (!*slot) continue;
        QFuture<std::optional<Image>> future = (*slot)->watcher->future();
        if (!until)
            future.waitForFinished();
        else if (!future.isFinished())
            continue;  // it shows when it arrives
        arrived(*slot, *into, repaint);
    }
}

void PictureView::set_aids(const PictureAids& aids) {
    if (aids == aids_) return;
    aids_ = aids;
    drawn_ = QRegion();
    update();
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
    if (shown_) resized_while_shown_ = true;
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
    if (paint_waits_for_decode_) {
        paint_waits_for_decode_ = false;
        plan_decoding();  // for where the box stands now
        take_decodes(false, until);  // this paint draws them
    }
    if (!drawing_all_) {
        drawn_ += area;
        shown_ = true;
    }
    QPainter painter(this);
    painter.setClipRegion(area);
    // An opaque picture covers the whole box: the background would be painted over at once.
    if (movie_ || !whole_.image.opaque()) painter.fillRect(area.boundingRect(), background_);
    if (movie_) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QImage frame = movie_->currentImage();
        painter.drawImage(QRectF(rect()), frame, QRectF(frame.rect()));
    } else {
        // A snapshot takes the picture as it is: the aids are the screen's alone.
        const int value_levels = drawing_all_ ? 0 : aids_.value_levels;
        const QRectF sharp = detail_.empty() ? QRectF() : in_box(detail_.part, source_, size());
        // Where an opaque sharp part covers whole pixels, the whole picture beneath it would be
        // drawn for nothing: on a big picture that is most of the frame's time.
        if (!sharp.isEmpty() && detail_.image.opaque())
            painter.setClipRegion(area - pixels_within(sharp));
        draw_stretched(painter, QRectF(rect()), whole_.image, value_levels);
        painter.setClipRegion(area);
        if (!sharp.isEmpty()) draw_stretched(painter, sharp, detail_.image, value_levels);
    }
    if (!drawing_all_) draw_grid(painter, aids_.grid, size());
    if (border_) {
        painter.setPen(Qt::black);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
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
