// The effect pass over whole pictures against memcpy of the same buffer, measured in the same run,
// and the program's benchmark main: it keeps the whole run on one processor and prints, for every
// measured family, its processor time as a multiple of its reference next to the goal. Processor
// time, not wall time, since other work shares the machine.
//
// Goals: each mirror within 1.5 x memcpy, grey within 2 x memcpy; one rescaling step of a big
// picture at most a tenth of rescaling the full picture (picture_scaling_bench.cpp).
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "effects/pixel_pass.h"
#include "platform/image.h"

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

void picture_sizes(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080})->Args({6000, 4000});
    b->Unit(benchmark::kMillisecond)->Repetitions(3);
}

BENCHMARK(copy_with_memcpy)->Name("PixelPass/memcpy")->Apply(picture_sizes);
BENCHMARK_TEMPLATE(pixel_pass, vellora::kFlipHorizontal)->Name("PixelPass/horizontal")->Apply(picture_sizes);
BENCHMARK_TEMPLATE(pixel_pass, vellora::kFlipVertical)->Name("PixelPass/vertical")->Apply(picture_sizes);
BENCHMARK_TEMPLATE(pixel_pass, vellora::kFlipBoth)->Name("PixelPass/both")->Apply(picture_sizes);
BENCHMARK_TEMPLATE(pixel_pass, vellora::kDesaturate)->Name("PixelPass/grey")->Apply(picture_sizes);

// Keeps the fastest repetition of every run: on a shared machine the slower ones measure the
// neighbours, not the code.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            auto [it, fresh] = fastest_.try_emplace(run.run_name.str(), seconds);
            if (!fresh) it->second = std::min(it->second, seconds);
        }
    }
    const std::map<std::string, double>& fastest() const { return fastest_; }

private:
    std::map<std::string, double> fastest_;
};

struct Goal {
    const char* family;     // the measured runs: this name, then the arguments
    const char* reference;  // the reference runs, with the same arguments
    double most;            // the goal: at most this multiple of the reference
};

const Goal kGoals[] = {
    {"PixelPass/horizontal", "PixelPass/memcpy", 1.5},
    {"PixelPass/vertical", "PixelPass/memcpy", 1.5},
    {"PixelPass/both", "PixelPass/memcpy", 1.5},
    {"PixelPass/grey", "PixelPass/memcpy", 2.0},
    {"PictureScaling/one_step", "PictureScaling/full_rescale", 0.1},
    {"Decode/into_runtime_image", "Decode/qt_reader_alone", 1.1},
};

void print_ratios(const std::map<std::string, double>& fastest) {
    std::printf("\nRatios (fastest repetition of each, processor time):\n");
    for (const Goal& goal : kGoals) {
        const std::string family = std::string(goal.family) + "/";
        for (const auto& [name, seconds] : fastest) {
            if (name.compare(0, family.size(), family) != 0) continue;
            const std::string arguments = name.substr(family.size());
            const auto reference = fastest.find(std::string(goal.reference) + "/" + arguments);
            if (reference == fastest.end() || reference->second <= 0) continue;
            const double ratio = seconds / reference->second;
            const bool met = ratio <= goal.most;
            std::printf("  %-50s %7.3f x %s (goal at most %.2f x): %s\n", name.c_str(), ratio,
                        goal.reference, goal.most, met ? "met" : "MISSED");
        }
    }
}

// All work on one processor, Qt's helper threads included: the machine is shared.
void stay_on_one_processor() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
        return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    stay_on_one_processor();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    print_ratios(reporter.fastest());
    return 0;
}
