#include "platform/qt/qt_codec.h"

#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QTransform>
#include <QString>

#include <algorithm>
#include <cstdlib>

#include "pipeline/jpeg_codec.h"
#include "pipeline/picture_levels.h"
#include "platform/files.h"

namespace vellora {

namespace {
// Big scans and photos run past Qt's default limit; beyond this a picture counts as undecodable.
constexpr int kAllocationLimitMegabytes = static_cast<int>(kMostPixelsDecoded * 4 / (1024 * 1024));
}  // namespace

QtCodec::QtCodec() { QImageReader::setAllocationLimit(kAllocationLimitMegabytes); }

void QtCodec::wait_for_application() { waiting_ = true; }

void QtCodec::application_made() {
    {
        std::lock_guard lock(mutex_);
        waiting_ = false;
    }
    made_.notify_all();
}

void QtCodec::until_readers_work() {
    if (!waiting_) return;
    std::unique_lock lock(mutex_);
    made_.wait(lock, [this] { return !waiting_; });
}

namespace {
// The size the pixels are stored at. A BMP stored top row first gives its height as negative,
// and Qt reports it so, although it reads such a file the right way up.
QSize stored_size(QImageReader& reader) {
    const QSize size = reader.size();
    return QSize(size.width(), std::abs(size.height()));
}

// How a photo's pixels must be turned to stand upright (its EXIF orientation); Qt mirrors first,
// then turns a quarter clockwise.
QImageIOHandler::Transformations orientation(QImageReader& reader) {
    reader.setAutoTransform(false);
    return reader.transformation();
}

bool turns_a_quarter(QImageIOHandler::Transformations t) {
    return (t & QImageIOHandler::TransformationRotate90) != 0;
}

QImage upright(const QImage& stored, QImageIOHandler::Transformations t) {
    QImage image = stored.mirrored(t & QImageIOHandler::TransformationMirror, t & QImageIOHandler::TransformationFlip);
    return turns_a_quarter(t) ? image.transformed(QTransform().rotate(90)) : image;
}

// The picture's size as it is seen: upright.
QSize header_size(QImageReader& reader) {
    const QSize stored = stored_size(reader);
    return turns_a_quarter(orientation(reader)) ? stored.transposed() : stored;
}
}  // namespace

// Opened by the path's bytes: a Linux file name is bytes, not always valid UTF-8, and a name
// that no QString can hold must open all the same.
std::optional<PixelSize> QtCodec::measure(const std::string& path) {
    if (jpeg::is_jpeg(read_file_start(path, 3))) return jpeg::measure_file(path);
    until_readers_work();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QImageReader reader(&file);
    QSize size = header_size(reader);
    if (!size.isValid() || size.isEmpty()) return std::nullopt;
    return PixelSize{size.width(), size.height()};
}

namespace {
// Reads from the bytes where they lie, without a copy.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes)
        : data_(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))),
          buffer_(&data_) {
        buffer_.open(QIODevice::ReadOnly);
        reader_.setDevice(&buffer_);
    }
    QImageReader& reader() { return reader_; }

private:
    QByteArray data_;
    QBuffer buffer_;
    QImageReader reader_;
};

// Decodes what the reader is set up for straight into an image of the runtime's when the
// reader's format is ours already (colour JPEGs and most BMPs give opaque RGB32, which is
// ARGB32 with full alpha): no second buffer, no conversion, no copy. Other formats are
// converted once.
std::optional<Image> read_into_image(QImageReader& reader, QSize size) {
    if (reader.imageFormat() == QImage::Format_RGB32 && size.isValid() && !size.isEmpty()) {
        Image out(size.width(), size.height());
        QImage into(reinterpret_cast<uchar*>(out.pixels.data()), out.width, out.height,
                    static_cast<qsizetype>(out.width) * 4, QImage::Format_RGB32);
        if (!reader.read(&into) || into.isNull()) return std::nullopt;
        if (into.constBits() == reinterpret_cast<const uchar*>(out.pixels.data())) return out;
        return image_from(into);  // the reader chose a buffer of its own after all
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) return std::nullopt;
    return image_from(image);
}
}  // namespace

