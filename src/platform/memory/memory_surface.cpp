/*
 * Stands in for a real screen: acts of a simulated user are passed to the runtime as its user_
 * calls, and what the runtime asks of the surface is recorded, queued or drawn into an image in
 * memory. attach() has to come first, since nearly all of it works through rt_. Time and painting
 * move only when told to: run_timers() advances a clock of its own, and paint() drives the picture
 * boxes and releases held tasks. Menus, dialogs and modal loops take their answers from queues,
 * first in, first out. Destroying a window drops its focus, its place among the open windows and
 * its picture boxes.
 */
#include "platform/memory/memory_surface.h"

#include <algorithm>

#include "platform/screens.h"

namespace vellora {

namespace {
constexpr uint32_t kWindowGrey = 0xFFF0F0F0u;
constexpr uint32_t kBorder = 0xFF000000u;

// Alpha is always full: red 0x12, green 0x34, blue 0x56 give 0xFF123456.
uint32_t argb(const Rgb& c) { return 0xFF000000u | (c.r << 16) | (c.g << 8) | c.b; }

// The rectangle is clipped to the image, right and bottom edges exclusive: left -3 with width 10
// colours x 0 to 6. A width or height of zero or less colours nothing.
void fill(Image& image, int left, int top, int width, int height, uint32_t colour) {
    for (int y = std::max(top, 0); y < std::min(top + height, image.height); ++y)
        for (int x = std::max(left, 0); x < std::min(left + width, image.width); ++x)
            image.row(y)[x] = colour;
}

// The border lies inside the bounds, so it covers the outermost pixels of what was drawn there
// before.
void frame(Image& image, const Bounds& b) {
    fill(image, b.left, b.top, b.width, 1, kBorder);
    fill(image, b.left, b.top + b.height - 1, b.width, 1, kBorder);
    fill(image, b.left, b.top, 1, b.height, kBorder);
    fill(image, b.left + b.width - 1, b.top, 1, b.height, kBorder);
}

// Pixels replace what is there, without blending by alpha; those falling outside the image are
// skipped.
void blit(Image& image, const Image& from, int left, int top) {
    for (int y = 0; y < from.height; ++y) {
        int ty = top + y;
        if (ty < 0 || ty >= image.height) continue;
        for (int x = 0; x < from.width; ++x) {
            int tx = left + x;
            if (tx >= 0 && tx < image.width) image.row(ty)[tx] = from.at(x, y);
        }
    }
}

// A control's bounds in its window: inside a group box they are relative to the group.
Bounds in_window(const WindowState& s, const ControlState& c) {
    Bounds b = c.bounds;
    // Goes up one level only, taking the group's own bounds as relative to the window: a control
    // at (5, 5) in a group at (10, 20) ends at (15, 25). With no parent, or one not found, the
    // bounds stay as they are.
    if (const ControlState* group = c.def->parent.empty() ? nullptr : s.control(c.def->parent)) {
        b.left += group->bounds.left;
        b.top += group->bounds.top;
    }
    return b;
}

// Depth first, so an item comes right before those of its submenu. A hidden item takes its whole
// submenu with it.
void collect_captions(const std::vector<MenuItemDef>& items, MemorySurface::MenuShown& shown) {
    for (const MenuItemDef& item : items) {
        if (!item.visible) continue;
        shown.captions.push_back(item.caption);
        if (item.checkable && item.checked) shown.checked.push_back(item.caption);
        collect_captions(item.items, shown);
    }
}
}  // namespace

// Window left 100, control left 15 in the window and x 3 give 118. A control that is empty or not
// found counts from the window's edge; for an unknown window x comes back unchanged.
int MemorySurface::screen_x(WindowId id, std::string_view control, int x) const {
    const WindowState* s = rt_->state(id);
    if (!s) return x;
    const ControlState* c = control.empty() ? nullptr : s->control(control);
    return s->bounds.left + (c ? in_window(*s, *c).left : 0) + x;
}

int MemorySurface::screen_y(WindowId id, std::string_view control, int y) const {
    const WindowState* s = rt_->state(id);
    if (!s) return y;
    const ControlState* c = control.empty() ? nullptr : s->control(control);
    return s->bounds.top + (c ? in_window(*s, *c).top : 0) + y;
}

void MemorySurface::key_down(WindowId id, int key, int modifiers) { rt_->user_key_down(id, key, modifiers); }

void MemorySurface::key_up(WindowId id, int key, int modifiers) { rt_->user_key_up(id, key, modifiers); }

void MemorySurface::press_key(WindowId id, int key, int modifiers) {
    key_down(id, key, modifiers);
    key_up(id, key, modifiers);
}

void MemorySurface::mouse_move(WindowId id, std::string_view control, int x, int y, int modifiers) {
    rt_->user_mouse_move(id, control, x, y, modifiers, screen_x(id, control, x),
                         screen_y(id, control, y), false);
}

void MemorySurface::left_down(WindowId id, std::string_view control, int x, int y, int modifiers) {
    rt_->user_mouse_down(id, control, MouseButton::Left, x, y, modifiers, screen_x(id, control, x),
                         screen_y(id, control, y));
}

void MemorySurface::left_up(WindowId id, std::string_view control, int x, int y, int modifiers) {
    rt_->user_mouse_up(id, control, MouseButton::Left, x, y, modifiers);
}

void MemorySurface::right_down(WindowId id, std::string_view control, int x, int y) {
    rt_->user_mouse_down(id, control, MouseButton::Right, x, y, 0, screen_x(id, control, x),
                         screen_y(id, control, y));
}

void MemorySurface::double_click(WindowId id, std::string_view control, int x, int y, int modifiers) {
    rt_->user_double_click(id, control, x, y, modifiers);
}

void MemorySurface::wheel(WindowId id, int delta, int modifiers) {
    rt_->user_wheel(id, "", delta, modifiers);
}

// Replaces the whole earlier grab. grabbed_ stays parallel to keys, because press_global_key()
// reports a shortcut by its position. A key the keyboard lacks is refused as such even if it is
// also held elsewhere.
std::vector<RefusedKey> MemorySurface::grab_global_keys(const std::vector<GlobalKey>& keys) {
    std::vector<RefusedKey> refused;
    grabbed_.clear();
    for (const GlobalKey& key : keys) grabbed_.push_back(key.keys);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (std::find(lacking_.begin(), lacking_.end(), keys[i].keys.key) != lacking_.end())
            refused.push_back({i, KeyRefusal::NoSuchKey});
        else if (std::find(held_elsewhere_.begin(), held_elsewhere_.end(), keys[i].keys) != held_elsewhere_.end())
            refused.push_back({i, KeyRefusal::Held});
        else
            continue;
        // Blanked rather than erased: with the second of three refused, the third must still be
        // reported as index 2.
        grabbed_[i] = {};
    }
    return refused;
}

