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

private:
    class Running;
    HWND news_;
    UINT message_;
    unsigned next_ = 1;
    std::map<unsigned, Running*> running_;
};

}  // namespace vellora
