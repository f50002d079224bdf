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
    // Qt draws a window into one block of memory, kept while the window needs more than half of
    // it and at most all of it, and made anew exactly the window's size otherwise. The frame after
    // that writes every row the screen shows onto pages new here and in the X server: tens of
    // milliseconds for a wheel step. Called as the widget's window changes size, before it is
    // drawn: a window that outgrows its block gets one with room (kRoom) instead.
    void make_room_to_grow(QWidget& widget);
    // Called while the user pauses between changes of the window's size: a block that would not
    // last the next steps either way (kLeeway) is made anew with room both ways, so that those
    // steps find their pages mapped. What the widget shows (in its coordinates) moves over.
    void make_room_both_ways(QWidget& widget, const QRegion& shown);

private:
    void make_block_with_room(QWidget& window);

    const unsigned char* bits_ = nullptr;  // the memory mapped for, while the window keeps it
    QRegion mapped_;                       // in the window's coordinates
    QSize mapped_size_;                    // the window's size as mapped_ was mapped
    qsizetype block_ = 0;                  // bytes in the block bits_ starts, once known
    bool can_tell_ = true;                 // Qt draws the window into memory of its own
};

}  // namespace vellora
