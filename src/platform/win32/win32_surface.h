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
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/picture_box.h"
#include "platform/placement_answers.h"
#include "platform/runtime.h"
#include "platform/surface.h"
#include "platform/win32/drop_target.h"
#include "platform/win32/wic_codec.h"
#include "platform/win32/win_download.h"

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
    bool has_system_focus(WindowId id) const override;
    void* system_window(WindowId id) const override;
    std::optional<std::string> popup_menu(WindowId owner, const MenuDef& menu) override;
    std::optional<std::string> run_open_dialog(const ControlDef& dialog,
                                               const std::string& file_name) override;
    Image snapshot(WindowId id) override;
    std::vector<Bounds> monitors() const override;
    std::optional<PixelSize> screen_beside_parts() const override { return largest_monitor(monitors()); }
    void after_painted(WindowId id, std::function<void()> task) override;
    Transfer clipboard() override;
    std::unique_ptr<Download> download(const std::string& url, const DownloadLimits& limits,
                                       DownloadWatch watch) override;
    void call_later(std::chrono::milliseconds delay, std::function<void()> task) override;
    void in_background(std::function<void()> work, std::function<void()> done) override;
    std::vector<RefusedKey> grab_global_keys(const std::vector<GlobalKey>& keys) override;
    void copy_text(const std::string& text) override;
    std::pair<int, int> pointer() const override;
    double window_scale(WindowId id) const override { return scale_of(id); }
    void run_until(const std::function<bool()>& done) override;
    void run_message_loop() override;
    [[noreturn]] void end_process(int code) override;

private:
    void take_drops(WindowId id, HWND hwnd);
    // Runs what background work handed back: its ends, on this thread.
    void take_background_done();
    PngFromDib png_from_dib();
    // What a picture box keeps between paints: what it decodes and draws, the size it was
    // drawn at last, and the frames of an animation.
    struct PictureShown {
        std::unique_ptr<PictureBox> box;
        PixelSize drawn_at;
        std::vector<AnimationFrame> frames;
        size_t frame = 0;
        PictureAids aids;  // as last drawn
    };
    struct Live {
        HWND hwnd = nullptr;
        std::vector<HWND> children;  // buttons and edit boxes, by control index
        std::vector<PictureShown> pictures;
        int pressed_control = -1;    // the control that holds the mouse while a button is down
        UINT dpi = USER_DEFAULT_SCREEN_DPI;  // of the monitor the window is on
        std::vector<std::function<void()>> after_paint;
        // Which of the system's answers are news: under a window manager (Wine on X11) the
        // answer to an earlier move or resize may come after a later one was asked for.
        PlacementAnswers answers;
        RECT on_screen{};  // what of the system's window the monitors showed when it last moved
        POINT origin{};    // the system's window's top-left corner, in the window's own coordinates
    };

    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l);
    static LRESULT CALLBACK child_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(WindowId id, HWND hwnd, UINT message, WPARAM w, LPARAM l);
    Live& live(WindowId id) { return live_[static_cast<size_t>(id)]; }
    const WindowState& state(WindowId id) const { return *rt_->state(id); }
    double text_scale(WindowId id) const;
    double scale_of(WindowId id) const;
    Bounds shown_window(WindowId id) const;
    Bounds placed_window(WindowId id) const;
    Bounds system_rect(WindowId id) const;
    Bounds system_place(WindowId id) const;
    void move_origin(WindowId id, POINT origin);
    RECT client_rect(WindowId id, size_t index) const;
    RECT on_screen_part(WindowId id) const;
    RECT control_rect(WindowId id, size_t index) const;
    HFONT font_for(UINT dpi);
    void create_children(WindowId id);
    void lay_out_children(WindowId id);
    int control_at(WindowId id, int x, int y) const;
    void paint_on_screen(WindowId id, HWND hwnd);
    void draw_newly_on_screen(WindowId id);
    void paint(WindowId id, HDC dc);
    void paint_picture(WindowId id, size_t index, HDC dc, const RECT& box, int value_levels);
    void paint_picture_with_aids(WindowId id, size_t index, HDC dc, const RECT& box);
    void frame_picture_if_clicks_pass(WindowId id, size_t index, HDC dc, const RECT& box);
    BoxView box_view(WindowId id, size_t index) const;
    void take_decoded(WindowId id);
    void prepare_next_steps(WindowId id);
    void set_picture(WindowId id, size_t index);
    void place(WindowId id);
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
    bool telling_placement_ = false;  // the runtime is being told where the system shows a window
    HWND session_window_ = nullptr;  // takes the console's request to end, on this thread
    std::unique_ptr<WinDownloads> downloads_;  // made for the first download; tells through the window above
    std::mutex background_mutex_;
    std::vector<std::function<void()>> background_done_;  // ends of background work, for this thread
    size_t hot_keys_ = 0;            // registered on session_window_, by their indexes
};

}  // namespace vellora
