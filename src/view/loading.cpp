#include "view/loading.h"

#include <algorithm>

#include "overlay/transparency.h"
#include "platform/text.h"
#include "ui/names.h"
#include "view/folder.h"
#include "view/geometry.h"
#include "web/from_browser.h"

namespace vellora {

Picture read_usable_picture(AppState& s, const std::string& path) {
    if (s.rt.picture_file_width(path) <= 0 || s.rt.picture_file_height(path) <= 0) return {};
    return s.rt.read_picture_file(path);
}

void take_source_size(AppState& s, int width, int height) {
    if (width <= 0 || height <= 0) return;  // no proportions to take: keep those shown
    s.source_width = width;
    s.source_height = height;
    s.aspect = static_cast<float>(static_cast<double>(height) / width);
}

void measure_current_picture(AppState& s) {
    s.quarter_turns = 0;  // every picture loaded starts as its file has it
    s.unturned_picture = {};
    take_source_size(s, s.rt.picture_file_width(s.current_path),
                     s.rt.picture_file_height(s.current_path));
}

void size_window_to_box(AppState& s) {
    WindowProps window = s.rt.window(PictureWindow);
    ControlProps box = s.rt.control(PictureWindow, 图片框1);
    const int width = window.width(), height = window.height();
    window.set_width(box.width());
    window.set_height(box.height());
    // A window that already had the box's size raised no size change: fit here instead, or a
    // magnified box would stay where it stood and fit_width would keep a stale width.
    if (window.width() == width && window.height() == height) fit_picture_to_window(s);
}

namespace {
// The picture's own size, or the largest that keeps both sides within the bound.
void size_box_to_source(AppState& s) {
    ControlProps box = s.rt.control(PictureWindow, 图片框1);
    const int width = std::min(s.source_width, widest_for_picture(s));
    box.set_width(width);
    box.set_height(height_at_width(s, width));
}
}  // namespace

void show_at_source_size(AppState& s, const Picture& picture) {
    ControlProps box = s.rt.control(PictureWindow, 图片框1);
    size_box_to_source(s);
    size_window_to_box(s);
    box.set_picture(picture);
    s.loaded_picture = box.picture();
}

namespace {
void show_chosen(AppState& s, const std::string& chosen, const Picture& picture) {
    cancel_fetch(s);  // the picture chosen last wins over one still coming
    s.effect_kind = 0;
    s.current_path = chosen;
    measure_current_picture(s);
    show_at_source_size(s, picture);
    s.alpha = 255;
    s.folder_list.clear();
    build_folder_list(s);
}
}  // namespace

void open_picture(AppState& s) {
    ControlProps dialog = s.rt.control(PictureWindow, 通用对话框1);
    for (;;) {
        if (!s.current_path.empty()) dialog.set_file_name(s.current_path);
        if (!s.rt.run_open_dialog(PictureWindow, 通用对话框1)) {
            if (s.current_path.empty()) s.rt.exit_program(0);
            return;
        }
        std::string chosen = dialog.file_name();
        if (chosen.empty()) {
            s.effect_kind = 0;
            s.current_path.clear();
            continue;
        }
        Picture picture = read_usable_picture(s, chosen);
        if (picture.empty()) continue;  // no picture: ask again, nothing changed
        show_chosen(s, chosen, picture);
        return;
    }
}

bool show_chosen_picture(AppState& s, const std::string& path) {
    if (!file_exists(path)) return false;
    Picture picture = read_usable_picture(s, path);
    if (picture.empty()) return false;
    show_chosen(s, path, picture);
    return true;
}

bool load_current_picture(AppState& s) {
    if (!file_exists(s.current_path)) {
        open_picture(s);
        return true;
    }
    Picture picture = read_usable_picture(s, s.current_path);
    if (picture.empty()) return false;
    measure_current_picture(s);
    ControlProps box = s.rt.control(PictureWindow, 图片框1);
    box.set_width(s.fit_width);
    box.set_height(height_at_width(s, box.width()));
    size_window_to_box(s);
    box.set_picture(picture);
    s.loaded_picture = box.picture();
    return true;
}

void restore_picture(AppState& s) {
    ControlProps box = s.rt.control(PictureWindow, 图片框1);
    box.set_picture(s.loaded_picture);
    // Measured from the file again; a file gone since falls back to the size it had.
    int width = s.rt.picture_file_width(s.current_path);
    s.rt.window(PictureWindow).set_width(width > 0 ? width : s.source_width);
    box.set_left(0);
    box.set_top(0);
    size_box_to_source(s);
    apply_opacity(s, s.alpha);
}

}  // namespace vellora
