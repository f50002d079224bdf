// The window runtime: the truth about every live window and control, their properties and
// events, the modal loop and the exit routine. Surfaces only show it and feed user input back.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "pipeline/codec.h"
#include "pipeline/image.h"
#include "pipeline/read_ahead.h"
#include "platform/definitions.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/screens.h"
#include "platform/surface.h"
#include "platform/user32.h"

namespace vellora {

struct ControlState {
    const ControlDef* def = nullptr;
    Bounds bounds;
    int visible = 0;
    std::string title;      // label text
    std::string caption;    // button caption
    std::string file_name;  // open dialog
    Picture picture;
    Image board;            // drawing board pixels, sized to the board
    PictureAids aids;       // picture box: drawn over or onto the picture as it shows
};

struct WindowState {
    const WindowDef* def = nullptr;
    std::shared_ptr<const WindowDef> kept_def;  // the definition it was built from, redefined or not
    Bounds bounds;
    int visible = 0;
    std::string title;
    Picture background_picture;  // drawn from the top-left corner
    int always_on_top = 1;
    int32_t ex_style = 0;
    uint8_t layered_alpha = 255;
    std::vector<ControlState> controls;
    std::unique_ptr<NativeWindow> handle;
    bool being_destroyed = false;
    bool held_in_place = false;  // dragging does not move it
    // Bounds the system gave the window that its moved or size-changed rules then changed, and
    // when. The system putting it straight back there refuses the change, and the model takes it.
    struct Correction {
        Bounds refused;
        std::chrono::steady_clock::time_point at;
    };
    std::optional<Correction> correction;

    // What the window shows: the layered alpha, or opaque while the window is not layered.
    int shown_opacity() const { return (ex_style & WS_EX_LAYERED) ? layered_alpha : 255; }
    bool transparent_for_input() const { return (ex_style & WS_EX_TRANSPARENT) != 0; }
    const ControlState* control(std::string_view name) const;
};

// Raised through Surface::end_process by the in-memory surface, so tests see the program end.
struct ProgramEnded {
    int code = 0;
};

class Runtime;

// Property access to one window by name; a window that does not exist reads 0 and ignores writes.
class WindowProps {
public:
    WindowProps(Runtime& rt, WindowId id) : rt_(rt), id_(id) {}
    int left() const { return bounds().left; }
    int top() const { return bounds().top; }
    int width() const { return bounds().width; }
    int height() const { return bounds().height; }
    int visible() const;
    std::string title() const;
    int always_on_top() const;
    void set_left(int v);
    void set_top(int v);
    void set_width(int v);
    void set_height(int v);
    void set_visible(int v);
    void set_title(const std::string& v);
    void set_always_on_top(int v);
    void set_background_picture(const Picture& v);

private:
    Bounds bounds() const;
    Runtime& rt_;
    WindowId id_;
};

class ControlProps {
public:
    ControlProps(Runtime& rt, WindowId id, std::string_view name) : rt_(rt), id_(id), name_(name) {}
    int left() const { return bounds().left; }
    int top() const { return bounds().top; }
    int width() const { return bounds().width; }
    int height() const { return bounds().height; }
    int visible() const;
    std::string title() const;
    std::string caption() const;
    std::string file_name() const;
    Picture picture() const;
    void set_left(int v);
    void set_top(int v);
    void set_width(int v);
    void set_height(int v);
    void set_visible(int v);
    void set_title(const std::string& v);
    void set_caption(const std::string& v);
    void set_file_name(const std::string& v);
    void set_picture(const Picture& v);
    void set_aids(const PictureAids& v);
    PictureAids aids() const;

private:
    friend class Runtime;
    Bounds bounds() const;
    ControlState* state() const;
    void changed(ControlChange change) const;
    Runtime& rt_;
    WindowId id_;
    std::string_view name_;
};

enum class MouseButton { Left, Right };

class Runtime {
public:
    Runtime(Surface& surface, Codec& codec);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Building: definitions, wiring, the exit routine, the program's folder.
    void define_window(WindowDef def);
    void define_menu(MenuDef def);
    void on(WindowId window, std::string_view control, Event event, EventHandler handler);
    void on_menu(MenuId menu, std::string_view caption, std::function<void()> handler);
    // A checkable item of the menu shows a check from now on, or none.
    void check_menu_item(MenuId menu, std::string_view caption, bool checked);
    void set_exit_routine(std::function<void()> routine);
    void set_program_dir(std::string dir) { program_dir_ = std::move(dir); }
    void set_config_dir(std::string dir) { config_dir_ = std::move(dir); }
    // What ends the program when the session ends (log-out, a signal, the display lost).
    void set_session_end(std::function<void()> handler) { session_end_ = std::move(handler); }
    // Global shortcuts: each press of one reaches handler with its index among those grabbed.
    void on_global_key(std::function<void(size_t)> handler) { global_key_ = std::move(handler); }
    // What Esc on the picture or the red dot ends before it closes a window (a download): the
    // taker says whether it took Esc. Other windows close on Esc as ever.
    void on_escape(std::function<bool()> taker) { escape_taker_ = std::move(taker); }
    // Takes the keys from the whole desktop; the indexes of those it would not give, and why.
    std::vector<RefusedKey> grab_global_keys(const std::vector<GlobalKey>& keys) { return surface_.grab_global_keys(keys); }

