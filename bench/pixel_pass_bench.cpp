// The effect pass over whole pictures against memcpy of the same buffer, measured in the same run.
// Goals: each mirror within 1.5 x memcpy, grey and the value study within 2 x memcpy
// (bench_main.cpp prints them).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "effects/pixel_pass.h"
#include "pipeline/image.h"
#include "pipeline/picture_aids.h"

namespace {

using vellora::Image;

// Opaque pixels that differ from their neighbours, so nothing is uniform.
Image busy_image(int width, int height) {
    Image image(width, height);
    uint32_t state = 0x9E3779B9u;
    for (uint32_t& pixel : image.pixels) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        pixel = 0xFF000000u | (state & 0x00FFFFFFu);
    }
    return image;
}

void count_bytes(benchmark::State& state, const Image& image) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(image.pixels.size() * sizeof(uint32_t)));
}

void copy_with_memcpy(benchmark::State& state) {
    const Image source = busy_image(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Image target(source.width, source.height, 0);
    const size_t bytes = source.pixels.size() * sizeof(uint32_t);
    for (auto _ : state) {
        std::memcpy(target.pixels.data(), source.pixels.data(), bytes);
        benchmark::DoNotOptimize(target.pixels.data());
        benchmark::ClobberMemory();
    }
    count_bytes(state, source);
}

template <int Kind>
void pixel_pass(benchmark::State& state) {
    const Image source = busy_image(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Image target(source.width, source.height, 0);
    for (auto _ : state) {
        vellora::run_pixel_pass(source, target, Kind);
        benchmark::DoNotOptimize(target.pixels.data());
        benchmark::ClobberMemory();
    }
    count_bytes(state, source);
}

// The value study of a view, five values (the study's other counts cost the same).
void value_study(benchmark::State& state) {
    const Image source = busy_image(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Image target(source.width, source.height, 0);
    for (auto _ : state) {
        for (int y = 0; y < source.height; ++y) vellora::value_study_row(source.row(y), target.row(y), source.width, 5);
        benchmark::DoNotOptimize(target.pixels.data());
        benchmark::ClobberMemory();
    }
    count_bytes(state, source);
}

void picture_sizes(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080})->Args({6000, 4000});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(copy_with_memcpy)->Name("PixelPass/memcpy")->Apply(picture_sizes);
BENCHMARK_TEMPLATE(pixel_pass, vellora::kFlipHorizontal)->Name("PixelPass/horizontal")->Apply(picture_sizes);
BENCHMARK_TEMPLATE(pixel_pass, vellora::kFlipVertical)->Name("PixelPass/vertical")->Apply(picture_sizes);
BENCHMARK_TEMPLATE(pixel_pass, vellora::kFlipBoth)->Name("PixelPass/both")->Apply(picture_sizes);
BENCHMARK_TEMPLATE(pixel_pass, vellora::kDesaturate)->Name("PixelPass/grey")->Apply(picture_sizes);
BENCHMARK(value_study)->Name("PixelPass/value_study")->Apply(picture_sizes);

}  // namespace
