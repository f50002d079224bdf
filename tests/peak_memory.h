// How much memory a piece of a test held at its peak, measured by the system.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#endif

namespace vellora::testing {

// How much more memory the process has held at its peak while f ran than before it; nullopt
// where the system cannot tell. Windows cannot set a peak back: there it is how far the peak
// rose past the one before, nothing when an earlier one was higher.
template <typename F>
std::optional<int64_t> peak_growth(F&& f) {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS before{}, after{};
    GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
    f();
    GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
    return static_cast<int64_t>(after.PeakWorkingSetSize) - static_cast<int64_t>(before.PeakWorkingSetSize);
#else
    const auto status_bytes = [](const std::string& field) -> int64_t {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(field, 0) == 0) return std::strtoll(line.c_str() + field.size(), nullptr, 10) * 1024;
        return -1;
    };
    // Writing 5 sets the peak back to what is held now.
    if (!(std::ofstream("/proc/self/clear_refs") << "5")) return std::nullopt;
    const int64_t before = status_bytes("VmRSS:");
    f();
    const int64_t after = status_bytes("VmHWM:");
    if (before < 0 || after < 0) return std::nullopt;
    return after - before;
#endif
}

}  // namespace vellora::testing
