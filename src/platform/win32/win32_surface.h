// Real windows on Windows: WS_POPUP windows that mirror the runtime's windows. Picture boxes,
// labels, group boxes and drawing boards are drawn by their window; buttons and edit boxes are
// system controls. The user's keys and mouse come back as the runtime's events, and so do moves
// and resizes made from outside and the end of the session. Positions and picture sizes are
// device pixels; texts, and windows laid out for their texts, grow with their monitor's DPI.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <array>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/background.h"
#include "platform/runtime.h"
#include "platform/surface.h"
#include "platform/win32/wic_codec.h"

namespace vellora {

class Win32Surface : public Surface {
public:
    Win32Surface(WicCodec& codec, HINSTANCE instance);
    ~Win32Surface() override;

    void attach(Runtime& runtime) override { rt_ = &runtime; }
    void create_window(WindowId id) override;
    void destroy_window(WindowId id) override;
    void window_changed(WindowId id, WindowChange change) override;
    void control_changed(WindowId id, size_t control, ControlChange change) override;
    void activate_window(WindowId id) override;
    void focus_window(WindowId id) override;
    bool has_focus(WindowId id) const override;
    void* system_window(WindowId id) const override;
    std::optional<std::string> popup_menu(WindowId owner, const MenuDef& menu) override;
    std::optional<std::string> run_open_dialog(const ControlDef& dialog,
                                               const std::string& file_name) override;
    Image snapshot(WindowId id) override;
    std::vector<Bounds> monitors() const override;
    void after_painted(WindowId id, std::function<void()> task) override;
    Clipboard clipboard() override;
    void call_later(std::chrono::milliseconds delay, std::function<void()> task) override;
    void run_until(const std::function<bool()>& done) override;
    void run_message_loop() override;
    [[noreturn]] void end_process(int code) override;

private:
    // What a picture box keeps between paints: its picture decoded, the copy scaled to the box's
    // current size, halved copies of big pictures, and the frames of an animation.
    struct PictureCache {
        Picture picture;
        PixelSize source;
        int reduction = 0;          // of levels.front(); 0 while nothing is decoded
        std::vector<Image> levels;  // the picture decoded reduced to cover the box, then halves
        std::shared_ptr<BackgroundDecode> decoding;  // a finer decode on its way
        Image scaled;
        std::vector<WicCodec::Frame> frames;
        size_t frame = 0;
    };
    struct Live {
        HWND hwnd = nullptr;
        std::vector<HWND> children;  // buttons and edit boxes, by control index
        std::vector<PictureCache> pictures;
        int pressed_control = -1;    // the control that holds the mouse while a button is down
        UINT dpi = USER_DEFAULT_SCREEN_DPI;  // of the monitor the window is on
        std::vector<std::function<void()>> after_paint;
        // Where the surface put the window lately: under a window manager (Wine on X11) the
        // system's answer to an earlier move or resize may come after a later one was asked for.
        std::deque<std::pair<Bounds, std::chrono::steady_clock::time_point>> requested;
    };

    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l);
    static LRESULT CALLBACK child_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(WindowId id, HWND hwnd, UINT message, WPARAM w, LPARAM l);
    Live& live(WindowId id) { return live_[static_cast<size_t>(id)]; }
    const WindowState& state(WindowId id) const { return *rt_->state(id); }
    double text_scale(WindowId id) const;
    double scale_of(WindowId id) const;
    Bounds shown_window(WindowId id) const;
    RECT control_rect(WindowId id, size_t index) const;
    HFONT font_for(UINT dpi);
    void create_children(WindowId id);
    void lay_out_children(WindowId id);
    int control_at(WindowId id, int x, int y) const;
    void paint(WindowId id, HDC dc);
    void paint_picture(WindowId id, size_t index, HDC dc, const RECT& box);
    void paint_picture_with_aids(WindowId id, size_t index, HDC dc, const RECT& box);
    void decode_to_cover(WindowId id, PictureCache& cache, int width, int height,
                         std::chrono::steady_clock::time_point until);
    static void take_decode(PictureCache& cache);
    void set_picture(WindowId id, size_t index);
    void place(WindowId id);
    bool answers_an_earlier_request(WindowId id, const Bounds& actual);
    void report_system_placement(WindowId id);
    void take_dpi(WindowId id, UINT dpi, const RECT& suggested);
    void listen_for_session_end();
    void mouse(WindowId id, UINT message, WPARAM w, LPARAM l);

    WicCodec& codec_;
    HINSTANCE instance_;
    Runtime* rt_ = nullptr;
    std::wstring font_face_;
    std::map<UINT, HFONT> fonts_;  // by DPI
    std::array<Live, kWindowCount> live_;
    bool snapshotting_ = false;  // a snapshot takes the picture without the aids
    bool placing_ = false;  // the system answers our own SetWindowPos at once
    HWND session_window_ = nullptr;  // takes the console's request to end, on this thread
};

}  // namespace vellora
