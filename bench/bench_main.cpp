// The benchmarks' main: the whole run on one processor, every family repeated with the families
// interleaved at random (so a busy moment of the machine does not fall on one family alone), and,
// for every measured family, the median processor time as a multiple of its reference's median,
// next to the goal. Processor time, not wall time, since other work shares the machine.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The median of every run name: from the repetitions themselves, or from the median aggregate
// when only aggregates are reported.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            if (run.run_type == Run::RT_Iteration)
                repetitions_[run.run_name.str()].push_back(seconds);
            else if (run.aggregate_name == "median")
                aggregated_[run.run_name.str()] = seconds;
        }
    }
    std::map<std::string, double> medians() const {
        std::map<std::string, double> out = aggregated_;
        for (auto [name, times] : repetitions_) {
            std::sort(times.begin(), times.end());
            const size_t n = times.size();
            out[name] = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
        }
        return out;
    }

private:
    std::map<std::string, std::vector<double>> repetitions_;
    std::map<std::string, double> aggregated_;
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
    {"PixelPass/value_study", "PixelPass/memcpy", 2.0},
    {"PictureScaling/one_step", "PictureScaling/full_rescale", 0.1},
    {"Decode/into_runtime_image", "Decode/qt_reader_alone", 1.1},
};

void print_ratios(const std::map<std::string, double>& medians) {
    std::printf("\nRatios (medians of interleaved repetitions, processor time):\n");
    for (const Goal& goal : kGoals) {
        const std::string family = std::string(goal.family) + "/";
        for (const auto& [name, seconds] : medians) {
            if (name.compare(0, family.size(), family) != 0) continue;
            const std::string arguments = name.substr(family.size());
            const auto reference = medians.find(std::string(goal.reference) + "/" + arguments);
            if (reference == medians.end() || reference->second <= 0) continue;
            const double ratio = seconds / reference->second;
            std::printf("  %-44s %8.3f ms %7.3f x %s %8.3f ms (goal at most %.2f x): %s\n",
                        name.c_str(), seconds * 1e3, ratio, goal.reference, reference->second * 1e3,
                        goal.most, ratio <= goal.most ? "met" : "MISSED");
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

bool given(const std::vector<char*>& args, const char* option) {
    return std::any_of(args.begin(), args.end(),
                       [option](const char* a) { return std::strncmp(a, option, std::strlen(option)) == 0; });
}

}  // namespace

int main(int argc, char** argv) {
    stay_on_one_processor();
    // Repeated and interleaved unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    if (!given(args, "--benchmark_repetitions")) args.push_back(repetitions);
    if (!given(args, "--benchmark_enable_random_interleaving")) args.push_back(interleaving);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    print_ratios(reporter.medians());
    return 0;
}