std::optional<PixelSize> QtCodec::measure_bytes(std::string_view bytes) {
    if (jpeg::is_jpeg(bytes)) return jpeg::measure(bytes);
    until_readers_work();
    ByteReader bytes_reader(bytes);
    const QSize size = header_size(bytes_reader.reader());
    if (!size.isValid() || size.isEmpty()) return std::nullopt;
    return PixelSize{size.width(), size.height()};
}

namespace {
QSize reduced_size(QSize size, int reduction) {
    return QSize((size.width() + reduction - 1) / reduction, (size.height() + reduction - 1) / reduction);
}

int64_t pixels_in(QSize size) { return static_cast<int64_t>(size.width()) * size.height(); }
}  // namespace

// JPEG is decoded by libjpeg-turbo, as on every face; Qt's readers decode the other formats,
// whole (none of them reduces as it decodes), then scaled and cut.
std::optional<Image> QtCodec::decode_part(std::string_view bytes, int reduction,
                                          const Bounds& part) {
    if (jpeg::is_jpeg(bytes)) return jpeg::decode_part(bytes, reduction, part);
    until_readers_work();
    ByteReader bytes_reader(bytes);
    QImageReader& reader = bytes_reader.reader();
    const QSize source = header_size(reader);
    if (!source.isValid() || source.isEmpty()) return std::nullopt;
    QRect clip = part.width > 0 && part.height > 0
                     ? QRect(part.left, part.top, part.width, part.height) & QRect(QPoint(0, 0), source)
                     : QRect(QPoint(0, 0), source);
    if (clip.isEmpty()) return std::nullopt;
    if (pixels_in(stored_size(reader)) > kMostPixelsDecoded) return std::nullopt;
    const QSize size = reduced_size(clip.size(), reduction);
    const QImageIOHandler::Transformations t = orientation(reader);
    std::optional<Image> image;
    if (t != QImageIOHandler::TransformationNone) {
        // A photo stored turned: all of it at the reduction, stood upright, then the part cut.
        reader.setScaledSize(reduced_size(stored_size(reader), reduction));
        QImage whole;
        if (!reader.read(&whole) || whole.isNull()) return std::nullopt;
        image = image_from(upright(whole, t).copy(clip.x() / reduction, clip.y() / reduction, size.width(), size.height()));
    } else {
        if (clip.size() != source) reader.setClipRect(clip);
        if (size != clip.size()) reader.setScaledSize(size);
        image = read_into_image(reader, size);
    }
    // A reader may answer with another size than its header gave (a GIF whose frames are not
    // the size of its screen); the caller was promised this one.
    if (image && (image->width != size.width() || image->height != size.height()))
        return scale(*image, size.width(), size.height());
    return image;
}

// A JPEG stored upright; of the other formats, one whose reader clips as it decodes.
bool QtCodec::decodes_top_alone(std::string_view bytes) {
    if (jpeg::is_jpeg(bytes)) return jpeg::decodes_top_alone(bytes);
    until_readers_work();
    ByteReader bytes_reader(bytes);
    QImageReader& reader = bytes_reader.reader();
    return reader.supportsOption(QImageIOHandler::ClipRect) &&
           orientation(reader) == QImageIOHandler::TransformationNone;
}


Image QtCodec::scale(const Image& source, int w, int h) {
    if (source.empty() || w <= 0 || h <= 0) return Image(std::max(w, 0), std::max(h, 0));
    return image_from(
        qimage_view(source).scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QImage qimage_view(const Image& image) {
    return QImage(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                  static_cast<qsizetype>(image.width) * 4, QImage::Format_ARGB32);
}

Image image_from(const QImage& image) {
    // Opaque RGB32 is ARGB32 already, bit for bit.
    const QImage argb = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32);
    Image out(argb.width(), argb.height());
    for (int y = 0; y < out.height; ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(argb.constScanLine(y));
        std::copy_n(line, out.width, out.row(y));
    }
    return out;
}

}  // namespace vellora
