#include "view/folder.h"

#include "input/key_codes.h"
#include "platform/files.h"
#include "platform/text.h"
#include "ui/names.h"
#include "view/loading.h"

namespace vellora {

bool has_listed_extension(std::string_view name) {
    std::string last = text_right(name, 3);
    return last == "jpg" || last == "bmp";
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

void scan_folder(AppState& s) {
    constexpr int64_t kListedAbove = 500;  // bytes
    for (std::string name = s.rt.find_first(s.folder_path + "*.*"); !name.empty();
         name = s.rt.find_next()) {
        if (!has_listed_extension(name)) continue;
        std::string path = s.folder_path + name;
        if (file_size(path) > kListedAbove) s.folder_list.push_back(path);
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