    // Window operations.
    void load_window(WindowId id, bool modal);
    // A live window takes its definition as redefined since it was made, where it is: its title
    // and each control's text that still read as the old definition had them. A window whose
    // controls were redefined otherwise keeps what it was made with.
    void take_new_definition(WindowId id);
    void destroy_window(WindowId id);
    bool exists(WindowId id) const { return windows_[index(id)] != nullptr; }
    void activate_window(WindowId id);
    void focus_window(WindowId id);
    bool has_focus(WindowId id) const;
    bool has_system_focus(WindowId id) const;
    NativeHandle native_handle(WindowId id);
    void popup_menu(WindowId owner, MenuId menu);
    bool run_open_dialog(WindowId window, std::string_view dialog);
    // The monitors (at least one), the rectangle they span, and the one that shows most of a
    // window (the nearest one when none shows any of it).
    std::vector<Bounds> monitors() const;
    Bounds desktop() const { return desktop_of(monitors()); }
    Bounds monitor_of(WindowId id) const;
    const std::string& program_dir() const { return program_dir_; }
    // The user's own folder for this program's files, for when the program's folder is not
    // writable (an installed copy).
    const std::string& config_dir() const { return config_dir_; }
    void set_cache_dir(std::string dir) { cache_dir_ = std::move(dir); }
    const std::string& cache_dir() const { return cache_dir_; }
    Transfer clipboard() { return surface_.clipboard(); }
    void copy_text(const std::string& text) { surface_.copy_text(text); }
    // Fetches the address off the event loop's thread, telling watch on it.
    std::unique_ptr<Download> download(const std::string& url, const DownloadLimits& limits, DownloadWatch watch) {
        return surface_.download(url, limits, std::move(watch));
    }
    std::pair<int, int> pointer() const { return surface_.pointer(); }
    // The window's size as the screen shows it, in device pixels.
    PixelSize shown_size(WindowId id) {
        const double scale = surface_.window_scale(id);
        WindowProps w = window(id);
        return {static_cast<int>(w.width() * scale + 0.5), static_cast<int>(w.height() * scale + 0.5)};
    }

    WindowProps window(WindowId id) { return WindowProps(*this, id); }
    ControlProps control(WindowId id, std::string_view name) { return ControlProps(*this, id, name); }

    // Files and pictures.
    std::string find_first(const std::string& pattern) { return search_.find_first(pattern); }
    std::string find_next() { return search_.find_next(); }
    void find_close() { search_.find_close(); }
    int picture_file_width(const std::string& path);
    int picture_file_height(const std::string& path);
    // The file as picture bytes when they decode to a picture of at least 1 × 1, with a first
    // look at it decoded (read_picture); empty otherwise. Decoding at the size shown is left to
    // whoever shows it.
    Picture read_picture_file(const std::string& path);
    // The picture turned by quarter turns, decoded at a size that covers box_width (within the
    // memory a whole picture may take).
    Picture turned_picture(const Picture& picture, int quarter_turns, int box_width);
    const Image* decode(const Picture& picture) { return codec_.decode(picture); }
    // The pixel size encoded picture bytes give in their header; nothing when they are no picture.
    std::optional<PixelSize> measure_picture_bytes(std::string_view bytes) { return codec_.measure_bytes(bytes); }
    // Whether a part of the picture decodes without the rest of it (a JPEG stored upright).
    bool picture_parts_decode_alone(const Picture& picture) { return codec_.picture_top_decodes_alone(picture); }
    // A part of the picture (source pixels) at 1/reduction, decoded now.
    std::optional<Image> decode_picture_part(const Picture& picture, int reduction, const Bounds& part) {
        return codec_.decode_picture_part(picture, reduction, part);
    }
    // Reads these pictures ahead in the background for a box box_width wide at the top-left
    // of window shown_in, so that reading one of them later costs nothing, and showing it
    // neither; what was asked before is dropped.
    void read_ahead(std::vector<std::string> paths, int box_width, WindowId shown_in);
    // Starts reading the picture that will be read first, while other work goes on.
    void read_ahead_first(std::string path) { read_ahead_.read_first(std::move(path)); }
    const ReadAhead& read_ahead_state() const { return read_ahead_; }
    void wait_for_read_ahead() { read_ahead_.wait_idle(); }
    void after_painted(WindowId id, std::function<void()> task) { surface_.after_painted(id, std::move(task)); }

