/*
 * Runs the built vreg with VANTOR_PREFIX set to a chosen prefix and checks the one-line error form
 * its failures must take.
 */
#include "run_vreg.h"

#include "testing/run_program.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vantor::testing {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

Outcome vreg(const std::vector<std::string>& args, const fs::path& registryPrefix)
{
    const ProgramRun run = runProgram(program("vreg"), args, {"VANTOR_PREFIX=" + registryPrefix.string()});
    return Outcome{run.exit, run.out, run.err};
}

void expectOneLineError(const Outcome& run, const std::string& part)
{
    EXPECT_EQ(1, run.exit);
    EXPECT_THAT(run.err, StartsWith("ERROR: "));
    EXPECT_THAT(run.err, HasSubstr(part));
    // Counting newlines means a message with no trailing newline, or with a second line, fails.
    EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
}

} // namespace vantor::testing
