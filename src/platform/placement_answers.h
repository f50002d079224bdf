// The system's answers to the program's own moves and resizes. A window manager answers late,
// one answer per step of a drag, so an answer may show an earlier step: what the program asked
// for lately is no news. Right after a window is shown, the window manager shows it in passing at
// places it will leave again. Once the answers have settled, what the screen shows is the truth
// again, for a window manager that adjusted the program's last request. Each surface keeps one
// per window, tells it what it asks for, and asks it whether what the screen shows is news.
#pragma once

#include <chrono>
#include <deque>
#include <utility>

#include "platform/definitions.h"

namespace vellora {

class PlacementAnswers {
public:
    using Clock = std::chrono::steady_clock;
    // How long a window manager may take to answer a move or resize.
    static constexpr std::chrono::milliseconds kAnswerTime{1000};
    // How long after the program's last move or resize the answers count as settled.
    static constexpr std::chrono::milliseconds kSettleTime{250};

    // The program asks for the window to be shown there (the surface's pixels).
    void asked(const Bounds& place, Clock::time_point now);
    // The window is being shown.
    void mapped() { mapping_ = true; }
    // Whether the screen showing the window at actual is news for the runtime. latest is where
    // the program wants it now.
    bool is_news(const Bounds& actual, const Bounds& latest, Clock::time_point now);

private:
    std::deque<std::pair<Bounds, Clock::time_point>> asked_;
    bool mapping_ = false;  // shown, and not yet seen where the program put it
};

}  // namespace vellora
