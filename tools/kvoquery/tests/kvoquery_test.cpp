/*
 * Runs the built kvoquery through /bin/sh against the small sample installed in the test prefix,
 * and checks the exit status and the exact standard output. The tests cover model and group
 * listing, sections with and without a year, the filter, bad command lines, hex numbers, a missing
 * database, and searches, footnotes and notes. Status 1 is expected for bad values and 2 for
 * unknown options. The notes cases change the sample, so their order matters: the list case comes
 * after the delete, and the set is read back afterwards.
 */
#include "testing/sample_data.h"
#include "testing/run_program.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct Result {
    // Stays -1 unless the run sets an exit status.
    int status = -1;
    std::string out;
};

// Runs kvoquery with the given arguments (fixed words of the test, quoted for the shell).
Result kvoquery(const std::string& arguments)
{
    using namespace vantor::testing;
    // The arguments are pasted after the quoted program path, so their quoting, as in the notes
    // texts, is done by the shell.
    const ProgramRun run = runProgram("/bin/sh", {"-c", "'" + program("kvoquery").string() + "' " + arguments});
    return {run.exit, run.out};
}

TEST(KvoqueryTest, ListsTheSampleModelsAndGroupsInTheirLanguage)
{
    vantor::testing::installSmallSample();
    const Result models = kvoquery("models");
    ASSERT_EQ(models.status, 0);
    // Models come in number order, with the sample's own years.
    EXPECT_EQ(models.out, "1\tArvo\t1985\t1992\n"
                          "2\tDalen J\t1986\t1993\n"
                          "3\tDalen\t1992\t1998\n"
                          "4\tBrisa (Q10)\t1995\t2001\n"
                          "5\tCorvo (Q20)\t1997\t0\n"
                          "6\tBrisa (Q14)\t2003\t2005\n"
                          "10\tExchange parts\t1985\t1998\n");

    const Result groups = kvoquery("--language DEU groups --model 1");
    ASSERT_EQ(groups.status, 0);
    // A search inside the output, since model 1 has other groups too. Group 5 is printed with its
    // German name.
    EXPECT_NE(groups.out.find("5\t5\tBremsen\n"), std::string::npos) << groups.out;
}

// Without --year no year is chosen: section 1/1/3, with the year rows 1985-1987 and 1990-1992, is
// listed once with the year text of the highest and the lowest year; 1/1/10001 with none.
TEST(KvoqueryTest, SectionsWithoutAYearListEachSectionOnce)
{
    vantor::testing::installSmallSample();
    const Result all = kvoquery("sections --model 1");
    ASSERT_EQ(all.status, 0);
    std::size_t threes = 0, above = 0;
    // Every row ends in '\n', so each find stops at the end of a row.
    for (std::size_t start = 0; start < all.out.size();) {
        const std::size_t end = all.out.find('\n', start);
        const std::string line = all.out.substr(start, end - start);
        if (line.starts_with("1\t1\t3\t")) {
            ++threes;
            EXPECT_TRUE(line.ends_with("\t1992, 1985")) << line;
        }
        if (line.starts_with("1\t1\t10001\t")) {
            ++above;
            EXPECT_TRUE(line.ends_with("\t0, 9999")) << line;
        }
        start = end + 1;
    }
    EXPECT_EQ(threes, 1u);
    EXPECT_EQ(above, 1u);
    // 1988 lies between the two ranges.
    const Result gap = kvoquery("sections --model 1 --year 1988");
    ASSERT_EQ(gap.status, 0);
    EXPECT_EQ(gap.out.find("1\t1\t3\t"), std::string::npos);
}

TEST(KvoqueryTest, FilterOnListsNoMoreThanFilterOff)
{
    vantor::testing::installSmallSample();
    const Result off = kvoquery("sections --model 1 --year 1988 --filter off");
    // The filtered run sets several filter values and relies on the filter being on by default.
    const Result on = kvoquery("sections --model 1 --year 1988 --gearbox 2 --market 99 --drive LHD");
    ASSERT_EQ(off.status, 0);
    ASSERT_EQ(on.status, 0);
    EXPECT_FALSE(on.out.empty());
    EXPECT_LE(on.out.size(), off.out.size());
    // Every section line the filter lets through is in the unfiltered list.
    std::size_t start = 0;
    while (start < on.out.size()) {
        const std::size_t end = on.out.find('\n', start);
        // The searched text includes the row's '\n', so it can match only a whole row and not part
        // of a longer one.
        EXPECT_NE(off.out.find(on.out.substr(start, end - start + 1)), std::string::npos);
        start = end + 1;
    }
}

