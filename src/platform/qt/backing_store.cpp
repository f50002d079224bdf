#include "platform/qt/backing_store.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/definitions.h"

namespace vellora {

namespace {
// Maps [from, to) writable now: the kernel in one call where it can (Linux 5.14 on), then a
// write to each page, which a hypervisor that shadows page tables still takes a fault for.
// Each byte written is one of [from, to), written as it was: the page that holds `from` may
// begin with another buffer's bytes, which another thread may be writing.
void map_now(const unsigned char* from, const unsigned char* to) {
    if (to <= from) return;
    static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto touch = [](uintptr_t at) {
        auto* byte = reinterpret_cast<volatile unsigned char*>(at);
        *byte = *byte;
    };
    const uintptr_t first = reinterpret_cast<uintptr_t>(from);
    const uintptr_t whole_pages = (first + page - 1) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(to);
    touch(first);
#ifdef MADV_POPULATE_WRITE
    if (whole_pages < end) {
        const uintptr_t last_page = end & ~(page - 1);  // a page only partly ours is touched below
        if (last_page > whole_pages)
            madvise(reinterpret_cast<void*>(whole_pages), last_page - whole_pages, MADV_POPULATE_WRITE);
    }
#endif
    for (uintptr_t at = whole_pages; at < end; at += page) touch(at);
}

// The rows of rect; one call for rows that together run on nearly unbroken.
void map_rect(const QImage& image, const QRect& rect) {
    constexpr qsizetype kGapWorthSkipping = 2 * 4096;
    const unsigned char* bits = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    const qsizetype left = rect.left() * 4, width = rect.width() * 4;
    if (stride - width < kGapWorthSkipping) {
        map_now(bits + rect.top() * stride + left, bits + rect.bottom() * stride + left + width);
        return;
    }
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        map_now(bits + y * stride + left, bits + y * stride + left + width);
}

// Room made in a block: its sides this many times the window's, about 1.4 times its bytes.
constexpr double kRoom = 1.18;
// A block lasts the next steps while the window could grow or shrink this many times in each
// side and still be drawn in it.
constexpr double kLeeway = 1.06;

// The image Qt draws widget's window into, where it draws into memory of its own.
const QImage* window_image(const QWidget& widget) {
    QBackingStore* store = widget.window()->backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return nullptr;
    const auto* image = static_cast<const QImage*>(device);
    return image->depth() == 32 && image->constBits() != nullptr ? image : nullptr;
}

// widget's window in device pixels with its sides times sides, within kLargestSide.
QSize device_size(const QWidget& window, double sides) {
    const double scale = window.devicePixelRatioF() * sides;
    return QSize(static_cast<int>(window.width() * scale), static_cast<int>(window.height() * scale))
        .boundedTo(QSize(kLargestSide, kLargestSide));
}

qsizetype bytes_for(QSize size) { return qsizetype{4} * size.width() * size.height(); }

// rect of image, in memory mapped before it is written.
QImage copy_of(const QImage& image, const QRect& rect) {
    QImage copy(rect.size(), image.format());
    if (copy.isNull()) return copy;
    map_now(copy.constBits(), copy.constBits() + copy.sizeInBytes());
    for (int y = 0; y < rect.height(); ++y)
        std::memcpy(copy.scanLine(y), image.constScanLine(rect.top() + y) + rect.left() * 4, rect.width() * size_t{4});
    return copy;
}

// Writes pixels into the memory of into, a window's, which must not be copied first.
void paste(const QImage& into, QPoint at, const QImage& pixels) {
    map_rect(into, QRect(at, pixels.size()));
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(const_cast<uchar*>(into.constScanLine(at.y() + y)) + at.x() * 4, pixels.constScanLine(y),
                    pixels.width() * size_t{4});
}
}  // namespace

void BackingStorePages::map_for(const QWidget& widget, const QRegion& area) {
    const QImage* image = window_image(widget);
    if (!image) return;
    if (image->constBits() != bits_) {  // Qt made a new block, the window's size
        bits_ = image->constBits();
        block_ = image->sizeInBytes();
    }
    if (image->size() != mapped_size_) {  // the rows lie elsewhere in the block
        mapped_size_ = image->size();
        mapped_ = QRegion();
    }
    const QWidget* window = widget.window();
    const QRegion wanted = (area.translated(widget.mapTo(window, QPoint(0, 0))) & image->rect()) - mapped_;
    for (const QRect& rect : wanted) map_rect(*image, rect);
    mapped_ += wanted;
}

void BackingStorePages::make_block_with_room(QWidget& window) {
    const QSize room = device_size(window, kRoom) / window.devicePixelRatioF();
    window.backingStore()->resize(room);
    const QImage* image = window_image(window);
    can_tell_ = image != nullptr;
    bits_ = image ? image->constBits() : nullptr;
    block_ = image ? image->sizeInBytes() : 0;
    mapped_ = QRegion();
    mapped_size_ = QSize();
}

void BackingStorePages::make_room_to_grow(QWidget& widget) {
    QWidget& window = *widget.window();
    if (!can_tell_ || !window.backingStore() || window.width() <= 0 || window.height() <= 0) return;
    if (block_ == 0 || bytes_for(device_size(window, 1.0)) > block_) make_block_with_room(window);
}

void BackingStorePages::make_room_both_ways(QWidget& widget, const QRegion& shown) {
    QWidget& window = *widget.window();
    const QImage* image = window_image(window);
    if (!image || block_ == 0) return;
    const bool grows_out = bytes_for(device_size(window, kLeeway)) > block_;
    const bool shrinks_out = bytes_for(device_size(window, 1.0 / kLeeway)) <= block_ / 2;
    if (!grows_out && !shrinks_out) return;
    // What the screen shows moves over into the new block: nothing is drawn again, and the
    // X server is sent nothing.
    const QRectF in_window = shown.translated(widget.mapTo(&window, QPoint(0, 0))).boundingRect();
    const qreal ratio = window.devicePixelRatioF();
    const QRect kept = QRectF(in_window.topLeft() * ratio, in_window.size() * ratio).toAlignedRect() & image->rect();
    const QImage pixels = copy_of(*image, kept);
    QBackingStore& store = *window.backingStore();
    store.resize(QSize(1, 1));  // else Qt keeps a block the room fits in
    make_block_with_room(window);
    store.resize(window.size());  // Qt draws the window in the part it needs
    // Written as a paint writes, so that Qt knows where it has to send it from (an X server
    // without shared memory keeps a copy of its own).
    store.beginPaint(QRegion(in_window.toAlignedRect()));
    const QImage* moved = window_image(window);
    const bool fits = moved && moved->rect().contains(kept);
    if (fits) paste(*moved, kept.topLeft(), pixels);
    store.endPaint();
    if (!fits) {
        window.update();
        return;
    }
    // The rows of the next steps lie where the rows shown lie, give or take kLeeway.
    const uchar* bits = moved->constBits();
    const qsizetype stride = moved->bytesPerLine();
    const auto first = static_cast<qsizetype>((kept.top() * stride + kept.left() * 4) / kLeeway);
    const auto last = static_cast<qsizetype>((kept.bottom() * stride + (kept.right() + 1) * 4) * kLeeway);
    map_now(bits + first, bits + std::min(last, block_));
    mapped_size_ = moved->size();
    mapped_ = kept;
}

}  // namespace vellora
