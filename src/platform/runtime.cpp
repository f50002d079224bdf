#include "platform/runtime.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "pipeline/picture_file.h"
#include "pipeline/picture_levels.h"

namespace vellora {

namespace {

// Whether a left press here may start dragging the whole window. A kind not listed, including one
// added later, does not.
bool is_draggable(const ControlState* control) {
    if (!control) return true;  // the window's own background
    switch (control->def->kind) {
        case ControlKind::PictureBox:
        case ControlKind::TransparentLabel:
        case ControlKind::Label:
        case ControlKind::GroupBox:
            return true;
        default:
            return false;
    }
}

constexpr uint32_t kBoardBackground = 0xFFF0F0F0u;

// What counts as a monitor when the system reports none.
constexpr Bounds kOneScreen{0, 0, 1920, 1080};

// How soon the system must put a window back for that to count as refusing a correction.
constexpr std::chrono::seconds kRefusalTime{1};

// Draws image at the board's top-left corner, unscaled, over a cleared board; each pixel is
// written once (a window-sized board is up to 256 MB).
void paint_board(Image& board, const Image* image) {
    const int w = image ? std::min(board.width, image->width) : 0;
    const int h = image ? std::min(board.height, image->height) : 0;
    for (int y = 0; y < board.height; ++y) {
        uint32_t* row = board.row(y);
        // Without an image, or below it, nothing is covered and the row is all background. A board
        // 100 wide with an image 60 wide gets 60 copied pixels and 40 filled ones.
        const int covered = y < h ? w : 0;
        if (covered > 0) std::copy_n(image->row(y), covered, row);
        std::fill(row + covered, row + board.width, kBoardBackground);
    }
}

// Keeps the pixels both sizes share, from the top-left corner. From 100×50 to 80×60, 80×50 pixels
// are copied and the ten new rows are background. A negative size counts as 0. Both images are in
// memory until the move.
void resize_board(Image& board, int width, int height) {
    Image next(std::max(width, 0), std::max(height, 0), kBoardBackground);
    int w = std::min(next.width, board.width);
    int h = std::min(next.height, board.height);
    for (int y = 0; y < h; ++y) std::copy_n(board.row(y), w, next.row(y));
    board = std::move(next);
}

// The item of that caption, in the items or their submenus, as const as the items are.
template <typename Items>
auto find_item(Items& items, std::string_view caption) -> decltype(&items.front()) {
    for (auto& item : items) {
        if (item.caption == caption) return &item;
        if (auto* inner = find_item(item.items, caption)) return inner;
    }
    return nullptr;
}

}  // namespace

// An unknown name gives null here, whereas Runtime::control_state() throws for it.
const ControlState* WindowState::control(std::string_view name) const {
    for (const ControlState& c : controls)
        if (c.def->name == name) return &c;
    return nullptr;
}

// ---- window properties ----

Bounds WindowProps::bounds() const {
    const WindowState* s = rt_.state(id_);
    return s ? s->bounds : Bounds{};
}
int WindowProps::visible() const {
    const WindowState* s = rt_.state(id_);
    return s ? s->visible : 0;
}
std::string WindowProps::title() const {
    const WindowState* s = rt_.state(id_);
    return s ? s->title : std::string();
}
int WindowProps::always_on_top() const {
    const WindowState* s = rt_.state(id_);
    return s ? s->always_on_top : 0;
}
void WindowProps::set_left(int v) {
    Bounds b = bounds();
    b.left = v;
    rt_.write_window_bounds(id_, b);
}
void WindowProps::set_top(int v) {
    Bounds b = bounds();
    b.top = v;
    rt_.write_window_bounds(id_, b);
}
void WindowProps::set_width(int v) {
    Bounds b = bounds();
    b.width = v;
    rt_.write_window_bounds(id_, b);
}
void WindowProps::set_height(int v) {
    Bounds b = bounds();
    b.height = v;
    rt_.write_window_bounds(id_, b);
}
void WindowProps::set_visible(int v) {
    WindowState* s = rt_.live(id_);
    int next = v ? 1 : 0;
    if (!s || s->visible == next) return;
    s->visible = next;
    rt_.surface_.window_changed(id_, WindowChange::Visible);
}
void WindowProps::set_title(const std::string& v) {
    WindowState* s = rt_.live(id_);
    if (!s || s->title == v) return;
    s->title = v;
    rt_.surface_.window_changed(id_, WindowChange::Title);
}
void WindowProps::set_always_on_top(int v) {
    WindowState* s = rt_.live(id_);
    int next = v ? 1 : 0;
    if (!s || s->always_on_top == next) return;
    s->always_on_top = next;
    rt_.surface_.window_changed(id_, WindowChange::AlwaysOnTop);
}
void WindowProps::set_background_picture(const Picture& v) {
    WindowState* s = rt_.live(id_);
    if (!s || s->background_picture.same_as(v)) return;
    s->background_picture = v;
    rt_.surface_.window_changed(id_, WindowChange::Background);
}

// ---- control properties ----

ControlState* ControlProps::state() const { return rt_.control_state(id_, name_); }
// A closed window reads as empty bounds, but a name the live window does not have throws from
// control_state(). The other getters here follow the same rule.
Bounds ControlProps::bounds() const {
    ControlState* c = state();
    return c ? c->bounds : Bounds{};
}
int ControlProps::visible() const {
    ControlState* c = state();
    return c ? c->visible : 0;
}
std::string ControlProps::title() const {
    ControlState* c = state();
    return c ? c->title : std::string();
}
std::string ControlProps::caption() const {
    ControlState* c = state();
    return c ? c->caption : std::string();
}
std::string ControlProps::file_name() const {
    ControlState* c = state();
    return c ? c->file_name : std::string();
}
Picture ControlProps::picture() const {
    ControlState* c = state();
    return c ? c->picture : Picture();
}
// The surface knows a control by its place in the window's list, found here from the pointer: the
// third control gives 2. Callers make sure first that the control exists, since c is used
// unchecked.
void ControlProps::changed(ControlChange change) const {
    const WindowState* s = rt_.state(id_);
    ControlState* c = state();
    rt_.surface_.control_changed(id_, static_cast<size_t>(c - s->controls.data()), change);
}
void ControlProps::set_left(int v) {
    Bounds b = bounds();
    b.left = v;
    rt_.write_control_bounds(id_, name_, b);
}
void ControlProps::set_top(int v) {
    Bounds b = bounds();
    b.top = v;
    rt_.write_control_bounds(id_, name_, b);
}
void ControlProps::set_width(int v) {
    Bounds b = bounds();
    b.width = v;
    rt_.write_control_bounds(id_, name_, b);
}
void ControlProps::set_height(int v) {
    Bounds b = bounds();
    b.height = v;
    rt_.write_control_bounds(id_, name_, b);
}
void ControlProps::set_visible(int v) {
    ControlState* c = state();
    int next = v ? 1 : 0;
    if (!c || c->visible == next) return;
    c->visible = next;
    changed(ControlChange::Visible);
}
void ControlProps::set_title(const std::string& v) {
    ControlState* c = state();
    if (!c || c->title == v) return;
    c->title = v;
    changed(ControlChange::Text);
}
void ControlProps::set_caption(const std::string& v) {
    ControlState* c = state();
    if (!c || c->caption == v) return;
    c->caption = v;
    changed(ControlChange::Text);
}
void ControlProps::set_file_name(const std::string& v) {
    // The surface is not told; the name is passed to it when the open dialog runs.
    if (ControlState* c = state()) c->file_name = v;
}
void ControlProps::set_picture(const Picture& v) {
    ControlState* c = state();
    if (!c) return;
    c->picture = v;
    // A board takes the picture into its own pixels, and whatever was drawn there before is lost.
    if (c->def->kind == ControlKind::DrawingBoard) paint_board(c->board, rt_.decode(v));
    changed(ControlChange::Picture);
}

void ControlProps::set_aids(const PictureAids& v) {
    ControlState* c = state();
    if (!c || c->aids == v) return;
    c->aids = v;
    changed(ControlChange::Aids);
}

PictureAids ControlProps::aids() const {
    const ControlState* c = state();
    return c ? c->aids : PictureAids{};
}

// ---- runtime ----

Runtime::Runtime(Surface& surface, Codec& codec) : surface_(surface), codec_(codec) {
    // Done in the body, when the members are built, since the surface receives the runtime itself.
    surface_.attach(*this);
}

Runtime::~Runtime() = default;

// A window built from an earlier definition keeps it until it goes.
void Runtime::define_window(WindowDef def) {
    const size_t i = index(def.id);
    defs_[i] = std::make_shared<const WindowDef>(std::move(def));
}

// The menu's items offered before go with their handlers.
void Runtime::define_menu(MenuDef def) {
    std::erase_if(menus_, [&](const MenuDef& m) { return m.id == def.id; });
    std::erase_if(menu_handlers_, [&](const auto& entry) { return entry.first.first == def.id; });
    menus_.push_back(std::move(def));
}

const MenuDef* Runtime::menu(MenuId id) const {
    for (const MenuDef& m : menus_)
        if (m.id == id) return &m;
    return nullptr;
}

void Runtime::check_menu_item(MenuId id, std::string_view caption, bool checked) {
    for (MenuDef& m : menus_)
        if (MenuItemDef* item = m.id == id ? find_item(m.items, caption) : nullptr) item->checked = checked;
}

// An empty control name stands for the window itself. Setting a handler for the same window,
// control and event replaces the earlier one.
void Runtime::on(WindowId window, std::string_view control, Event event, EventHandler handler) {
    handlers_[HandlerKey{window, std::string(control), event}] = std::move(handler);
}

void Runtime::on_menu(MenuId menu, std::string_view caption, std::function<void()> handler) {
    menu_handlers_[{menu, std::string(caption)}] = std::move(handler);
}

void Runtime::set_exit_routine(std::function<void()> routine) { exit_routine_ = std::move(routine); }

// An event without a handler is dropped. The handler may write properties, and so raise further
// events before this returns.
void Runtime::raise(WindowId id, std::string_view control, Event event, const EventArgs& args) {
    auto it = handlers_.find(HandlerKey{id, std::string(control), event});
    if (it != handlers_.end()) it->second(args);
}

// Null means the window is gone, which callers must expect; a wrong name in a live window is a
// programming error and throws.
ControlState* Runtime::control_state(WindowId id, std::string_view name) {
    WindowState* s = live(id);
    if (!s) return nullptr;
    for (ControlState& c : s->controls)
        if (c.def->name == name) return &c;
    throw std::logic_error("no control " + std::string(name) + " in window " + s->def->name);
}

// The handle is compared, not followed, so callers come here before they read handle->window.
WindowState* Runtime::live(NativeHandle handle) const {
    for (const auto& w : windows_)
        if (w && w->handle.get() == handle) return w.get();
    return nullptr;
}

void Runtime::write_window_bounds(WindowId id, Bounds next) {
    WindowState* s = live(id);
    // Writing the bounds a window already has stops here, which ends the round when a handler
    // answers an event by writing the same place again.
    if (!s || s->bounds == next) return;
    // Kept as a copy, because a handler below may destroy the state s points to. Going from 0,0 at
    // 100×50 to 10,0 at the same size raises Moved alone.
    Bounds old = s->bounds;
    s->bounds = next;
    surface_.window_changed(id, WindowChange::Geometry);
    if (old.width != next.width || old.height != next.height) raise(id, "", Event::SizeChanged);
    if (old.left != next.left || old.top != next.top) raise(id, "", Event::Moved);
}

void Runtime::write_control_bounds(WindowId id, std::string_view name, Bounds next) {
    ControlState* c = control_state(id, name);
    if (!c || c->bounds == next) return;
    const bool resized = c->bounds.width != next.width || c->bounds.height != next.height;
    c->bounds = next;
    // A board's pixels change only with its size: a window-sized board is up to 256 MB.
    if (c->def->kind == ControlKind::DrawingBoard && resized) resize_board(c->board, next.width, next.height);
    ControlProps(*this, id, name).changed(ControlChange::Geometry);
}

void Runtime::take_new_definition(WindowId id) {
    WindowState* s = live(id);
    const std::shared_ptr<const WindowDef> now = defs_[index(id)];
    if (!s || !now || now == s->kept_def || now->controls.size() != s->controls.size()) return;
    const std::shared_ptr<const WindowDef> was = s->kept_def;
    s->kept_def = now;
    s->def = now.get();
    if (s->title == was->title && s->title != now->title) {
        s->title = now->title;
        surface_.window_changed(id, WindowChange::Title);
    }
    for (size_t i = 0; i < s->controls.size(); ++i) {
        ControlState& c = s->controls[i];
        const std::string& old_text = was->controls[i].text;
        const std::string& new_text = now->controls[i].text;
        c.def = &now->controls[i];
        bool changed = false;
        for (std::string* text : {&c.title, &c.caption})
            if (*text == old_text && *text != new_text) {
                *text = new_text;
                changed = true;
            }
        if (changed) surface_.control_changed(id, i, ControlChange::Text);
    }
}

void Runtime::load_window(WindowId id, bool modal) {
    if (exists(id)) {
        activate_window(id);
        focus_window(id);
        return;
    }
    auto s = std::make_unique<WindowState>();
    s->kept_def = defs_[index(id)];
    const WindowDef& def = *s->kept_def;
    s->def = &def;
    s->bounds = def.bounds;
    s->visible = def.visible ? 1 : 0;
    s->title = def.title;
    s->background_picture = def.background_picture;
    s->handle = std::make_unique<NativeWindow>(NativeWindow{this, id});
    for (const ControlDef& cd : def.controls) {
        ControlState c;
        c.def = &cd;
        c.bounds = cd.bounds;
        c.visible = cd.visible ? 1 : 0;
        c.title = cd.text;
        c.caption = cd.text;
        c.picture = cd.picture;
        if (cd.kind == ControlKind::DrawingBoard) {
            c.board = Image(cd.bounds.width, cd.bounds.height, kBoardBackground);
            paint_board(c.board, decode(cd.picture));
        }
        s->controls.push_back(std::move(c));
    }
    windows_[index(id)] = std::move(s);
    surface_.create_window(id);
    raise(id, "", Event::Created);
    if (!exists(id)) return;
    if (state(id)->visible) {
        surface_.window_changed(id, WindowChange::Visible);
        activate_window(id);
        focus_window(id);
    }
    if (modal) {
        modal_.push_back(id);
        surface_.run_until([this, id] { return !exists(id); });
        modal_.pop_back();
    }
}

void Runtime::destroy_window(WindowId id) {
    WindowState* s = live(id);
    if (!s || s->being_destroyed) return;
    // Set before the event, so a handler that closes the same window again returns at once instead
    // of recursing.
    s->being_destroyed = true;
    raise(id, "", Event::BeingDestroyed);
    // A drag left standing would go on writing to a window that no longer exists.
    if (drag_ && drag_->window == id) drag_.reset();
    surface_.destroy_window(id);
    // The state goes last: the BeingDestroyed handler and the surface can still read it.
    windows_[index(id)].reset();
}

void Runtime::activate_window(WindowId id) {
    if (exists(id)) surface_.activate_window(id);
}

void Runtime::focus_window(WindowId id) {
    if (exists(id)) surface_.focus_window(id);
}

bool Runtime::has_focus(WindowId id) const { return exists(id) && surface_.has_focus(id); }

bool Runtime::has_system_focus(WindowId id) const { return exists(id) && surface_.has_system_focus(id); }

NativeHandle Runtime::native_handle(WindowId id) {
    WindowState* s = live(id);
    return s ? s->handle.get() : nullptr;
}

void Runtime::popup_menu(WindowId owner, MenuId id) {
    const MenuDef* def = menu(id);
    if (!def || !exists(owner)) return;
    // The surface reports the chosen caption, not an item, so the item is looked up again to check
    // that it may act. One that opens a submenu has no action of its own.
    std::optional<std::string> chosen = surface_.popup_menu(owner, *def);
    if (!chosen) return;
    const MenuItemDef* item = find_item(def->items, *chosen);
    if (!item || !item->visible || !item->enabled || !item->items.empty()) return;
    auto it = menu_handlers_.find({id, *chosen});
    if (it != menu_handlers_.end()) it->second();
}

bool Runtime::run_open_dialog(WindowId window, std::string_view dialog) {
    ControlState* c = control_state(window, dialog);
    if (!c) return false;
    std::optional<std::string> chosen = surface_.run_open_dialog(*c->def, c->file_name);
    if (!chosen) return false;
    // The window may have closed while the dialog was open, so the control is looked up again. The
    // result stays true, since a file was chosen.
    if ((c = control_state(window, dialog))) c->file_name = *chosen;
    return true;
}

void Runtime::read_ahead(std::vector<std::string> paths, int box_width, WindowId shown_in) {
    const WindowState* s = state(shown_in);
    const Bounds screens = desktop();
    // The desktop's area seen from the window's top-left corner: for a window at 100,50 and a
    // desktop of 1920×1080 at 0,0 it starts at -100,-50 with its size unchanged.
    const std::optional<Bounds> screens_from_box =
        s ? std::optional(Bounds{screens.left - s->bounds.left, screens.top - s->bounds.top, screens.width, screens.height})
          : std::nullopt;
    read_ahead_.read(std::move(paths), box_width, surface_.screen_beside_parts(), screens_from_box);
}

std::vector<Bounds> Runtime::monitors() const {
    std::vector<Bounds> found = surface_.monitors();
    // The list is never empty, so callers always have a monitor to choose from.
    if (found.empty()) found.push_back(kOneScreen);
    return found;
}

Bounds Runtime::monitor_of(WindowId id) const {
    const WindowState* s = state(id);
    return monitor_holding(monitors(), s ? s->bounds : Bounds{});
}

// Only regular files are opened: a FIFO, a device or a socket could block for ever.
int Runtime::picture_file_width(const std::string& path) {
    // A width of 0 stands for no such file or one the codec cannot measure.
    auto size = file_exists(path) ? codec_.measure(path) : std::nullopt;
    return size ? size->width : 0;
}

int Runtime::picture_file_height(const std::string& path) {
    auto size = file_exists(path) ? codec_.measure(path) : std::nullopt;
    return size ? size->height : 0;
}

Picture Runtime::read_picture_file(const std::string& path) {
    // When nothing usable was read ahead, the file is read here and the caller waits for it.
    if (std::optional<Picture> ready = read_ahead_.take(path)) return *ready;
    return read_picture(codec_, path);
}

Picture Runtime::turned_picture(const Picture& picture, int quarter_turns, int box_width) {
    const Image* whole = picture.image();
    std::optional<Image> decoded;
    if (!whole) {
        const std::optional<PixelSize> source = codec_.measure_picture(picture);
        if (!source) return picture;
        // The box in the picture's own orientation: turned a quarter, its width lies along the
        // picture's height.
        const int64_t width = std::max(box_width, 1);
        const PixelSize box = quarter_turns % 2 != 0
                                  ? PixelSize{static_cast<int>(std::max<int64_t>(1, width * source->width / source->height)),
                                              static_cast<int>(width)}
                                  : PixelSize{static_cast<int>(width),
                                              static_cast<int>(std::max<int64_t>(1, width * source->height / source->width))};
        decoded = codec_.decode_picture_part(picture, whole_reduction(*source, box), {});
        if (!decoded) return picture;
        whole = &*decoded;
    }
    return Picture::from_image(turned(*whole, quarter_turns));
}

uint32_t Runtime::board_get_pixel(WindowId id, std::string_view board, int x, int y) {
    const Image* image = board_pixels(id, board);
    // A point off the board, or a closed window, reads as 0.
    return image && image->contains(x, y) ? colour_word_of(image->at(x, y)) : 0;
}

void Runtime::board_set_pixel(WindowId id, std::string_view board, int x, int y, uint32_t colour) {
    Image* image = board_pixels(id, board);
    if (image && image->contains(x, y)) image->row(y)[x] = argb_of(colour);
}

// Points into the window's state, so the result must not be kept beyond a call that may close the
// window.
Image* Runtime::board_pixels(WindowId id, std::string_view board) {
    ControlState* c = control_state(id, board);
    return c ? &c->board : nullptr;
}

Picture Runtime::board_picture(WindowId id, std::string_view board) {
    const Image* image = board_pixels(id, board);
    return image ? Picture::from_image(*image) : Picture();
}

Picture Runtime::window_snapshot(NativeHandle handle) {
    WindowState* s = live(handle);
    if (!s) return {};
    return Picture::from_image(surface_.snapshot(handle->window));
}

void Runtime::exit_program(int code) {
    if (!exit_routine_ran_) {
        // Set before the routine runs, so a routine that itself calls exit_program() goes straight
        // on to ending the process instead of running again.
        exit_routine_ran_ = true;
        if (exit_routine_) exit_routine_();
    }
    surface_.end_process(code);
    std::abort();  // not reached: ending the process does not return
}

void* Runtime::system_window(NativeHandle handle) const {
    return live(handle) ? surface_.system_window(handle->window) : nullptr;
}

int32_t Runtime::ex_style(NativeHandle handle) const {
    const WindowState* s = live(handle);
    return s ? s->ex_style : 0;
}

void Runtime::set_ex_style(NativeHandle handle, int32_t style) {
    WindowState* s = live(handle);
    if (!s || s->ex_style == style) return;
    s->ex_style = style;
    surface_.window_changed(handle->window, WindowChange::Style);
}

void Runtime::set_layered_alpha(NativeHandle handle, uint8_t alpha) {
    WindowState* s = live(handle);
    if (!s) return;
    // Unlike the style above, the alpha is passed on even when it is unchanged.
    s->layered_alpha = alpha;
    surface_.window_changed(handle->window, WindowChange::Style);
}

// ---- user input ----

bool Runtime::accepts_input(WindowId id) const {
    // While modal windows are open, the one opened last alone takes input: if A opens B, A is
    // blocked until B closes.
    return exists(id) && (modal_.empty() || modal_.back() == id);
}

void Runtime::user_key_down(WindowId id, int key, int modifiers) {
    if (!accepts_input(id)) return;
    constexpr int kEscape = 27;
    if (key == kEscape) {
        const bool takes_escape = id == WindowId::Picture || id == WindowId::Marker;
        if (takes_escape && escape_taker_ && escape_taker_()) return;
        // Every window closes on Esc but the red dot, which stands for the program all run long.
        if (id != WindowId::Marker) destroy_window(id);
        return;
    }
    raise(id, "", Event::KeyDown, {.key = key, .modifiers = modifiers});
}

void Runtime::user_global_key(size_t index) {
    if (modal_.empty() && global_key_) global_key_(index);
}

void Runtime::user_key_up(WindowId id, int key, int modifiers) {
    if (accepts_input(id)) raise(id, "", Event::KeyUp, {.key = key, .modifiers = modifiers});
}

void Runtime::user_mouse_down(WindowId id, std::string_view control, MouseButton button, int x,
                              int y, int modifiers, int screen_x, int screen_y) {
    const WindowState* s = state(id);
    // accepts_input() has to be asked first: it is false for a window that does not exist, and s
    // is null then. The other mouse methods rely on the same order.
    if (!accepts_input(id) || s->transparent_for_input()) return;
    activate_window(id);
    focus_window(id);
    EventArgs args{.modifiers = modifiers, .x = x, .y = y};
    if (button == MouseButton::Right) {
        raise(id, control, Event::RightDown, args);
        return;
    }
    // Worked out before the handler runs, because s may not survive it.
    bool draggable = is_draggable(control.empty() ? nullptr : s->control(control));
    raise(id, control, Event::LeftDown, args);
    // The drag begins after the handler, which may have closed, moved or held the window. Its
    // start is therefore the position the handler left.
    if (draggable && (s = state(id)) && !s->held_in_place)
        drag_ = Drag{id, screen_x, screen_y, s->bounds.left, s->bounds.top};
}

void Runtime::user_mouse_up(WindowId id, std::string_view control, MouseButton button, int x, int y,
                            int modifiers) {
    const WindowState* s = state(id);
    // Ahead of the checks, so that a release ends the drag even where the window no longer accepts
    // input.
    if (button == MouseButton::Left) drag_.reset();
    if (!accepts_input(id) || s->transparent_for_input()) return;
    if (button == MouseButton::Left)
        raise(id, control, Event::LeftUp, {.modifiers = modifiers, .x = x, .y = y});
}

void Runtime::user_mouse_move(WindowId id, std::string_view control, int x, int y, int modifiers,
                              int screen_x, int screen_y, bool left_held) {
    // The release may have happened where it was not reported; a move without the button held ends
    // the drag.
    if (drag_ && !left_held) drag_.reset();
    if (drag_) {
        // Positions are reckoned from the start of the drag, so missed moves do not add up:
        // pressed at 500,300 with the window at 100,50, a pointer at 520,290 puts it at 120,40. A
        // copy is used because set_left() raises Moved, whose handler may end the drag; the top is
        // then left alone.
        Drag d = *drag_;
        WindowProps w = window(d.window);
        w.set_left(d.start_left + (screen_x - d.start_screen_x));
        if (drag_) w.set_top(d.start_top + (screen_y - d.start_screen_y));
        return;
    }
    const WindowState* s = state(id);
    if (!accepts_input(id) || s->transparent_for_input()) return;
    raise(id, control, Event::MouseMove, {.modifiers = modifiers, .x = x, .y = y});
}

void Runtime::user_double_click(WindowId id, std::string_view control, int x, int y,
                                int modifiers) {
    const WindowState* s = state(id);
    if (!accepts_input(id) || s->transparent_for_input()) return;
    raise(id, control, Event::DoubleClick, {.modifiers = modifiers, .x = x, .y = y});
}

void Runtime::user_wheel(WindowId id, std::string_view control, int delta, int modifiers) {
    const WindowState* s = state(id);
    if (!accepts_input(id) || s->transparent_for_input()) return;
    EventArgs args{.modifiers = modifiers, .delta = delta};
    // The wheel goes to the control and then to the window as well, unlike the other mouse events,
    // which go to one of them. The control's handler may close the window in between.
    if (!control.empty()) raise(id, control, Event::Wheel, args);
    if (exists(id)) raise(id, "", Event::Wheel, args);
}

void Runtime::user_button_click(WindowId id, std::string_view control) {
    if (accepts_input(id)) raise(id, control, Event::Clicked);
}

void Runtime::hold_in_place(WindowId id, bool held) {
    if (WindowState* s = live(id)) s->held_in_place = held;
    // Holding a window also ends a drag already under way, not just later ones.
    if (held && drag_ && drag_->window == id) drag_.reset();
}

void Runtime::user_drop(WindowId id, Transfer dropped) {
    if (!accepts_input(id) || dropped.empty()) return;
    EventArgs args;
    args.dropped = std::move(dropped);
    raise(id, "", Event::Dropped, args);
}

void Runtime::system_placed_window(WindowId id, Bounds shown) {
    WindowState* s = live(id);
    // A report of the place the window already has needs no answer, and one that arrives during
    // closing is ignored.
    if (!s || s->being_destroyed || s->bounds == shown) return;
    const auto now = std::chrono::steady_clock::now();
    // Say the system shows the window at 0,0 and a handler moves it to 10,0: 0,0 is remembered as
    // refused. If 0,0 is reported again within a second, it is accepted; later, the handlers get
    // another try.
    if (s->correction && s->correction->refused == shown && now - s->correction->at < kRefusalTime) {
        // The rules moved it, the system put it back: what the screen shows wins, without
        // running the rules into the same answer again.
        s->correction.reset();
        // Written directly, so that no event is raised and the surface is not asked to move the
        // window again.
        s->bounds = shown;
        return;
    }
    s->correction.reset();
    write_window_bounds(id, shown);
    // Bounds that differ from those just written mean a handler has moved or resized the window in
    // answer.
    if ((s = live(id)) && !(s->bounds == shown)) s->correction = WindowState::Correction{shown, now};
}

void Runtime::end_session() {
    // Runs before the exit routine, which exit_program() calls. The process then ends with code 0,
    // so this does not return.
    if (session_end_) session_end_();
    exit_program(0);
}

}  // namespace vellora
