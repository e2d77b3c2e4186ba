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
// A path under the current prefix, as text.
inline std::string inPrefix(const std::string& relative)
{
    return (prefix() / relative).string();
}

// The build tree and source tree, for tests that need built programs or bundled files.
std::filesystem::path buildDir();
std::filesystem::path sourceDir();

// A built program under build/bin.
std::filesystem::path program(const char* name);

// Writes a fixture file byte for byte, creating the folders on its way.
void writeFile(const std::filesystem::path& file, std::string_view bytes);
// A file's bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);

} // namespace vantor::testing
