#include "practice/session.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "aids/drawing_aids.h"
#include "input/key_codes.h"
#include "overlay/click_through.h"
#include "platform/files.h"
#include "practice/schedule.h"
#include "ui/definitions.h"
#include "ui/names.h"
#include "ui/texts.h"
#include "view/folder.h"
#include "view/loading.h"

namespace vellora {

namespace {
using std::chrono::milliseconds;

// The countdown moves on this often.
constexpr milliseconds kTick{100};
// A tick later than this found a program that did not run meanwhile (the machine slept): that
// time is not the user's drawing time.
constexpr milliseconds kLongestTick{2000};
// The bar's warning colour, for the last seconds.
constexpr milliseconds kEnding{5000};
// A picture skipped sooner than this was not drawn.
constexpr milliseconds kLeastDrawn{1000};
constexpr const char* kHistoryName = "练习记录.txt";

const Schedule& schedule_of(const PracticeSession& p) {
    return practice_schedules()[static_cast<size_t>(p.schedule)];
}

// The shown position's time by the schedule, counted from where it was chosen.
std::optional<milliseconds> time_of_position(const PracticeSession& p) {
    if (const auto time = time_at(schedule_of(p), p.position - p.schedule_from)) return milliseconds(*time);
    return std::nullopt;
}

// Rounds added until the order reaches the position, each beginning with another picture than
// the one before it.
void grow_order(AppState& s, size_t position) {
    PracticeSession& p = s.practice;
    while (position >= p.order.size() && !p.pictures.empty()) {
        const std::vector<std::string> round =
            shuffled_round(p.pictures, p.order.empty() ? s.current_path : p.order.back(), p.random);
        p.order.insert(p.order.end(), round.begin(), round.end());
    }
}

void read_next_ahead(AppState& s) {
    PracticeSession& p = s.practice;
    if (!p.running) return;
    grow_order(s, p.position + 1);
    if (p.position + 1 < p.order.size() && p.order[p.position + 1] != s.current_path)
        s.rt.read_ahead({p.order[p.position + 1]}, s.fit_width, PictureWindow);
}

// As an arrow step shows a picture; nothing changed when it does not show.
bool show_session_picture(AppState& s, const std::string& path) {
    const std::string was_path = s.current_path;
    const int32_t was_index = s.folder_index;
    s.current_path = path;
    find_folder_index(s);  // arrow steps after the session go on from here
    if (file_exists(path) && load_current_picture(s)) {
        s.rt.after_painted(PictureWindow, [&s] { read_next_ahead(s); });
        return true;
    }
    s.current_path = was_path;
    s.folder_index = was_index;
    return false;
}

// Shows the picture at the position; one gone or no picture any more leaves the session, and
// the next takes its place. False when no picture of the session shows.
bool show_at_position(AppState& s) {
    PracticeSession& p = s.practice;
    for (;;) {
        grow_order(s, p.position);
        if (p.position >= p.order.size()) return false;
        const std::string path = p.order[p.position];
        if (show_session_picture(s, path)) return true;
        std::erase(p.pictures, path);
        p.order.erase(std::remove(p.order.begin() + static_cast<std::ptrdiff_t>(p.position), p.order.end(), path),
                      p.order.end());
    }
}

void show_time_left(AppState& s) {
    PracticeSession& p = s.practice;
    const int thousandths =
        p.whole.count() > 0 ? static_cast<int>(std::clamp<long long>(p.left.count() * 1000 / p.whole.count(), 0, 1000))
                            : 0;
    s.countdown = thousandths;
    s.countdown_ends = p.left <= kEnding;
    apply_drawing_aids(s);
}

void begin_picture(AppState& s) {
    PracticeSession& p = s.practice;
    p.whole = time_of_position(p).value_or(milliseconds(0));
    p.left = p.whole;
    p.ticked_at = s.rt.now();
    show_time_left(s);
}

void record_drawn(AppState& s) {
    PracticeSession& p = s.practice;
    const milliseconds spent = p.whole - std::max(p.left, milliseconds(0));
    if (spent >= kLeastDrawn) p.drawn.push_back({s.current_path, spent});
    p.whole = std::max(p.left, milliseconds(0));  // taken: nothing more spent on it
}

milliseconds time_drawn(const PracticeSession& p) {
    milliseconds drawn{0};
    for (const auto& d : p.drawn) drawn += d.time;
    return drawn;
}

// The shown picture's time starts anew; what was spent on it so far is drawn time.
void restart_picture(AppState& s) {
    record_drawn(s);
    begin_picture(s);
}

std::tm local_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local;
}

std::string history_path(const AppState& s) {
    return s.rt.config_dir().empty() ? std::string() : s.rt.config_dir() + kPathSeparator + kHistoryName;
}

// The session's line, after those of the sessions before; the file is not read for it.
void add_to_history(AppState& s) {
    const PracticeSession& p = s.practice;
    const std::string path = history_path(s);
    if (p.drawn.empty() || path.empty()) return;
    make_folders(s.rt.config_dir());
    const std::string line = history_line(local_time_now(), schedule_of(p).history_name, static_cast<int>(p.drawn.size()), time_drawn(p));
    const WriteOutcome outcome = append_line(path, line);
    // To the disk behind the window: a large history may hold more unwritten than the line.
    if (outcome) s.rt.in_background([path] { flush_to_disk(path); }, [] {});
    if (outcome || s.history_unwritten_told) return;
    s.history_unwritten_told = true;
    std::fprintf(stderr, "vellora: the practice history cannot be kept: %s could not be written: %s\n", path.c_str(),
                 outcome.why.c_str());
}

// Minutes to a tenth, without a tenth when it is 0: "12", "1.5".
std::string minutes_text(double minutes) {
    const long long tenths = static_cast<long long>(minutes * 10 + 0.5);
    char text[32];
    if (tenths % 10 == 0)
        std::snprintf(text, sizeof text, "%lld", tenths / 10);
    else
        std::snprintf(text, sizeof text, "%lld.%lld", tenths / 10, tenths % 10);
    return text;
}

// The thumbnail at its picture's proportions, as large as its cell allows, centred over its time.
void fit_thumbnail(ControlProps& thumbnail, const Bounds& cell, int width, int height) {
    const int room_width = cell.width, room_height = thumbnail.height();
    if (width <= 0 || height <= 0) return;
    const bool wide = static_cast<int64_t>(width) * room_height >= static_cast<int64_t>(height) * room_width;
    const int w = wide ? room_width : std::max(1, static_cast<int>(static_cast<int64_t>(width) * room_height / height));
    const int h = wide ? std::max(1, static_cast<int>(static_cast<int64_t>(height) * room_width / width)) : room_height;
    thumbnail.set_left(cell.left + (room_width - w) / 2);
    thumbnail.set_top(cell.top + (room_height - h));
    thumbnail.set_width(w);
    thumbnail.set_height(h);
}

// The day's and the week's minutes join the summary once the history has been read, behind the
// window: a long history keeps nobody waiting. A review closed or opened anew meanwhile is left
// as it is.
void show_totals_when_read(AppState& s, const std::string& summary) {
    auto totals = std::make_shared<PracticeTotals>();
    const int review = ++s.practice.reviews;
    s.rt.in_background([totals, path = history_path(s), now = local_time_now()] {
        if (!path.empty()) *totals = practice_totals_of_file(path, now);
    }, [&s, totals, review, summary] {
        if (review != s.practice.reviews || !s.rt.exists(ReviewWindow)) return;
        s.rt.control(ReviewWindow, 回顾总结标签)
            .set_title(summary + text_with(Text::ReviewTotals, {minutes_text(totals->today_minutes),
                                                                minutes_text(totals->week_minutes)}));
    });
}

void open_review(AppState& s) {
    PracticeSession& p = s.practice;
    if (p.drawn.empty()) return;
    if (s.rt.exists(ReviewWindow)) s.rt.destroy_window(ReviewWindow);
    s.rt.load_window(ReviewWindow, false);
    // The last pictures drawn, as many as it has thumbnails for, in the order drawn.
    const size_t shown = std::min(p.drawn.size(), static_cast<size_t>(kReviewThumbnails));
    const size_t first = p.drawn.size() - shown;
    p.reviewed.clear();
    for (size_t i = 0; i < shown; ++i) {
        const PracticeSession::Drawn& d = p.drawn[first + i];
        p.reviewed.push_back(d.path);
        ControlProps thumbnail = s.rt.control(ReviewWindow, 缩略图[i]);
        fit_thumbnail(thumbnail, review_cell(static_cast<int>(i)), s.rt.picture_file_width(d.path),
                      s.rt.picture_file_height(d.path));
        thumbnail.set_picture(s.rt.read_picture_file(d.path));
        thumbnail.set_visible(1);
        ControlProps time = s.rt.control(ReviewWindow, 用时标签[i]);
        time.set_title(minutes_and_seconds(d.time));
        time.set_visible(1);
    }
    std::string summary = text_with(Text::ReviewSummary, {text(schedule_of(p).shown), std::to_string(p.drawn.size()),
                                                          minutes_text(static_cast<double>(time_drawn(p).count()) / 60000.0)});
    if (shown < p.drawn.size()) summary += text_with(Text::ReviewLastShown, {std::to_string(shown)});
    s.rt.control(ReviewWindow, 回顾总结标签).set_title(summary);
    show_totals_when_read(s, summary);
    const int rows = static_cast<int>((shown + kReviewColumns - 1) / kReviewColumns);
    WindowProps review = s.rt.window(ReviewWindow);
    review.set_height(review_height(rows));
    // Near the top-left corner of the picture's monitor, as the help window opens: a desktop
    // that shows texts larger shows the window larger, and it still fits.
    constexpr int kFromTheCorner = 50;
    const Bounds monitor = s.rt.monitor_of(PictureWindow);
    review.set_left(monitor.left + kFromTheCorner);
    review.set_top(monitor.top + kFromTheCorner);
}

void stop_session(AppState& s) {
    PracticeSession& p = s.practice;
    record_drawn(s);
    p.running = false;
    p.paused = false;
    ++p.generation;
    s.countdown = -1;
    s.countdown_ends = false;
    apply_drawing_aids(s);
    show_pause_mark_or_nothing(s);
}

// The shown picture's time is over, or the user skipped it: the one at the position now.
void move_to_position(AppState& s, size_t position) {
    PracticeSession& p = s.practice;
    record_drawn(s);
    p.position = position;
    if (p.position < p.schedule_from) p.schedule_from = p.position;
    if (!time_of_position(p) || !show_at_position(s)) {
        end_practice(s);
        return;
    }
    begin_picture(s);
}

void tick(AppState& s, int generation) {
    PracticeSession& p = s.practice;
    if (!p.running || generation != p.generation) return;
    const milliseconds now = s.rt.now();
    milliseconds elapsed = now - p.ticked_at;
    p.ticked_at = now;
    if (elapsed > kLongestTick || elapsed < milliseconds(0)) elapsed = kTick;
    if (!p.paused) p.left -= elapsed;
    if (p.left <= milliseconds(0)) {
        move_to_position(s, p.position + 1);
        if (!p.running) return;
    } else {
        show_time_left(s);
    }
    s.rt.after(kTick, [&s, generation] { tick(s, generation); });
}
}  // namespace

