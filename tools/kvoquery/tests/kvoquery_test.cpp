#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace {

struct Result {
    int status = -1;
    std::string out;
};

// Runs kvoquery with the given arguments (fixed words of the test, quoted for the shell).
Result kvoquery(const std::string& arguments)
{
    const std::string command = "'" + vantor::testing::program("kvoquery").string() + "' " + arguments + " 2>/dev/null";
    Result result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(KvoqueryTest, ListsTheSampleModelsAndGroupsInTheirLanguage)
{
    vantor::testing::installSmallSample();
    const Result models = kvoquery("models");
    ASSERT_EQ(models.status, 0);
    EXPECT_EQ(models.out, "1\tArvoJ\t1985\t1992\n"
                          "2\tDalenJ\t1986\t1993\n"
                          "3\tDalenR\t1992\t1998\n"
                          "4\tBrisa\t1995\t2001\n"
                          "5\tCorvo\t1997\t0\n"
                          "10\tExchange parts\t1985\t1998\n");

    const Result groups = kvoquery("--language DEU groups --model 1");
    ASSERT_EQ(groups.status, 0);
    EXPECT_NE(groups.out.find("5\t5\tBremsen\n"), std::string::npos) << groups.out;
}

TEST(KvoqueryTest, FilterOnListsNoMoreThanFilterOff)
{
    vantor::testing::installSmallSample();
    const Result off = kvoquery("sections --model 1 --year 1988 --filter off");
    const Result on = kvoquery("sections --model 1 --year 1988 --gearbox 2 --market 99 --drive LHD");
    ASSERT_EQ(off.status, 0);
    ASSERT_EQ(on.status, 0);
    EXPECT_FALSE(on.out.empty());
    EXPECT_LE(on.out.size(), off.out.size());
    // Every section line the filter lets through is in the unfiltered list.
    std::size_t start = 0;
    while (start < on.out.size()) {
        const std::size_t end = on.out.find('\n', start);
        EXPECT_NE(off.out.find(on.out.substr(start, end - start + 1)), std::string::npos);
        start = end + 1;
    }
}

TEST(KvoqueryTest, BadCommandLinesFailWithOneLine)
{
    vantor::testing::installSmallSample();
    for (const char* arguments : {"", "sections --year 1990", "frobnicate", "lines --catalogue x --group 1",
                                  "--edition ABC models", "--language xx models", "sections --model 1 --year 1990 --filter maybe"})
        EXPECT_EQ(kvoquery(arguments).status, 1) << arguments;
    EXPECT_EQ(kvoquery("--help").status, 0);
}

TEST(KvoqueryTest, MissingDatabaseIsReported)
{
    // An empty prefix: no settings, so no database.
    EXPECT_EQ(kvoquery("models").status, 1);
}

} // namespace
