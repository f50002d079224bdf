// What tools/monkey.py asks of the X server about a running program: its windows, as a window
// manager sees them, and whether it still answers. Usage: window_probe PID TIMEOUT_MS
// Prints one line for each window that carries the program's _NET_WM_PID:
//   window ID viewable|unmapped managed|override X Y WIDTH HEIGHT OPACITY ping|noping input|noinput NAME
// (override: override-redirect, as a popup menu is; OPACITY: the top byte of
// _NET_WM_WINDOW_OPACITY, -1 without one; noinput: an empty input shape, so clicks go through),
// then, unless TIMEOUT_MS is 0, pings one of them as a window manager does (_NET_WM_PING, the
// answer arriving on the root window), a viewable one if it can, and prints
//   ping ID MILLISECONDS   or   ping ID none   (no answer within TIMEOUT_MS)
// or "ping none none" when no window takes pings.
#include <poll.h>
#include <unistd.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Found {
    xcb_window_t id;
    bool viewable, override;
    int x, y, width, height;
    long opacity;
    bool pingable, takes_input;
    std::string name;
};

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(reply);
    return a;
}

// A property's value as bytes; empty when the window has none.
std::string property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
    std::string value;
    if (reply)
        value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<size_t>(xcb_get_property_value_length(reply)));
    free(reply);
    return value;
}

uint32_t word(const std::string& value, size_t i) {
    uint32_t w;
    std::memcpy(&w, value.data() + 4 * i, 4);
    return w;
}

struct Probe {
    xcb_connection_t* c;
    xcb_window_t root;
    uint32_t pid;
    xcb_atom_t wm_pid, net_name, protocols, ping, opacity;
    std::vector<Found> found;

    // Every window of the program, wherever the window manager has put it; a program's own
    // subwindows are not looked into.
    void walk(xcb_window_t w) {
        const std::string owner = property(c, w, wm_pid);
        if (owner.size() == 4 && word(owner, 0) == pid) {
            found.push_back(describe(w));
            return;
        }
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!tree) return;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const std::vector<xcb_window_t> list(children, children + xcb_query_tree_children_length(tree));
        free(tree);
        for (xcb_window_t child : list) walk(child);
    }

    Found describe(xcb_window_t w) {
        Found f{w, false, false, 0, 0, 0, 0, -1, false, true, {}};
        if (auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr)) {
            f.viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
            f.override = a->override_redirect;
            free(a);
        }
        if (auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr)) {
            f.width = g->width;
            f.height = g->height;
            free(g);
        }
        if (auto* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0),
                                                      nullptr)) {
            f.x = t->dst_x;
            f.y = t->dst_y;
            free(t);
        }
        if (const std::string o = property(c, w, opacity); o.size() == 4) f.opacity = word(o, 0) >> 24;
        const std::string p = property(c, w, protocols);
        for (size_t i = 0; i < p.size() / 4; ++i) f.pingable |= word(p, i) == ping;
        if (auto* s = xcb_shape_get_rectangles_reply(
                c, xcb_shape_get_rectangles(c, w, XCB_SHAPE_SK_INPUT), nullptr)) {
            f.takes_input = s->rectangles_len > 0;
            free(s);
        }
        f.name = property(c, w, net_name);
        if (f.name.empty()) f.name = property(c, w, XCB_ATOM_WM_NAME);
        return f;
    }

    // Milliseconds until the answer, or a negative number when none came in time.
    double ping_once(xcb_window_t w, int timeout_ms) {
        // A stamp of this probe's own, so that no other ping's answer is taken for this one.
        const uint32_t stamp = static_cast<uint32_t>(getpid()) ^ 0x5a5a0000u;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = w;
        message.type = protocols;
        message.data.data32[0] = ping;
        message.data.data32[1] = stamp;
        message.data.data32[2] = w;
        const auto sent = std::chrono::steady_clock::now();
        auto elapsed = [&] {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
        };
        // As a window manager sends it: to the client that made the window, no event mask.
        xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(c);
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        while (elapsed() < timeout_ms) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                const auto* m = reinterpret_cast<xcb_client_message_event_t*>(event);
                const bool answer = (event->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
                                    m->data.data32[0] == ping && m->data.data32[1] == stamp &&
                                    m->data.data32[2] == w;
                free(event);
                if (answer) return elapsed();
            }
            if (xcb_connection_has_error(c)) return -1;
            poll(&fd, 1, 10);
        }
        return -1;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PID TIMEOUT_MS\n", argv[0]);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The answer comes to the root window, to those watching its structure (as Qt sends it) or
    // its children (as others do).
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);

    Probe probe{c, root, static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)),
                atom(c, "_NET_WM_PID"), atom(c, "_NET_WM_NAME"), atom(c, "WM_PROTOCOLS"),
                atom(c, "_NET_WM_PING"), atom(c, "_NET_WM_WINDOW_OPACITY"), {}};
    xcb_grab_server(c);  // one consistent picture of the windows
    probe.walk(root);
    xcb_ungrab_server(c);
    const Found* target = nullptr;
    for (const Found& f : probe.found) {
        std::printf("window %u %s %s %d %d %d %d %ld %s %s %s\n", f.id, f.viewable ? "viewable" : "unmapped",
                    f.override ? "override" : "managed", f.x, f.y, f.width, f.height, f.opacity,
                    f.pingable ? "ping" : "noping", f.takes_input ? "input" : "noinput", f.name.c_str());
        if (f.pingable && (!target || (f.viewable && !target->viewable))) target = &f;
    }
    const int timeout_ms = std::atoi(argv[2]);
    if (timeout_ms > 0 && !target) std::printf("ping none none\n");
    if (timeout_ms > 0 && target) {
        const double ms = probe.ping_once(target->id, timeout_ms);
        if (ms < 0)
            std::printf("ping %u none\n", target->id);
        else
            std::printf("ping %u %.1f\n", target->id, ms);
    }
    xcb_disconnect(c);
    return 0;
}
