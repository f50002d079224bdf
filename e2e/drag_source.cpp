// A window for end-to-end checks that drags as another program does (XDND): pressing a button on
// it and moving starts a drag of what it was given.
// Usage: drag_source X Y FILE...
//            files, as a file manager offers them (text/uri-list, through Qt)
//        drag_source X Y --mime TYPE DATA_FILE [--mime TYPE DATA_FILE...]
//            each type with the bytes of its file exactly, as a web browser offers an image's
//            address (text/x-moz-url in UTF-16, text/html and the like). Qt's own drag would
//            turn some types into others on the way (text/x-moz-url into the first line of a
//            text/uri-list), so this one speaks XDND itself.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {
// Offers its files through Qt's own drag machinery: the first move with the left button down
// starts a drag, and Qt does the rest of the protocol.
class Source : public QWidget {
public:
    explicit Source(QList<QUrl> files) : files_(std::move(files)) {
        setWindowTitle("drag source");
        setStyleSheet("background: #4060c0");
    }

protected:
    void mouseMoveEvent(QMouseEvent* e) override {
        // exec() below runs an event loop of its own, so another move can arrive here before it
        // returns; dragging_ keeps that move from starting a second drag.
        if (!(e->buttons() & Qt::LeftButton) || dragging_) return;
        dragging_ = true;
        // Both objects are left to Qt: setMimeData() hands the data to the drag, and Qt deletes
        // the drag once it is over. Deleting either here would free it twice.
        auto* data = new QMimeData;
        data->setUrls(files_);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
        dragging_ = false;
    }

private:
    QList<QUrl> files_;
    bool dragging_ = false;
};

// QApplication takes argc by reference and removes the options it knows, so it has to be built
// before the loop reads the file names from argv[3] on.
int drag_files(int argc, char** argv) {
    QApplication app(argc, argv);
    QList<QUrl> files;
    for (int i = 3; i < argc; ++i) files.append(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
    Source source(files);
    source.setGeometry(std::atoi(argv[1]), std::atoi(argv[2]), 120, 120);
    source.show();
    return app.exec();
}

// --- XDND of our own, over xcb ---

struct Offered {
    // The type's name as an atom, so that a selection request can be matched by comparing numbers.
    xcb_atom_t type;
    std::string bytes;
};

// Replies from xcb are allocated with malloc and belong to the caller, hence std::free. A null
// reply is fine to hold, as unique_ptr then calls no deleter.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Drives one drag at a time from X events. The press claims XdndSelection, motion finds the target
// and sends it enter and position messages, and the release ends in a drop or a leave. The target
// then fetches the bytes through selection requests, which answer() serves, and its finished
// message clears target_. start() must come before run(), since it interns the atoms and creates
// the window that the handlers use.
class XdndSource {
public:
    XdndSource(xcb_connection_t* c, xcb_screen_t* screen) : c_(c), screen_(screen) {}

    // Creates the atom if the server does not have it yet. Each call waits for a round trip, so
    // start() keeps the atoms needed during a drag in fields.
    xcb_atom_t atom(const char* name) {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr), &std::free);
        return reply ? reply->atom : XCB_NONE;
    }

    void start(int x, int y, std::vector<std::pair<std::string, std::string>> offered) {
        for (auto& [type, bytes] : offered) offered_.push_back({atom(type.c_str()), std::move(bytes)});
        aware_ = atom("XdndAware");
        selection_ = atom("XdndSelection");
        enter_ = atom("XdndEnter");
        position_ = atom("XdndPosition");
        status_ = atom("XdndStatus");
        leave_ = atom("XdndLeave");
        drop_ = atom("XdndDrop");
        finished_ = atom("XdndFinished");
        copy_ = atom("XdndActionCopy");
        type_list_ = atom("XdndTypeList");
        targets_ = atom("TARGETS");

        window_ = xcb_generate_id(c_);
        // Placed where it is asked to be, as the window manager would not always do.
        const uint32_t values[] = {0x4060c0, 1,
                                   XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                       XCB_EVENT_MASK_BUTTON_MOTION};
        // The server reads the values in ascending order of their mask bits, so back pixel,
        // override-redirect and event mask must stay in this order. A press in the window also
        // grabs the pointer for this client until the release, which is why motion keeps arriving
        // after the pointer has left the window.
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen_->root, x, y, 120, 120, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        const char title[] = "drag source";
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            sizeof title - 1, title);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                            sizeof title - 1, title);
        // The enter message has room for three types only; a target told that there are more reads
        // the full list from this property.
        std::vector<xcb_atom_t> types;
        for (const Offered& o : offered_) types.push_back(o.type);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, type_list_, XCB_ATOM_ATOM, 32, types.size(),
                            types.data());
        xcb_map_window(c_, window_);
        xcb_flush(c_);
    }

    // Ends only when the connection breaks, as xcb_wait_for_event() then returns null. The flush
    // after each event matters: xcb buffers requests, and the loop would otherwise sleep with
    // messages to the target still unsent.
    int run() {
        while (xcb_generic_event_t* event = xcb_wait_for_event(c_)) {
            handle(event);
            std::free(event);
            xcb_flush(c_);
        }
        return 0;
    }

