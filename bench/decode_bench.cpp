// Decoding a 6000 x 4000 JPEG into the runtime's image against Qt's reader decoding the same
// bytes into an image of its own, the least any Qt program pays. What the runtime adds on top
// (format conversions, copies) shows as the ratio.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include "platform/qt/qt_codec.h"

namespace {

const std::string& photo_jpeg() {
    static const std::string bytes = [] {
        QImage made(6000, 4000, QImage::Format_RGB32);
        for (int y = 0; y < made.height(); ++y) {
            auto* line = reinterpret_cast<uint32_t*>(made.scanLine(y));
            for (int x = 0; x < made.width(); ++x)
                line[x] = 0xFF000000u | (x * 255 / 6000) << 16 | (y * 255 / 4000) << 8 | ((x ^ y) & 0xFF);
        }
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        made.save(&buffer, "JPG", 90);
        return out.toStdString();
    }();
    return bytes;
}

void qt_reader_alone(benchmark::State& state) {
    const std::string& bytes = photo_jpeg();
    for (auto _ : state) {
        QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImage image = QImageReader(&buffer).read();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void into_runtime_image(benchmark::State& state) {
    const std::string& bytes = photo_jpeg();
    vellora::QtCodec codec;
    for (auto _ : state) {
        vellora::Picture picture = vellora::Picture::from_encoded(bytes);
        benchmark::DoNotOptimize(codec.decode(picture));
    }
}

BENCHMARK(qt_reader_alone)->Name("Decode/qt_reader_alone/24MP")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(into_runtime_image)->Name("Decode/into_runtime_image/24MP")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
