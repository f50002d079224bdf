// What a timed practice session is made of, apart from any window: its schedules, the order it
// shows a folder's pictures in, and the history of the sessions finished.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ui/texts.h"

namespace vellora {

// A run of pictures, each shown for the same time; a count of 0 runs until the user ends it.
struct ScheduleStage {
    int count = 0;
    std::chrono::seconds each{0};
};

struct Schedule {
    Text shown;                     // as the menu and the review name it
    std::string_view history_name;  // as the history names it, whatever the language
    std::vector<ScheduleStage> stages;
};

// The menu's schedules in its order: five fixed times, then the class.
const std::vector<Schedule>& practice_schedules();

// How long the schedule shows its picture at this position (0: the first); none past its end.
std::optional<std::chrono::seconds> time_at(const Schedule& schedule, size_t position);

// The pictures of one round, each once, in a random order that does not begin with `avoid`
// (the picture shown before it) where the list has another.
std::vector<std::string> shuffled_round(const std::vector<std::string>& pictures, std::string_view avoid,
                                        std::mt19937& random);

// One line of the history: when the session ended, its schedule, the pictures drawn and the
// minutes spent on them, tab-separated.
std::string history_line(const std::tm& ended, std::string_view schedule, int pictures,
                         std::chrono::milliseconds drawn);

// The minutes drawn, by the history's lines, on the day of `now` and in its week (from Monday).
struct PracticeTotals {
    double today_minutes = 0;
    double week_minutes = 0;
};
PracticeTotals practice_totals(std::string_view history, const std::tm& now);
// Adds one line of the history to the totals; false when it was written before the week began.
bool add_to_totals(PracticeTotals& totals, std::string_view line, const std::tm& now);
// The totals by the history file's newest lines back to the first one written before the week
// began: lines are added at the end, so the rest of the file is older still and is not read.
PracticeTotals practice_totals_of_file(const std::string& path, const std::tm& now);

// "m:ss" for a time drawn.
std::string minutes_and_seconds(std::chrono::milliseconds time);

}  // namespace vellora