private:
    void handle(xcb_generic_event_t* event) {
        // The top bit marks events sent by another client with SendEvent, as the target's replies
        // are; without the mask they would match no case.
        switch (event->response_type & 0x7f) {
            case XCB_BUTTON_PRESS: {
                auto* press = reinterpret_cast<xcb_button_press_event_t*>(event);
                if (press->detail != 1 || dragging_) return;
                dragging_ = true;
                // The target can get the data only from the selection's owner, so ownership is
                // taken before any message goes out, with the time of the press as the selection
                // rules ask.
                xcb_set_selection_owner(c_, window_, selection_, press->time);
                break;
            }
            case XCB_MOTION_NOTIFY: {
                auto* motion = reinterpret_cast<xcb_motion_notify_event_t*>(event);
                // Root coordinates, because target_at() searches from the root and XDND positions
                // are given relative to it.
                if (dragging_) moved(motion->root_x, motion->root_y, motion->time);
                break;
            }
            case XCB_BUTTON_RELEASE: {
                auto* release = reinterpret_cast<xcb_button_release_event_t*>(event);
                if (release->detail != 1 || !dragging_) return;
                dragging_ = false;
                released(release->time);
                break;
            }
            case XCB_CLIENT_MESSAGE: {
                auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                // The first word names the window that replies. A late status from a window the
                // pointer has already left must not count for the present target.
                if (message->data.data32[0] != target_) break;
                if (message->type == status_) status(message->data.data32[1]);
                if (message->type == finished_) target_ = XCB_NONE;  // the drop is done
                break;
            }
            case XCB_SELECTION_REQUEST:
                answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
                break;
            default: break;
        }
    }

    // The deepest window under the point that takes XDND drops, if any.
    std::optional<std::pair<xcb_window_t, uint32_t>> target_at(int x, int y) {
        // Goes down one child per round and stops at the first window with XdndAware, so a window
        // manager's frame without the property is passed through, while windows inside an aware
        // one are not looked at. The root itself is not tested.
        xcb_window_t window = screen_->root;
        for (;;) {
            Reply<xcb_translate_coordinates_reply_t> under(
                xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, screen_->root, window, x, y),
                                                nullptr),
                &std::free);
            // Over the source's own window there is no target, so it never drops on itself.
            if (!under || under->child == XCB_NONE || under->child == window_) return std::nullopt;
            window = under->child;
            Reply<xcb_get_property_reply_t> aware(
                xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, aware_, XCB_ATOM_ATOM, 0, 1), nullptr),
                &std::free);
            // The property holds one 32-bit number, the XDND version the target supports, which
            // moved() needs for the enter message.
            if (aware && xcb_get_property_value_length(aware.get()) >= 4)
                return std::make_pair(window, *static_cast<uint32_t*>(xcb_get_property_value(aware.get())));
        }
    }

    // A client message carries five 32-bit words, so data may hold at most five; words not given
    // stay zero. With no event mask the server delivers it to the client that created the window.
    void send(xcb_window_t to, xcb_atom_t type, std::initializer_list<uint32_t> data) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = to;
        message.type = type;
        std::copy(data.begin(), data.end(), message.data.data32);
        xcb_send_event(c_, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    }

    void moved(int x, int y, xcb_timestamp_t time) {
        const auto found = target_at(x, y);
        const xcb_window_t now = found ? found->first : XCB_NONE;
        // The old target must be told to leave before the new one is entered. Acceptance and the
        // wait for a status belonged to the old one, so both are reset.
        if (now != target_) {
            if (target_ != XCB_NONE) send(target_, leave_, {window_});
            target_ = now;
            accepted_ = waiting_ = false;
            if (target_ != XCB_NONE) {
                // The version goes in the top byte and the "more than three types" flag in bit 0:
                // four types for a target of version 4 give 0x04000001.
                const uint32_t version = std::min<uint32_t>(found->second, 5);
                const bool listed = offered_.size() > 3;
                uint32_t types[3] = {XCB_NONE, XCB_NONE, XCB_NONE};
                for (size_t i = 0; i < offered_.size() && i < 3; ++i) types[i] = offered_[i].type;
                send(target_, enter_, {window_, (version << 24) | (listed ? 1u : 0u), types[0], types[1], types[2]});
            }
        }
        if (target_ == XCB_NONE) return;
        // One position at a time: the next waits for the target's status.
        pending_ = Position{x, y, time};
        if (!waiting_) send_position();
    }

    void send_position() {
        if (!pending_) return;
        const Position p = *pending_;
        pending_.reset();
        waiting_ = true;
        // x fills the upper 16 bits and y the lower: 300, 200 becomes 0x012C00C8.
        send(target_, position_, {window_, 0, (uint32_t(p.x) << 16) | uint32_t(p.y), p.time, copy_});
        last_time_ = p.time;
    }

    // A waiting position goes out before a waiting drop, so the drop rests on the target's answer
    // for the last point. With moves A, B, C and a release before the first status, A is sent, C
    // replaces B, the first status sends C, and the second one drops.
    void status(uint32_t flags) {
        waiting_ = false;
        accepted_ = flags & 1;
        if (pending_) {
            send_position();
        } else if (drop_pending_) {
            drop_pending_ = false;
            drop();
        }
    }

    void released(xcb_timestamp_t time) {
        last_time_ = time;
        if (target_ == XCB_NONE) return;
        // The target has yet to answer for the latest position, so accepted_ may be out of date;
        // status() finishes the drop.
        if (waiting_ || pending_) {
            drop_pending_ = true;
            return;
        }
        drop();
    }

    // After an accepted drop target_ stays set, so that the finished message still passes the
    // check in handle(). A refused one ends with a leave and clears it at once.
    void drop() {
        if (accepted_) {
            send(target_, drop_, {window_, 0, last_time_});
        } else {
            send(target_, leave_, {window_});
            target_ = XCB_NONE;
        }
    }

    // The target asks for the data in one of the types offered, or for the list of them.
    void answer(const xcb_selection_request_event_t& request) {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        // None tells the requestor that the conversion was refused; it is replaced only once the
        // data has been written to the property.
        notify.property = XCB_NONE;
        // Older clients may name no property; by convention the target atom then serves as its
        // name.
        const xcb_atom_t property = request.property != XCB_NONE ? request.property : request.target;
        if (request.target == targets_) {
            std::vector<xcb_atom_t> types{targets_};
            for (const Offered& o : offered_) types.push_back(o.type);
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                types.size(), types.data());
            notify.property = property;
        } else {
            // The loop does not stop at a match, so if a type was given twice, the later file
            // replaces the earlier one.
            for (const Offered& o : offered_)
                if (o.type == request.target) {
                    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, o.type, 8,
                                        o.bytes.size(), o.bytes.data());
                    notify.property = property;
                }
        }
        xcb_send_event(c_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    }

    struct Position {
        int x, y;
        xcb_timestamp_t time;
    };

    xcb_connection_t* c_;
    xcb_screen_t* screen_;
    xcb_window_t window_ = XCB_NONE;
    std::vector<Offered> offered_;
    xcb_atom_t aware_{}, selection_{}, enter_{}, position_{}, status_{}, leave_{}, drop_{}, finished_{}, copy_{},
        type_list_{}, targets_{};
    bool dragging_ = false;
    xcb_window_t target_ = XCB_NONE;
    bool accepted_ = false, waiting_ = false, drop_pending_ = false;
    std::optional<Position> pending_;
    xcb_timestamp_t last_time_ = XCB_CURRENT_TIME;
};

// Arguments from argv[3] on come in threes: --mime, type, file. All files are read before the X
// connection is opened, so a bad argument or an unreadable file ends with 2 and no window appears.
int drag_data(int argc, char** argv) {
    std::vector<std::pair<std::string, std::string>> offered;
    for (int i = 3; i < argc; i += 3) {
        if (std::strcmp(argv[i], "--mime") != 0 || i + 2 >= argc) return 2;
        std::ifstream file(argv[i + 2], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "drag_source: cannot read %s\n", argv[i + 2]);
            return 2;
        }
        offered.emplace_back(argv[i + 1], std::string(std::istreambuf_iterator<char>(file), {}));
    }
    int screen_number = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The display name can choose a screen other than the first; the iterator has to be stepped to
    // it.
    for (int i = 0; i < screen_number; ++i) xcb_screen_next(&screens);
    XdndSource source(c, screens.data);
    source.start(std::atoi(argv[1]), std::atoi(argv[2]), std::move(offered));
    const int code = source.run();
    xcb_disconnect(c);
    return code;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    // Only argv[3] decides the mode; a --mime further on, after a file name, is taken as one more
    // file.
    return std::strcmp(argv[3], "--mime") == 0 ? drag_data(argc, argv) : drag_files(argc, argv);
}
