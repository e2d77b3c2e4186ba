#include "large_sample.h"

#include "sample_generator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace bench {

std::filesystem::path largeCatalogue()
{
    if (const char* file = std::getenv("VANTOR_BENCH_CATALOGUE"))
        return file;
    const auto file = std::filesystem::path(VANTOR_DEFAULT_BUILD_DIR) / "fixtures" / "sample-large" / "KVO-01-00.MDB";
    if (!std::filesystem::exists(file)) {
        const auto start = std::chrono::steady_clock::now();
        sampledata::SampleOptions options;
        options.large = true;
        const auto counts = sampledata::writeCatalogue(file, options);
        std::fprintf(stderr, "generated %s: %ld part lines, %ld part numbers in %.1f s\n", file.c_str(), counts.lines,
                     counts.parts, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return file;
}

} // namespace bench
