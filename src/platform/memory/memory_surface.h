// A surface without a display: it records what would be shown and lets tests act as the user,
// with queued answers for the open dialog, popup menus and modal windows.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/codec.h"
#include "pipeline/picture_box.h"
#include "platform/runtime.h"
#include "platform/surface.h"

namespace vellora {

class MemorySurface : public Surface {
public:
    explicit MemorySurface(Codec& codec) : codec_(codec) {}

    struct DialogShown {
        std::string title;
        std::string filter;
        std::string file_name;  // what it was preset with
    };
    struct MenuShown {
        WindowId owner;
        std::vector<std::string> captions;  // the items offered, separators as "-"
        std::vector<std::string> checked;   // those of them shown with a check
    };

    // The user.
    void key_down(WindowId id, int key, int modifiers = 0);
    void key_up(WindowId id, int key, int modifiers = 0);
    void press_key(WindowId id, int key, int modifiers = 0);  // down, then up
    void mouse_move(WindowId id, std::string_view control, int x, int y, int modifiers = 0);
    void left_down(WindowId id, std::string_view control, int x, int y, int modifiers = 0);
    void left_up(WindowId id, std::string_view control, int x, int y, int modifiers = 0);
    void right_down(WindowId id, std::string_view control, int x, int y);
    void double_click(WindowId id, std::string_view control, int x, int y, int modifiers = 0);
    void wheel(WindowId id, int delta, int modifiers = 0);
    void click_button(WindowId id, std::string_view control);
    // A global shortcut pressed, whichever window has the keyboard: the one grabbed with these keys.
    void press_global_key(const Shortcut& keys);
    // The user goes on in another program, which takes the keyboard.
    void focus_another_program() {
        focused_.reset();
        system_focus_.reset();
    }
    // The same, with the news of it not come yet: the system has given the keyboard away, and
    // the program still takes the window it had for the focused one.
    void focus_another_program_untold() { system_focus_.reset(); }
    // Presses the left button at (x, y) of the control, moves by dx, dy and lets go.
    void drag(WindowId id, std::string_view control, int x, int y, int dx, int dy);

    // Answers for the next modal moments, taken in order. With none queued the dialog is
    // cancelled, the menu dismissed and a modal window closed with Esc.
    void answer_dialog(std::optional<std::string> path) { dialog_answers_.push_back(std::move(path)); }
    void answer_menu(std::optional<std::string> caption) { menu_answers_.push_back(std::move(caption)); }
    // Answers no menu has taken: what a menu that did not pop up leaves behind.
    void forget_menu_answers() { menu_answers_.clear(); }
    void while_modal(std::function<void()> action) { modal_actions_.push_back(std::move(action)); }
    void set_screen_size(int width, int height) { monitors_ = {{0, 0, width, height}}; }
    void set_monitors(std::vector<Bounds> monitors) { monitors_ = std::move(monitors); }
    // The window manager (or the keyboard, snapping, another program) puts the window there.
    void place_by_system(WindowId id, Bounds shown) { rt_->system_placed_window(id, shown); }

    // Keys other programs hold, and keys of which the keyboard has none: a grab of them is refused.
    void hold_elsewhere(std::vector<Shortcut> keys) { held_elsewhere_ = std::move(keys); }
    void lack_keys(std::vector<int> keys) { lacking_ = std::move(keys); }
    const std::vector<Shortcut>& grabbed_keys() const { return grabbed_; }

    // What was shown.
    const std::vector<DialogShown>& dialogs() const { return dialogs_; }
    const std::vector<MenuShown>& menus() const { return menus_; }
    std::optional<WindowId> focused() const { return focused_; }