bool practice_running(const AppState& s) { return s.practice.running; }

void start_practice(AppState& s, int schedule) {
    PracticeSession& p = s.practice;
    if (schedule < 0 || schedule >= static_cast<int>(practice_schedules().size())) return;
    if (s.loaded_picture.empty() || s.current_path.empty() || !s.rt.exists(PictureWindow)) return;
    p.schedule = schedule;
    if (p.running) {
        p.schedule_from = p.position;
        restart_picture(s);
        return;
    }
    list_folder_if_pending(s);
    p.pictures = s.folder_list.empty() ? std::vector<std::string>{s.current_path} : s.folder_list;
    p.order.clear();
    p.position = 0;
    p.schedule_from = 0;
    p.drawn.clear();
    p.paused = false;
    if (!show_at_position(s)) return;  // none of its pictures shows: the window stays as it is
    p.running = true;
    const int generation = ++p.generation;
    begin_picture(s);
    s.rt.after(kTick, [&s, generation] { tick(s, generation); });
}

void toggle_practice(AppState& s) {
    if (s.practice.running)
        end_practice(s);
    else
        start_practice(s, s.practice.schedule);
}

void toggle_practice_pause(AppState& s) {
    PracticeSession& p = s.practice;
    if (!p.running) return;
    p.paused = !p.paused;
    show_pause_mark_or_nothing(s);
}

