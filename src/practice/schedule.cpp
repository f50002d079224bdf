/*
 * Turns a position in a practice session into a viewing time, shuffles a folder's pictures into
 * rounds, and writes and totals the tab-separated history. Nothing is kept between calls except
 * the fixed table of schedules; the random generator and the current time come from the caller.
 * Dates become day counts, so "today" and "this week" are plain integer comparisons. The line
 * written by history_line is the one read_line takes apart, so the two must change together.
 */
#include "practice/schedule.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "platform/files.h"

namespace vellora {

namespace {
using std::chrono::seconds;

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
long long day_number(int year, int month, int day) {
    // Years are counted from March, which puts a leap day at the end of its year: January and
    // February belong to the year before.
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long of_era = year - era * 400;
    // March is month 0 here; the fraction gives the days before a month, for April (153 * 1 + 2) /
    // 5 = 31.
    const long long of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long of_cycle = of_era * 365 + of_era / 4 - of_era / 100 + of_year;
    return era * 146097 + of_cycle - 719468;
}

long long day_of(const std::tm& t) { return day_number(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday); }

// The day a history line was written on, and its minutes; none for a line that is not one.
std::optional<std::pair<long long, double>> read_line(const std::string& line) {
    int year = 0, month = 0, day = 0;
    if (std::sscanf(line.c_str(), "%4d-%2d-%2d", &year, &month, &day) != 3) return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    const size_t last_tab = line.rfind('\t');
    if (last_tab == std::string::npos) return std::nullopt;
    double minutes = 0;
    // A day has no more minutes than this: a larger, negative or not-a-number value is no line's.
    constexpr double kMostMinutes = 24 * 60;
    // The range test is negated because every comparison with a not-a-number value is false, so it
    // is refused too.
    if (std::sscanf(line.c_str() + last_tab + 1, "%lf", &minutes) != 1 || !(minutes >= 0 && minutes <= kMostMinutes))
        return std::nullopt;
    return std::pair{day_number(year, month, day), minutes};
}
}  // namespace

const std::vector<Schedule>& practice_schedules() {
    // A running session keeps its schedule as an index into this list, so the order matters beyond
    // the menu.
    static const std::vector<Schedule> schedules = {
        {Text::Schedule30Seconds, "30 秒", {{0, seconds(30)}}},
        {Text::Schedule1Minute, "1 分钟", {{0, seconds(60)}}},
        {Text::Schedule2Minutes, "2 分钟", {{0, seconds(120)}}},
        {Text::Schedule5Minutes, "5 分钟", {{0, seconds(300)}}},
        {Text::Schedule10Minutes, "10 分钟", {{0, seconds(600)}}},
        // Warming up with gestures, then poses, then two studies and a long one.
        {Text::ScheduleClass, "课堂", {{10, seconds(30)}, {5, seconds(60)}, {2, seconds(300)}, {1, seconds(600)}}},
    };
    return schedules;
}

// Walks the stages, taking each one's count off the position. For the class, position 12 leaves 2
// after the ten gestures, which falls in the 60-second stage; position 18 is past the end.
std::optional<seconds> time_at(const Schedule& schedule, size_t position) {
    for (const ScheduleStage& stage : schedule.stages) {
        if (stage.count == 0) return stage.each;
        if (position < static_cast<size_t>(stage.count)) return stage.each;
        position -= static_cast<size_t>(stage.count);
    }
    return std::nullopt;
}

std::vector<std::string> shuffled_round(const std::vector<std::string>& pictures, std::string_view avoid,
                                        std::mt19937& random) {
    std::vector<std::string> round = pictures;
    std::shuffle(round.begin(), round.end(), random);
    // The size test also keeps front() off an empty round and the distribution's range valid.
    if (round.size() > 1 && round.front() == avoid) {
        std::uniform_int_distribution<size_t> other(1, round.size() - 1);
        std::swap(round.front(), round[other(random)]);
    }
    return round;
}

std::string history_line(const std::tm& ended, std::string_view schedule, int pictures,
                         std::chrono::milliseconds drawn) {
    char when[64];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d", ended.tm_year + 1900, ended.tm_mon + 1,
                  ended.tm_mday, ended.tm_hour, ended.tm_min);
    char minutes[32];
    std::snprintf(minutes, sizeof minutes, "%.1f", static_cast<double>(drawn.count()) / 60000.0);
    return std::string(when) + "\t" + std::string(schedule) + "\t" + std::to_string(pictures) + "\t" + minutes;
}

bool add_to_totals(PracticeTotals& totals, std::string_view line, const std::tm& now) {
    // Day 0, a Thursday, gives 0 - 3 = -3, the Monday before; day 4, a Monday, gives itself.
    const long long today = day_of(now);
    // 1970-01-01 was a Thursday: a week begins on the Monday before.
    const long long monday = today - (today + 3) % 7;
    const auto read = read_line(std::string(line));
    // Unreadable and future-dated lines add nothing but return true, so they don't pass for the
    // start of an earlier week.
    if (!read || read->first > today) return true;
    if (read->first == today) totals.today_minutes += read->second;
    if (read->first >= monday) totals.week_minutes += read->second;
    return read->first >= monday;
}

PracticeTotals practice_totals(std::string_view history, const std::tm& now) {
    PracticeTotals totals;
    std::istringstream lines{std::string(history)};
    // The result is ignored: read from the front, older lines come before the ones that count.
    for (std::string line; std::getline(lines, line);) add_to_totals(totals, line, now);
    return totals;
}

PracticeTotals practice_totals_of_file(const std::string& path, const std::tm& now) {
    PracticeTotals totals;
    read_lines_backwards(path, [&](std::string_view line) { return add_to_totals(totals, line, now); });
    return totals;
}

std::string minutes_and_seconds(std::chrono::milliseconds time) {
    // Part seconds are dropped and minutes run past 59: 59,999 ms gives "0:59", an hour "60:00".
    const long long total = std::max<long long>(time.count(), 0) / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    return text;
}

}  // namespace vellora
