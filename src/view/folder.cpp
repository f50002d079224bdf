#include "view/folder.h"

#include <algorithm>

#include "app/settings.h"
#include "input/key_codes.h"
#include "platform/files.h"
#include "platform/text.h"
#include "ui/names.h"
#include "ui/texts.h"
#include "view/loading.h"

namespace vellora {

namespace {
constexpr std::string_view kStepThroughSetting = "step_through";
constexpr std::string_view kStepThroughAll = "all";
constexpr std::string_view kStepThroughJpgAndBmp = "jpg bmp";  // as the settings file is made with

// The kinds the pipeline decodes: JPEG, PNG, WebP, GIF, TIFF and BMP.
constexpr std::string_view kPictureExtensions[] = {"jpg", "jpeg", "jpe",  "jfif", "png", "webp",
                                                   "gif", "tif",  "tiff", "bmp",  "dib"};

bool listed_as_jpg_or_bmp(std::string_view name, const std::string& path) {
    constexpr int64_t kListedAbove = 500;  // bytes
    return has_listed_extension(name) && file_size(path) > kListedAbove;
}

bool listed_as_any_picture(std::string_view name, const std::string& path) {
    return has_picture_extension(name) && file_exists(path);
}
}  // namespace

bool has_listed_extension(std::string_view name) {
    std::string last = text_right(name, 3);
    return last == "jpg" || last == "bmp";
}

bool has_picture_extension(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view extension = name.substr(dot + 1);
    return std::ranges::any_of(kPictureExtensions, [&](std::string_view kind) { return same_letters(extension, kind); });
}

void read_step_through_setting(AppState& s) {
    const std::optional<std::string> kept = setting_value(read_settings(s), kStepThroughSetting);
    s.step_through_all = kept && same_letters(*kept, kStepThroughAll);
}

void show_step_through_check(AppState& s) {
    s.rt.check_menu_item(PictureMenu, text(Text::StepThroughAll), s.step_through_all);
}

void toggle_step_through(AppState& s) {
    s.step_through_all = !s.step_through_all;
    save_setting(s, kStepThroughSetting, s.step_through_all ? kStepThroughAll : kStepThroughJpgAndBmp);
    show_step_through_check(s);
    s.folder_list.clear();
    build_folder_list(s);
}

void build_folder_list(AppState& s) {
    s.folder_list_pending = false;
    s.slash_pos = reverse_find(s.current_path, std::string_view(&kPathSeparator, 1));
    s.folder_path = text_left(s.current_path, s.slash_pos);
    scan_folder(s);
    find_folder_index(s);
    read_neighbours_ahead(s);
}

void list_folder_after_painted(AppState& s) {
    s.folder_list_pending = true;
    s.rt.after_painted(PictureWindow, [&s] { list_folder_if_pending(s); });
}

void list_folder_if_pending(AppState& s) {
    if (s.folder_list_pending) build_folder_list(s);
}

// The pictures an arrow key shows next, read in the background at the width they will have.
void read_neighbours_ahead(AppState& s) {
    const int count = static_cast<int>(s.folder_list.size());
    if (count <= 1 || s.folder_index < 1) return;
    const auto entry = [&](int index) { return s.folder_list[static_cast<size_t>((index + count - 1) % count)]; };
    std::vector<std::string> paths{entry(s.folder_index + 1)};
    if (count > 2) paths.push_back(entry(s.folder_index - 1));
    s.rt.read_ahead(std::move(paths), s.fit_width, PictureWindow);
}

// In the order the search gives the names: byte order.
void scan_folder(AppState& s) {
    const auto listed = s.step_through_all ? listed_as_any_picture : listed_as_jpg_or_bmp;
    for (std::string name = s.rt.find_first(s.folder_path + "*.*"); !name.empty();
         name = s.rt.find_next()) {
        std::string path = s.folder_path + name;
        if (listed(name, path)) s.folder_list.push_back(std::move(path));
    }
    s.rt.find_close();
}

void find_folder_index(AppState& s) {
    for (size_t i = 0; i < s.folder_list.size(); ++i) {
        if (s.folder_list[i] == s.current_path) {
            s.folder_index = static_cast<int32_t>(i + 1);
            return;
        }
    }
    // Not listed (another extension, too small): steps start from the list's ends.
    s.folder_index = 0;
}

void step_folder(AppState& s, int key) {
    list_folder_if_pending(s);
    const int count = static_cast<int>(s.folder_list.size());
    if (count <= 1) return;
    int step = key == kKeyLeft ? -1 : key == kKeyRight ? 1 : 0;
    if (step == 0) return;
    const int32_t start_index = s.folder_index;
    const std::string start_path = s.current_path;
    // A listed file that no longer decodes is passed over, at most once round the list.
    for (int tries = 0; tries < count; ++tries) {
        s.folder_index += step;
        if (s.folder_index < 1) s.folder_index = count;
        if (s.folder_index > count) s.folder_index = 1;
        s.current_path = s.folder_list[static_cast<size_t>(s.folder_index - 1)];
        if (load_current_picture(s)) {
            // The new neighbours are read once the step is on the screen, not against its frame.
            s.rt.after_painted(PictureWindow, [&s] { read_neighbours_ahead(s); });
            return;
        }
    }
    s.folder_index = start_index;
    s.current_path = start_path;
}

}  // namespace vellora
