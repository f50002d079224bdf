/*
 * Puts the runtime's windows and controls on the screen as Qt widgets and hands what the user does
 * back to the runtime. Outwards, window_changed and control_changed read the runtime's state and
 * bring the matching widget in line with it. Inwards, create_window and build_control enter
 * widgets in targets_, eventFilter looks the widget up there, and route turns the Qt event into a
 * call on the runtime. live_ has a slot for a window id, and its controls keep the order of the
 * state's controls, so one index serves both. Sizes are scaled on the way out and scaled back in
 * report_system_placement.
 */
#include "platform/qt/qt_surface.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pipeline/background.h"
#include "platform/qt/picture_view.h"
#include "platform/qt/qt_codec.h"
#include "platform/qt/qt_transfer.h"
#include "platform/qt/text_fit.h"
#include "platform/qt/x11_window.h"

namespace vellora {

namespace {

constexpr int kLabelPixelSize = 11;

Bounds bounds_of(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// The length is passed along, so a text with a zero byte inside is not cut short there. Bytes that
// are not valid UTF-8 come out as replacement characters.
QString qstr(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// Shown texts break lines at "\r\n"; Qt wants "\n".
QString shown_text(const std::string& text) { return qstr(text).replace("\r\n", "\n"); }

QColor qcolor(const Rgb& c) { return QColor(c.r, c.g, c.b); }

// Adds up one flag per held modifier. Others, such as Meta or Qt's own keypad mark, add nothing,
// so the runtime gets the same state for a keypad key as for one on the main keyboard.
int modifier_state(Qt::KeyboardModifiers m) {
    return (m & Qt::ControlModifier ? kCtrl : 0) + (m & Qt::ShiftModifier ? kShift : 0) +
           (m & Qt::AltModifier ? kAlt : 0);
}

// X key codes of the main keyboard's digit row (1 to 9, then 0), its minus and equals keys.
constexpr quint32 kDigitRowFirst = 10;
constexpr quint32 kDigitRowZero = 19;
constexpr quint32 kMinusKey = 20;
constexpr quint32 kEqualsKey = 21;

// Windows virtual-key codes; the main keyboard and the keypad give different codes. The digit
// row gives its digits whatever Shift or the keyboard layout makes of them, as on Windows.
int virtual_key(const QKeyEvent* e) {
    const int key = e->key();
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    const quint32 position = e->nativeScanCode();
    // The place of the key is asked before its meaning. Shift with the first digit key arrives
    // from Qt as an exclamation mark on a US layout, but its code is 10, so the result is '1' + 0
    // = 49; code 18 gives '1' + 8, the digit 9. These tests must stay ahead of the ones on key,
    // which would see the shifted sign.
    if (!keypad && position >= kDigitRowFirst && position < kDigitRowZero)
        return '1' + static_cast<int>(position - kDigitRowFirst);
    if (!keypad && position == kDigitRowZero) return '0';
    if (!keypad && position == kMinusKey) return 189;
    if (!keypad && position == kEqualsKey) return 187;
    // Qt numbers the letters and digits by their ASCII values, which are the Windows codes too, so
    // they pass through as they are. The keypad's digits need moving: its 5 becomes 96 + 5 = 101.
    // Function keys count on from 112, so F5 is 116.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;  // 65..90
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return keypad ? 96 + (key - Qt::Key_0) : key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + (key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Minus: return keypad ? 109 : 189;
        case Qt::Key_Plus: return keypad ? 107 : 187;
        case Qt::Key_Equal: return 187;
        case Qt::Key_Asterisk: return keypad ? 106 : 0;
        case Qt::Key_Slash: return keypad ? 111 : 191;
        case Qt::Key_BracketLeft: return 219;
        case Qt::Key_BracketRight: return 221;
        case Qt::Key_Left: return 37;
        case Qt::Key_Up: return 38;
        case Qt::Key_Right: return 39;
        case Qt::Key_Down: return 40;
        case Qt::Key_PageUp: return 33;
        case Qt::Key_PageDown: return 34;
        case Qt::Key_End: return 35;
        case Qt::Key_Home: return 36;
        case Qt::Key_Insert: return 45;
        case Qt::Key_Delete: return 46;
        case Qt::Key_Escape: return 27;
        case Qt::Key_Return:
        case Qt::Key_Enter: return 13;
        case Qt::Key_Space: return 32;
        case Qt::Key_Tab: return 9;
        case Qt::Key_Backspace: return 8;
        case Qt::Key_Shift: return 16;
        case Qt::Key_Control: return 17;
        case Qt::Key_Alt: return 18;
        // Zero means the key has no code here. route then returns without consuming the event, and
        // Qt handles the key as usual.
        default: return 0;
    }
}

// A top-level window: its background colour and background picture; closing it through the
// window manager counts as Esc. A window given a drop handler takes files, picture data and
// what a web page offers, dropped on it.
class TopWindow : public QWidget {
public:
    using DropHandler = std::function<void(Transfer)>;
    // Drops are switched on just when there is a handler, so dropEvent can call on_drop_ without
    // testing it: Qt delivers no drop to a widget that does not accept them.
    TopWindow(const WindowState& s, Codec& codec, std::function<void()> on_close, DropHandler on_drop)
        : on_close_(std::move(on_close)), on_drop_(std::move(on_drop)) {
        if (s.def->background) background_ = qcolor(*s.def->background);
        set_background_picture(s.background_picture, codec);
        setAcceptDrops(static_cast<bool>(on_drop_));
    }
    // A picture that does not decode clears the old one. The view shares its pixels with the
    // codec's image, so copy() gives the window pixels of its own, which it can paint however long
    // that image lasts.
    void set_background_picture(const Picture& picture, Codec& codec) {
        const Image* image = codec.decode(picture);
        background_picture_ = image ? qimage_view(*image).copy() : QImage();
        update();
    }

protected:
    // The colour goes down first and the picture over it, unscaled from the top left corner, so
    // the colour shows where the picture ends or is see-through.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (background_.isValid()) painter.fillRect(rect(), background_);
        if (!background_picture_.isNull()) painter.drawImage(0, 0, background_picture_);
    }
    // Ignoring the event keeps Qt from hiding the window by itself. on_close_ reports an Esc
    // press, and whether the window goes is up to what the runtime does with that key.
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        on_close_();
    }
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (takes_drop(e->mimeData())) e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override {
        // The mime data belongs to the drag and may be gone once this handler returns, so what it
        // holds is taken out now and travels inside the timer's task. The window is the timer's
        // context: if it is deleted before the task runs, the task is dropped with it.
        Transfer dropped = dropped_transfer(e->mimeData());
        if (dropped.empty()) return;
        e->acceptProposedAction();
        // After the drop has ended: opening may ask with a dialog, and the source waits.
        QTimer::singleShot(0, this, [this, dropped = std::move(dropped)] { on_drop_(dropped); });
    }

private:
    // Stays invalid when the definition names no colour, and paintEvent then fills nothing.
    QColor background_;
    QImage background_picture_;
    std::function<void()> on_close_;
    DropHandler on_drop_;
};

// A label gets its text once it shows: laying out a long text costs a start-up many
// milliseconds for a label nobody sees yet (the shortcut list).
void show_label_text(QLabel* label, const ControlState& c) {
    // A hidden label keeps its old text, so whoever shows it must call this first, as
    // control_changed does before setVisible.
    if (c.visible == 0) return;
    const QString text = shown_text(c.title);
    // Setting a text lays the label out anew, so an unchanged one is left alone.
    if (label->text() != text) label->setText(text);
}

// Items with items of their own become submenus, filled by the same function to whatever depth
// they go. The separator test comes first, so an item captioned "-" is a line even if it has
// items.
void add_items(QMenu& menu, const std::vector<MenuItemDef>& items) {
    for (const MenuItemDef& item : items) {
        if (item.caption == "-") {
            menu.addSeparator();
        } else if (!item.items.empty()) {
            add_items(*menu.addMenu(qstr(item.caption)), item.items);
        } else {
            QAction* action = menu.addAction(qstr(item.caption));
            // popup_menu answers with this data, so the runtime gets the caption back as its
            // definition spells it, whatever the shown text looks like.
            action->setData(qstr(item.caption));
            action->setVisible(item.visible);
            action->setEnabled(item.enabled);
            action->setCheckable(item.checkable);
            action->setChecked(item.checked);
        }
    }
}

// "label|pattern|label|pattern" as Qt name filters that show just the labels; "*.*" means
// every file.
QStringList name_filters(const std::string& filter) {
    // "Pictures|*.png|All|*.*" gives "Pictures (*.png)" and "All (*)". Empty parts are kept by
    // split, so labels and patterns stay paired. A last label without a pattern is left out, and
    // an empty filter gives an empty list. To Qt "*.*" would ask for a dot in the name, hence the
    // plain "*".
    QStringList parts = qstr(filter).split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1] == "*.*" ? QString("*") : parts[i + 1];
        filters << parts[i] + " (" + pattern + ")";
    }
    return filters;
}

}  // namespace

