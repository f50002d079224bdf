// What shows the runtime's windows: real toolkit windows, or a recorder for tests.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/image.h"
#include "platform/definitions.h"
#include "platform/downloads.h"
#include "platform/events.h"

namespace vellora {

class Runtime;

enum class WindowChange { Geometry, Visible, Title, AlwaysOnTop, Style, Background };
enum class ControlChange { Geometry, Visible, Text, Picture, Aids };

class Surface {
public:
    virtual ~Surface() = default;

    virtual void attach(Runtime& runtime) = 0;
    // Builds the window (hidden) from the runtime's state of it.
    virtual void create_window(WindowId id) = 0;
    virtual void destroy_window(WindowId id) = 0;
    virtual void window_changed(WindowId id, WindowChange change) = 0;
    virtual void control_changed(WindowId id, size_t control, ControlChange change) = 0;

    virtual void activate_window(WindowId id) = 0;
    virtual void focus_window(WindowId id) = 0;
    virtual bool has_focus(WindowId id) const = 0;
    // Whether the window has the keyboard now, asked of the system itself: has_focus may wait on
    // news of a change the system has made already, which a key pressed in another program must not.
    virtual bool has_system_focus(WindowId id) const = 0;
    // The system's own window behind it, where there is one (a Windows HWND); null otherwise.
    virtual void* system_window(WindowId) const { return nullptr; }

    // Shows the menu at the pointer; the caption of the item chosen, nothing when dismissed.
    virtual std::optional<std::string> popup_menu(WindowId owner, const MenuDef& menu) = 0;
    // The chosen path, nothing when cancelled.
    virtual std::optional<std::string> run_open_dialog(const ControlDef& dialog,
                                                       const std::string& file_name) = 0;

    virtual Image snapshot(WindowId id) = 0;
    // Puts text on the clipboard, for any program to paste.
    virtual void copy_text(const std::string& text) = 0;
    // How many device pixels a window shows for each of its own: more than 1 for a window laid out
    // for its texts on a desktop that shows texts larger.
    virtual double window_scale(WindowId) const { return 1.0; }
    // Where the pointer is on the screen, in device pixels.
    virtual std::pair<int, int> pointer() const = 0;
    // What the clipboard holds that can be shown: files, else picture data as PNG bytes, and
    // the texts a web page offers. Where it takes longer than a moment to come, a face may give
    // nothing now and hand it over once it has come, as a drop on the picture.
    virtual Transfer clipboard() = 0;
    // Fetches an http or https address off the event loop's thread within the limits, telling
    // watch on the event loop's thread.
    virtual std::unique_ptr<Download> download(const std::string& url, const DownloadLimits& limits,
                                               DownloadWatch watch) = 0;
    // Runs task once the window's picture has reached the screen (or soon, when it never
    // paints): work the user need not wait for before seeing the picture.
    virtual void after_painted(WindowId id, std::function<void()> task) = 0;
    virtual void call_later(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    // Runs work on a thread of its own, behind the user interface, then done on the event loop's
    // thread: work must touch nothing the program's handlers use meanwhile.
    virtual void in_background(std::function<void()> work, std::function<void()> done) = 0;
    // The clock call_later's delays run on: steady, from any start.
    virtual std::chrono::milliseconds now() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
    // The monitors in device pixels, the primary one first.
    virtual std::vector<Bounds> monitors() const = 0;
    // The screen a surface that decodes the part of a picture on the screen sharp apart keeps
    // whole pictures to (whole_budget_beside_parts), for the pictures read ahead; none where it
    // keeps whole pictures at the size they are shown.
    virtual std::optional<PixelSize> screen_beside_parts() const { return std::nullopt; }

    // Takes these keys from the whole desktop, whichever program has the keyboard, in place of
    // those taken before; the surface tells Runtime::user_global_key of each press by its index.
    // Keys another program holds already, or that no key of the keyboard gives, are not taken:
    // their indexes are given back with the reason.
    virtual std::vector<RefusedKey> grab_global_keys(const std::vector<GlobalKey>& keys) = 0;

    // Delivers user events until done() holds.
    virtual void run_until(const std::function<bool()>& done) = 0;
    virtual void run_message_loop() = 0;
    [[noreturn]] virtual void end_process(int code) = 0;
};

}  // namespace vellora
