#include "app/lifecycle.h"

#include <cstdio>
#include <utility>

#include "aids/drawing_aids.h"
#include "overlay/transparency.h"
#include "platform/files.h"
#include "platform/user32.h"
#include "practice/session.h"
#include "sampler/loupe.h"
#include "shortcuts/global_keys.h"
#include "ui/names.h"
#include "ui/texts.h"
#include "view/folder.h"
#include "view/loading.h"

namespace vellora {

namespace {
constexpr const char* kLastFileName = "上次文件.txt";
// The most a path can take (32767 UTF-16 units on Windows, in UTF-8); a longer last-file file
// names no picture and is not read.
constexpr int64_t kLongestPath = 3 * 32767;

// The picture named by the last-file file.
std::string last_named_picture(AppState& s) {
    // A relative path is taken from the program's folder, wherever the program was started.
    return file_size(last_file_path(s)) <= kLongestPath
               ? resolved_from(s.rt.program_dir(), read_file_text(last_file_path(s)))
               : std::string();
}

// The picture the program was given to open, else the one named by the last-file file; empty
// when there is neither.
std::string picture_to_start_with(AppState& s) {
    if (!s.path_to_open.empty()) return s.path_to_open;
    return file_exists(last_file_path(s)) ? last_named_picture(s) : std::string();
}

// The picture to start with, when there is one that can be shown.
void restore_last_picture(AppState& s) {
    s.current_path = picture_to_start_with(s);
    s.path_to_open.clear();
    if (s.current_path.empty()) {
        open_picture(s);
        return;
    }
    Picture picture = read_usable_picture(s, s.current_path);
    if (picture.empty()) {
        open_picture(s);
        return;
    }
    measure_current_picture(s);
    s.titled_size = {s.source_width, s.source_height};
    show_picture_title(s);
    show_at_source_size(s, picture);
}
}  // namespace

void show_picture_title(AppState& s) {
    s.rt.window(PictureWindow)
        .set_title(text_with(Text::PictureTitle, {std::to_string(s.titled_size.first), std::to_string(s.titled_size.second)}));
}

void read_start_picture_ahead(AppState& s) {
    if (std::string first = picture_to_start_with(s); !first.empty()) s.rt.read_ahead_first(std::move(first));
}

void start_program(AppState& s) {
    remove_abandoned_writes(last_file_path(s));
    s.folder_list.clear();
    s.rt.set_exit_routine([&s] { release_state(s); });
    take_global_shortcuts(s);
    s.rt.load_window(MarkerWindow, false);
}

void on_marker_created(AppState& s) {
    s.current_path.clear();
    s.rt.load_window(PictureWindow, false);
}

void on_picture_created(AppState& s) {
    s.rt.window(MarkerWindow).set_visible(0);
    s.picture_window_closed = 0;
    NativeHandle handle = s.rt.native_handle(PictureWindow);
    s.ex_style = GetWindowLongA(handle, GWL_EXSTYLE);
    s.ex_style |= WS_EX_LAYERED;
    SetWindowLongA(handle, GWL_EXSTYLE, s.ex_style);
    apply_opacity(s, s.alpha != 0 ? s.alpha : 255);

    restore_last_picture(s);

    WindowProps window = s.rt.window(PictureWindow);
    if (s.saved_bounds.width != 0) {
        window.set_left(s.saved_bounds.left);
        window.set_top(s.saved_bounds.top);
        window.set_width(s.saved_bounds.width);
        window.set_height(s.saved_bounds.height);
    }
    if (s.current_path.empty()) {
        ControlProps box = s.rt.control(PictureWindow, 图片框1);
        box.set_width(345);
        box.set_height(504);
        window.set_width(345);
        window.set_height(504);
    }
    s.alpha = 255;
    s.click_through = 0;
    if (s.folder_list.empty()) list_folder_after_painted(s);
    apply_drawing_aids(s);
    show_pause_mark_or_nothing(s);
}

void on_picture_destroyed(AppState& s) {
    stop_sampling(s);
    s.rt.window(MarkerWindow).set_visible(1);
    end_practice_if_closed(s);
    write_last_file(s);
    s.picture_window_closed = 1;
    WindowProps window = s.rt.window(PictureWindow);
    s.saved_bounds = {window.left(), window.top(), window.width(), window.height()};
}

namespace {
// Beside the program, as a portable copy keeps it; in the user's own folder when the program's
// folder cannot be written (an installed copy).
std::string last_file_folder(const AppState& s) {
    const std::string& beside = s.rt.program_dir();
    return folder_writable(beside) || s.rt.config_dir().empty() ? beside : s.rt.config_dir();
}
}  // namespace

std::string last_file_path(const AppState& s) {
    return last_file_folder(s) + kPathSeparator + kLastFileName;
}

namespace {
// Once a run: a picture the next start will not find again is worth a word, not a stream of them.
void tell_last_file_unwritten(AppState& s, const std::string& path, const std::string& why) {
    if (s.last_file_unwritten_told) return;
    s.last_file_unwritten_told = true;
    std::fprintf(stderr, "vellora: the picture shown last cannot be remembered: %s could not be written: %s\n",
                 path.c_str(), why.c_str());
}
}  // namespace

void write_last_file(AppState& s) {
    // Until a picture has been shown, the file keeps naming the one shown before: a path given
    // to open that held no picture must not take its place.
    if (s.loaded_picture.empty()) return;
    const std::string folder = last_file_folder(s);
    if (folder != s.rt.program_dir()) make_folders(folder);
    const std::string path = folder + kPathSeparator + kLastFileName;
    if (const WriteOutcome outcome = write_file_text(path, s.current_path); !outcome) {
        tell_last_file_unwritten(s, path, outcome.why);
        // A picture window made again in this run restores what the file could not take.
        s.path_to_open = s.current_path;
    }
}

void close_and_exit(AppState& s) {
    record_practice_on_exit(s);
    write_last_file(s);
    s.rt.exit_program(0);
}

void quit_program(AppState& s) { s.rt.exit_program(0); }

void release_state(AppState& s) {
    s.folder_list.clear();
    s.folder_list.shrink_to_fit();
    s.current_path.clear();
    s.effect_source = {};
    s.effect_result = {};
    s.loaded_picture = {};
    s.folder_path.clear();
}

}  // namespace vellora