// Windows laid out around text grow with the text scale; the others keep the program's pixels one
// to one.
double QtSurface::scale_of(WindowId id) const { return state(id).def->sized_for_text ? text_scale_ : 1.0; }

namespace {
// Rounds to the nearest pixel, halves away from zero: 33 at 1.25 is 41.25 and gives 41, while 10
// gives 12.5 and so 13.
int scaled(int v, double scale) { return static_cast<int>(std::lround(v * scale)); }
}  // namespace

// Labels over a picture carry text alone, so they grow with the texts wherever they lie.
QRect QtSurface::shown_control(WindowId id, const ControlState& c) const {
    const double scale = c.def->kind == ControlKind::TransparentLabel ? text_scale_ : scale_of(id);
    const Bounds& b = c.bounds;
    return QRect(scaled(b.left, scale), scaled(b.top, scale), std::max(scaled(b.width, scale), 0),
                 std::max(scaled(b.height, scale), 0));
}

// The program's values may be 0 or negative; X shows at least one pixel.
// The picture window keeps its size, however large: its box draws only what the screen shows.
// Any other window reaches no further than the desktop's far edges: the effects window is twice
// as wide as the picture, and its memory would be 512 MB beside an 8192-pixel picture.
QRect QtSurface::shown_window(WindowId id) const {
    // Position is left unscaled; just the size grows. With a desktop that ends at 1920, a window
    // at 100 gets at most 1820 pixels of width. One that starts beyond the edge would get a
    // negative width here, which the final max turns into 1.
    const Bounds& b = state(id).bounds;
    const double scale = scale_of(id);
    int width = scaled(b.width, scale), height = scaled(b.height, scale);
    if (id != WindowId::Picture) {
        const Bounds desktop = rt_->desktop();
        width = std::min(width, right_of(desktop) - b.left);
        height = std::min(height, bottom_of(desktop) - b.top);
    }
    return QRect(b.left, b.top, std::max(width, 1), std::max(height, 1));
}

