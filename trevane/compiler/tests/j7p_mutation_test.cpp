// The module reader over the source corpus and deterministic damage to it: each corpus module
// cut at a spread of lengths and with bytes replaced by line ends, backslashes, "#", NUL and
// 0xFF, read as a module in modes 0 and 2 (as the fuzz target does). The sanitizer build runs
// this in place of the fuzz target.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/read_module.h"
#include "testing/test_prefix.h"
#include "trevane/j7p.h"
#include "trevane/j7t.h"

namespace {

using vantor::testing::readFile;

int read(const std::string& bytes, const std::string& folder)
{
    return jexa7fuzz::readModule(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), folder);
}

// Compiles the bytes as a module: a kept module must reopen, a module with errors leave no file.
void compile(const std::string& bytes, const std::string& folder)
{
    jexa7fuzz::compileModule(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), folder);
}

TEST(J7pMutations, CorpusModulesSurviveDamage)
{
    J7T_DefaultMessageHandler(nullptr);
    const std::filesystem::path corpus = vantor::testing::sourceDir() / "trevane/compiler/tests/fixtures/corpus";
    const std::filesystem::path work = vantor::testing::prefix() / "work";
    std::filesystem::create_directories(work);
    // Used modules are looked for in the corpus, so that USES reads real modules too.
    setenv("Jexa7Include", corpus.c_str(), 1);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (entry.path().extension() != ".j7")
            continue;
        ++files;
        const std::string seed = readFile(entry.path());
        EXPECT_LE(read(seed, work.string()), J7P_FATAL) << entry.path();
        const std::size_t step = seed.size() / 16 + 1;
        compile(seed, work.string());
        for (std::size_t length = 0; length < seed.size(); length += step) {
            read(seed.substr(0, length), work.string());
            compile(seed.substr(0, length), work.string());
        }
        for (std::size_t at = 0; at < seed.size(); at += step)
            for (char value : {'\n', '\\', '#', '\0', '\xFF'}) {
                std::string bytes = seed;
                bytes[at] = value;
                read(bytes, work.string());
            }
    }
    EXPECT_GE(files, 20);
    unsetenv("Jexa7Include");
    J7T_ResetCounters();
}

} // namespace
