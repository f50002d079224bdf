#include "platform/qt/qt_codec.h"

#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <tuple>
#include <utility>
#include <vector>

#include "pipeline/picture_levels.h"
#include "pipeline/reduced_rows.h"
#include "platform/files.h"

namespace vellora {

namespace {
// What one decode may hold in all: its pixels at 4 bytes each, and whatever the reader makes of
// its own on the way.
constexpr int64_t kDecodeBudget = kMostPixelsDecoded * 4;
// Big scans and photos run past Qt's default limit; beyond this a picture counts as undecodable.
constexpr int kAllocationLimitMegabytes = static_cast<int>(kDecodeBudget / (1024 * 1024));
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

// Where upright pixel (x, y) lies in the picture as stored.
QPoint stored_point(int x, int y, QSize stored, QImageIOHandler::Transformations t) {
    if (turns_a_quarter(t)) std::tie(x, y) = std::pair(y, stored.height() - 1 - x);
    if (t & QImageIOHandler::TransformationMirror) x = stored.width() - 1 - x;
    if (t & QImageIOHandler::TransformationFlip) y = stored.height() - 1 - y;
    return QPoint(x, y);
}

// The picture's size as it is seen: upright.
QSize header_size(QImageReader& reader) {
    const QSize stored = stored_size(reader);
    return turns_a_quarter(orientation(reader)) ? stored.transposed() : stored;
}
}  // namespace

// Opened by the path's bytes: a Linux file name is bytes, not always valid UTF-8, and a name
// that no QString can hold must open all the same.
std::optional<PixelSize> QtCodec::measure_other(const std::string& path) {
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

int64_t pixels_in(QSize size) { return static_cast<int64_t>(size.width()) * size.height(); }

// The bytes an image of this size and format takes, rows padded to 32 bits as Qt pads them; a
// format the reader does not tell is taken as 32 bits a pixel, as Qt's readers give at most
// where they do not say.
int64_t image_bytes(QSize size, QImage::Format format) {
    const int depth = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    return (int64_t{size.width()} * depth + 31) / 32 * 4 * size.height();
}

// Palette indexes looked up; an index past the colour table is black.
void take_indexed_row(const QImage& image, int y, int first, int count, uint32_t* out) {
    std::array<uint32_t, 256> colours;
    colours.fill(0xFF000000u);
    const QList<QRgb> table = image.colorTable();
    std::copy_n(table.begin(), std::min<qsizetype>(table.size(), 256), colours.begin());
    const uchar* line = image.constScanLine(y) + first;
    for (int x = 0; x < count; ++x) out[x] = colours[line[x]];
}

void take_grey_row(const QImage& image, int y, int first, int count, uint32_t* out) {
    const uchar* line = image.constScanLine(y) + first;
    for (int x = 0; x < count; ++x) out[x] = 0xFF000000u | line[x] * 0x010101u;
}

// A view of the row converted by Qt; a whole number of bytes a pixel lets the view begin at the
// first column. False when Qt cannot make the converted row (out of memory).
bool take_converted_row(const QImage& image, int y, int first, int count, uint32_t* out) {
    const int depth = image.depth(), skipped = depth % 8 == 0 ? first : 0;
    QImage row(image.constScanLine(y) + static_cast<qsizetype>(skipped) * depth / 8, image.width() - skipped, 1,
               image.bytesPerLine(), image.format());
    row.setColorTable(image.colorTable());
    const QImage argb = row.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull()) return false;
    std::copy_n(reinterpret_cast<const uint32_t*>(argb.constScanLine(0)) + (first - skipped), count, out);
    return true;
}

// Columns first to first + count of the image's row y as 0xAARRGGBB, one row at a time: the
// formats Qt's readers give most are taken as they are, the rest converted. False when a row
// could not be converted.
bool take_row(const QImage& image, int y, int first, int count, uint32_t* out) {
    switch (image.format()) {
        case QImage::Format_ARGB32:
        case QImage::Format_RGB32:  // opaque RGB32 is ARGB32 with full alpha, bit for bit
            std::copy_n(reinterpret_cast<const uint32_t*>(image.constScanLine(y)) + first, count, out);
            return true;
        case QImage::Format_Indexed8: take_indexed_row(image, y, first, count, out); return true;
        case QImage::Format_Grayscale8: take_grey_row(image, y, first, count, out); return true;
        default: return take_converted_row(image, y, first, count, out);
    }
}

// What reducing the clip from the reader's image holds beside it: the reducer's result and sums,
// the row handed to it, and the same row as Qt converts it where it must.
int64_t reducing_bytes(QSize clip, int stored_width, int reduction) {
    return ReducedRows::bytes_held(clip.width(), clip.height(), reduction) + int64_t{clip.width()} * 4 +
           int64_t{stored_width} * 4;
}

// The clip (upright pixels) of the reader's whole image at the reduction: its rows converted and
// reduced one at a time, never a converted or turned copy of it. nullopt when a row could not be
// converted.
std::optional<Image> reduced_from(const QImage& stored, QImageIOHandler::Transformations t, QRect clip, int reduction) {
    ReducedRows rows(clip.width(), clip.height(), reduction);
    std::vector<uint32_t> line(static_cast<size_t>(clip.width()));
    for (int y = 0; y < clip.height(); ++y) {
        if (t == QImageIOHandler::TransformationNone) {
            if (!take_row(stored, clip.y() + y, clip.x(), clip.width(), line.data())) return std::nullopt;
        } else {
            for (int x = 0; x < clip.width(); ++x)
                line[static_cast<size_t>(x)] = stored.pixelColor(stored_point(clip.x() + x, clip.y() + y, stored.size(), t)).rgba();
        }
        rows.add(y, 0, line.data(), clip.width());
    }
    return rows.finished();
}

// Whether the reader decodes into an image of the runtime's itself: its pixels are ours already
// (colour PNGs give opaque RGB32, which is ARGB32 with full alpha, or ARGB32), it cuts
// and scales as it decodes where asked to, and stands the picture upright with nothing to turn.
bool reads_into_ours(QImageReader& reader, QImageIOHandler::Transformations t, bool clipped, bool scaled) {
    const QImage::Format format = reader.imageFormat();
    return (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32) && t == QImageIOHandler::TransformationNone &&
           (!clipped || reader.supportsOption(QImageIOHandler::ClipRect)) &&
           (!scaled || reader.supportsOption(QImageIOHandler::ScaledSize));
}

// Decoded straight into our image, cut and scaled by the reader: no second buffer, no
// conversion, no copy. A reader that chose a buffer of its own after all has its rows converted
// into ours, once ours is given back.
std::optional<Image> read_into_ours(QImageReader& reader, QSize size) {
    Image out(size.width(), size.height());
    QImage into(reinterpret_cast<uchar*>(out.pixels.data()), out.width, out.height,
                static_cast<qsizetype>(out.width) * 4, reader.imageFormat());
    if (!reader.read(&into) || into.isNull()) return std::nullopt;
    if (into.constBits() == reinterpret_cast<const uchar*>(out.pixels.data())) return out;
    out = Image();
    return reduced_from(into, QImageIOHandler::TransformationNone, into.rect(), 1);
}

// Read whole in the reader's own format, then cut, reduced and stood upright into ours a row at
// a time. Both images are held at once, with the reducer's sums and a row or two, and the
// reader's may weigh more than ours: a picture for which they would pass the budget together
// counts as undecodable, before any of them is made.
std::optional<Image> read_whole_then_reduce(QImageReader& reader, QImageIOHandler::Transformations t, QRect clip,
                                            int reduction) {
    const QSize stored = stored_size(reader);
    if (image_bytes(stored, reader.imageFormat()) + reducing_bytes(clip.size(), stored.width(), reduction) > kDecodeBudget)
        return std::nullopt;
    QImage whole;
    if (!reader.read(&whole) || whole.isNull()) return std::nullopt;
    // A reader may answer with another size than its header gave (a GIF whose frames are not the
    // size of its screen): the clip is cut to what it gave.
    const QSize upright = turns_a_quarter(t) ? whole.size().transposed() : whole.size();
    const QRect cut = clip & QRect(QPoint(0, 0), upright);
    if (cut.isEmpty()) return std::nullopt;
    return reduced_from(whole, t, cut, reduction);
}
}  // namespace

std::optional<PixelSize> QtCodec::measure_other_bytes(std::string_view bytes) {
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
}  // namespace

// Qt's readers decode into our image where they can, else whole and reduced a row at a time.
std::optional<Image> QtCodec::decode_other_part(std::string_view bytes, int reduction, const Bounds& part) {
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
    const bool clipped = clip.size() != source, scaled = size != clip.size();
    std::optional<Image> image;
    if (reads_into_ours(reader, t, clipped, scaled)) {
        if (clipped) reader.setClipRect(clip);
        if (scaled) reader.setScaledSize(size);
        image = read_into_ours(reader, size);
    } else {
        image = read_whole_then_reduce(reader, t, clip, reduction);
    }
    // A reader may answer with another size than its header gave (a GIF whose frames are not
    // the size of its screen); the caller was promised this one.
    if (image && (image->width != size.width() || image->height != size.height()))
        return scale(*image, size.width(), size.height());
    return image;
}

// One whose reader clips as it decodes.
bool QtCodec::other_top_decodes_alone(std::string_view bytes) {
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