// The controls and the settling timer are children of their window, so Qt deletes them with it.
// Slots without a window hold null, which delete accepts.
QtSurface::~QtSurface() {
    for (Live& live : live_) delete live.window;
}

void QtSurface::create_window(WindowId id) {
    const WindowState& s = state(id);
    TopWindow::DropHandler on_drop;
    // The runtime is asked once, while the window is made. Without a listener the handler stays
    // empty and the window refuses drops.
    if (rt_->listens(id, Event::Dropped))
        on_drop = [this, id](Transfer dropped) { rt_->user_drop(id, std::move(dropped)); };
    // Code 27 is Esc, sent with no modifiers.
    auto* w = new TopWindow(s, codec_, [this, id] { rt_->user_key_down(id, 27, 0); }, std::move(on_drop));
    w->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                      (s.def->takes_focus ? Qt::WindowFlags() : Qt::WindowDoesNotAcceptFocus));
    if (!s.def->takes_focus) w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setWindowTitle(qstr(s.title));
    if (const Image* icon = codec_.decode(s.def->icon))
        w->setWindowIcon(QIcon(QPixmap::fromImage(qimage_view(*icon).copy())));
    w->setFocusPolicy(Qt::StrongFocus);
    w->setMouseTracking(true);
    w->installEventFilter(this);
    // An empty control name stands for the window itself; route relies on it to tell the window's
    // own moves and activations from those of its controls.
    targets_[w] = {id, ""};

    Live& live = live_[static_cast<size_t>(id)];
    live.window = w;
    // The window owns the timer. apply_geometry starts it anew with each placement, so it fires
    // once, kSettleTime after the last of them, and compares what was asked with what the screen
    // shows.
    live.settling = new QTimer(w);
    live.settling->setSingleShot(true);
    live.settling->setInterval(PlacementAnswers::kSettleTime);
    QObject::connect(live.settling, &QTimer::timeout, this, [this, id] { report_system_placement(id); });
    // The slots are filled with nulls first, because build_control looks in them for a parent
    // built earlier. Controls without a widget keep their null, so the numbering still matches the
    // state's.
    live.controls.assign(s.controls.size(), nullptr);
    for (size_t i = 0; i < s.controls.size(); ++i) live.controls[i] = build_control(id, s, i);
    apply_geometry(id);
    // Done after the geometry is applied, as the check judges texts by the sizes their widgets
    // have now.
    for (size_t i = 0; i < s.controls.size(); ++i) check_text_fit(id, i);
    w->winId();  // the X window exists from here on, so its properties can be set before mapping
    apply_x_state(id);
}

