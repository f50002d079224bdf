// Downloads through WinHTTP, each on a thread of its own; what they tell reaches the
// user-interface thread as a message to a window of its own.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "platform/downloads.h"

namespace vellora {

struct DownloadJob;

class WinDownloads {
public:
    // news: the window that gets message with the download's number whenever it has news.
    WinDownloads(HWND news, UINT message) : news_(news), message_(message) {}
    std::unique_ptr<Download> start(const std::string& url, const DownloadLimits& limits, DownloadWatch watch);
    // On the user-interface thread, for the message: tells the download's news, if it still runs.
    void deliver(WPARAM number);
    // A timer of the news window went off: whether it was a download's deadline.
    bool timer(WPARAM id);

private:
    class Running;
    // Each download's two deadlines are timers of the news window.
    static constexpr UINT_PTR kFirstTimer = 0x1000;
    static UINT_PTR answer_timer(unsigned number) { return kFirstTimer + 2 * UINT_PTR{number}; }
    static UINT_PTR whole_timer(unsigned number) { return answer_timer(number) + 1; }
    HWND news_;
    UINT message_;
    unsigned next_ = 1;
    std::map<unsigned, Running*> running_;
};

}  // namespace vellora
