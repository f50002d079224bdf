#include "platform/qt/qt_download.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <string_view>

namespace vellora {

namespace {
constexpr qint64 kReadAhead = qint64{1} << 20;
}  // namespace

QtDownload::QtDownload(QNetworkAccessManager& network, const std::string& url, const DownloadLimits& limits,
                       DownloadWatch watch)
    : limits_(limits), watch_(std::move(watch)) {
    QUrl address = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode);
    address.setUserInfo(QString());  // a user name or password in a dropped address is never sent
    QNetworkRequest request(address);
    // Redirects never go from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(limits.redirects);
    // The bytes as they are: Qt would otherwise ask for them compressed and inflate them itself.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setRawHeader("Accept", kAcceptedPictures);
    reply_ = network.get(request);
    // Qt's own thread reads no further ahead than this, so the cap holds while bytes come fast.
    reply_->setReadBufferSize(kReadAhead);

    connect_timer_.setSingleShot(true);
    whole_timer_.setSingleShot(true);
    QObject::connect(&connect_timer_, &QTimer::timeout, &context_, [this] { fail(DownloadEnd::TimedOut); });
    QObject::connect(&whole_timer_, &QTimer::timeout, &context_, [this] { fail(DownloadEnd::TimedOut); });
    // Each redirect connects anew, and has the same time to answer.
    QObject::connect(reply_, &QNetworkReply::redirected, &context_,
                     [this] { connect_timer_.start(static_cast<int>(limits_.connect.count())); });
    QObject::connect(reply_, &QNetworkReply::metaDataChanged, &context_, [this] { on_answer(); });
    QObject::connect(reply_, &QNetworkReply::readyRead, &context_, [this] { on_bytes(); });
    QObject::connect(reply_, &QNetworkReply::finished, &context_, [this] { on_finished(); });
    connect_timer_.start(static_cast<int>(limits.connect.count()));
    whole_timer_.start(static_cast<int>(limits.whole.count()));
}

QtDownload::~QtDownload() {
    if (!reply_) return;
    QObject::disconnect(reply_, nullptr, &context_, nullptr);
    reply_->abort();
    reply_->deleteLater();
}

int QtDownload::status() const {
    return reply_ ? reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

// Qt reads an answer's headers whole before it tells any, and over its own bounds (100 lines,
// 256 KiB) it tells none of them: an answer without a single header is taken for one of those,
// since every server says at least what it sends.
bool QtDownload::headers_refused() const {
    const QList<QNetworkReply::RawHeaderPair>& headers = reply_->rawHeaderPairs();
    if (headers.isEmpty()) return true;
    const QByteArray reason = reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    uint64_t bytes = static_cast<uint64_t>(reason.size()) + std::string_view("HTTP/1.1 200 \r\n").size();
    for (const QNetworkReply::RawHeaderPair& header : headers)
        bytes += static_cast<uint64_t>(header.first.size() + header.second.size()) + std::string_view(": \r\n").size();
    return bytes > limits_.header_bytes;
}

bool QtDownload::encoded() const {
    const QByteArray coding = reply_->rawHeader("Content-Encoding").trimmed().toLower();
    return !coding.isEmpty() && coding != "identity";
}

void QtDownload::on_answer() {
    if (headers_refused()) {
        fail(DownloadEnd::BadHeaders);
        return;
    }
    const int code = status();
    if (code >= 300 && code < 400) return;  // on its way elsewhere
    connect_timer_.stop();
    if (code < 200 || code >= 300) return;
    if (encoded()) {
        fail(DownloadEnd::Encoded);
        return;
    }
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid()) return;
    if (length.toULongLong() > limits_.bytes) {
        fail(DownloadEnd::TooLarge);
        return;
    }
    body_.reserve(static_cast<size_t>(length.toULongLong()));
}

bool QtDownload::on_bytes() {
    const QByteArray more = reply_->readAll();
    if (static_cast<uint64_t>(body_.size()) + static_cast<uint64_t>(more.size()) > limits_.bytes) {
        fail(DownloadEnd::TooLarge);
        return true;
    }
    body_.append(more.constData(), static_cast<size_t>(more.size()));
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    std::optional<uint64_t> total;
    if (length.isValid() && length.toULongLong() > 0) total = length.toULongLong();
    if (watch_.progress) watch_.progress(static_cast<uint64_t>(body_.size()), total);
    return false;
}

void QtDownload::on_finished() {
    if (on_bytes()) return;
    const int code = status();
    switch (reply_->error()) {
        case QNetworkReply::NoError: break;
        case QNetworkReply::TooManyRedirectsError: fail(DownloadEnd::TooManyRedirects); return;
        case QNetworkReply::SslHandshakeFailedError:
        case QNetworkReply::InsecureRedirectError: fail(DownloadEnd::Insecure); return;
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError: fail(DownloadEnd::TimedOut); return;
        default:
            // An error answer, or a good one cut short: a part of a picture is no picture.
            fail(code >= 200 && code < 300 ? DownloadEnd::NoConnection
                 : code != 0               ? DownloadEnd::HttpError
                                           : DownloadEnd::NoConnection);
            return;
    }
    if (code < 200 || code >= 300) {
        fail(DownloadEnd::HttpError);
        return;
    }
    end({DownloadEnd::Done, code, std::move(body_), reply_->url().toEncoded().toStdString()});
}

void QtDownload::end(DownloadResult result) {
    connect_timer_.stop();
    whole_timer_.stop();
    QObject::disconnect(reply_, nullptr, &context_, nullptr);
    reply_->abort();
    reply_->deleteLater();
    reply_ = nullptr;
    body_.clear();
    const std::function<void(DownloadResult)> done = std::move(watch_.done);
    watch_ = {};
    if (done) done(std::move(result));
}

}  // namespace vellora
