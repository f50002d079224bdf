#include "platform/qt/x11_selection.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

namespace vellora::x11 {

namespace {

using Clock = std::chrono::steady_clock;
// How long an owner may take to answer a request, or to send the next piece of a long text.
constexpr std::chrono::milliseconds kAnswerTime{2000};
// How long the pieces of a text let pass unread may pause: then the owner has given up.
constexpr std::chrono::seconds kUnreadPause{30};
// A property read whole, in the 32-bit units GetProperty counts in.
constexpr uint32_t kWhole = UINT32_MAX / 4;

struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

// The next event that `wanted` takes, within the time given; other events are let go.
template <typename Wanted>
Reply<xcb_generic_event_t> wait_for(xcb_connection_t* c, Clock::duration within, Wanted wanted) {
    const Clock::time_point until = Clock::now() + within;
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            Reply<xcb_generic_event_t> held(event);
            if (wanted(*event)) return held;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (xcb_connection_has_error(c) || left <= 0) return nullptr;
        poll(&fd, 1, static_cast<int>(left));
    }
}

// The owner has put a new value, a piece, in the property.
Reply<xcb_generic_event_t> wait_for_piece(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                          Clock::duration within) {
    return wait_for(c, within, [&](const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        const auto& changed = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        return changed.window == window && changed.atom == property && changed.state == XCB_PROPERTY_NEW_VALUE;
    });
}

Reply<xcb_get_property_reply_t> get_property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                             bool remove, uint32_t units) {
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
        c, xcb_get_property(c, remove, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, units), nullptr));
}

}  // namespace

SelectionReader::SelectionReader(std::string_view selection, uint64_t most) : most_(most) {
    int screen = 0;
    c_ = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c_)) {
        xcb_disconnect(c_);
        c_ = nullptr;
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; i < screen && screens.rem > 1; ++i) xcb_screen_next(&screens);
    window_ = xcb_generate_id(c_);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    selection_ = atom(selection);
    property_ = atom("VELLORA_SELECTION");
    incremental_ = atom("INCR");
    const std::optional<std::string> listed = read_target(atom("TARGETS"));
    if (!listed) return;
    std::vector<xcb_get_atom_name_cookie_t> asked;
    for (size_t at = 0; at + sizeof(xcb_atom_t) <= listed->size(); at += sizeof(xcb_atom_t)) {
        xcb_atom_t target;
        std::memcpy(&target, listed->data() + at, sizeof target);
        asked.push_back(xcb_get_atom_name(c_, target));
    }
    for (const xcb_get_atom_name_cookie_t cookie : asked)
        if (Reply<xcb_get_atom_name_reply_t> name{xcb_get_atom_name_reply(c_, cookie, nullptr)})
            targets_.emplace(xcb_get_atom_name_name(name.get()),
                             static_cast<size_t>(xcb_get_atom_name_name_length(name.get())));
}

SelectionReader::~SelectionReader() {
    if (c_) xcb_disconnect(c_);  // the window and its property go with the connection
}

std::vector<std::string> SelectionReader::image_targets() const {
    std::vector<std::string> images;
    if (offers("image/png")) images.emplace_back("image/png");
    std::copy_if(targets_.begin(), targets_.end(), std::back_inserter(images),
                 [](const std::string& t) { return t.starts_with("image/") && t != "image/png"; });
    return images;
}

xcb_atom_t SelectionReader::atom(std::string_view name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::optional<std::string> SelectionReader::read(std::string_view target) {
    if (!c_ || too_long_ || !offers(target)) return std::nullopt;
    return read_target(atom(target));
}

// The owner answers a request by putting the text in the property, or, for a long one, the
// size it will have there (INCR), to send it in pieces as each is taken away.
std::optional<std::string> SelectionReader::read_target(xcb_atom_t target) {
    xcb_delete_property(c_, window_, property_);
    xcb_convert_selection(c_, window_, selection_, target, property_, XCB_CURRENT_TIME);
    xcb_flush(c_);
    const Reply<xcb_generic_event_t> answer = wait_for(c_, kAnswerTime, [&](const xcb_generic_event_t& event) {
        return (event.response_type & 0x7F) == XCB_SELECTION_NOTIFY &&
               reinterpret_cast<const xcb_selection_notify_event_t&>(event).requestor == window_;
    });
    if (!answer) {
        targets_.clear();  // an owner that does not answer is asked nothing more
        return std::nullopt;
    }
    if (reinterpret_cast<const xcb_selection_notify_event_t&>(*answer).property == XCB_ATOM_NONE)
        return std::nullopt;
    const Reply<xcb_get_property_reply_t> told = get_property(c_, window_, property_, false, 0);
    if (!told || told->type == XCB_ATOM_NONE) return std::nullopt;
    if (told->type == incremental_) return read_pieces();
    if (told->bytes_after > most_) {
        too_long_ = true;
        xcb_delete_property(c_, window_, property_);
        xcb_flush(c_);
        return std::nullopt;
    }
    const Reply<xcb_get_property_reply_t> whole = get_property(c_, window_, property_, true, kWhole);
    if (!whole) return std::nullopt;
    return std::string(static_cast<const char*>(xcb_get_property_value(whole.get())),
                       static_cast<size_t>(xcb_get_property_value_length(whole.get())));
}

// The size an owner tells before the pieces is where it begins: a text longer than it said
// is still cut off at the most.
std::optional<std::string> SelectionReader::read_pieces() {
    const Reply<xcb_get_property_reply_t> told = get_property(c_, window_, property_, false, 1);
    uint32_t size = 0;
    if (told && xcb_get_property_value_length(told.get()) >= static_cast<int>(sizeof size))
        std::memcpy(&size, xcb_get_property_value(told.get()), sizeof size);
    if (size > most_) {
        let_pass(false);
        return std::nullopt;
    }
    std::string text;
    text.reserve(size);
    xcb_delete_property(c_, window_, property_);  // the first piece, please
    xcb_flush(c_);
    for (;;) {
        if (!wait_for_piece(c_, window_, property_, kAnswerTime)) {
            targets_.clear();
            return std::nullopt;
        }
        // Taking the piece away asks for the next one.
        const Reply<xcb_get_property_reply_t> piece = get_property(c_, window_, property_, true, kWhole);
        if (!piece) return std::nullopt;
        const auto length = static_cast<size_t>(xcb_get_property_value_length(piece.get()));
        if (length == 0) return text;  // the last piece is empty
        if (text.size() + length > most_) {
            let_pass(true);
            return std::nullopt;
        }
        text.append(static_cast<const char*>(xcb_get_property_value(piece.get())), length);
    }
}

// An owner sending a text in pieces waits for each to be taken away before the next, and some
// serve nobody else meanwhile: the pieces are taken away unread until the empty last one.
void SelectionReader::let_pass(bool asked) {
    too_long_ = true;
    if (!asked) xcb_delete_property(c_, window_, property_);
    xcb_flush(c_);
    std::thread([c = c_, window = window_, property = property_] {
        while (wait_for_piece(c, window, property, kUnreadPause)) {
            const Reply<xcb_get_property_reply_t> piece = get_property(c, window, property, false, 0);
            xcb_delete_property(c, window, property);
            xcb_flush(c);
            if (!piece || piece->bytes_after == 0) break;
        }
        xcb_disconnect(c);
    }).detach();
    c_ = nullptr;
    targets_.clear();
}

}  // namespace vellora::x11