QWidget* QtSurface::build_control(WindowId id, const WindowState& s, size_t index) {
    const ControlState& c = s.controls[index];
    const ControlDef& def = *c.def;
    QWidget* parent = live_[static_cast<size_t>(id)].window;
    if (!def.parent.empty()) {
        // Looks among the controls before this one, so a parent must be defined ahead of its
        // children. If the name is not found, or its control has no widget, the window itself
        // becomes the parent.
        for (size_t i = 0; i < index; ++i)
            if (s.controls[i].def->name == def.parent && live_[static_cast<size_t>(id)].controls[i])
                parent = live_[static_cast<size_t>(id)].controls[i];
    }

    QWidget* widget = nullptr;
    bool mouse = false;  // its mouse events are the program's (and drag the window)
    switch (def.kind) {
        case ControlKind::PictureBox: {
            // Without a colour of its own the box takes the one its parent shows, so it blends in.
            QColor background = def.background ? qcolor(*def.background)
                                                : parent->palette().color(QPalette::Window);
            auto* view = new PictureView(parent, background, def.border, codec_);
            view->set_picture(c.picture);
            view->set_aids(c.aids);
            widget = view;
            mouse = true;
            break;
        }
        case ControlKind::TransparentLabel:
        case ControlKind::Label: {
            auto* label = new QLabel(parent);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            QFont font = label->font();
            font.setPixelSize(scaled(kLabelPixelSize, text_scale_));
            label->setFont(font);
            if (def.text_colour) {
                QPalette palette = label->palette();
                palette.setColor(QPalette::WindowText, qcolor(*def.text_colour));
                label->setPalette(palette);
            }
            if (def.kind == ControlKind::TransparentLabel) {
                // Text over the picture: the picture beneath keeps the mouse.
                label->setAttribute(Qt::WA_TransparentForMouseEvents);
            } else {
                mouse = true;
            }
            show_label_text(label, c);
            widget = label;
            break;
        }
        case ControlKind::Button: {
            auto* button = new QPushButton(shown_text(c.caption), parent);
            // A click must not draw the keyboard focus away from the window, whose event filter
            // hands keys to the runtime.
            button->setFocusPolicy(Qt::NoFocus);
            if (def.align == Align::Left) button->setStyleSheet("text-align: left; padding-left: 4px;");
            // The click handler keeps its own copy of the name, as it lives as long as the button
            // and def is just a reference.
            std::string name = def.name;
            QObject::connect(button, &QPushButton::clicked, this,
                             [this, id, name] { rt_->user_button_click(id, name); });
            widget = button;
            break;
        }
        case ControlKind::GroupBox:
            widget = new QGroupBox(parent);
            mouse = true;
            break;
        case ControlKind::EditBox: {
            auto* edit = new QPlainTextEdit(shown_text(def.text), parent);
            edit->setReadOnly(true);
            edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            edit->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
            QPalette palette = edit->palette();
            if (def.text_colour) palette.setColor(QPalette::Text, qcolor(*def.text_colour));
            if (def.background) palette.setColor(QPalette::Base, qcolor(*def.background));
            edit->setPalette(palette);
            widget = edit;
            break;
        }
        case ControlKind::DrawingBoard: {
            auto* board = new BoardView(parent);
            // The board gets the address of the pixels in the control's state rather than a copy.
            // A Picture change therefore sends no pixels for it; control_changed just asks the
            // widget to repaint.
            board->set_pixels(&c.board);
            widget = board;
            mouse = true;
            break;
        }
        case ControlKind::OpenDialog:
            // Has no widget until it is run: run_open_dialog builds the dialog from the definition
            // when it is needed.
            return nullptr;
    }
    widget->setGeometry(shown_control(id, c));
    widget->setVisible(c.visible != 0);
    widget->setObjectName(QString::fromStdString(def.name));
    // Mouse tracking makes Qt report moves with no button held. Buttons and edit boxes are watched
    // too, but handle the mouse themselves. Labels over a picture get neither filter nor target,
    // since the mouse passes through them.
    if (mouse) {
        widget->setMouseTracking(true);
        widget->installEventFilter(this);
        targets_[widget] = {id, def.name};
    } else if (def.kind != ControlKind::TransparentLabel) {
        widget->installEventFilter(this);  // keys only, such as Esc
        targets_[widget] = {id, def.name};
    }
    return widget;
}

void QtSurface::destroy_window(WindowId id) {
    Live& live = live_[static_cast<size_t>(id)];
    if (!live.window) return;
    // The entries go first, so events that still reach the widgets before Qt deletes them find no
    // target and are left to Qt. A control without a widget is a null key, and erasing that does
    // nothing.
    for (QWidget* control : live.controls) targets_.erase(control);
    targets_.erase(live.window);
    live.settling->stop();
    live.window->hide();
    live.window->removeEventFilter(this);
    live.window->deleteLater();  // it may be the widget whose event is being handled
    // From here the slot counts as not built, and a new window can be created under the same id
    // while the old one still waits for its deletion. The old timer was stopped above, so it
    // cannot report on the new window.
    live = Live{};
    if (focus_owner_ == id) focus_owner_.reset();
}

