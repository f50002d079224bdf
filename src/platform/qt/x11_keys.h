// Global shortcuts on X11: passive grabs of keys on the root window, so that a shortcut reaches
// the program whichever window has the keyboard. Each is grabbed with and without NumLock and
// CapsLock, which would otherwise make it another key to the X server.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QWidget>

#include <functional>
#include <vector>

#include "platform/events.h"

namespace vellora::x11 {

class GlobalKeys : public QAbstractNativeEventFilter {
public:
    explicit GlobalKeys(std::function<void(size_t)> pressed) : pressed_(std::move(pressed)) {}
    ~GlobalKeys() override;
    // In place of those grabbed before; the indexes of keys another client holds, left to it,
    // and of keys no keycode of the keyboard map gives.
    std::vector<RefusedKey> grab(const std::vector<Shortcut>& keys);
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    struct Grabbed {
        uint8_t keycode = 0;
        uint16_t modifiers = 0;  // X's, without NumLock and CapsLock
        size_t index = 0;
    };
    void release();

    std::function<void(size_t)> pressed_;
    std::vector<Grabbed> grabbed_;
    bool filtering_ = false;
};

// Whether the X server has its keyboard focus on the window (while a global shortcut's action
// runs: had it at the shortcut's press; else now): on its X window, a window within it, or the
// frame the window manager put around it. Qt tells of a focus change only a while after the
// server has made it.
bool has_input_focus(const QWidget& window);

}  // namespace vellora::x11