    // Drawing boards.
    uint32_t board_get_pixel(WindowId id, std::string_view board, int x, int y);
    void board_set_pixel(WindowId id, std::string_view board, int x, int y, uint32_t colour);
    Image* board_pixels(WindowId id, std::string_view board);  // direct access for whole passes
    Picture board_picture(WindowId id, std::string_view board);
    Picture window_snapshot(NativeHandle handle);

    void run_message_loop() { surface_.run_message_loop(); }
    [[noreturn]] void exit_program(int code);

    // user32: the style word and layered alpha kept per window, and the system's own window.
    int32_t ex_style(NativeHandle handle) const;
    void* system_window(NativeHandle handle) const;
    void set_ex_style(NativeHandle handle, int32_t style);
    void set_layered_alpha(NativeHandle handle, uint8_t alpha);

    // For surfaces: the state they show, and the user's input.
    const WindowState* state(WindowId id) const { return windows_[index(id)].get(); }
    const MenuDef* menu(MenuId id) const;
    void user_key_down(WindowId id, int key, int modifiers);
    void user_key_up(WindowId id, int key, int modifiers);
    void user_mouse_down(WindowId id, std::string_view control, MouseButton button, int x, int y,
                         int modifiers, int screen_x, int screen_y);
    void user_mouse_up(WindowId id, std::string_view control, MouseButton button, int x, int y,
                       int modifiers);
    void user_mouse_move(WindowId id, std::string_view control, int x, int y, int modifiers,
                         int screen_x, int screen_y, bool left_held);
    void user_double_click(WindowId id, std::string_view control, int x, int y, int modifiers);
    void user_wheel(WindowId id, std::string_view control, int delta, int modifiers);
    void user_button_click(WindowId id, std::string_view control);
    // Files, picture data or what a web page offers, dropped on the window.
    void user_drop(WindowId id, Transfer dropped);
    // A global shortcut, by its index among those grabbed; none while a modal window is open.
    void user_global_key(size_t index);
    // Whether dragging the window moves it.
    void hold_in_place(WindowId id, bool held);
    // Runs task once, after the delay, from the event loop.
    void after(std::chrono::milliseconds delay, std::function<void()> task) { surface_.call_later(delay, std::move(task)); }
    // Runs work off the event loop's thread (reading a file that may be large), then done on it.
    void in_background(std::function<void()> work, std::function<void()> done) {
        surface_.in_background(std::move(work), std::move(done));
    }
    // The clock after() runs on.
    std::chrono::milliseconds now() const { return surface_.now(); }
    // A handler is wired to the event on the window itself.
    bool listens(WindowId id, Event event) const { return handlers_.count(HandlerKey{id, "", event}) > 0; }
    // The window shows at these bounds although the program did not put it there: the window
    // manager, the keyboard, snapping, a screen change or another program moved or resized it,
    // or the system adjusted a write of the program's.
    void system_placed_window(WindowId id, Bounds shown);
    // The session ends: the program ends as it does when the user closes it.
    [[noreturn]] void end_session();

private:
    friend class WindowProps;
    friend class ControlProps;

    static size_t index(WindowId id) { return static_cast<size_t>(id); }
    WindowState* live(WindowId id) { return windows_[index(id)].get(); }
    WindowState* live(NativeHandle handle) const;
    // While a modal window is open, the user reaches only that one.
    bool accepts_input(WindowId id) const;
    ControlState* control_state(WindowId id, std::string_view name);
    void raise(WindowId id, std::string_view control, Event event, const EventArgs& args = {});
    void write_window_bounds(WindowId id, Bounds next);
    void write_control_bounds(WindowId id, std::string_view name, Bounds next);

    struct HandlerKey {
        WindowId window;
        std::string control;
        Event event;
        bool operator<(const HandlerKey& o) const {
            return std::tie(window, control, event) < std::tie(o.window, o.control, o.event);
        }
    };
    struct Drag {
        WindowId window;
        int start_screen_x, start_screen_y;
        int start_left, start_top;
    };

    Surface& surface_;
    Codec& codec_;
    ReadAhead read_ahead_{codec_};
    std::array<std::shared_ptr<const WindowDef>, kWindowCount> defs_;
    std::array<std::unique_ptr<WindowState>, kWindowCount> windows_;
    std::vector<MenuDef> menus_;
    std::map<HandlerKey, EventHandler> handlers_;
    std::map<std::pair<MenuId, std::string>, std::function<void()>> menu_handlers_;
    std::function<void()> exit_routine_;
    bool exit_routine_ran_ = false;
    std::string program_dir_;
    std::string config_dir_;
    std::string cache_dir_;
    std::function<void()> session_end_;
    std::function<void(size_t)> global_key_;
    std::function<bool()> escape_taker_;
    FileSearch search_;
    std::optional<Drag> drag_;
    std::vector<WindowId> modal_;  // the modal windows open, innermost last
};

}  // namespace vellora
