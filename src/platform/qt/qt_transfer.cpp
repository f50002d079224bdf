#include "platform/qt/qt_transfer.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QUrl>

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pipeline/decoders.h"
#include "platform/qt/x11_selection.h"
#include "platform/text.h"

namespace vellora {

namespace {

// The picture as PNG bytes; empty where it is none.
std::string png_bytes(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return {};
    return png.toStdString();
}

// Where a transfer's texts are read from, by MIME type: text/plain and text/html as UTF-8, the
// others as they came. Nothing where the type is not offered, or once a text was too long.
class TextSource {
public:
    virtual ~TextSource() = default;
    virtual std::optional<std::string> read(std::string_view type) = 0;
    virtual bool too_long() const = 0;
    // Picture data offered, as Transfer::picture holds it; empty where none is.
    virtual std::string picture() = 0;
};

// Through Qt, which converts text/plain and text/html to UTF-8 itself.
class MimeTexts final : public TextSource {
public:
    explicit MimeTexts(const QMimeData* data) : data_(data) {}
    std::string picture() override {
        return data_ && data_->hasImage() ? png_bytes(qvariant_cast<QImage>(data_->imageData())) : std::string();
    }
    std::optional<std::string> read(std::string_view type) override {
        const QString format = QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size()));
        if (too_long_ || !data_ || !data_->hasFormat(format)) return std::nullopt;
        const QByteArray bytes = data_->data(format);
        if (static_cast<uint64_t>(bytes.size()) > kOfferedTextBytes) {
            too_long_ = true;
            return std::nullopt;
        }
        return bytes.toStdString();
    }
    bool too_long() const override { return too_long_; }

private:
    const QMimeData* data_;
    bool too_long_ = false;
};

std::string without_final_nul(std::string text) {
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

// HTML in UTF-16, as some browsers give it (with a byte-order mark, or as Latin text whose
// every other byte is zero), in UTF-8; other HTML as it is.
std::string utf8_html(std::string html) {
    const bool utf16 = html.size() >= 2 && ((html[0] == '\xFF' && html[1] == '\xFE') ||
                                            (html[0] == '\xFE' && html[1] == '\xFF') ||
                                            ((html[0] == '\0') != (html[1] == '\0')));
    if (!utf16) return html;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(html.data()), static_cast<qsizetype>(html.size() / 2))
        .toUtf8()
        .toStdString();
}

