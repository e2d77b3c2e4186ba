// Every benchmark program answers "--help" and "-h" with its usage and status 0, before anything
// else runs: several build a large fixture, write databases or start servers before their main
// reads the command line. The answer is given from a constructor that runs before main, to which
// glibc passes the program's arguments, so no benchmark's main has to remember it. The same
// constructor sets the answer to an uncaught exception.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

const char* const kUsage = R"(usage: %s [--benchmark_filter=REGEX] [--benchmark_list_tests]
       [--benchmark_repetitions=N] [--benchmark_min_time=SECONDS]
       [--benchmark_format=console|json|csv] [--benchmark_out=FILE] [--benchmark_out_format=json|csv]

A benchmark of the suite, on Google Benchmark; its goals are written in its source under bench/.
Every option of Google Benchmark is taken; these are the usual ones:
  --benchmark_filter=REGEX       run only the benchmarks whose names match
  --benchmark_list_tests         list the benchmarks and run none
  --benchmark_repetitions=N      run each N times and report mean, median and deviation
  --benchmark_min_time=SECONDS   run each at least this long
  --benchmark_format=F           the report on standard output
  --benchmark_out=FILE           also write the report into FILE
  -h, --help                     print this help
)";

// A failure that no benchmark catches ends the program as it ends every program of the suite: one
// line on standard error naming the cause and status 1, instead of an abort and a core file. (What
// a benchmark started is its children's to notice: the Xvfb of a benchmark ends with it.)
[[noreturn]] void reportUncaught()
{
    std::fflush(stdout);
    const char* cause = "unexpected failure";
    try {
        if (const std::exception_ptr current = std::current_exception())
            std::rethrow_exception(current);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, e.what());
        std::_Exit(1);
    } catch (...) {
    }
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, cause);
    std::_Exit(1);
}

__attribute__((constructor)) void answerHelp(int argc, char** argv, char**)
{
    std::set_terminate(reportUncaught);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            const char* slash = std::strrchr(argv[0], '/');
            std::printf(kUsage, slash ? slash + 1 : argv[0]);
            std::fflush(stdout);
            std::_Exit(0);
        }
    }
}

} // namespace
