// The large sample catalogue of a build, shared by the benchmarks and the long tests.
#include "sample_generator.h"

#include "base/atomic_file.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace sampledata {

std::filesystem::path largeSampleCatalogue(const std::filesystem::path& buildDir)
{
    if (const char* file = std::getenv("VANTOR_BENCH_CATALOGUE"))
        return file;
    // Raise when the generator changes what it writes, so that builds generate the file again.
    const std::string version = "5 (keyword tables analysed, their keyword index covering)";
    const auto file = buildDir / "fixtures" / "sample-large" / "KVO-01-00.MDB";
    auto stamp = file;
    stamp += ".version";
    std::string written;
    if (std::ifstream in(stamp); in)
        std::getline(in, written);
    if (!std::filesystem::exists(file) || written != version) {
        const auto start = std::chrono::steady_clock::now();
        SampleOptions options;
        options.large = true;
        const auto counts = writeCatalogue(file, options);
        std::fprintf(stderr, "generated %s: %ld part lines, %ld part numbers in %.1f s\n", file.c_str(), counts.lines,
                     counts.parts, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        vantor::writeFileAtomically(stamp, version + '\n');
    }
    return file;
}

} // namespace sampledata