void end_practice(AppState& s) {
    if (!s.practice.running) return;
    stop_session(s);
    add_to_history(s);
    open_review(s);
}

void practice_step(AppState& s, int key) {
    PracticeSession& p = s.practice;
    if (key == kKeyRight) {
        move_to_position(s, p.position + 1);
    } else if (key == kKeyLeft) {
        if (p.position == 0)
            restart_picture(s);
        else
            move_to_position(s, p.position - 1);
    }
}

void end_practice_if_closed(AppState& s) {
    // Leaving click-through makes the window anew at once: the session goes on.
    s.rt.after(milliseconds(0), [&s] {
        if (!s.rt.exists(PictureWindow)) end_practice(s);
    });
}

void record_practice_on_exit(AppState& s) {
    if (!s.practice.running) return;
    stop_session(s);
    add_to_history(s);
}

void close_review(AppState& s) { s.rt.destroy_window(ReviewWindow); }

void on_thumbnail_down(AppState& s, int index) {
    PracticeSession& p = s.practice;
    WindowProps review = s.rt.window(ReviewWindow);
    p.pressed = index;
    p.pressed_left = review.left();
    p.pressed_top = review.top();
}

void on_thumbnail_up(AppState& s, int index) {
    PracticeSession& p = s.practice;
    WindowProps review = s.rt.window(ReviewWindow);
    const bool clicked = p.pressed == index && review.left() == p.pressed_left && review.top() == p.pressed_top;
    p.pressed = -1;
    if (!clicked || index < 0 || static_cast<size_t>(index) >= p.reviewed.size()) return;
    const std::string& path = p.reviewed[static_cast<size_t>(index)];
    if (s.picture_window_closed == 1) {
        // The picture window made anew shows it.
        if (!file_exists(path) || read_usable_picture(s, path).empty()) return;
        s.path_to_open = path;
        show_picture(s);
        return;
    }
    if (!show_chosen_picture(s, path)) return;
    if (s.click_through == 0 && !s.rt.window(PictureWindow).visible()) show_picture(s);
}

}  // namespace vellora
