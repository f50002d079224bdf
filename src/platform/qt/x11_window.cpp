#include "platform/qt/x11_window.h"

#include <QGuiApplication>
#include <QWindow>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vellora::x11 {

// Null before the application exists and when Qt runs on something other than X11. Qt owns the
// connection, so it is not closed here.
xcb_connection_t* connection() {
    auto* native = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return native ? native->connection() : nullptr;
}

xcb_window_t root_of(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

namespace {

// An atom stands for its name as long as the X server runs: each is asked for once (a round trip
// to a server busy showing a window can take milliseconds). Called on the UI thread alone.
xcb_atom_t atom(const char* name) {
    static std::map<std::string, xcb_atom_t, std::less<>> known;
    if (auto it = known.find(name); it != known.end()) return it->second;
    xcb_connection_t* c = connection();
    auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    // A failed request is not remembered, so the next call asks again.
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t result = reply->atom;
    free(reply);
    known.emplace(name, result);
    return result;
}

// The handle is null until the widget has a native window of its own. winId() would create the X
// window if the handle had none yet.
xcb_window_t x_id(QWidget* window) {
    QWindow* handle = window->windowHandle();
    return handle ? static_cast<xcb_window_t>(handle->winId()) : xcb_window_t{XCB_WINDOW_NONE};
}

}  // namespace

void set_opacity(QWidget* window, int alpha) {
    xcb_connection_t* c = connection();
    xcb_window_t id = x_id(window);
    if (!c || id == XCB_WINDOW_NONE) return;
    // Repeats the 8-bit alpha in all four bytes: 0 stays 0, 128 gives 0x80808080, 255 gives
    // 0xFFFFFFFF. This needs alpha within 0 to 255.
    uint32_t value = static_cast<uint32_t>(alpha) * 0x01010101u;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_WINDOW_OPACITY"),
                        XCB_ATOM_CARDINAL, 32, 1, &value);
    flush();
}

void set_input_transparent(QWidget* window, bool transparent) {
    xcb_connection_t* c = connection();
    xcb_window_t id = x_id(window);
    if (!c || id == XCB_WINDOW_NONE) return;
    // An input shape of no rectangles lets the pointer through to what lies below; a mask of none
    // removes the shape, so the whole window takes input again. What is drawn is unaffected in
    // both cases.
    if (transparent)
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id,
                             0, 0, 0, nullptr);
    else
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, id, 0, 0, XCB_PIXMAP_NONE);
    flush();
}

void skip_taskbar(QWidget* window) {
    xcb_connection_t* c = connection();
    xcb_window_t id = x_id(window);
    if (!c || id == XCB_WINDOW_NONE) return;
    const xcb_atom_t state = atom("_NET_WM_STATE");
    const xcb_atom_t skip = atom("_NET_WM_STATE_SKIP_TASKBAR");
    // Window managers read the state property when a window is mapped; after that they expect
    // changes as a message to the root window.
    if (window->isVisible()) {
        // A mapped window asks the window manager.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = state;
        message.data.data32[0] = 1;  // _NET_WM_STATE_ADD
        message.data.data32[1] = skip;
        message.data.data32[3] = 1;  // from an application
        xcb_send_event(c, 0, root_of(c),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    } else {
        // An unmapped one carries the state in its property.
        auto cookie = xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 64);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
        std::vector<xcb_atom_t> atoms;
        if (reply) {
            auto* data = static_cast<xcb_atom_t*>(xcb_get_property_value(reply));
            // The length is in bytes and an atom takes four: 8 bytes are two atoms. A window
            // without the property gives length 0 and an empty list.
            atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
            free(reply);
        }
        // The write below replaces the whole property, so the states already there are carried
        // along and the new one is added once.
        for (xcb_atom_t a : atoms)
            if (a == skip) return;
        atoms.push_back(skip);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(atoms.size()), atoms.data());
    }
    flush();
}

std::optional<QPoint> root_position(QWidget* window) {
    xcb_connection_t* c = connection();
    xcb_window_t id = x_id(window);
    if (!c || id == XCB_WINDOW_NONE) return std::nullopt;
    // Translates the window's own point 0,0 into root coordinates.
    auto cookie = xcb_translate_coordinates(c, id, root_of(c), 0, 0);
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(c, cookie, nullptr);
    if (!reply) return std::nullopt;
    const QPoint at(reply->dst_x, reply->dst_y);
    free(reply);
    return at;
}

void wait_for_server() {
    // The server answers requests in order, so this reply comes after the work sent before it. The
    // answer itself is not used.
    if (xcb_connection_t* c = connection()) free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void flush() {
    if (xcb_connection_t* c = connection()) xcb_flush(c);
}

}  // namespace vellora::x11
