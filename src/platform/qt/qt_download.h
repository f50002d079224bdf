// Downloads through Qt Network: HTTP runs on Qt's own thread, and what it tells arrives on the
// event loop's.
#pragma once

#include <QByteArray>
#include <QObject>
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
    void on_answer();
    void on_bytes();
    void on_finished();
    // Tells the end and lets go of the reply; this object may be gone once it returns.
    void end(DownloadResult result);
    void fail(DownloadEnd how) { end({how, status(), {}, {}}); }
    int status() const;

    QObject context_;  // what the reply's and the timers' signals reach; first made, last gone
    QNetworkReply* reply_ = nullptr;
    QTimer connect_timer_;
    QTimer whole_timer_;
    QByteArray body_;
    DownloadLimits limits_;
    DownloadWatch watch_;
};

}  // namespace vellora
