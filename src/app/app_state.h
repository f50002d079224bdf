// The one state record every handler reads and writes.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pipeline/image.h"
#include "platform/runtime.h"
#include "shortcuts/shortcut_settings.h"

namespace vellora {

struct SavedBounds {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;  // 0: nothing saved yet
    int32_t height = 0;
};

// A timed practice session: the folder's pictures, each shown for its schedule's time.
struct PracticeSession {
    struct Drawn {
        std::string path;
        std::chrono::milliseconds time{0};
    };
    bool running = false;
    bool paused = false;
    int schedule = 1;             // the menu's schedule started last; at first 1 分钟
    size_t schedule_from = 0;     // the position the schedule was chosen at
    std::vector<std::string> pictures;  // the list the rounds are shuffled from
    std::vector<std::string> order;     // shown and coming, round after round
    size_t position = 0;                // order[position] shows
    std::chrono::milliseconds whole{0};  // the shown picture's time
    std::chrono::milliseconds left{0};
    std::chrono::milliseconds ticked_at{0};
    int generation = 0;     // a tick of an earlier session does nothing
    std::vector<Drawn> drawn;
    std::mt19937 random{std::random_device{}()};
    // The review window: the thumbnail pressed, and where the window was then.
    int pressed = -1;
    int pressed_left = 0, pressed_top = 0;
    std::vector<std::string> reviewed;  // the thumbnails' pictures, in their order
    int reviews = 0;                    // reviews opened: the history's totals go to the newest only
};

struct AppState {
    explicit AppState(Runtime& runtime) : rt(runtime) {}

    Runtime& rt;  // the window runtime the handlers work through

    int32_t picture_window_closed = 0;
    int32_t click_through = 0;
    SavedBounds saved_bounds;
    int32_t source_width = 0;
    int32_t source_height = 0;
    int32_t alpha = 0;
    int32_t ex_style = 0;
    std::vector<std::string> folder_list;  // 1-based positions: entry i is folder_list[i - 1]
    bool folder_list_pending = false;      // to be listed once the picture is on the screen
    bool step_through_all = false;         // every kind of picture listed, of any size (step_through = all)
    int32_t folder_index = 0;
    std::string current_path;
    std::string path_to_open;  // given on the command line or dropped on the red dot: shown next
    std::string language_asked;  // on the command line: the interface's language from now on
    float aspect = 0.0f;  // source_height / source_width, kept at 32-bit precision
    std::pair<int32_t, int32_t> titled_size;  // the picture size the picture window's title names
    int32_t effect_kind = 0;
    Picture effect_source;
    Picture effect_result;
    int32_t effect_toggle = 0;
    Picture loaded_picture;
    int32_t slash_pos = 0;
    std::string folder_path;
    int32_t avoid_mode = 0;
    int32_t fit_width = 0;
    int32_t show_loaded = 0;
    int32_t effect_pixel = 0;
    int32_t thanks_open = 0;
    int32_t guide_open = 0;

    // Drawing aids, kept for the run.
    int32_t grid_kind = 0;      // PictureAids::Grid
    int32_t value_levels = 0;   // 0, 2, 3 or 5
    int32_t window_locked = 0;  // 1: the user cannot move or resize the window
    int32_t padlock_shows = 0;  // counts the padlock's showings, so that only the last one hides it
    int32_t quarter_turns = 0;  // the shown picture turned clockwise from its file; 0 after a load
    Picture unturned_picture;   // the loaded picture as its file has it, while turned

    // The colour sampler: on, the pixels of the file it read last (kept while it samples), the
    // pointer's place in the picture box.
    struct SampledPixels {
        Picture picture;
        Bounds part;  // of the file
        std::shared_ptr<const Image> pixels;
    };
    bool sampling = false;
    SampledPixels sampled;
    int pointer_x = 0, pointer_y = 0;

    int brief_line_shows = 0;  // counts the brief line's showings, so that only the last one hides it

    // A picture being fetched from the web, and how far it has come in thousandths, as the
    // picture box's bar or the red dot's pie shows it.
    struct WebFetch {
        std::unique_ptr<Download> running;
        int progress = 0;
    };
    WebFetch fetch;
    int marker_pie = -1;  // the percent of its pie the red dot shows light; -1: the plain red dot

    // Timed practice, and what the picture box shows of it.
    PracticeSession practice;
    int32_t countdown = -1;  // thousandths of the time left; -1: no countdown
    bool countdown_ends = false;

    // The global shortcuts grabbed: each one's action (GlobalAction) and keys; for the help
    // window, those the desktop refused and why, and keys the settings give to more than one action.
    struct RefusedShortcut {
        GlobalAction action;
        Shortcut keys;
        KeyRefusal why;
    };
    std::vector<int> global_actions;
    std::vector<Shortcut> global_keys;
    std::vector<RefusedShortcut> refused_global_keys;
    std::vector<SharedShortcut> shared_global_keys;

    // Said once a run on standard error: a file of the program's could not be written (or read).
    bool last_file_unwritten_told = false;
    bool settings_unwritten_told = false;
    bool history_unwritten_told = false;
};

// Switches hold 0 or 1 and flip as (value AND 1) XOR 1.
inline int32_t flipped(int32_t value) { return (value & 1) ^ 1; }

}  // namespace vellora
