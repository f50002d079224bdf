#include "platform/qt/x11_keys.h"

#include <QGuiApplication>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/qt/x11_window.h"

namespace vellora::x11 {

namespace {
constexpr uint16_t kCapsLock = XCB_MOD_MASK_LOCK;
constexpr uint16_t kNumLock = XCB_MOD_MASK_2;
constexpr uint16_t kLockVariants[] = {0, kCapsLock, kNumLock, kCapsLock | kNumLock};

// The X keysym of a Windows virtual-key code, for the keys a shortcut may use.
std::optional<uint32_t> keysym_of(int key) {
    if (key >= 'A' && key <= 'Z') return static_cast<uint32_t>(key - 'A' + 'a');
    if (key >= '0' && key <= '9') return static_cast<uint32_t>(key);
    if (key >= 112 && key < 112 + 24) return 0xffbeu + static_cast<uint32_t>(key - 112);  // F1 on
    struct Named {
        int key;
        uint32_t keysym;
    };
    static constexpr Named kNamed[] = {
        {33, 0xff55}, {34, 0xff56}, {35, 0xff57}, {36, 0xff50}, {37, 0xff51}, {38, 0xff52},
        {39, 0xff53}, {40, 0xff54}, {45, 0xff63}, {46, 0xffff}, {32, 0x20},   {13, 0xff0d},
        {19, 0xff13}, {190, '.'},   {188, ','},   {186, ';'},   {187, '='},   {189, '-'},
        {191, '/'},   {192, '`'},   {219, '['},   {220, '\\'},  {221, ']'},   {222, '\''},
    };
    for (const Named& n : kNamed)
        if (n.key == key) return n.keysym;
    return std::nullopt;
}

uint16_t x_modifiers(int modifiers) {
    uint16_t x = 0;
    if (modifiers & kCtrl) x |= XCB_MOD_MASK_CONTROL;
    if (modifiers & kShift) x |= XCB_MOD_MASK_SHIFT;
    if (modifiers & kAlt) x |= XCB_MOD_MASK_1;
    if (modifiers & kWin) x |= XCB_MOD_MASK_4;
    return x;
}

// The window's parent, up to the root; none for the root itself or a window gone.
std::optional<xcb_window_t> parent_of(xcb_connection_t* c, xcb_window_t window) {
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr), &std::free);
    if (!tree || tree->parent == XCB_WINDOW_NONE) return std::nullopt;
    return tree->parent;
}

// Whether inner is outer or lies within it, below the root.
bool lies_within(xcb_connection_t* c, xcb_window_t inner, xcb_window_t outer) {
    const xcb_window_t root = root_of(c);
    for (std::optional<xcb_window_t> w = inner; w && *w != root; w = parent_of(c, *w))
        if (*w == outer) return true;
    return false;
}

// The first keycode whose keys include the keysym, on the keyboard as it is mapped now.
std::optional<uint8_t> keycode_of(xcb_connection_t* c, uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const uint8_t first = setup->min_keycode, count = static_cast<uint8_t>(setup->max_keycode - first + 1);
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr), &std::free);
    if (!mapping) return std::nullopt;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int per_keycode = mapping->keysyms_per_keycode;
    for (int k = 0; k < count; ++k)
        for (int column = 0; column < per_keycode && column < 2; ++column)
            if (keysyms[k * per_keycode + column] == keysym) return static_cast<uint8_t>(first + k);
    return std::nullopt;
}
}  // namespace

GlobalKeys::~GlobalKeys() { release(); }

void GlobalKeys::release() {
    xcb_connection_t* c = connection();
    if (!c) return;
    for (const Grabbed& g : grabbed_)
        for (uint16_t lock : kLockVariants) xcb_ungrab_key(c, g.keycode, root_of(c), g.modifiers | lock);
    grabbed_.clear();
    xcb_flush(c);
}

std::vector<RefusedKey> GlobalKeys::grab(const std::vector<Shortcut>& keys) {
    release();
    std::vector<RefusedKey> refused;
    xcb_connection_t* c = connection();
    if (!c) return refused;
    if (!filtering_) {
        qGuiApp->installNativeEventFilter(this);
        filtering_ = true;
    }
    const xcb_window_t root = root_of(c);
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::optional<uint32_t> keysym = keysym_of(keys[i].key);
        const std::optional<uint8_t> keycode = keysym ? keycode_of(c, *keysym) : std::nullopt;
        if (!keycode) {
            refused.push_back({i, KeyRefusal::NoSuchKey});
            continue;
        }
        const uint16_t modifiers = x_modifiers(keys[i].modifiers);
        bool held = false;
        for (uint16_t lock : kLockVariants) {
            const xcb_void_cookie_t cookie = xcb_grab_key_checked(c, 1, root, modifiers | lock, *keycode,
                                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
                held = true;  // another client grabbed it first (BadAccess)
                std::free(error);
            }
        }
        if (held) {
            for (uint16_t lock : kLockVariants) xcb_ungrab_key(c, *keycode, root, modifiers | lock);
            refused.push_back({i, KeyRefusal::Held});
            continue;
        }
        grabbed_.push_back({*keycode, modifiers, i});
    }
    xcb_flush(c);
    return refused;
}

namespace {
// The window the X server gave the keyboard to; none when it gives it to no window.
std::optional<xcb_window_t> input_focus(xcb_connection_t* c) {
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT) return std::nullopt;
    return focus->focus;
}

// While a global shortcut's action runs: where the keyboard was as it was pressed.
struct FocusAtPress {
    bool asked = false;
    std::optional<xcb_window_t> window;
};
FocusAtPress focus_at_press;
}  // namespace

bool has_input_focus(const QWidget& window) {
    xcb_connection_t* c = connection();
    const QWindow* handle = window.windowHandle();
    if (!c || !handle) return false;
    const std::optional<xcb_window_t> focus = focus_at_press.asked ? focus_at_press.window : input_focus(c);
    if (!focus) return false;
    const auto own = static_cast<xcb_window_t>(handle->winId());
    return lies_within(c, *focus, own) || lies_within(c, own, *focus);
}

bool GlobalKeys::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_KEY_PRESS) return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    const uint16_t modifiers = press->state & ~(kCapsLock | kNumLock) &
                               (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
    for (const Grabbed& g : grabbed_) {
        if (g.keycode != press->detail || g.modifiers != modifiers) continue;
        const size_t index = g.index;
        // The focus as it is at the press: the action runs after the event, and the user may
        // have gone on to another window by then.
        const std::optional<xcb_window_t> focus = input_focus(connection());
        // After the event: the action may open windows or a menu.
        QMetaObject::invokeMethod(qGuiApp, [this, index, focus] {
            focus_at_press = {true, focus};
            pressed_(index);
            focus_at_press = {};
        }, Qt::QueuedConnection);
        return true;
    }
    return false;
}

}  // namespace vellora::x11
