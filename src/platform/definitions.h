// What a window is built from each time it is loaded: bounds, settings, controls and menus.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/image.h"
#include "pipeline/picture_aids.h"
#include "platform/bounds.h"

namespace vellora {

// No side of the picture window or of its picture box grows past this many device pixels. A
// window of a 20000-pixel scan at its own size would cost gigabytes here and in the X server and
// freeze the screen, yet could never be seen whole; 8192 is over four times a 1920-pixel screen,
// so every photo up to 64 megapixels still opens at its own size.
inline constexpr int kLargestSide = 8192;

// What a web page offers in text when an image is dragged or copied out of it, each as the
// source gave it: a URL list, a Mozilla URL (UTF-16 from some browsers), an HTML fragment and
// plain text. Empty where not offered. A face reads no text longer than kOfferedTextBytes: it
// tells too_long instead, and reads no more texts.
struct OfferedText {
    std::string uri_list = {};
    std::string moz_url = {};
    std::string html = {};
    std::string plain = {};
    bool too_long = false;
    bool operator==(const OfferedText&) const = default;
};
// The most a text offered may hold, as the most a picture from the web may: 256 MiB.
inline constexpr uint64_t kOfferedTextBytes = uint64_t{256} << 20;

// What a copy or a drop hands the program, as far as pictures go.
struct Transfer {
    std::vector<std::string> files = {};  // files, in their order
    // Picture data: the bytes as they came where they are of a kind the pipeline decodes, else
    // encoded as PNG; empty when none.
    std::string picture = {};
    OfferedText text = {};
    bool empty() const { return files.empty() && picture.empty() && text == OfferedText{}; }
};

enum class WindowId { Marker, Picture, Help, Effects, Review, Loupe, Note };
inline constexpr int kWindowCount = 7;

enum class MenuId { Marker, Picture };

enum class ControlKind {
    PictureBox,        // picture stretched to the box
    TransparentLabel,  // text drawn over whatever lies beneath
    Label,
    Button,
    GroupBox,
    EditBox,           // read-only, multi-line, vertical scroll bar
    DrawingBoard,      // 32-bit pixels with direct access
    OpenDialog,        // not drawn
};


struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

enum class Align { Centre, Left };

struct ControlDef {
    std::string name;
    ControlKind kind = ControlKind::Label;
    Bounds bounds;
    bool visible = true;
    std::string parent;  // the group box it lies in; empty for the window itself
    std::string text;    // label text, button caption, edit box text
    std::optional<Rgb> text_colour;
    std::optional<Rgb> background;
    bool border = false;
    Align align = Align::Centre;
    Picture picture;
    std::string dialog_title;  // open dialog only
    std::string filter;        // open dialog only: "label|pattern|label|pattern..."
};

struct WindowDef {
    WindowId id = WindowId::Marker;
    std::string name;
    Bounds bounds;
    bool visible = true;
    std::string title;
    std::optional<Rgb> background;  // system default when empty
    Picture background_picture;     // drawn from the top-left corner
    Picture icon;
    bool in_taskbar = true;
    bool takes_focus = true;  // false: shown without taking the keyboard from the window that has it
    // Laid out for its texts: a screen that shows texts larger (HiDPI) shows the whole window
    // larger by the same factor. Windows that show pictures keep one pixel per device pixel.
    bool sized_for_text = false;
    std::vector<ControlDef> controls;  // back to front: later controls lie over earlier ones
};

struct MenuItemDef {
    std::string caption;  // "-" is a separator
    bool visible = true;
    bool enabled = true;
    std::vector<MenuItemDef> items;  // a submenu
    bool checkable = false;          // shows whether it is on: a check when checked
    bool checked = false;
};

struct MenuDef {
    MenuId id = MenuId::Marker;
    std::string root_caption;  // the hidden root item; its items are what pops up
    std::vector<MenuItemDef> items;
};

}  // namespace vellora
