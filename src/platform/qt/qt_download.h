// Downloads through Qt Network: HTTP runs on Qt's own thread, and what it tells arrives on the
// event loop's.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>
#include <string>

#include "platform/downloads.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace vellora {

class QtDownload final : public Download {
public:
    QtDownload(QNetworkAccessManager& network, const std::string& url, const DownloadLimits& limits,
               DownloadWatch watch);
    ~QtDownload() override;

private:
    // The answer's headers are over the limit, or Qt could not read them.
    bool headers_refused() const;
    bool encoded() const;  // the bytes come compressed
    void on_answer();
    // Whether it ended, too large: this object may be gone then.
    bool on_bytes();
    void on_finished();
    // Tells the end and lets go of the reply; this object may be gone once it returns.
    void end(DownloadResult result);
    void fail(DownloadEnd how) { end({how, status(), {}, {}}); }
    int status() const;

    QObject context_;  // what the reply's and the timers' signals reach; first made, last gone
    QPointer<QNetworkReply> reply_;  // the manager's, which may go first at the end of the program
    QTimer connect_timer_;
    QTimer whole_timer_;
    std::string body_;
    DownloadLimits limits_;
    DownloadWatch watch_;
};

}  // namespace vellora