void QtSurface::apply_geometry(WindowId id) {
    Live& live = live_[static_cast<size_t>(id)];
    const QRect shown = shown_window(id);
    // The request is noted before it is made: setGeometry can send Move and Resize events at once,
    // and these lead through route to report_system_placement, which would otherwise compare them
    // with an older request. The window must exist; callers see to that.
    live.answers.asked(bounds_of(shown), std::chrono::steady_clock::now());
    live.window->setGeometry(shown);
    live.settling->start();
}

// A move or resize that the program did not make (the window manager, the keyboard, another
// program) or that the window manager made differently: the runtime takes what the screen shows.
void QtSurface::report_system_placement(WindowId id) {
    Live& live = live_[static_cast<size_t>(id)];
    QWidget* w = live.window;
    // A hidden window has no placement on the screen worth reporting, and without a position from
    // X the report is skipped too.
    if (!w || !w->isVisible()) return;
    const std::optional<QPoint> at = x11::root_position(w);
    if (!at) return;
    const QRect shown(*at, w->size());
    if (!live.answers.is_news(bounds_of(shown), bounds_of(shown_window(id)), std::chrono::steady_clock::now()))
        return;
    // Undoes shown_window for the size alone: at a scale of 1.25 a width of 500 goes back as 400.
    // The position was never scaled and passes as it is.
    const double scale = scale_of(id);
    rt_->system_placed_window(id, {shown.x(), shown.y(), scaled(shown.width(), 1 / scale),
                                   scaled(shown.height(), 1 / scale)});
}

void QtSurface::apply_x_state(WindowId id) {
    const WindowState& s = state(id);
    QWidget* w = live_[static_cast<size_t>(id)].window;
    x11::set_opacity(w, s.shown_opacity());
    x11::set_input_transparent(w, s.transparent_for_input());
    if (!s.def->in_taskbar) x11::skip_taskbar(w);
}

void QtSurface::window_changed(WindowId id, WindowChange change) {
    QWidget* w = live_[static_cast<size_t>(id)].window;
    if (!w) return;
    const WindowState& s = state(id);
    switch (change) {
        case WindowChange::Geometry:
            apply_geometry(id);
            break;
        case WindowChange::Visible:
            if (s.visible) {
                // The answers are told before show(), whose events may already ask them. Geometry
                // and X properties follow once the window is up, and the focus comes last, because
                // X does not give it to a window that is not mapped.
                live_[static_cast<size_t>(id)].answers.mapped();
                w->show();
                apply_geometry(id);
                apply_x_state(id);  // a re-created X window has lost them
                take_focus_if_owner(id);
            } else {
                w->hide();
            }
            break;
        case WindowChange::Title:
            w->setWindowTitle(qstr(s.title));
            break;
        case WindowChange::AlwaysOnTop:
            // The flag is changed on the living QWindow, since setWindowFlags on the widget would
            // hide it. overrideWindowFlags then just records the result, so that the widget and
            // its window agree.
            if (QWindow* handle = w->windowHandle()) {
                handle->setFlag(Qt::WindowStaysOnTopHint, s.always_on_top != 0);
                w->overrideWindowFlags(handle->flags());
            }
            apply_x_state(id);
            break;
        case WindowChange::Style:
            apply_x_state(id);
            break;
        case WindowChange::Background:
            // The cast holds because create_window puts nothing but a TopWindow in the slot.
            static_cast<TopWindow*>(w)->set_background_picture(s.background_picture, codec_);
            break;
    }
}

void QtSurface::control_changed(WindowId id, size_t index, ControlChange change) {
    const Live& live = live_[static_cast<size_t>(id)];
    if (!live.window || index >= live.controls.size() || !live.controls[index]) return;
    QWidget* widget = live.controls[index];
    const ControlState& c = state(id).controls[index];
    switch (change) {
        case ControlChange::Geometry:
            widget->setGeometry(shown_control(id, c));
            break;
        case ControlChange::Visible:
            // Text that changed while the label was hidden was not laid out, so it is brought up
            // to date before the label appears.
            if (auto* label = qobject_cast<QLabel*>(widget)) show_label_text(label, c);
            widget->setVisible(c.visible != 0);
            break;
        case ControlChange::Text:
            if (auto* label = qobject_cast<QLabel*>(widget)) show_label_text(label, c);
            if (auto* button = qobject_cast<QPushButton*>(widget))
                button->setText(shown_text(c.caption));
            if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) edit->setPlainText(shown_text(c.caption));
            break;
        case ControlChange::Picture:
            if (auto* view = dynamic_cast<PictureView*>(widget)) view->set_picture(c.picture);
            widget->update();
            break;
        case ControlChange::Aids:
            if (auto* view = dynamic_cast<PictureView*>(widget)) view->set_aids(c.aids);
            break;
    }
    // New pictures and aids leave the texts and their boxes as they were, so there is nothing to
    // measure.
    if (change != ControlChange::Picture && change != ControlChange::Aids) check_text_fit(id, index);
}

