// The memory Qt draws a window into, mapped ahead of the drawing.
#pragma once

#include <QRegion>
#include <QSize>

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
    // Qt gives a window memory exactly its size and makes a new block each time the window grows
    // past it. For a window larger than the screen, every row the screen shows then lands on
    // pages new here and in the X server: tens of milliseconds for a wheel step toward the user.
    // Called as the widget's window changes size, before it is drawn, this makes its memory a
    // quarter larger than the window (within kLargestSide); Qt draws the window in as much of it
    // as it needs, and keeps the block while the window needs over half of it, so the next steps
    // toward the user find it there.
    void make_room_to_grow(QWidget& widget);

private:
    const unsigned char* bits_ = nullptr;  // the memory mapped for, while the window keeps it
    QRegion mapped_;                       // in the window's coordinates
    QSize room_;                           // the size the window's memory was last made for
};

}  // namespace vellora