TEST(KvoqueryTest, BadCommandLinesFailWithOneLine)
{
    vantor::testing::installSmallSample();
    // Each case fails for its own reason: no command, --model missing, an unknown command, a
    // catalogue that is not a number, a bad edition, an unknown language, and a bad --filter
    // value.
    for (const char* arguments :
         {"", "sections --year 1990", "frobnicate", "lines --catalogue x --group 1", "--edition ABC models",
          "--language xx models", "sections --model 1 --year 1990 --filter maybe"})
        EXPECT_EQ(kvoquery(arguments).status, 1) << arguments;
    EXPECT_EQ(kvoquery("--help").status, 0);
    // A misspelt filter is refused, never ignored into the unfiltered list.
    EXPECT_EQ(kvoquery("sections --model 1 --year 1990 --gearbx 1").status, 2);
    EXPECT_EQ(kvoquery("--frob models").status, 2);
}

TEST(KvoqueryTest, NumbersMayBeWrittenInHexadecimal)
{
    vantor::testing::installSmallSample();
    const Result decimal = kvoquery("groups --model 10");
    // 0xA is 10, so both runs must print the same groups.
    const Result hex = kvoquery("groups --model 0xA");
    ASSERT_EQ(decimal.status, 0);
    EXPECT_FALSE(decimal.out.empty());
    EXPECT_EQ(hex.status, 0);
    EXPECT_EQ(hex.out, decimal.out);
    // These fail because there are no digits after 0x, there is a minus after the prefix, and G is
    // not a hex digit.
    for (const char* arguments : {"groups --model 0x", "groups --model 0x-1", "groups --model 0xG"})
        EXPECT_EQ(kvoquery(arguments).status, 1) << arguments;
}

TEST(KvoqueryTest, MissingDatabaseIsReported)
{
    // An empty prefix: no settings, so no database.
    EXPECT_EQ(kvoquery("models").status, 1);
}

TEST(KvoqueryTest, SearchesFootnotesAndNotesPrintStableRows)
{
    vantor::testing::installSmallSample();
    struct Case {
        const char* arguments;
        const char* expected;
    };
    // Each case gives the arguments and the exact output; an empty text means no rows.
    const Case cases[] = {
        {"search partno 9746686 --model 3 --group 5", "3\t5\t1\t1\t9746686\tBrake disc\n"},
        {"search equivalent 35050214", "4\t1\t1\t3\t7857233\tOil filter\n4\t1\t1\t24\t7857233\tOil filter\n"},
        {"search partno \"' OR 1=1 --\"", ""},
        {"search function 104 --model 1 --group 3", "3\t1\t300\n"},
        {"--language DEU footnotes --catalogue 1 1 12",
         "1\tNur f\xc3\xbcr Fahrzeuge mit Anh\xc3\xa4ngerkupplung\n12\tAlternative part, check before ordering\n"},
        {"notes get --catalogue 1 --group 5 --section 2 --part 9746686",
         "part\t1\t5\t2\t9746686\t2004-01-12 09:00:00\tCheck stock in the second store\n"},
        {"notes delete --catalogue 1 --group 5 --section 2 --part 9746686", ""},
        {"notes list --catalogue 1 --group 5 --since 2003-04-05",
         "section\t1\t5\t1\t\t2003-04-05 14:35:00\tBrake kits come with new bolts; keep the old ones for the workshop\n"
         "part\t1\t5\t1\t9746686\t2003-04-05 14:30:00\tCustomer prefers original discs\n"},
    };
    for (const Case& c : cases) {
        const Result r = kvoquery(c.arguments);
        EXPECT_EQ(r.status, 0) << c.arguments;
        EXPECT_EQ(r.out, c.expected) << c.arguments;
    }
    // The quotes are passed on as part of the note text and must come back unchanged.
    const Result set = kvoquery("notes set --catalogue 1 --group 5 --section 3 --text \"New; 'quoted'\"");
    EXPECT_EQ(set.status, 0);
    const Result read = kvoquery("notes get --catalogue 1 --group 5 --section 3");
    // A section note has an empty part number column.
    EXPECT_EQ(read.out.rfind("section\t1\t5\t3\t\t", 0), 0u) << read.out;
    EXPECT_NE(read.out.find("\tNew; 'quoted'\n"), std::string::npos) << read.out;
    // An unknown search kind fails with status 1.
    EXPECT_EQ(kvoquery("search nothing 1").status, 1);
}

} // namespace