// Labels that show and buttons, as they are laid out now.
void QtSurface::check_text_fit(WindowId id, size_t index) const {
    const Live& live = live_[static_cast<size_t>(id)];
    if (!text_fit_checked() || index >= live.controls.size() || !live.controls[index]) return;
    const WindowState& s = state(id);
    if (s.controls[index].visible == 0) return;
    tell_text_fit(s.def->name, s.controls[index].def->name, *live.controls[index]);
}

void QtSurface::activate_window(WindowId id) {
    QWidget* w = live_[static_cast<size_t>(id)].window;
    if (!w) return;
    w->raise();
    w->activateWindow();
    // Set at once, without waiting for the activation event, so has_focus answers for the window
    // straight after the call. It holds even while the window is hidden, and take_focus_if_owner
    // makes good on it at showing.
    focus_owner_ = id;
}

void QtSurface::focus_window(WindowId id) {
    QWidget* w = live_[static_cast<size_t>(id)].window;
    if (!w) return;
    w->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
    focus_owner_ = id;
}

void QtSurface::take_focus_if_owner(WindowId id) {
    if (focus_owner_ == id) focus_window(id);  // asked for while hidden: X could not give it then
}

bool QtSurface::has_focus(WindowId id) const { return focus_owner_ == id; }

// Asks X who holds the input focus, whereas has_focus tells what this surface last requested or
// heard from Qt; the two can differ while a request is under way.
bool QtSurface::has_system_focus(WindowId id) const {
    const QWidget* w = live_[static_cast<size_t>(id)].window;
    return w && x11::has_input_focus(*w);
}

std::optional<std::string> QtSurface::popup_menu(WindowId, const MenuDef& def) {
    QMenu menu;
    add_items(menu, def.items);
    // exec runs an event loop of its own until the menu closes, so timers and other events are
    // handled meanwhile. Closing it without a choice returns null, and the caller gets nullopt.
    QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen) return std::nullopt;
    return utf8(chosen->data().toString());
}

namespace {
// An open dialog only opens: Qt's own would delete a file or a whole folder on Delete and one
// "Yes", and rename and make folders from its menu. Read-only, it does none of these; its menu
// keeps only what changes no file.
void offer_nothing_that_changes_files(QFileDialog& chooser) {
    chooser.setOption(QFileDialog::ReadOnly);
    // These are the names Qt gives to the parts of its own dialog. One that is not found is passed
    // over, and the read-only option still applies.
    for (const char* name : {"qt_rename_action", "qt_delete_action", "qt_new_folder_action"})
        if (QAction* action = chooser.findChild<QAction*>(name)) action->setVisible(false);
    if (QWidget* button = chooser.findChild<QWidget*>("newFolderButton")) button->hide();
}
}  // namespace

std::optional<std::string> QtSurface::run_open_dialog(const ControlDef& dialog,
                                                      const std::string& file_name) {
    QFileDialog chooser(nullptr, qstr(dialog.dialog_title));
    chooser.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Must come before offer_nothing_that_changes_files: the actions and the button it looks for
    // exist in Qt's own dialog, not in the desktop's.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setOption(QFileDialog::HideNameFilterDetails);
    offer_nothing_that_changes_files(chooser);
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList filters = name_filters(dialog.filter);
    chooser.setNameFilters(filters);
    if (!filters.isEmpty()) chooser.selectNameFilter(filters.front());
    // File names are the system's bytes, as the file system gives them.
    if (!file_name.empty()) chooser.selectFile(QFile::decodeName(QByteArray::fromStdString(file_name)));
    // Cancelling gives nullopt, whereas accepting without a file gives an empty string, so callers
    // can tell them apart.
    if (chooser.exec() != QDialog::Accepted) return std::nullopt;
    QStringList files = chooser.selectedFiles();
    return files.isEmpty() ? std::string() : QFile::encodeName(files.front()).toStdString();
}

void QtSurface::call_later(std::chrono::milliseconds delay, std::function<void()> task) {
    // The task runs on the calling thread's event loop and is tied to no object, so it is not
    // dropped when a window goes; what it captures must last until then.
    QTimer::singleShot(delay, std::move(task));
}

