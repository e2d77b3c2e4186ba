// The large sample catalogue of a build, shared by the benchmarks and the long tests.
#include "sample_generator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace sampledata {

std::filesystem::path largeSampleCatalogue(const std::filesystem::path& buildDir)
{
    if (const char* file = std::getenv("VANTOR_BENCH_CATALOGUE"))
        return file;
    const auto file = buildDir / "fixtures" / "sample-large" / "KVO-01-00.MDB";
    if (!std::filesystem::exists(file)) {
        const auto start = std::chrono::steady_clock::now();
        SampleOptions options;
        options.large = true;
        const auto counts = writeCatalogue(file, options);
        std::fprintf(stderr, "generated %s: %ld part lines, %ld part numbers in %.1f s\n", file.c_str(), counts.lines,
                     counts.parts, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return file;
}

} // namespace sampledata
