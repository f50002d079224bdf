/*
 * Runs the help window, whose guide and thanks panels are never open together. The flags
 * guide_open and thanks_open in AppState say which one is open, and each toggle reads its own
 * flag, rearranges the controls to match and flips the flag last. Opening one panel also closes
 * the other, with its caption and flag.
 */
#include "help/help_window.h"

#include "shortcuts/global_keys.h"
#include "ui/names.h"
#include "ui/texts.h"

namespace vellora {

namespace {
constexpr int kCollapsedHeight = 174;
constexpr int kExpandedHeight = 431;
constexpr int kThanksButtonTop = 146;
// 254 lower than the collapsed place, leaving room for the guide text between the buttons.
constexpr int kThanksButtonBelowGuide = 400;
}  // namespace

void open_help_window(AppState& s) { s.rt.load_window(HelpWindow, false); }

void on_help_created(AppState& s) {
    // The flags outlive the window, so values left by an earlier help window are cleared before a
    // toggle reads them.
    s.guide_open = 0;
    s.thanks_open = 0;
    // Global shortcuts not taken are told of first.
    if (const std::string untaken = untaken_shortcuts_lines(s); !untaken.empty())
        s.rt.control(HelpWindow, 操作说明编辑框).set_caption(untaken + "\r\n" + text(Text::Instructions));
}

void toggle_guide_panel(AppState& s) {
    WindowProps help = s.rt.window(HelpWindow);
    ControlProps guide_button = s.rt.control(HelpWindow, 操作说明按钮);
    ControlProps thanks_button = s.rt.control(HelpWindow, 特别鸣谢按钮);
    if (s.guide_open == 1) {
        s.rt.control(HelpWindow, 操作说明编辑框).set_visible(0);
        help.set_height(kCollapsedHeight);
        thanks_button.set_top(kThanksButtonTop);
        guide_button.set_caption(text(Text::GuideClosed));
    } else {
        // Coming from the open thanks panel the height stays 431; the text boxes swap and the
        // thanks button moves from 146 to 400.
        help.set_height(kExpandedHeight);
        s.rt.control(HelpWindow, 操作说明编辑框).set_visible(1);
        s.rt.control(HelpWindow, 特别鸣谢编辑框).set_visible(0);
        thanks_button.set_top(kThanksButtonBelowGuide);
        guide_button.set_caption(text(Text::GuideOpen));
        thanks_button.set_caption(text(Text::ThanksClosed));
        s.thanks_open = 0;
    }
    s.guide_open = flipped(s.guide_open);
}

void toggle_thanks_panel(AppState& s) {
    WindowProps help = s.rt.window(HelpWindow);
    ControlProps guide_button = s.rt.control(HelpWindow, 操作说明按钮);
    ControlProps thanks_button = s.rt.control(HelpWindow, 特别鸣谢按钮);
    if (s.thanks_open == 1) {
        s.rt.control(HelpWindow, 特别鸣谢编辑框).set_visible(0);
        help.set_height(kCollapsedHeight);
        thanks_button.set_top(kThanksButtonTop);
        thanks_button.set_caption(text(Text::ThanksClosed));
    } else {
        help.set_height(kExpandedHeight);
        s.rt.control(HelpWindow, 操作说明编辑框).set_visible(0);
        s.rt.control(HelpWindow, 特别鸣谢编辑框).set_visible(1);
        // The button goes back up here, since an open guide would have left it at 400.
        thanks_button.set_top(kThanksButtonTop);
        thanks_button.set_caption(text(Text::ThanksOpen));
        guide_button.set_caption(text(Text::GuideClosed));
        s.guide_open = 0;
    }
    s.thanks_open = flipped(s.thanks_open);
}

// Leaves the panel flags as they are; on_help_created resets them for the next window.
void close_help_window(AppState& s) { s.rt.destroy_window(HelpWindow); }

}  // namespace vellora
