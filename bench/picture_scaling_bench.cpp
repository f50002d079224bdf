// A picture box showing a 6000 x 4000 photo: one resizing step (a new width, as one wheel step
// gives) through ScaledPicture, once its halved copies exist, against QImage::scaled from the full
// picture to the same sizes, in the same run. The ratio is printed by the benchmark main. Qt may
// scale with helper threads, so the processor time of the whole process is measured.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QSize>
#include <cstdint>

#include "platform/qt/picture_view.h"

namespace {

constexpr int kPhotoWidth = 6000;
constexpr int kPhotoHeight = 4000;

// The window's height follows its width at the picture's aspect, floored.
QSize box_of_width(int width) { return QSize(width, width * kPhotoHeight / kPhotoWidth); }

const QImage& photo() {
    static const QImage image = [] {
        QImage made(kPhotoWidth, kPhotoHeight, QImage::Format_ARGB32);
        uint32_t state = 0x2545F491u;
        for (int y = 0; y < made.height(); ++y) {
            auto* line = reinterpret_cast<uint32_t*>(made.scanLine(y));
            for (int x = 0; x < made.width(); ++x) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                // A gradient with some grain, opaque like a decoded photo.
                const uint32_t r = (x * 255 / kPhotoWidth + (state & 15)) & 0xFFu;
                const uint32_t g = (y * 255 / kPhotoHeight + ((state >> 4) & 15)) & 0xFFu;
                const uint32_t b = (state >> 8) & 0xFFu;
                line[x] = 0xFF000000u | r << 16 | g << 8 | b;
            }
        }
        return made;
    }();
    return image;
}

// Steps between 1000 and 1100 pixels wide, after the first frame at 1000 built the halved copies.
void one_step(benchmark::State& state) {
    vellora::ScaledPicture picture(photo());
    const QSize sizes[] = {box_of_width(1100), box_of_width(1000)};
    benchmark::DoNotOptimize(picture.at(sizes[1]).constBits());
    size_t next = 0;
    for (auto _ : state) {
        const QImage& frame = picture.at(sizes[next]);
        next ^= 1;
        benchmark::DoNotOptimize(frame.constBits());
    }
}

void full_rescale(benchmark::State& state) {
    const QImage& full = photo();
    const QSize sizes[] = {box_of_width(1100), box_of_width(1000)};
    size_t next = 0;
    for (auto _ : state) {
        QImage frame = full.scaled(sizes[next], Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        next ^= 1;
        benchmark::DoNotOptimize(frame.constBits());
    }
}

BENCHMARK(one_step)->Name("PictureScaling/one_step")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3);
BENCHMARK(full_rescale)->Name("PictureScaling/full_rescale")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3);

}  // namespace
