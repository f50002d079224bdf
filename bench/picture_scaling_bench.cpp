// A picture box showing a 6000 x 4000 photo: one resizing step (a new width, as one wheel step
// gives) drawn as the box draws it, the part a 1920 x 1080 screen shows from the kept copies,
// against QImage::scaled from the full picture to the same sizes, in the same run. The ratio is printed by the benchmark main. Qt may
// scale with helper threads, so the processor time of the whole process is measured.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QSize>
#include <cstdint>
#include <cstring>
#include <memory>

#include "pipeline/picture_box.h"
#include "platform/qt/picture_view.h"

namespace {

constexpr int kPhotoWidth = 6000;
constexpr int kPhotoHeight = 4000;

// The window's height follows its width at the picture's aspect, floored.
QSize box_of_width(int width) { return QSize(width, width * kPhotoHeight / kPhotoWidth); }

const QImage& photo() {
    static const QImage image = [] {
        QImage made(kPhotoWidth, kPhotoHeight, QImage::Format_RGB32);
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

// Steps between sizes around the photo's own and around a third of it: each frame draws what
// the screen shows of the box at its new size.
// The photo as a picture box keeps it.
std::shared_ptr<const vellora::Image> photo_pixels() {
    auto image = std::make_shared<vellora::Image>(kPhotoWidth, kPhotoHeight);
    for (int y = 0; y < kPhotoHeight; ++y)
        std::memcpy(image->row(y), photo().constScanLine(y), sizeof(uint32_t) * kPhotoWidth);
    return image;
}

void draw_at(QPainter& painter, vellora::ImageLevels& picture, QSize size) {
    const vellora::Image& level = picture.level_for({size.width(), size.height()});
    vellora::draw_stretched(painter, {&level, 0, 0, double(size.width()), double(size.height()), true});
}

template <int kFrom>
void one_step(benchmark::State& state) {
    vellora::ImageLevels picture(photo_pixels());
    QImage screen(1920, 1080, QImage::Format_RGB32);
    const QSize sizes[] = {box_of_width(kFrom + 100), box_of_width(kFrom)};
    {
        QPainter warm(&screen);  // the halved copies exist once the first size was drawn
        draw_at(warm, picture, sizes[1]);
    }
    size_t next = 0;
    for (auto _ : state) {
        QPainter painter(&screen);
        draw_at(painter, picture, sizes[next]);
        next ^= 1;
        benchmark::DoNotOptimize(screen.constBits());
    }
}

template <int kFrom>
void full_rescale(benchmark::State& state) {
    const QImage& full = photo();
    const QSize sizes[] = {box_of_width(kFrom + 100), box_of_width(kFrom)};
    size_t next = 0;
    for (auto _ : state) {
        QImage frame = full.scaled(sizes[next], Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        next ^= 1;
        benchmark::DoNotOptimize(frame.constBits());
    }
}

BENCHMARK_TEMPLATE(one_step, 2000)->Name("PictureScaling/one_step/2000")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_TEMPLATE(full_rescale, 2000)->Name("PictureScaling/full_rescale/2000")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_TEMPLATE(one_step, 6000)->Name("PictureScaling/one_step/6000")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_TEMPLATE(full_rescale, 6000)->Name("PictureScaling/full_rescale/6000")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
