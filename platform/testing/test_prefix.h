// Each test case runs in a prefix of its own: a fresh folder under $VANTOR_TEST_ROOT (default:
// build/test-prefixes) that VANTOR_PREFIX names while the case runs and that is removed
// after it, unless VANTOR_KEEP_PREFIX is set.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vantor::testing {

// The current test case's prefix.
const std::filesystem::path& prefix();

// The build tree and source tree, for tests that need built programs or bundled files.
std::filesystem::path buildDir();
std::filesystem::path sourceDir();

// A built program under build/bin.
std::filesystem::path program(const char* name);

// What a built program printed on stdout (with stderr too when asked) and its exit status (-1
// when it did not exit normally).
struct ProgramResult {
    int status = -1;
    std::string out;
};
// Runs build/bin/`name` through the shell with `arguments` (fixed words of the test, quoted for
// the shell) and waits for it.
ProgramResult runProgram(const char* name, const std::string& arguments, bool withStderr = false);

// Writes a fixture file byte for byte, creating the folders on its way.
void writeFile(const std::filesystem::path& file, std::string_view bytes);

} // namespace vantor::testing
