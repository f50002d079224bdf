#include "ui/language.h"

#include "app/settings.h"
#include "help/help_window.h"
#include "practice/session.h"
#include "sampler/loupe.h"
#include "ui/definitions.h"
#include "ui/names.h"
#include "ui/texts.h"
#include "ui/wiring.h"

namespace vellora {

namespace {
constexpr std::string_view kSettingName = "language";

// Made anew from the new definitions: the picture window as leaving click-through makes it, the
// help window as opened; the review, a session's passing look back, goes.
void remake_open_windows(AppState& s) {
    stop_sampling(s);
    if (s.rt.exists(ReviewWindow)) close_review(s);
    if (s.rt.exists(HelpWindow)) {
        s.rt.destroy_window(HelpWindow);
        open_help_window(s);
    }
    if (s.rt.exists(PictureWindow) && s.click_through == 0) {
        WindowProps picture = s.rt.window(PictureWindow);
        s.saved_bounds = {picture.left(), picture.top(), picture.width(), picture.height()};
        s.rt.destroy_window(PictureWindow);
        s.rt.load_window(PictureWindow, false);
    }
}
}  // namespace

void start_language(AppState& s) {
    if (!s.language_asked.empty() && choose_language(s.language_asked)) {
        save_setting(s, kSettingName, s.language_asked);
        return;
    }
    const std::optional<std::string> kept = setting_value(read_settings(s), kSettingName);
    if (!kept || !choose_language(*kept)) choose_language(languages().front().code);
}

void switch_language(AppState& s, std::string_view code) {
    if (code == current_language().code || !choose_language(code)) return;
    save_setting(s, kSettingName, code);
    define_windows_and_menus(s.rt);
    wire_menus(s);
    remake_open_windows(s);
}

}  // namespace vellora
