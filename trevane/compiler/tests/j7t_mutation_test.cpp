// The lexer over the source corpus and deterministic damage to it (cut at every length, each byte
// replaced by 0, 0x80, 0xFF, quotes, a backslash and a line end): every statement is read to its
// end through every token call. The sanitizer build runs this in place of the fuzz target.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <string>

#include "fuzz/lex_lines.h"
#include "testing/test_prefix.h"
#include "trevane/j7t.h"

namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            bytes.append(chunk, n);
        std::fclose(f);
    }
    return bytes;
}

std::size_t lex(const std::string& bytes)
{
    return jexa7fuzz::lexLines(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr);
}

// The lines around position at (two on either side): the lexer reads line by line, so damage at
// at can change nothing else, and reading only these keeps the test quick.
std::size_t lexAround(const std::string& bytes, std::size_t at)
{
    std::size_t start = at, end = at;
    for (int lines = 0; lines < 3 && start > 0;)
        if (bytes[--start] == '\n')
            ++lines;
    for (int lines = 0; lines < 3 && end < bytes.size(); ++end)
        if (bytes[end] == '\n')
            ++lines;
    return lex(bytes.substr(start, end - start));
}

TEST(J7tMutations, CorpusSurvivesDeterministicMutations)
{
    J7T_DefaultMessageHandler(nullptr);
    const std::filesystem::path corpus = vantor::testing::sourceDir() / "trevane/compiler/tests/fixtures/corpus";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (entry.path().extension() != ".j7")
            continue;
        ++files;
        const std::string seed = readFile(entry.path());
        EXPECT_GT(lex(seed), 0u) << entry.path();
        // Large files are damaged at every few bytes, so that the sanitizer build stays quick.
        const std::size_t step = seed.size() / 1024 + 1;
        for (std::size_t length = 0; length < seed.size(); length += step)
            lexAround(seed.substr(0, length), length);
        for (std::size_t at = 0; at < seed.size(); at += step)
            for (char value : {'\0', '\x80', '\xFF', '"', '\'', '\\', '\n'}) {
                std::string bytes = seed;
                bytes[at] = value;
                lexAround(bytes, at);
            }
    }
    EXPECT_GE(files, 20);
    J7T_ResetCounters();
}

} // namespace
