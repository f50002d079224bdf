#include "platform/qt/backing_store.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QBackingStore>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <cstdint>

#include "platform/definitions.h"

namespace vellora {

namespace {
// Maps [from, to) writable now: the kernel in one call where it can (Linux 5.14 on), then a
// write to each page, which a hypervisor that shadows page tables still takes a fault for.
// Each page is written as it was.
void map_now(const unsigned char* from, const unsigned char* to) {
    static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(from) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(to);
    if (end <= start) return;
#ifdef MADV_POPULATE_WRITE
    madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#endif
    for (uintptr_t at = start; at < end; at += page) {
        auto* byte = reinterpret_cast<volatile unsigned char*>(at);
        *byte = *byte;
    }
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
}  // namespace

void BackingStorePages::map_for(const QWidget& widget, const QRegion& area) {
    const QWidget* window = widget.window();
    QBackingStore* store = window->backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return;
    const auto& image = *static_cast<const QImage*>(device);
    if (image.depth() != 32 || image.constBits() == nullptr) return;
    if (image.constBits() != bits_) {
        bits_ = image.constBits();
        mapped_ = QRegion();
    }
    const QRegion wanted = (area.translated(widget.mapTo(window, QPoint(0, 0))) & image.rect()) - mapped_;
    for (const QRect& rect : wanted) map_rect(image, rect);
    mapped_ += wanted;
}

void BackingStorePages::make_room_to_grow(QWidget& widget) {
    QWidget& window = *widget.window();
    QBackingStore* store = window.backingStore();
    const QScreen* screen = window.screen();
    if (!store || !screen) return;
    const QSize on_screen = screen->geometry().size();
    if (window.width() <= on_screen.width() && window.height() <= on_screen.height()) return;
    if (window.width() <= room_.width() && window.height() <= room_.height()) return;
    const int largest = static_cast<int>(kLargestSide / window.devicePixelRatioF());
    room_ = QSize(window.width() * 5 / 4, window.height() * 5 / 4).boundedTo(QSize(largest, largest));
    store->resize(room_);
}

}  // namespace vellora
