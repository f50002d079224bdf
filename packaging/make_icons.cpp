// Draws the program's icon at the sizes a desktop's icon theme wants, as PNG files:
// make_icons FOLDER SIZE... writes FOLDER/<size>x<size>/apps/vellora.png for each size.
#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include "platform/qt/qt_codec.h"
#include "ui/art.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER SIZE...\n", argv[0]);
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const QString folder = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        if (size <= 0 || !QDir().mkpath(folder)) return 1;
        const QImage icon = vellora::qimage_view(vellora::logo(size)).copy();
        if (!icon.save(folder + "/vellora.png", "PNG")) return 1;
    }
    return 0;
}
