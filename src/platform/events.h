// The events the runtime raises and the values they deliver.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/definitions.h"

namespace vellora {

enum class Event {
    Created,
    BeingDestroyed,
    Moved,
    SizeChanged,
    Tray,
    KeyDown,
    KeyUp,
    LeftDown,
    LeftUp,
    RightDown,
    DoubleClick,
    MouseMove,
    Wheel,
    Clicked,
    Dropped,
};

// Modifier state: the sum of these held during a key, mouse or wheel event.
inline constexpr int kCtrl = 1;
inline constexpr int kShift = 2;
inline constexpr int kAlt = 4;

// The Windows key (Super on Linux): a global shortcut's modifier beside the others.
inline constexpr int kWin = 8;

// A key with the modifiers that must be held, as a global shortcut; key 0 is none.
struct Shortcut {
    int key = 0;
    int modifiers = 0;
    bool operator==(const Shortcut&) const = default;
};

// A global shortcut as a surface takes it: its keys, and what it does in the user's words, for a
// desktop that lists the shortcuts it binds.
struct GlobalKey {
    Shortcut keys;
    std::string description;
};

// Why the desktop did not give a global shortcut.
enum class KeyRefusal {
    Held,       // another program holds it
    NoSuchKey,  // no key of the keyboard, as it is mapped now, gives it
};
struct RefusedKey {
    size_t index;  // among the keys asked for
    KeyRefusal why;
    bool operator==(const RefusedKey&) const = default;
};

struct EventArgs {
    int key = 0;        // Windows virtual-key code
    int modifiers = 0;  // kCtrl + kShift + kAlt
    int x = 0;          // mouse position in the control
    int y = 0;
    int delta = 0;      // wheel: positive when turned away from the user
    Transfer dropped = {};  // files in the order the source gave them, picture data, a web page's texts
};

using EventHandler = std::function<void(const EventArgs&)>;

}  // namespace vellora