void MemorySurface::press_global_key(const Shortcut& keys) {
    const auto at = std::find(grabbed_.begin(), grabbed_.end(), keys);
    // The test for key 0 keeps an empty shortcut from matching a slot blanked by a refusal. Of
    // equal shortcuts the first is reported.
    if (keys.key != 0 && at != grabbed_.end()) rt_->user_global_key(static_cast<size_t>(at - grabbed_.begin()));
}

void MemorySurface::click_button(WindowId id, std::string_view control) {
    rt_->user_button_click(id, control);
}

void MemorySurface::drag(WindowId id, std::string_view control, int x, int y, int dx, int dy) {
    // Worked out once, before the press, so that a window or control moved by its own handlers
    // during the drag does not bend the pointer's path on the screen.
    const int sx = screen_x(id, control, x), sy = screen_y(id, control, y);
    rt_->user_mouse_down(id, control, MouseButton::Left, x, y, 0, sx, sy);
    rt_->user_mouse_move(id, control, x + dx, y + dy, 0, sx + dx, sy + dy, true);
    rt_->user_mouse_up(id, control, MouseButton::Left, x + dx, y + dy, 0);
}

// run_until() sends Esc to the last of created_, so a destroyed window must not stay in it.
void MemorySurface::destroy_window(WindowId id) {
    if (focused_ == id) focused_.reset();
    if (system_focus_ == id) system_focus_.reset();
    std::erase(created_, id);
    std::erase_if(boxes_, [id](const auto& box) { return box.first.first == id; });
}

