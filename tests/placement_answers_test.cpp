// Which of the system's answers to the program's own moves and resizes are news for the
// runtime: late answers to earlier steps are not, while they settle; what the screen shows after
// that is, and so is a place the program never asked for.
#include <gtest/gtest.h>

#include "platform/placement_answers.h"

namespace vellora::testing {
namespace {

using Clock = PlacementAnswers::Clock;
using std::chrono::milliseconds;

// The three steps share one size and differ by 10 pixels in left; kElsewhere is never passed to
// asked(), so it stands for a place nobody requested.
constexpr Bounds kFirst{50, 50, 800, 600};
constexpr Bounds kSecond{60, 50, 800, 600};
constexpr Bounds kThird{70, 50, 800, 600};
constexpr Bounds kElsewhere{300, 200, 800, 600};

TEST(PlacementAnswers, LateAnswersToEarlierStepsAreNoNewsUntilTheySettle) {
    // Times are passed in by hand, so the test runs without sleeping.
    const Clock::time_point t0{};
    struct Case {
        const char* what;
        Bounds actual;
        // Counted from the third request at 40 ms: 100 here means 140 ms after the first one.
        milliseconds after_last;
        bool news;
    };
    const Case cases[] = {
        {"where the program put it last", kThird, milliseconds(0), false},
        {"the same, long after", kThird, milliseconds(5000), false},
        {"an earlier step, answered late", kFirst, milliseconds(100), false},
        {"an earlier step, after the answers settled: the window manager put it back", kSecond,
         PlacementAnswers::kSettleTime, true},
        {"a place never asked for, at once", kElsewhere, milliseconds(10), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh object for each case, because an answer can change how later ones are judged.
        PlacementAnswers answers;
        answers.asked(kFirst, t0);
        answers.asked(kSecond, t0 + milliseconds(20));
        answers.asked(kThird, t0 + milliseconds(40));
        EXPECT_EQ(answers.is_news(c.actual, kThird, t0 + milliseconds(40) + c.after_last), c.news);
    }
}

TEST(PlacementAnswers, AWindowBeingShownIsSeenInPassingUntilItComesToRest) {
    const Clock::time_point t0{};
    PlacementAnswers answers;
    answers.asked(kFirst, t0);
    answers.mapped();
    EXPECT_FALSE(answers.is_news(kElsewhere, kFirst, t0 + milliseconds(50))) << "shown in passing";
    // This call matters for its effect too: seeing the window at the requested place ends the
    // passing phase, so kElsewhere, no news at 50 ms, is news at 90 ms.
    EXPECT_FALSE(answers.is_news(kFirst, kFirst, t0 + milliseconds(80))) << "came to rest where asked";
    EXPECT_TRUE(answers.is_news(kElsewhere, kFirst, t0 + milliseconds(90)))
        << "once it has been where the program put it, a move is the user's or the system's";

    // Needs its own object, as the first has already come to rest; here only the elapsed time,
    // exactly kSettleTime, makes the place news.
    PlacementAnswers unsettled;
    unsettled.asked(kFirst, t0);
    unsettled.mapped();
    EXPECT_TRUE(unsettled.is_news(kElsewhere, kFirst, t0 + PlacementAnswers::kSettleTime))
        << "where the window manager left it, once the answers settled";
}

TEST(PlacementAnswers, RequestsOlderThanAnAnswerTakesAreForgotten) {
    const Clock::time_point t0{};
    PlacementAnswers answers;
    answers.asked(kFirst, t0);
    answers.asked(kSecond, t0 + PlacementAnswers::kAnswerTime + milliseconds(100));
    // Only 50 ms after the second request, so settling cannot explain the news: the first request,
    // kAnswerTime + 150 ms old, no longer counts.
    EXPECT_TRUE(answers.is_news(kFirst, kSecond, t0 + PlacementAnswers::kAnswerTime + milliseconds(150)));
}

}  // namespace
}  // namespace vellora::testing
