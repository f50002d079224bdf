// Real windows on the desktop: frameless, on-top Qt widgets that mirror the runtime's windows
// and feed the user's keys and mouse back as the runtime's events.
#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/placement_answers.h"
#include "platform/qt/qt_download.h"
#include "platform/qt/portal_shortcuts.h"
#include "platform/qt/qt_transfer.h"
#include "platform/qt/x11_keys.h"
#include "platform/runtime.h"
#include "platform/surface.h"

namespace vellora {

class QtSurface : public QObject, public Surface {
public:
    // text_scale: how much larger than at 96 dpi the desktop shows texts (Xft.dpi, the user's
    // QT_SCALE_FACTOR); Qt itself works in device pixels.
    // Made before the application, the texts' scale set once it is there.
    explicit QtSurface(Codec& codec) : codec_(codec) {}
    void set_text_scale(double scale) { text_scale_ = scale; }
    ~QtSurface() override;

    void attach(Runtime& runtime) override { rt_ = &runtime; }
    void create_window(WindowId id) override;
    void destroy_window(WindowId id) override;
    void window_changed(WindowId id, WindowChange change) override;
    void control_changed(WindowId id, size_t control, ControlChange change) override;
    void activate_window(WindowId id) override;
    void focus_window(WindowId id) override;
    bool has_focus(WindowId id) const override;
    bool has_system_focus(WindowId id) const override;
    std::optional<std::string> popup_menu(WindowId owner, const MenuDef& menu) override;
    std::optional<std::string> run_open_dialog(const ControlDef& dialog,
                                               const std::string& file_name) override;
    Image snapshot(WindowId id) override;
    std::vector<Bounds> monitors() const override;
    std::optional<PixelSize> screen_beside_parts() const override;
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void check_text_fit(WindowId id, size_t index) const;
    struct Target {
        WindowId window;
        std::string control;  // empty for the window itself
    };
    struct Live {
        QWidget* window = nullptr;
        std::vector<QWidget*> controls;  // by the runtime's control index; null when not drawn
        // Which answers of the window manager are news; once they have settled, what the screen
        // shows is compared with the model again.
        PlacementAnswers answers;
        QTimer* settling = nullptr;
    };

    const WindowState& state(WindowId id) const { return *rt_->state(id); }
    QWidget* build_control(WindowId id, const WindowState& s, size_t index);
    double scale_of(WindowId id) const;
    QRect shown_control(WindowId id, const ControlState& c) const;
    QRect shown_window(WindowId id) const;
    void apply_geometry(WindowId id);
    void report_system_placement(WindowId id);
    std::vector<class PictureView*> picture_views(WindowId id) const;
    void apply_control(WindowId id, size_t index, ControlChange change);
    void apply_x_state(WindowId id);
    void take_focus_if_owner(WindowId id);
    void route(const Target& target, QObject* watched, QEvent* event, bool& consumed);

    Codec& codec_;
    double text_scale_ = 1.0;
    Runtime* rt_ = nullptr;
    std::unique_ptr<x11::GlobalKeys> global_keys_;
    std::unique_ptr<PortalShortcuts> portal_shortcuts_;
    std::unique_ptr<QNetworkAccessManager> network_;  // made for the first download
    ClipboardReads clipboard_reads_;
    std::array<Live, kWindowCount> live_;
    std::map<QObject*, Target> targets_;
    std::optional<WindowId> focus_owner_;
};

}  // namespace vellora