// The window must exist and control be a valid index; neither is checked. A box is made at the
// first picture change, and until then picture_box() returns nullptr.
void MemorySurface::control_changed(WindowId id, size_t control, ControlChange change) {
    if (change != ControlChange::Picture) return;
    const ControlState& c = rt_->state(id)->controls[control];
    if (c.def->kind != ControlKind::PictureBox) return;
    auto& box = boxes_[{id, control}];
    if (!box) box = std::make_unique<PictureBox>(codec_, [] {});
    box->set_picture(c.picture);
}

BoxView MemorySurface::box_view(WindowId id, size_t control) const {
    const WindowState& s = *rt_->state(id);
    const Bounds box = in_window(s, s.controls[control]);
    return {{box.width, box.height}, seen_in_box(monitors_, s.bounds, box), largest_monitor(monitors_), s.visible != 0};
}

const PictureBox* MemorySurface::picture_box(WindowId id, std::string_view control) const {
    const WindowState* s = rt_->state(id);
    if (!s) return nullptr;
    for (size_t i = 0; i < s->controls.size(); ++i)
        if (s->controls[i].def->name == control) {
            const auto box = boxes_.find({id, i});
            return box == boxes_.end() ? nullptr : box->second.get();
        }
    return nullptr;
}

// Recorded before an answer is looked for, so a dismissed menu is listed too. The answer is not
// compared with the captions shown, and a queued nullopt dismisses the menu just as an empty queue
// does.
std::optional<std::string> MemorySurface::popup_menu(WindowId owner, const MenuDef& menu) {
    MenuShown shown{owner, {}, {}};
    collect_captions(menu.items, shown);
    menus_.push_back(std::move(shown));
    if (menu_answers_.empty()) return std::nullopt;
    std::optional<std::string> answer = std::move(menu_answers_.front());
    menu_answers_.pop_front();
    return answer;
}

std::optional<std::string> MemorySurface::run_open_dialog(const ControlDef& dialog,
                                                          const std::string& file_name) {
    dialogs_.push_back({dialog.dialog_title, dialog.filter, file_name});
    if (dialog_answers_.empty()) return std::nullopt;
    std::optional<std::string> answer = std::move(dialog_answers_.front());
    dialog_answers_.pop_front();
    return answer;
}

void MemorySurface::after_painted(WindowId, std::function<void()> task) {
    if (holding_paints_)
        after_paint_.push_back(std::move(task));
    else
        task();
}

void MemorySurface::call_later(std::chrono::milliseconds delay, std::function<void()> task) {
    // Keyed by the absolute time due: a delay of 50 at clock 100 is due at 150. Tasks due at the
    // same time keep the order they were added in.
    timers_.emplace(clock_ + delay, std::move(task));
}

void MemorySurface::run_timers(std::chrono::milliseconds elapsed) {
    const std::chrono::milliseconds until = clock_ + elapsed;
    // Each at its time, as a real clock would run it; what it starts runs too when it is due.
    while (!timers_.empty() && timers_.begin()->first <= until) {
        // now() shows a task the time it was due, but the clock is not set back for one already
        // overdue.
        clock_ = std::max(clock_, timers_.begin()->first);
        std::function<void()> task = std::move(timers_.begin()->second);
        // Taken out before it runs, as the task may add timers. From clock 0, a task due at 10
        // that asks for another 10 later has both run by run_timers(25), at 10 and 20, and the
        // clock ends at 25.
        timers_.erase(timers_.begin());
        task();
    }
    clock_ = until;
}

