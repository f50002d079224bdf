// The memory Qt draws a window into, mapped ahead of the drawing.
#pragma once

#include <QRegion>

class QWidget;

namespace vellora {

// Qt draws a window into memory shared with the X server, mapped anew whenever the window
// changes size. Left alone, the kernel maps it a page at a time as the first frame writes it,
// and on a virtual machine a page fault costs far more than drawing the page (some 10 µs
// against well under one). Mapping the rows about to be drawn in one call halves that, and
// doing it before the frame waits for its decodes takes the rest off the frame's time.
class BackingStorePages {
public:
    // Maps what area (in the widget's coordinates) covers of the widget window's memory.
    void map_for(const QWidget& widget, const QRegion& area);

private:
    const unsigned char* bits_ = nullptr;  // the memory mapped for, while the window keeps it
    QRegion mapped_;                       // in the window's coordinates
};

}  // namespace vellora
