// What a paste or a drop hands the program, read from the clipboard or from a drop's data: files,
// else picture data, else the texts a web page offers. No text over kOfferedTextBytes is taken:
// the transfer tells it was too long instead.
#pragma once

#include <QMimeData>

#include <functional>
#include <memory>

#include "platform/definitions.h"

namespace vellora {

// Reads of the clipboard. Another program's texts and picture come through a reader of the
// program's own, on a thread of its own, which weighs each one's size before any byte of it comes
// where the owner tells it, and holds no more than the cap where it does not; a picture is made
// PNG there too. The program's own copy is Qt's.
class ClipboardReads {
public:
    ClipboardReads();
    ~ClipboardReads();
    // What the clipboard holds, when it has come within a moment; else nothing now, and `later`
    // is handed it on the user-interface thread once it has come, unless another read has begun
    // by then or these reads are gone.
    Transfer read(std::function<void(Transfer)> later);

private:
    struct Latest;
    std::shared_ptr<Latest> latest_;
};

// A drop's: Qt has each text whole before its size can be weighed, and it goes no further.
Transfer dropped_transfer(const QMimeData* data);
// The drag holds files, picture data or a text the program may take, by their formats alone.
bool takes_drop(const QMimeData* data);

}  // namespace vellora
