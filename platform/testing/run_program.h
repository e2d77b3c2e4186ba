// Runs a built program from a test and collects its exit status and output.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vantor::testing {

struct ProgramRun {
    int exit = -1; // -1 when it did not end by itself (or could not start)
    std::string out;
    std::string err;
};

// Runs `program` with `args` and the test's environment, each "NAME=value" of `environment`
// replacing or adding a variable; waits at most 60 s (then kills it and fails the test).
ProgramRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment = {});

} // namespace vantor::testing
