// Draws the program's icon at the sizes a desktop wants, from the same drawing as the windows'
// icon:
//   make_icons FOLDER SIZE...      FOLDER/<size>x<size>/apps/vellora.png for each size (Linux)
//   make_icons --ico FILE SIZE...  one Windows icon file holding each size as PNG
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/qt/qt_codec.h"
#include "ui/art.h"

namespace {
QByteArray png_of(int size) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    vellora::qimage_view(vellora::logo(size)).save(&buffer, "PNG");
    return png;
}

void put16(QByteArray& out, int v) { out.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF)); }
void put32(QByteArray& out, int v) { put16(out, v & 0xFFFF); put16(out, v >> 16 & 0xFFFF); }

// An ICO file: a directory of the sizes, then each one's PNG.
bool write_ico(const QString& path, const std::vector<int>& sizes) {
    QByteArray out;
    put16(out, 0);
    put16(out, 1);  // an icon
    put16(out, static_cast<int>(sizes.size()));
    std::vector<QByteArray> pngs;
    int offset = 6 + 16 * static_cast<int>(sizes.size());
    for (int size : sizes) {
        pngs.push_back(png_of(size));
        out.append(char(size >= 256 ? 0 : size)).append(char(size >= 256 ? 0 : size));
        out.append(char(0)).append(char(0));  // no palette
        put16(out, 1);                        // planes
        put16(out, 32);                       // bits per pixel
        put32(out, static_cast<int>(pngs.back().size()));
        put32(out, offset);
        offset += static_cast<int>(pngs.back().size());
    }
    for (const QByteArray& png : pngs) out.append(png);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}
}  // namespace

int main(int argc, char** argv) {
    const bool ico = argc > 1 && QString(argv[1]) == "--ico";
    const int first_size = ico ? 3 : 2;
    if (argc <= first_size) {
        std::fprintf(stderr, "usage: %s FOLDER SIZE... | --ico FILE SIZE...\n", argv[0]);
        return 2;
    }
    std::vector<int> sizes;
    for (int i = first_size; i < argc; ++i) {
        sizes.push_back(std::atoi(argv[i]));
        if (sizes.back() <= 0 || sizes.back() > 256) return 2;
    }
    if (ico) return write_ico(QString::fromLocal8Bit(argv[2]), sizes) ? 0 : 1;
    for (int size : sizes) {
        const QString folder = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        QFile file(folder + "/vellora.png");
        if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(png_of(size)) < 0) return 1;
    }
    return 0;
}
