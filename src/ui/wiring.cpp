/*
 * Connects the runtime's events to the program's functions. Two constant tables pair window events
 * and menu captions with plain function pointers; build_program and wire_menus walk them and
 * register a small closure for each row, adding by loop the items whose number comes from a list
 * or a constant. When an event arrives, the runtime calls the closure, which passes the one shared
 * AppState to the handler. The closures hold that state by reference, so it must outlive them. The
 * language has to be chosen before menus are wired, since captions are looked up at that moment.
 */
#include "ui/wiring.h"

#include "aids/drawing_aids.h"
#include "app/lifecycle.h"
#include "effects/effects.h"
#include "effects/pixel_pass.h"
#include "help/help_window.h"
#include "input/keys.h"
#include "input/mouse.h"
#include "overlay/click_through.h"
#include "overlay/stacking.h"
#include "overlay/transparency.h"
#include "practice/schedule.h"
#include "practice/session.h"
#include "sampler/loupe.h"
#include "shortcuts/global_keys.h"
#include "ui/definitions.h"
#include "ui/language.h"
#include "ui/names.h"
#include "ui/texts.h"
#include "view/folder.h"
#include "view/geometry.h"
#include "view/incoming.h"
#include "view/loading.h"
#include "web/from_browser.h"

namespace vellora {

namespace {

using Handler = void (*)(AppState&, const EventArgs&);

// Adapts a function that needs only the state to the Handler signature, dropping the event's
// arguments. The function is a template argument, not a stored value, so each use yields an
// ordinary function whose address fits in the table.
template <void (*F)(AppState&)>
void plain(AppState& s, const EventArgs&) {
    F(s);
}

// One event of one control, or of the window as a whole when control is kWindowItself. The handler
// is a bare function pointer, so a lambda in the table may not capture anything; what it needs
// arrives through the state and the event's arguments. control only views its name, which must
// live as long as the table.
struct EventRow {
    WindowId window;
    std::string_view control;
    Event event;
    Handler handler;
};

// Events not listed here are ignored.
const EventRow kEventTable[] = {
    {MarkerWindow, kWindowItself, Event::Created, plain<on_marker_created>},
    {MarkerWindow, kWindowItself, Event::RightDown, plain<popup_marker_menu>},
    {MarkerWindow, kWindowItself, Event::Moved, plain<on_marker_moved>},
    {MarkerWindow, kWindowItself, Event::DoubleClick, plain<show_picture_by_double_click>},
    {MarkerWindow, kWindowItself, Event::KeyDown,
     [](AppState& s, const EventArgs& e) { on_marker_key_down(s, e.key); }},
    {MarkerWindow, kWindowItself, Event::Dropped,
     [](AppState& s, const EventArgs& e) { take_transfer(s, MarkerWindow, e.dropped); }},

    {PictureWindow, kWindowItself, Event::Created, plain<on_picture_created>},
    {PictureWindow, kWindowItself, Event::SizeChanged, plain<fit_picture_to_window>},
    {PictureWindow, kWindowItself, Event::Wheel,
     [](AppState& s, const EventArgs& e) { on_picture_wheel(s, e.delta, e.modifiers); }},
    {PictureWindow, kWindowItself, Event::BeingDestroyed, plain<on_picture_destroyed>},
    {PictureWindow, kWindowItself, Event::KeyDown,
     [](AppState& s, const EventArgs& e) { on_picture_key_down(s, e.key, e.modifiers); }},
    {PictureWindow, kWindowItself, Event::KeyUp,
     [](AppState& s, const EventArgs& e) { on_picture_key_up(s, e.key); }},
    {PictureWindow, kWindowItself, Event::Dropped,
     [](AppState& s, const EventArgs& e) { take_transfer(s, PictureWindow, e.dropped); }},
    {PictureWindow, kWindowItself, Event::Moved, plain<keep_window_on_screen>},
    {PictureWindow, 图片框1, Event::RightDown, plain<on_picture_right_down>},
    {PictureWindow, 图片框1, Event::MouseMove,
     [](AppState& s, const EventArgs& e) { on_picture_mouse_move(s, e.x, e.y, e.modifiers); }},
    {PictureWindow, 图片框1, Event::DoubleClick,
     [](AppState& s, const EventArgs& e) { on_picture_double_click(s, e.modifiers); }},
    {PictureWindow, 图片框1, Event::LeftUp, plain<on_picture_left_up>},

    {HelpWindow, kWindowItself, Event::Created, plain<on_help_created>},
    {HelpWindow, 按钮2, Event::Clicked, plain<close_help_window>},
    {HelpWindow, 操作说明按钮, Event::Clicked, plain<toggle_guide_panel>},
    {HelpWindow, 特别鸣谢按钮, Event::Clicked, plain<toggle_thanks_panel>},

    {EffectsWindow, kWindowItself, Event::Created, plain<setup_effects_window>},
    {EffectsWindow, kWindowItself, Event::KeyDown,
     [](AppState& s, const EventArgs& e) { on_effects_key_down(s, e.key); }},
    {EffectsWindow, 画板1, Event::MouseMove, plain<run_effect_pass>},
    {EffectsWindow, 画板2, Event::MouseMove, plain<run_effect_pass>},

    {ReviewWindow, 回顾关闭按钮, Event::Clicked, plain<close_review>},

    // Should the window manager give the loupe the keyboard, S let go there ends it all the same.
    {LoupeWindow, kWindowItself, Event::KeyUp, [](AppState& s, const EventArgs& e) { on_picture_key_up(s, e.key); }},
};

// The caption is a Text key, not a string, so the same rows serve whichever language is current
// when wire_menus looks them up.
struct MenuRow {
    MenuId menu;
    Text caption;
    void (*handler)(AppState&);
};

// Items that share a function differ by the constant their lambda passes: TurnLeft calls
// turn_picture with -1, TurnRight with 1. RestorePicture does nothing while window_locked holds.
// The practice schedules and languages have no rows here, because wire_menus takes them from their
// own lists.
const MenuRow kMenuTable[] = {
    {MarkerMenu, Text::ShowPicture, show_picture},
    {MarkerMenu, Text::ReleaseClickThrough, release_click_through},
    {MarkerMenu, Text::QuitAltogether, quit_program},

    {PictureMenu, Text::OpenPicture, open_picture},
    {PictureMenu, Text::HidePicture, hide_picture},
    {PictureMenu, Text::RestorePicture, [](AppState& s) { if (!window_locked(s)) restore_unturned_picture(s); }},
    {PictureMenu, Text::MakeOpaque, make_opaque},
    {PictureMenu, Text::FlipHorizontal, [](AppState& s) { effect_command(s, kFlipHorizontal); }},
    {PictureMenu, Text::FlipVertical, [](AppState& s) { effect_command(s, kFlipVertical); }},
    {PictureMenu, Text::FlipBoth, [](AppState& s) { effect_command(s, kFlipBoth); }},
    {PictureMenu, Text::Desaturate, [](AppState& s) { effect_command(s, kDesaturate); }},
    {PictureMenu, Text::ClickThrough, enter_click_through},
    {PictureMenu, Text::Avoidance, toggle_avoidance},
    {PictureMenu, Text::FrontOrBack, toggle_always_on_top},
    {PictureMenu, Text::HelpItem, open_help_window},
    {PictureMenu, Text::ClosePicture, close_and_exit},
    {PictureMenu, Text::Grid, cycle_grid},
    {PictureMenu, Text::TurnLeft, [](AppState& s) { turn_picture(s, -1); }},
    {PictureMenu, Text::TurnRight, [](AppState& s) { turn_picture(s, 1); }},
    {PictureMenu, Text::LockPosition, toggle_lock},
    {PictureMenu, Text::ValueStudy, cycle_value_study},
    {PictureMenu, Text::PauseOrResume, toggle_practice_pause},
    {PictureMenu, Text::EndPractice, end_practice},
    {PictureMenu, Text::SampleColour, toggle_sampling},
    {PictureMenu, Text::StepThroughAll, toggle_step_through},
};

}  // namespace

// Needs the menus to be defined already and the language to be set. Handlers hang on the captions
// as they read now, so menus defined again in another language need this run again.
void wire_menus(AppState& s) {
    // The init-capture copies the function pointer out of the row, so the closure keeps no
    // reference to the loop variable.
    for (const MenuRow& row : kMenuTable)
        s.rt.on_menu(row.menu, text(row.caption), [&s, handler = row.handler] { handler(s); });
    // One item a schedule, and one a language.
    for (int i = 0; i < static_cast<int>(practice_schedules().size()); ++i)
        s.rt.on_menu(PictureMenu, text(practice_schedules()[static_cast<size_t>(i)].shown), [&s, i] { start_practice(s, i); });
    // Once the menu is done with: switching defines the menus and their handlers anew.
    for (const Language& language : languages())
        s.rt.on_menu(PictureMenu, language.name, [&s, code = language.code] {
            // The zero delay lets the chosen item's handler return before the switch replaces it.
            // The inner closure copies code, because the outer closure it came from may be gone by
            // then.
            s.rt.after(std::chrono::milliseconds(0), [&s, code] { switch_language(s, code); });
        });
    show_step_through_check(s);  // a menu defined anew shows it unchecked
}

// Meant to run once at the start, on a state that lives as long as the runtime's handlers. The
// steps up to wire_menus depend on their order.
void build_program(AppState& s) {
    // Comes first because the window and menu definitions and wire_menus use texts in the chosen
    // language.
    start_language(s);
    // Must precede wire_menus, which ends by showing the check mark from the value read here.
    read_step_through_setting(s);
    define_windows_and_menus(s.rt);
    for (const EventRow& row : kEventTable)
        s.rt.on(row.window, row.control, row.event,
                [&s, handler = row.handler](const EventArgs& e) { handler(s, e); });
    wire_menus(s);
    // One pair of events a thumbnail.
    for (int i = 0; i < kReviewThumbnails; ++i) {
        // The index is captured by value, so each thumbnail keeps its own number after the loop
        // variable is gone.
        s.rt.on(ReviewWindow, 缩略图[i], Event::LeftDown, [&s, i](const EventArgs&) { on_thumbnail_down(s, i); });
        s.rt.on(ReviewWindow, 缩略图[i], Event::LeftUp, [&s, i](const EventArgs&) { on_thumbnail_up(s, i); });
    }
    s.rt.on_global_key([&s](size_t index) { on_global_key(s, index); });
    // Unlike the other handlers registered here, this one returns a result: what cancel_fetch
    // reports goes back to the runtime.
    s.rt.on_escape([&s] { return cancel_fetch(s); });
    // Logging out, a signal or a lost display end the program as closing the picture does.
    s.rt.set_session_end([&s] { close_and_exit(s); });
}

}  // namespace vellora