    // Surface
    void attach(Runtime& runtime) override { rt_ = &runtime; }
    void create_window(WindowId id) override { created_.push_back(id); }
    void destroy_window(WindowId id) override;
    void window_changed(WindowId, WindowChange) override {}
    void control_changed(WindowId id, size_t control, ControlChange change) override;
    void activate_window(WindowId id) override { focused_ = system_focus_ = id; }
    void focus_window(WindowId id) override { focused_ = system_focus_ = id; }
    bool has_focus(WindowId id) const override { return focused_ == id; }
    bool has_system_focus(WindowId id) const override { return system_focus_ == id; }
    std::optional<std::string> popup_menu(WindowId owner, const MenuDef& menu) override;
    std::optional<std::string> run_open_dialog(const ControlDef& dialog,
                                               const std::string& file_name) override;
    Image snapshot(WindowId id) override;
    // At once, as if painting took no time; held until paint() while holding_paints() is on.
    void after_painted(WindowId id, std::function<void()> task) override;
    void hold_paints(bool hold) { holding_paints_ = hold; }
    Transfer clipboard() override { return clipboard_; }
    void copy_text(const std::string& text) override { copied_text_ = text; }
    const std::string& copied_text() const { return copied_text_; }
    std::pair<int, int> pointer() const override { return pointer_; }
    void set_pointer(int x, int y) { pointer_ = {x, y}; }
    // Held until run_timers(), which runs those due within the time given, oldest first.
    void call_later(std::chrono::milliseconds delay, std::function<void()> task) override;
    // At once, on the test's thread, so that a test sees the work's end as it sees a timer's.
    void in_background(std::function<void()> work, std::function<void()> done) override {
        work();
        call_later(std::chrono::milliseconds(0), std::move(done));
    }
    void run_timers(std::chrono::milliseconds elapsed);
    std::chrono::milliseconds now() const override { return clock_; }
    void set_clipboard(Transfer content) { clipboard_ = std::move(content); }

    // Downloads as the network would serve them: each asked is held, in order, until the test
    // tells its progress or ends it; one cancelled (its handle destroyed) tells nothing more.
    struct DownloadAsked {
        std::string url;
        DownloadLimits limits;
    };
    std::unique_ptr<Download> download(const std::string& url, const DownloadLimits& limits,
                                       DownloadWatch watch) override;
    const std::vector<DownloadAsked>& downloads_asked() const { return downloads_asked_; }
    // Whether the download asked index-th still runs.
    bool download_running(size_t index) const;
    void download_progress(size_t index, uint64_t received, std::optional<uint64_t> total);
    void end_download(size_t index, DownloadResult result);
    // Runs what waits for a paint, and has each picture box decode what it would show.
    void paint();
    // A picture box as painted last; nullptr when it has never been shown.
    const PictureBox* picture_box(WindowId id, std::string_view control) const;
    std::vector<Bounds> monitors() const override { return monitors_; }
    std::optional<PixelSize> screen_beside_parts() const override { return largest_monitor(monitors_); }
    std::vector<RefusedKey> grab_global_keys(const std::vector<GlobalKey>& keys) override;
    void run_until(const std::function<bool()>& done) override;
    void run_message_loop() override {}
    [[noreturn]] void end_process(int code) override { throw ProgramEnded{code}; }

private:
    int screen_x(WindowId id, std::string_view control, int x) const;
    int screen_y(WindowId id, std::string_view control, int y) const;
    BoxView box_view(WindowId id, size_t control) const;

    Codec& codec_;
    Runtime* rt_ = nullptr;
    std::vector<Bounds> monitors_{{0, 0, 1920, 1080}};
    std::optional<WindowId> focused_;       // as the program was told last
    std::optional<WindowId> system_focus_;  // as the system has it now
    std::vector<WindowId> created_;
    std::deque<std::optional<std::string>> dialog_answers_;
    std::deque<std::optional<std::string>> menu_answers_;
    std::deque<std::function<void()>> modal_actions_;
    bool holding_paints_ = false;
    Transfer clipboard_;
    std::vector<DownloadAsked> downloads_asked_;
    std::vector<std::shared_ptr<DownloadWatch>> download_watches_;  // empty once ended or cancelled
    std::string copied_text_;
    std::pair<int, int> pointer_{0, 0};
    std::chrono::milliseconds clock_{0};
    std::multimap<std::chrono::milliseconds, std::function<void()>> timers_;
    std::vector<std::function<void()>> after_paint_;
    std::vector<Shortcut> held_elsewhere_;
    std::vector<int> lacking_;
    std::vector<Shortcut> grabbed_;  // off where refused
    std::vector<DialogShown> dialogs_;
    std::vector<MenuShown> menus_;
    std::map<std::pair<WindowId, size_t>, std::unique_ptr<PictureBox>> boxes_;
};

}  // namespace vellora
