#include "testing/test_prefix.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace vantor::testing {

namespace {

fs::path g_prefix;

fs::path envPath(const char* name, const fs::path& fallback)
{
    const char* value = std::getenv(name);
    return (value && *value) ? fs::path(value) : fallback;
}

class PrefixPerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        const fs::path root = envPath("VANTOR_TEST_ROOT", VANTOR_DEFAULT_TEST_ROOT);
        fs::create_directories(root);
        std::string pattern = (root / "prefix-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a test prefix under " + root.string());
        g_prefix = pattern;
        ::setenv("VANTOR_PREFIX", g_prefix.c_str(), 1);
        ::setenv("VANTOR_MESSAGES", ("log:" + (g_prefix / "messages.log").string()).c_str(), 1);
        ::unsetenv("VANTOR_APPDIR");
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (!std::getenv("VANTOR_KEEP_PREFIX")) {
            std::error_code ec;
            fs::remove_all(g_prefix, ec);
        }
    }
};

} // namespace

const fs::path& prefix()
{
    return g_prefix;
}

fs::path buildDir()
{
    return envPath("VANTOR_BUILD_DIR", VANTOR_DEFAULT_BUILD_DIR);
}

fs::path sourceDir()
{
    return envPath("VANTOR_SOURCE_DIR", VANTOR_DEFAULT_SOURCE_DIR);
}

fs::path program(const char* name)
{
    return buildDir() / "bin" / name;
}

void installPrefixPerTest()
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::UnitTest::GetInstance()->listeners().Append(new PrefixPerTest);
}

void writeFile(const std::filesystem::path& file, std::string_view bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace vantor::testing
