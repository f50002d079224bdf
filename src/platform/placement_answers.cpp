/*
 * Remembers recent requests with their times, to tell late answers from real news.
 */
#include "platform/placement_answers.h"

namespace vellora {

void PlacementAnswers::asked(const Bounds& place, Clock::time_point now) {
    while (!asked_.empty() && now - asked_.front().second > kAnswerTime) asked_.pop_front();
    asked_.emplace_back(place, now);
}

bool PlacementAnswers::is_news(const Bounds& actual, const Bounds& latest, Clock::time_point now) {
    if (actual == latest) {
        mapping_ = false;
        return false;
    }
    const bool settling = !asked_.empty() && now - asked_.back().second < kSettleTime;
    if (settling) {
        if (mapping_) return false;
        // Earlier steps count too: with A asked for, then B 100 ms later, a window seen at A
        // shortly afterwards is no news.
        for (const auto& [place, when] : asked_)
            if (place == actual && now - when <= kAnswerTime) return false;
    }
    mapping_ = false;
    return true;
}

}  // namespace vellora