// The X clipboard, read by the program's own reader: plain text from the first target offered
// of those that carry it. On any one thread.
class ClipboardTexts final : public TextSource {
public:
    std::optional<std::string> read(std::string_view type) override {
        if (type == "text/html") {
            std::optional<std::string> html = reader_.read(type);
            return html ? std::optional(utf8_html(std::move(*html))) : std::nullopt;
        }
        if (type != "text/plain") return reader_.read(type);
        for (const std::string_view utf8 : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"})
            if (reader_.offers(utf8)) {
                std::optional<std::string> text = reader_.read(utf8);
                return text ? std::optional(without_final_nul(std::move(*text))) : std::nullopt;
            }
        std::optional<std::string> latin1 = reader_.read("STRING");
        if (!latin1) return std::nullopt;
        return QString::fromLatin1(latin1->data(), static_cast<qsizetype>(latin1->size())).toUtf8().toStdString();
    }
    bool too_long() const override { return reader_.too_long(); }
    // Read by the reader, not by Qt, whose read would hold the user interface. Bytes of a kind
    // the pipeline decodes (PNG, WebP, TIFF, GIF, JPEG, BMP) are taken as they came, their header
    // read; a picture of another type is decoded and encoded anew, as the first of those offered
    // that Qt decodes.
    std::string picture() override {
        for (const std::string& type : reader_.image_targets()) {
            std::optional<std::string> bytes = reader_.read(type);
            if (!bytes) continue;
            if (const PictureDecoder* decoder = decoder_for(std::string_view(*bytes).substr(0, kKindBytes))) {
                PictureSource source(*bytes);
                if (decoder->measure(source)) return std::move(*bytes);
                continue;
            }
            const QByteArrayView encoded(bytes->data(), static_cast<qsizetype>(bytes->size()));
            std::string png = png_bytes(QImage::fromData(encoded));
            if (!png.empty()) return png;
        }
        return {};
    }

private:

    x11::SelectionReader reader_{"CLIPBOARD", kOfferedTextBytes};
};

// The types a transfer takes texts of, in the order it reads them.
constexpr std::array<std::string_view, 4> kTextTypes{"text/uri-list", "text/x-moz-url", "text/html", "text/plain"};

// The local files of a URL list, as the file system's bytes.
std::vector<std::string> local_files(std::string_view uri_list) {
    std::vector<std::string> files;
    for (std::string_view line : lines_of(uri_list)) {
        line = trimmed(line);
        if (!starts_with_letters(line, "file:")) continue;  // none else is a local file, however long
        const QUrl url(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
        if (url.isLocalFile()) files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return files;
}

// Files, else picture data, else the texts a web page offers, each read once; after a text too
// long, no other.
Transfer transfer_of(TextSource& texts) {
    Transfer transfer;
    std::optional<std::string> uri_list = texts.read(kTextTypes[0]);
    if (uri_list) transfer.files = local_files(*uri_list);
    if (!transfer.files.empty()) return transfer;
    transfer.picture = texts.picture();
    if (!transfer.picture.empty()) return transfer;
    OfferedText& offered = transfer.text;
    offered.uri_list = std::move(uri_list).value_or("");
    offered.moz_url = texts.read(kTextTypes[1]).value_or("");
    offered.html = texts.read(kTextTypes[2]).value_or("");
    offered.plain = texts.read(kTextTypes[3]).value_or("");
    offered.too_long = texts.too_long();
    return transfer;
}

// How long a paste waits for what the clipboard holds before it lets it come by itself.
constexpr std::chrono::milliseconds kAtOnce{50};

// One read of the clipboard, shared by its thread and the user-interface thread.
struct PendingRead {
    std::mutex mutex;  // guards what follows
    std::condition_variable came;
    std::optional<Transfer> transfer;
    bool left_for_later = false;
};

}  // namespace

// The number of the latest read, on the user-interface thread alone.
struct ClipboardReads::Latest {
    unsigned number = 0;
};

ClipboardReads::ClipboardReads() : latest_(std::make_shared<Latest>()) {}
ClipboardReads::~ClipboardReads() = default;

Transfer ClipboardReads::read(std::function<void(Transfer)> later) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->ownsClipboard()) {
        MimeTexts texts(clipboard->mimeData());
        return transfer_of(texts);
    }
    const unsigned number = ++latest_->number;
    auto pending = std::make_shared<PendingRead>();
    std::thread([pending, number, latest = std::weak_ptr(latest_), later = std::move(later)] {
        ClipboardTexts from;
        Transfer transfer = transfer_of(from);
        std::unique_lock lock(pending->mutex);
        pending->transfer.emplace(std::move(transfer));
        if (!pending->left_for_later) {
            pending->came.notify_one();
            return;
        }
        lock.unlock();
        QMetaObject::invokeMethod(
            qApp,
            [pending, number, latest, later] {
                const std::shared_ptr<Latest> reads = latest.lock();
                if (reads && reads->number == number) later(std::move(*pending->transfer));
            },
            Qt::QueuedConnection);
    }).detach();
    std::unique_lock lock(pending->mutex);
    if (pending->came.wait_for(lock, kAtOnce, [&] { return pending->transfer.has_value(); }))
        return std::move(*pending->transfer);
    pending->left_for_later = true;
    return {};
}

Transfer dropped_transfer(const QMimeData* data) {
    MimeTexts texts(data);
    return transfer_of(texts);
}

bool takes_drop(const QMimeData* data) {
    return data && (data->hasUrls() || data->hasImage() || data->hasHtml() || data->hasText() ||
                    data->hasFormat("text/x-moz-url"));
}

}  // namespace vellora
