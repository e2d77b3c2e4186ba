// The large sample catalogue for benchmarks: generated into build/fixtures/sample-large on first
// use, or taken from VANTOR_BENCH_CATALOGUE.
#pragma once

#include <filesystem>
#include <string>

namespace bench {

std::filesystem::path largeCatalogue();

// The catalogue, group and section with the most lines, a year they are shown in and the
// section's image number (all zero when the catalogue cannot be read).
struct LargestSection {
    int catalogue = 0, group = 0, section = 0, year = 0, lines = 0;
    std::string image;
};
LargestSection findLargestSection(const std::filesystem::path& catalogue);

} // namespace bench
