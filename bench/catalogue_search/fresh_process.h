// Measuring work in a fresh process: the benchmark starts itself again with "--child <work> ...",
// the child does the untimed set-up, times the work, and prints what it measured.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct ChildRun {
    bool ok = false;
    double seconds = 0; // the work alone, timed by the child
    long hits = 0;      // rows the work read
    // The child's peak resident memory, read by the child itself (VmHWM). Not getrusage's
    // ru_maxrss: across an exec that keeps the larger peak of the spawning process's memory.
    long peakKb = 0;
    long riseKb = 0; // how far the work raised that peak above the set-up's
};

// Runs this program again with `args` after "--child" and waits for it.
ChildRun runFreshChild(const std::vector<std::string>& args);

// In a child: runs the work `argv` names and returns the exit status; -1 when this is no child.
int runChildWork(int argc, char** argv);

} // namespace bench
