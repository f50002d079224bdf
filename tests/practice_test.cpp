// Timed practice on the virtual clock: schedules, the shuffled order, skipping, pausing, the four
// ways a session ends, files that vanish, the red dot's pie, the review window and the history.
#include <algorithm>
#include <filesystem>
#include <set>

#include "input/key_codes.h"
#include "pipeline/picture_aids.h"
#include "practice/schedule.h"
#include "practice/session.h"
#include "support.h"
#include "ui/art.h"

namespace vellora::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Checks timed practice from its pure parts up to whole sessions. The early tests call the
// schedule, shuffle, history and bar functions directly with fixed input. The later ones drive a
// started program through keys and menu choices, let time pass with wait(), and then read the
// session state, the window aids, the review window and the history file. Time moves only through
// wait(), so a session's numbers can be foretold exactly. A session fills the list of drawn
// pictures as it runs; ending it writes one history line and opens the review.
TEST(PracticeSchedule, EachPositionHasItsStagesTimeAndTheClassEnds) {
    const std::vector<Schedule>& all = practice_schedules();
    ASSERT_EQ(all.size(), 6u);
    for (size_t position : {0u, 1u, 500u}) EXPECT_EQ(time_at(all[0], position), seconds(30));
    const Schedule& lesson = all[5];
    struct Case {
        size_t position;
        std::optional<seconds> time;
    };
    // Positions count from 0, so the changes of time fall at 10, 15 and 17: ten of 30 s, five of
    // 60 s, two of 300 s and one of 600 s. Position 18 is past the last and has no time, which is
    // how a class ends, unlike the first schedule, which still answers at 500.
    const Case cases[] = {{0, seconds(30)},  {9, seconds(30)},  {10, seconds(60)}, {14, seconds(60)},
                          {15, seconds(300)}, {16, seconds(300)}, {17, seconds(600)}, {18, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(time_at(lesson, c.position), c.time) << c.position;
}

TEST(PracticeSchedule, ARoundHoldsEachPictureOnceAndDoesNotBeginWithTheOneBefore) {
    const std::vector<std::string> pictures{"a", "b", "c", "d"};
    std::mt19937 random(7);
    std::set<std::string> firsts;
    for (int i = 0; i < 200; ++i) {
        // The second argument is the picture shown just before the round. With 200 rounds, each of
        // the other three has ample chance to come first, so the set of firsts can be compared
        // exactly.
        std::vector<std::string> round = shuffled_round(pictures, "b", random);
        firsts.insert(round.front());
        EXPECT_NE(round.front(), "b");
        // Sorting destroys the order, so the first picture is looked at before this. A sorted
        // round equals the folder's list only if nothing is missing or doubled.
        std::sort(round.begin(), round.end());
        EXPECT_EQ(round, pictures);
    }
    EXPECT_EQ(firsts, (std::set<std::string>{"a", "c", "d"})) << "any other may come first";
    // With a single picture the rule against repeating can't be kept, and the round still has to
    // hold it rather than be empty.
    EXPECT_EQ(shuffled_round({"a"}, "a", random), std::vector<std::string>{"a"}) << "one picture repeats";
}

// Builds a date from ordinary numbers: tm counts years from 1900 and months from 0. The weekday
// field stays 0 whatever the date, so the week's totals below can come out right only if the
// weekday is worked out from the date itself.
std::tm day(int year, int month, int mday, int hour = 12) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = mday;
    t.tm_hour = hour;
    return t;
}

TEST(PracticeHistory, TotalsCountTodayAndTheWeekFromMonday) {
    const std::tm wednesday = day(2027, 1, 6);
    // The good lines are 12.5, 30, 10 and 1 minutes. Seen from Wednesday the 6th, the week takes
    // 12.5 + 30 = 42.5. The bad lines carry a month 13, or minutes that are not finite, too large
    // for a double or negative; most are dated that same Wednesday, so a single one let through
    // would spoil both totals.
    const std::string history = history_line(day(2027, 1, 6, 9), "1 分钟", 12, milliseconds(750'000)) + "\n" +
                                history_line(day(2027, 1, 4), "课堂", 18, milliseconds(1'800'000)) + "\n" +
                                history_line(day(2027, 1, 3), "30 秒", 20, milliseconds(600'000)) + "\n" +
                                history_line(day(2027, 1, 7), "30 秒", 2, milliseconds(60'000)) + "\n" +
                                "not a line of the history\n2027-13-01 10:00\t1 分钟\t3\t3.0\n" +
                                "2027-01-06 10:00\t1 分钟\t3\tnan\n2027-01-06 10:00\t1 分钟\t3\tinf\n" +
                                "2027-01-06 10:00\t1 分钟\t3\t1e400\n2027-01-06 10:00\t1 分钟\t3\t-4\n";
    EXPECT_EQ(history.substr(0, history.find('\n')), "2027-01-06 09:00\t1 分钟\t12\t12.5");
    const PracticeTotals totals = practice_totals(history, wednesday);
    EXPECT_DOUBLE_EQ(totals.today_minutes, 12.5);
    EXPECT_DOUBLE_EQ(totals.week_minutes, 42.5) << "Monday on; Sunday was last week, Thursday is to come";
    EXPECT_DOUBLE_EQ(practice_totals(history, day(2027, 1, 3)).week_minutes, 10.0) << "a Sunday ends its week";
    EXPECT_EQ(minutes_and_seconds(milliseconds(125'400)), "2:05");
}

// The bar lies along the bottom of what shows of the box, as long as the time left is of the whole.
TEST(PracticeCountdown, TheBarShrinksAlongTheBottomOfWhatShows) {
    struct Case {
        Bounds shown;
        int countdown;
        std::optional<Bounds> dark;
    };
    // Countdown is in thousandths of the picture's time: 500 of a 300 wide box gives 150, and 250
    // gives 75. The dark part is 4 high, so its top is the box's bottom less 4, as in 40 + 200 - 4
    // = 236. At 0 there is still a bar, of no width, while -1 gives none. The light line needs one
    // more row above the dark, which a box 4 high doesn't have.
    const Case cases[] = {
        {{0, 0, 300, 200}, 1000, Bounds{0, 196, 300, 4}},
        {{0, 0, 300, 200}, 500, Bounds{0, 196, 150, 4}},
        {{0, 0, 300, 200}, 0, Bounds{0, 196, 0, 4}},
        {{25, 40, 300, 200}, 250, Bounds{25, 236, 75, 4}},  // a magnified box: the window's bottom
        {{0, 0, 300, 200}, -1, std::nullopt},               // no session
        {{0, 0, 300, 4}, 500, std::nullopt},                // no room for it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countdown);
        const std::optional<CountdownBar> bar = countdown_bar(c.shown, {.countdown = c.countdown});
        ASSERT_EQ(bar.has_value(), c.dark.has_value());
        if (!bar) continue;
        EXPECT_EQ(bar->dark, *c.dark);
        EXPECT_EQ(bar->light, (Bounds{c.dark->left, c.dark->top - 1, c.dark->width, 1})) << "light above dark";
        // The strip spans the full width whatever time is left, so it also covers the part the
        // shrinking bar has given up.
        EXPECT_EQ(bar->strip, (Bounds{c.shown.left, c.dark->top - 1, c.shown.width, kCountdownBarHeight}));
    }
}

// The program started on a.jpg in a folder of three pictures of distinct sizes.
struct ThreePictures {
    // Declared before the program because members are destroyed in reverse order: the program goes
    // first, and its folder of pictures after it.
    TempDir pictures;
    Program p;
    ThreePictures() {
        make_jpeg(pictures.file("a.jpg"), 300, 200);
        make_jpeg(pictures.file("b.jpg"), 200, 300);
        make_jpeg(pictures.file("c.jpg"), 250, 250);
        p.start_with(pictures.file("a.jpg"));
        p.surface.paint();
    }
    // Moves the virtual clock on and runs the timers due in that span. A wait of zero lets through
    // work that is already due, without using up session time.
    void wait(milliseconds time) { p.surface.run_timers(time); }
    // Refers to the program's live path, so a test that compares before and after must copy it
    // into a string first.
    const std::string& shown() const { return p.s.current_path; }
    PictureAids aids() { return p.box().aids(); }
    bool review_open() const { return p.rt.exists(ReviewWindow); }
    std::string history() const { return read_file_text(p.config_dir.file("练习记录.txt")); }
    // Decodes the picture the marker window has at this moment, so a later call is needed to see a
    // change. The window must have a picture that decodes, since the result is dereferenced
    // unchecked.
    Image marker() { return *p.rt.decode(p.rt.state(MarkerWindow)->background_picture); }
};

TEST(PracticeSession, ShowsEachPictureOfTheFolderForItsTimeRoundAfterRound) {
    ThreePictures t;
    choose_in_picture_menu(t.p, "30 秒");
    ASSERT_TRUE(practice_running(t.p.s));
    EXPECT_NE(t.shown(), t.pictures.file("a.jpg")) << "it begins with another picture than the one shown";
    const int width = t.p.window().width();
    std::vector<std::string> shown{t.shown()};
    for (int i = 0; i < 5; ++i) {
        // The three waits add up to the picture's 30 s: 15 leaves half, or 500; 11 more leaves 4
        // s, inside the closing stretch; the last 4 bring the next picture with a full countdown.
        t.wait(seconds(15));
        EXPECT_EQ(t.shown(), shown.back()) << "half its time";
        EXPECT_NEAR(t.aids().countdown, 500, 5);
        EXPECT_FALSE(t.aids().countdown_ends);
        t.wait(seconds(11));
        EXPECT_TRUE(t.aids().countdown_ends) << "its last seconds";
        t.wait(seconds(4));
        EXPECT_NE(t.shown(), shown.back()) << "its time is over";
        EXPECT_EQ(t.p.window().width(), width) << "shown as an arrow step shows it";
        EXPECT_EQ(t.aids().countdown, 1000);
        shown.push_back(t.shown());
    }
    // The picture at the start and the five that follow make six, which is two rounds of three.
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.begin() + 3).size(), 3u) << "each once a round";
    EXPECT_EQ(std::set<std::string>(shown.begin() + 3, shown.end()).size(), 3u);
}

TEST(PracticeSession, ArrowsSkipEitherWayAndPauseStopsTheTime) {
    ThreePictures t;
    t.p.surface.press_key(PictureWindow, kKeyT);
    const std::string first = t.shown();
    // 20 s of 60 leave 40, and 40/60 is 667 thousandths.
    t.wait(seconds(20));
    EXPECT_NEAR(t.aids().countdown, 667, 5) << "a minute the first time";
    t.p.surface.press_key(PictureWindow, kKeyRight);
    const std::string second = t.shown();
    EXPECT_NE(second, first);
    EXPECT_EQ(t.aids().countdown, 1000) << "a skip restarts the time";
    // Half a minute goes by on the second picture, so the full countdown after stepping back shows
    // that the first neither resumes its old 40 s nor inherits what the second had left.
    t.wait(seconds(30));
    t.p.surface.press_key(PictureWindow, kKeyLeft);
    EXPECT_EQ(t.shown(), first);
    EXPECT_EQ(t.aids().countdown, 1000);

    t.p.surface.press_key(PictureWindow, kKeyP);
    const ControlProps mark = t.p.rt.control(PictureWindow, 锁定标记);
    EXPECT_TRUE(mark.visible()) << "the pause mark";
    // Longer than the whole minute, so a clock that ran on would have changed the picture.
    t.wait(seconds(90));
    EXPECT_EQ(t.shown(), first);
    EXPECT_EQ(t.aids().countdown, 1000) << "no time passes while paused";
    t.p.surface.press_key(PictureWindow, kKeyL);  // the padlock shows for a moment, then the mark again
    t.wait(seconds(2));
    EXPECT_TRUE(mark.visible());
    t.p.surface.press_key(PictureWindow, kKeyL);
    choose_in_picture_menu(t.p, "暂停/继续");
    // The same mark object is read before and after, as it reflects the control's present state.
    // These two seconds also take the countdown below 1000, which shows that time runs again.
    t.wait(seconds(2));
    EXPECT_FALSE(mark.visible());
    EXPECT_LT(t.aids().countdown, 1000);
}

TEST(PracticeSession, ChoosingAnotherTimeMidSessionRestartsThePictureWithIt) {
    ThreePictures t;
    choose_in_picture_menu(t.p, "30 秒");
    const std::string first = t.shown();
    t.wait(seconds(20));
    choose_in_picture_menu(t.p, "2 分钟");
    EXPECT_EQ(t.shown(), first);
    // 60 s of the new 120 leave 500. Had the 20 s already spent been carried over, only 40 s would
    // be left, or 333.
    t.wait(seconds(60));
    EXPECT_EQ(t.shown(), first);
    EXPECT_NEAR(t.aids().countdown, 500, 5);
    t.p.surface.press_key(PictureWindow, kKeyT);
    // One picture makes two entries here, as the change of time closes the first and opens
    // another. The size is asserted because the entries are indexed next.
    ASSERT_EQ(t.p.s.practice.drawn.size(), 2u) << "the 20 s before the change are drawn time too";
    EXPECT_EQ(t.p.s.practice.drawn[0].time, seconds(20));
    EXPECT_EQ(t.p.s.practice.drawn[1].time, seconds(60));
}

// Each way a session ends: the history gets its line, and the review its thumbnails.
TEST(PracticeSession, EndsByTTheMenuClosingAndItsScheduleWithAReview) {
    const std::function<void(ThreePictures&)> ends[] = {
        [](ThreePictures& t) { t.p.surface.press_key(PictureWindow, kKeyT); },
        [](ThreePictures& t) { choose_in_picture_menu(t.p, "结束练习"); },
        [](ThreePictures& t) {
            t.p.surface.key_down(PictureWindow, kKeyEscape);  // the picture closed, the red dot stays
            t.wait(milliseconds(0));
        },
    };
    for (const auto& end : ends) {
        ThreePictures t;
        choose_in_picture_menu(t.p, "30 秒");
        // 30 + 30 + 5 s, so the labels read 0:30, 0:30 and 0:05. The unfinished third counts as
        // drawn, and 65 s come to 1.08 minutes, written as 1.1.
        t.wait(seconds(65));  // two drawn, a third under way
        end(t);
        EXPECT_FALSE(practice_running(t.p.s));
        EXPECT_EQ(t.aids().countdown, -1);
        ASSERT_TRUE(t.review_open());
        for (int i = 0; i < kReviewThumbnails; ++i)
            EXPECT_EQ(t.p.rt.control(ReviewWindow, 缩略图[i]).visible(), i < 3 ? 1 : 0) << i;
        EXPECT_EQ(t.p.rt.control(ReviewWindow, 用时标签[0]).title(), "0:30");
        for (int i = 0; i < 3; ++i) {  // each at its picture's proportions
            const ControlProps thumbnail = t.p.rt.control(ReviewWindow, 缩略图[i]);
            const std::string& path = t.p.s.practice.reviewed[static_cast<size_t>(i)];
            const double aspect = double(t.p.rt.picture_file_width(path)) / t.p.rt.picture_file_height(path);
            // Thumbnails fit a 104 by 78 frame and touch it on at least one side. The 300 by 200
            // picture becomes 104 by about 69, a ratio of 1.507 against 1.5, and the tolerance
            // allows for such rounding to whole pixels.
            EXPECT_NEAR(double(thumbnail.width()) / thumbnail.height(), aspect, 0.03) << path;
            EXPECT_TRUE(thumbnail.width() == 104 || thumbnail.height() == 78);
        }
        EXPECT_EQ(t.p.rt.control(ReviewWindow, 用时标签[2]).title(), "0:05");
        const std::string history = t.history();
        EXPECT_NE(history.find("\t30 秒\t3\t1.1\n"), std::string::npos) << history;
        t.wait(milliseconds(0));  // the history is read behind the review
        EXPECT_NE(t.p.rt.control(ReviewWindow, 回顾总结标签).title().find("今天共 1.1 分钟"), std::string::npos);
        t.p.surface.press_key(ReviewWindow, kKeyEscape);
        EXPECT_FALSE(t.review_open());
    }

    ThreePictures t;
    choose_in_picture_menu(t.p, "课堂");
    std::vector<std::string> shown{t.shown()};
    // The class lasts 5 + 5 + 10 + 10 = 30 minutes, or 60 half minutes. The limit of 62 keeps the
    // loop finite if the session fails to end by itself.
    for (int half_minute = 0; half_minute < 62 && practice_running(t.p.s); ++half_minute) {
        t.wait(seconds(30));
        if (t.shown() != shown.back()) shown.push_back(t.shown());
    }
    EXPECT_FALSE(practice_running(t.p.s)) << "10 x 30 s, 5 x 1 min, 2 x 5 min, 1 x 10 min";
    ASSERT_TRUE(t.review_open());
    EXPECT_EQ(t.p.rt.control(ReviewWindow, 用时标签[17]).title(), "10:00");
    EXPECT_FALSE(t.p.rt.control(ReviewWindow, 缩略图[18]).visible());
    EXPECT_NE(t.history().find("\t课堂\t18\t30.0\n"), std::string::npos) << t.history();
}

TEST(PracticeSession, QuittingEndsItIntoTheHistory) {
    ThreePictures t;
    choose_in_picture_menu(t.p, "1 分钟");
    t.wait(seconds(90));
    // The choice quits the program, so the call is wrapped to catch its exit code. The line must
    // be in the file by then: 60 s and 30 s make two pictures and 1.5 minutes.
    EXPECT_EQ(exit_code_of([&] { choose_in_picture_menu(t.p, "关闭图片"); }), 0);
    EXPECT_NE(t.history().find("\t1 分钟\t2\t1.5\n"), std::string::npos) << t.history();
}

TEST(PracticeSession, AThumbnailClickedOpensItsPictureADragDoesNot) {
    ThreePictures t;
    choose_in_picture_menu(t.p, "30 秒");
    // One second past the first picture's time, so the second is on show when the session ends.
    // That makes the first thumbnail's picture differ from the one shown, and opening it can be
    // noticed.
    t.wait(seconds(31));
    const std::string drawn = t.p.s.practice.drawn.front().path;
    t.p.surface.press_key(PictureWindow, kKeyT);
    ASSERT_TRUE(t.review_open());
    t.p.surface.drag(ReviewWindow, 缩略图[0], 10, 10, 40, 0);
    EXPECT_NE(t.shown(), drawn) << "the review window was moved, no picture opened";
    t.p.surface.left_down(ReviewWindow, 缩略图[0], 10, 10);
    t.p.surface.left_up(ReviewWindow, 缩略图[0], 10, 10);
    EXPECT_EQ(t.shown(), drawn);
    EXPECT_EQ(t.p.s.source_width, t.p.rt.picture_file_width(drawn)) << "opened at its own size";

    // T takes up the 30 s chosen before, so 31 s are again enough to finish one picture.
    t.p.surface.press_key(PictureWindow, kKeyT);  // another session, ended by closing the picture
    t.wait(seconds(31));
    const std::string first = t.p.s.practice.drawn.front().path;
    t.p.surface.key_down(PictureWindow, kKeyEscape);
    t.wait(milliseconds(0));
    ASSERT_FALSE(t.p.picture_open());
    t.p.surface.left_down(ReviewWindow, 缩略图[0], 10, 10);
    t.p.surface.left_up(ReviewWindow, 缩略图[0], 10, 10);
    ASSERT_TRUE(t.p.picture_open()) << "the picture window made anew for it";
    EXPECT_EQ(t.shown(), first);
    EXPECT_FALSE(t.p.marker().visible());
}

TEST(PracticeSession, FilesThatVanishArePassedOverAndAFolderOfNoneStartsNothing) {
    ThreePictures t;
    choose_in_picture_menu(t.p, "30 秒");
    const std::string first = t.shown();
    std::string gone;
    // Picks whichever of the two is not on show, so the file removed is one still to come rather
    // than the one in the window.
    for (const char* name : {"b.jpg", "c.jpg"})
        if (t.pictures.file(name) != first) gone = t.pictures.file(name);
    std::filesystem::remove(as_path(gone));
    // Two usable pictures are left, so six turns run well past one round and meet the missing
    // file's place in later rounds too.
    for (int i = 0; i < 6; ++i) {
        t.wait(seconds(30));
        EXPECT_NE(t.shown(), gone);
        EXPECT_TRUE(t.p.surface.dialogs().empty()) << "no open dialog for a vanished file";
    }
    EXPECT_TRUE(practice_running(t.p.s));

    TempDir d;
    make_jpeg(d.file("a.jpg"), 300, 200);
    // Junk under a picture's name: once a.jpg is deleted, the folder still lists a file but has
    // none that can be shown. The start must then fail without touching the path or the window.
    make_junk(d.file("b.jpg"), 900);
    Program p;
    p.start_with(d.file("a.jpg"));
    const Box before = box_of(p);
    std::filesystem::remove(as_path(d.file("a.jpg")));
    p.surface.press_key(PictureWindow, kKeyT);
    EXPECT_FALSE(practice_running(p.s));
    EXPECT_EQ(p.s.current_path, d.file("a.jpg"));
    EXPECT_EQ(box_of(p), before) << "the picture window as it is";
}

TEST(PracticeSession, TheRedDotShowsTheTimeLeftWhileClickThrough) {
    ThreePictures t;
    choose_in_picture_menu(t.p, "1 分钟");
    const Image plain = marker_background();
    t.p.surface.press_key(PictureWindow, kKeyC);
    ASSERT_TRUE(t.p.marker().visible());
    // Half of the minute. In a 15 by 15 dot the middle is (7, 7), so (10, 7) lies in the right
    // half, which a clockwise sweep from twelve covers first, and (4, 7) in the left half, still
    // to go.
    t.wait(seconds(30));
    const Image half = t.marker();
    ASSERT_EQ(half.width, 15);
    ASSERT_EQ(half.height, 15);
    EXPECT_NE(half.at(10, 7), plain.at(10, 7)) << "the half gone, clockwise from twelve, darkens";
    EXPECT_EQ(half.at(4, 7), plain.at(4, 7)) << "the half left stays bright";
    EXPECT_EQ(half.at(0, 0), plain.at(0, 0)) << "the frame stays";
    // The key goes to the marker window, as the dot is what takes input while the picture is
    // click-through. The session and its countdown must outlive the remaking of the picture
    // window.
    t.p.surface.press_key(MarkerWindow, kKeyC);  // out of click-through: the window is made anew
    t.wait(milliseconds(0));
    EXPECT_TRUE(practice_running(t.p.s));
    EXPECT_NEAR(t.aids().countdown, 500, 5);
    t.p.surface.press_key(PictureWindow, kKeyT);
    EXPECT_EQ(t.marker().pixels, plain.pixels) << "the plain red dot again";
}

TEST(PracticeSession, WithoutASessionNothingChanges) {
    ThreePictures t;
    t.p.surface.press_key(PictureWindow, kKeyP);
    choose_in_picture_menu(t.p, "暂停/继续");
    choose_in_picture_menu(t.p, "结束练习");
    EXPECT_FALSE(t.p.rt.control(PictureWindow, 锁定标记).visible());
    EXPECT_FALSE(t.review_open());
    // With no session the arrow follows the folder, from a.jpg to b.jpg. The 120 s afterwards show
    // that no timer was left running by the pause and end commands above.
    t.p.surface.press_key(PictureWindow, kKeyRight);
    EXPECT_EQ(t.shown(), t.pictures.file("b.jpg")) << "arrows step the folder in its order";
    t.wait(seconds(120));
    EXPECT_EQ(t.shown(), t.pictures.file("b.jpg"));
    EXPECT_EQ(t.aids().countdown, -1);
    EXPECT_TRUE(t.history().empty());
    t.p.surface.press_key(PictureWindow, kKeyT, kCtrl);
    EXPECT_FALSE(practice_running(t.p.s)) << "T with a modifier is no T";
}

}  // namespace
}  // namespace vellora::testing
