#include "view/brief_line.h"

#include "ui/names.h"

namespace vellora {

void show_brief_line(AppState& s, const std::string& text, std::chrono::milliseconds shown_for) {
    if (!s.rt.exists(PictureWindow)) return;
    ControlProps line = s.rt.control(PictureWindow, 取色提示);
    line.set_title(text);
    line.set_visible(1);
    const int shown = ++s.brief_line_shows;
    s.rt.after(shown_for, [&s, shown] {
        if (s.brief_line_shows == shown) s.rt.control(PictureWindow, 取色提示).set_visible(0);
    });
}

}  // namespace vellora