void MemorySurface::paint() {
    for (auto& [at, box] : boxes_) {
        if (!rt_->exists(at.first)) continue;
        const BoxView view = box_view(at.first, at.second);
        // As paints on the screen would: the part on the screen first, then the rest.
        for (int paint = 0; paint < 2; ++paint) {
            box->plan(view);
            box->finish_decoding(view);
            box->drawn_on_screen();
        }
    }
    // Moved out so that a task may queue another without changing the list being walked; one
    // queued while paints are held waits for the next paint().
    std::vector<std::function<void()>> tasks = std::move(after_paint_);
    after_paint_.clear();
    for (auto& task : tasks) task();
}

// The window as it would look: background, then each visible picture box or board back to
// front, pictures stretched to their boxes, one-pixel borders on top.
Image MemorySurface::snapshot(WindowId id) {
    const WindowState* s = rt_->state(id);
    if (!s) return {};
    Image image(std::max(s->bounds.width, 0), std::max(s->bounds.height, 0),
                s->def->background ? argb(*s->def->background) : kWindowGrey);
    for (const ControlState& c : s->controls) {
        if (!c.visible) continue;
        const Bounds b = in_window(*s, c);
        if (c.def->kind == ControlKind::DrawingBoard) {
            blit(image, c.board, b.left, b.top);
        } else if (c.def->kind == ControlKind::PictureBox) {
            // Filled before decoding, so a box whose picture does not decode still shows its
            // background.
            fill(image, b.left, b.top, b.width, b.height,
                 c.def->background ? argb(*c.def->background) : kWindowGrey);
            const Image* picture = codec_.decode(c.picture);
            if (picture && b.width > 0 && b.height > 0)
                blit(image, codec_.scale(*picture, b.width, b.height), b.left, b.top);
            if (c.def->border) frame(image, b);
        }
    }
    return image;
}

// Checks done() before each step and may return with it still false: when no window is left, or
// when the newest one survives Esc, which would otherwise repeat for ever.
void MemorySurface::run_until(const std::function<bool()>& done) {
    while (!done()) {
        if (modal_actions_.empty()) {
            // Nobody acts: the user closes the newest window with Esc.
            if (created_.empty()) return;
            const WindowId newest = created_.back();
            rt_->user_key_down(newest, 27, 0);
            if (rt_->exists(newest)) return;
            continue;
        }
        // Off the queue before it runs, since an action may queue more or enter run_until() again.
        std::function<void()> action = std::move(modal_actions_.front());
        modal_actions_.pop_front();
        action();
    }
}

namespace {
// Cancelling empties the watch the surface holds, so that nothing more reaches the program.
class HeldDownload : public Download {
public:
    explicit HeldDownload(std::shared_ptr<DownloadWatch> watch) : watch_(std::move(watch)) {}
    // Empties the watch itself, not just this pointer to it: the surface shares it, and sees the
    // download as no longer running.
    ~HeldDownload() override { *watch_ = {}; }

private:
    std::shared_ptr<DownloadWatch> watch_;
};
}  // namespace

// Both lists grow together and entries are not removed, so an index keeps meaning the same
// download after it has ended.
std::unique_ptr<Download> MemorySurface::download(const std::string& url, const DownloadLimits& limits,
                                                  DownloadWatch watch) {
    downloads_asked_.push_back({url, limits});
    download_watches_.push_back(std::make_shared<DownloadWatch>(std::move(watch)));
    return std::make_unique<HeldDownload>(download_watches_.back());
}

// The done callback doubles as the running mark; ending or cancelling clears it, and an index out
// of range counts as not running.
bool MemorySurface::download_running(size_t index) const {
    return index < download_watches_.size() && static_cast<bool>(download_watches_[index]->done);
}

void MemorySurface::download_progress(size_t index, uint64_t received, std::optional<uint64_t> total) {
    if (download_running(index)) download_watches_[index]->progress(received, total);
}

void MemorySurface::end_download(size_t index, DownloadResult result) {
    if (!download_running(index)) return;
    // Taken out first: the program may drop the download while it is told of its end.
    const std::function<void(DownloadResult)> done = std::move(download_watches_[index]->done);
    *download_watches_[index] = {};
    // By now the download no longer counts as running, so ending it again from within this call
    // does nothing.
    done(std::move(result));
}

}  // namespace vellora
