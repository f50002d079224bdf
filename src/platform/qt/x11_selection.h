// Reading an X selection (the clipboard) on a connection of the program's own, for texts and
// pictures that may be long: the size its owner tells is weighed before a byte of one comes here,
// and a long one comes as fast as its owner sends it. Qt's own reader takes a text whole before its size
// shows, and sleeps 50 ms before each piece of a long one while the user interface waits.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vellora::x11 {

class SelectionReader {
public:
    // Asks the owner of the selection (as "CLIPBOARD") which targets it offers: none where no
    // program owns it or it does not answer in time.
    SelectionReader(std::string_view selection, uint64_t most);
    ~SelectionReader();
    SelectionReader(const SelectionReader&) = delete;
    SelectionReader& operator=(const SelectionReader&) = delete;

    bool offers(std::string_view target) const { return targets_.contains(std::string(target)); }
    // The targets of an image/ type offered, image/png first.
    std::vector<std::string> image_targets() const;
    // The target's bytes as its owner gives them; nothing when it gives none in time. More than
    // `most` bytes are never read: too_long() tells of them from then on, what the owner still
    // sends of them passes unread, and nothing more is read.
    std::optional<std::string> read(std::string_view target);
    bool too_long() const { return too_long_; }

private:
    std::optional<std::string> read_target(xcb_atom_t target);
    std::optional<std::string> read_pieces();
    // The text is over `most`: its owner's pieces pass unread on a thread that takes the
    // connection over, once they have been asked for (`asked`) or from the first.
    void let_pass(bool asked);
    xcb_atom_t atom(std::string_view name);

    uint64_t most_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t property_ = XCB_ATOM_NONE;
    xcb_atom_t incremental_ = XCB_ATOM_NONE;
    std::set<std::string> targets_;
    bool too_long_ = false;
};

}  // namespace vellora::x11
