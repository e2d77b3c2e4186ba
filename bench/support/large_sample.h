// The large sample catalogue for benchmarks: generated into build/fixtures/sample-large on first
// use, or taken from VANTOR_BENCH_CATALOGUE.
#pragma once

#include <filesystem>

namespace bench {

std::filesystem::path largeCatalogue();

} // namespace bench
