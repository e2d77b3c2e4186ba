// Runs the built vreg program in a test's prefix and collects its exit status and output.
#pragma once

#include "testing/test_prefix.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vantor::testing {

struct Outcome {
    int exit = -1;
    std::string out;
    std::string err;
};

// Runs vreg with VANTOR_PREFIX set to `prefix` (the test's own by default), waiting at most 60 s.
Outcome vreg(const std::vector<std::string>& args, const std::filesystem::path& prefix = prefix());

// A failure: exit 1 and exactly one line, starting "ERROR: " and holding `part`, on stderr.
void expectOneLineError(const Outcome& outcome, const std::string& part);

} // namespace vantor::testing
