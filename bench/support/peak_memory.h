// The process's peak resident memory, for benchmarks that report what one opening or one job
// costs: the kernel's high-water mark (VmHWM), which can be started afresh between cases.
#pragma once

#include <fstream>
#include <string>

namespace vantor::bench {

// The peak resident memory so far, in KB, or -1 where /proc does not say.
inline long peakResidentKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// The resident memory now, in KB, or -1 where /proc does not say.
inline long residentKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Starts the peak afresh at the current resident size, so that the next peak is the case's own.
inline void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace vantor::bench