void QtSurface::in_background(std::function<void()> work, std::function<void()> done) {
    run_on_a_thread_of_its_own([work = std::move(work), done = std::move(done)]() mutable {
        give_way_to_the_ui();
        work();
        // Queued to the application object, so done runs on its thread after work has returned,
        // and may touch widgets. It waits there until the event loop gets to it.
        QMetaObject::invokeMethod(qApp, std::move(done), Qt::QueuedConnection);
    });
}

void QtSurface::copy_text(const std::string& text) { QGuiApplication::clipboard()->setText(qstr(text)); }

std::pair<int, int> QtSurface::pointer() const {
    const QPoint at = QCursor::pos();
    return {at.x(), at.y()};
}

// In a Wayland session the desktop's portal binds them, where it offers that: X grabs there see
// only keys typed into X windows.
std::vector<RefusedKey> QtSurface::grab_global_keys(const std::vector<GlobalKey>& keys) {
    // The index is the key's place in keys. The shortcuts for X are gathered in the same order, so
    // both ways report the same number. The portal way returns an empty list, so no refusal is
    // told there.
    const auto pressed = [this](size_t index) { rt_->user_global_key(index); };
    if (PortalShortcuts::offered()) {
        portal_shortcuts_ = std::make_unique<PortalShortcuts>(pressed);
        portal_shortcuts_->bind(keys);
        return {};
    }
    if (!global_keys_) global_keys_ = std::make_unique<x11::GlobalKeys>(pressed);
    std::vector<Shortcut> shortcuts;
    for (const GlobalKey& key : keys) shortcuts.push_back(key.keys);
    return global_keys_->grab(shortcuts);
}

// A clipboard whose texts take longer than a moment to come (a long one) is handed over once
// they have, as a drop on the picture: a paste on the picture does with it what a drop does.
Transfer QtSurface::clipboard() {
    return clipboard_reads_.read([this](Transfer came) { rt_->user_drop(WindowId::Picture, std::move(came)); });
}

std::unique_ptr<Download> QtSurface::download(const std::string& url, const DownloadLimits& limits,
                                              DownloadWatch watch) {
    // Made with the first download and shared by the later ones.
    if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
    return std::make_unique<QtDownload>(*network_, url, limits, std::move(watch));
}

void QtSurface::after_painted(WindowId id, std::function<void()> task) {
    // Waits for the next paint of the first picture box; in a window without one, the task runs on
    // the next turn of the event loop.
    std::vector<PictureView*> views = picture_views(id);
    if (views.empty())
        QTimer::singleShot(0, std::move(task));
    else
        views.front()->after_next_paint(std::move(task));
}

std::vector<PictureView*> QtSurface::picture_views(WindowId id) const {
    std::vector<PictureView*> views;
    // Empty slots and other kinds of control fail the cast and are left out.
    for (QWidget* control : live_[static_cast<size_t>(id)].controls)
        if (auto* view = dynamic_cast<PictureView*>(control)) views.push_back(view);
    return views;
}

Image QtSurface::snapshot(WindowId id) {
    QWidget* w = live_[static_cast<size_t>(id)].window;
    if (!w) return Image();
    std::vector<PictureView*> views = picture_views(id);
    // A view normally draws just the part on the screen, so it is told to decode to the end and
    // draw the whole; otherwise parts beyond the screen would be missing. The setting is taken
    // back after rendering.
    for (PictureView* view : views) {
        view->finish_decoding();
        view->set_drawing_all(true);
    }
    // Rendered straight into the runtime's image: a window as large as 8192 × 8192 is 256 MB,
    // and a grab would make it twice more on its way.
    const QSize size = w->size() * w->devicePixelRatioF();
    // The image is sized in device pixels: a window of 200 by 100 at a ratio of 1.5 gives 300 by
    // 150. The same ratio set on the QImage makes render draw at that scale. The QImage wraps
    // shot's own memory, four bytes a pixel, so shot must not be resized while it is in use.
    Image shot(size.width(), size.height());
    QImage into(reinterpret_cast<uchar*>(shot.pixels.data()), shot.width, shot.height,
                static_cast<qsizetype>(shot.width) * 4, QImage::Format_RGB32);
    into.setDevicePixelRatio(w->devicePixelRatioF());
    w->render(&into, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    for (PictureView* view : views) view->set_drawing_all(false);
    return shot;
}

std::vector<Bounds> QtSurface::monitors() const {
    std::vector<Bounds> found;
    QScreen* primary = QGuiApplication::primaryScreen();
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const Bounds b{g.x(), g.y(), g.width(), g.height()};
        // The primary screen goes to the front and the rest keep Qt's order: with the primary
        // second of three, the result is second, first, third.
        if (screen == primary)
            found.insert(found.begin(), b);
        else
            found.push_back(b);
    }
    return found;
}

