#include "ui/language.h"

#include "app/lifecycle.h"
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

// The picture and the red dot take the new texts where they are, the picture as it shows; the
// help window is opened anew, its panels shut; the review, a session's passing look back, goes.
void show_open_windows_anew(AppState& s) {
    stop_sampling(s);
    if (s.rt.exists(ReviewWindow)) close_review(s);
    if (s.rt.exists(HelpWindow)) {
        s.rt.destroy_window(HelpWindow);
        open_help_window(s);
    }
    for (WindowId id : {MarkerWindow, PictureWindow, EffectsWindow}) s.rt.take_new_definition(id);
    if (s.rt.exists(PictureWindow) && s.titled_size.first > 0) show_picture_title(s);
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
    show_open_windows_anew(s);
}

}  // namespace vellora