std::optional<PixelSize> QtSurface::screen_beside_parts() const { return PictureView::largest_screen(); }

// The condition is tested first, so one that holds already handles no events. Otherwise the thread
// sleeps until an event comes, so whatever makes the condition true must come with one, as the
// queued end of in_background does.
void QtSurface::run_until(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void QtSurface::run_message_loop() { QApplication::exec(); }

// _Exit runs no destructors or exit handlers and writes out no buffers, so pending X requests and
// stdio output are flushed by hand first.
void QtSurface::end_process(int code) {
    x11::flush();
    std::fflush(nullptr);
    std::_Exit(code);
}

bool QtSurface::eventFilter(QObject* watched, QEvent* event) {
    auto it = targets_.find(watched);
    if (it == targets_.end()) return false;
    bool consumed = false;
    // route gets a copy of the target, because the runtime may close the window while it handles
    // the event, and destroy_window then erases the entry this iterator points to.
    route(Target(it->second), watched, event, consumed);
    return consumed;
}

void QtSurface::route(const Target& t, QObject* watched, QEvent* event, bool& consumed) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* e = static_cast<QKeyEvent*>(event);
            int key = virtual_key(e);
            if (key == 0) return;
            // Edit boxes keep their scrolling keys; everything else is the program's.
            consumed = !(qobject_cast<QPlainTextEdit*>(watched) && key != 27);
            rt_->user_key_down(t.window, key, modifier_state(e->modifiers()));
            return;
        }
        case QEvent::KeyRelease: {
            auto* e = static_cast<QKeyEvent*>(event);
            int key = virtual_key(e);
            if (key == 0) return;
            // Edit boxes see their key releases as well as the runtime does; for other widgets the
            // event ends here. A held key sends repeated presses, which the runtime gets, but
            // releases marked as repeats are held back, so it sees one release when the key really
            // comes up.
            consumed = !qobject_cast<QPlainTextEdit*>(watched);
            if (!e->isAutoRepeat()) rt_->user_key_up(t.window, key, modifier_state(e->modifiers()));
            return;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            if (qobject_cast<QPlainTextEdit*>(watched) || qobject_cast<QPushButton*>(watched)) return;
            auto* e = static_cast<QMouseEvent*>(event);
            // x and y count from the widget's corner, gx and gy from the desktop's. The latter
            // stay steady while the window itself moves under the pointer.
            const int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
            const int gx = static_cast<int>(e->globalPosition().x());
            const int gy = static_cast<int>(e->globalPosition().y());
            const int mods = modifier_state(e->modifiers());
            consumed = true;
            if (event->type() == QEvent::MouseMove) {
                rt_->user_mouse_move(t.window, t.control, x, y, mods, gx, gy,
                                     e->buttons() & Qt::LeftButton);
                return;
            }
            if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton) return;
            // Qt sends the second press of a double click as a double-click event in place of a
            // press. With the left button the runtime gets user_double_click and then a mouse up;
            // with the right one it is passed on as an ordinary second press.
            MouseButton button = e->button() == Qt::LeftButton ? MouseButton::Left : MouseButton::Right;
            if (event->type() == QEvent::MouseButtonRelease)
                rt_->user_mouse_up(t.window, t.control, button, x, y, mods);
            else if (event->type() == QEvent::MouseButtonDblClick && button == MouseButton::Left)
                rt_->user_double_click(t.window, t.control, x, y, mods);
            else
                rt_->user_mouse_down(t.window, t.control, button, x, y, mods, gx, gy);
            return;
        }
        case QEvent::Wheel: {
            auto* e = static_cast<QWheelEvent*>(event);
            consumed = true;
            // With Alt held, X11 reports the wheel on the horizontal axis.
            QPoint delta = e->angleDelta();
            rt_->user_wheel(t.window, t.control, delta.y() != 0 ? delta.y() : delta.x(),
                            modifier_state(e->modifiers()));
            return;
        }
        case QEvent::Move:
        case QEvent::Resize:
            // Controls move and resize too, but just the window's own placement matters here. A
            // move may bring parts of a large picture onto the screen, so its views draw what has
            // come into sight.
            if (!t.control.empty()) return;
            report_system_placement(t.window);
            for (PictureView* view : picture_views(t.window)) view->draw_newly_visible();
            return;
        case QEvent::WindowActivate:
            if (t.control.empty()) focus_owner_ = t.window;
            return;
        case QEvent::WindowDeactivate:
            // Cleared just when this window still owns the focus. If activate_window has already
            // named another window, the late deactivation of the old one must not wipe that out.
            if (t.control.empty() && focus_owner_ == t.window) focus_owner_.reset();
            return;
        default:
            return;
    }
}

}  // namespace vellora
