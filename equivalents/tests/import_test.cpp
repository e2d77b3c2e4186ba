// The merge of a sorted pair file into PARTNO: updates, both logs, the status and the setting,
// worked out by hand for each rule of the merge.
#include "import_fixture.h"

#include "messages/testing/fake_message_service.h"
#include "registry/registry.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

namespace equivalents {
namespace {

using namespace equivalents::testing;

// Starts NewQRTNumbers.txt whenever logging is on, even when nothing is updated, and ends in LF
// alone while each entry ends in CR LF. Each entry after it is the part number padded with spaces
// to 13 characters, then the equivalent: "100000" takes seven spaces, while the 14-digit
// "12345678901234" takes none.
constexpr const char* kHeader = "The following part numbers have been updated:\n";

// One merge rule worked out by hand. rows are the PART_NO values installed, input is the pair
// file's bytes, and log is the flag passed to RunConversion. newLog, notLog and statusEnd are the
// exact texts expected.
struct MergeCase {
    const char* name;
    std::vector<std::string> rows;
    std::string input;
    bool log;
    std::map<std::string, std::string> updated; // rows whose EQUIVALENT changes
    std::string newLog;
    std::string notLog;
    std::string statusEnd;
};

class MergeTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeTest, UpdatesLogsAndReportsAsWorkedOut)
{
    const MergeCase& c = GetParam();
    const auto database = installEdition("KVO", c.rows);
    vantor::testing::writeFile(vantor::testing::prefix() / "pairs.txt", c.input);
    const std::string inputName = (vantor::testing::prefix() / "pairs.txt").string();

    RecordingSink sink;
    std::atomic<bool> cancel{false};
    EXPECT_EQ(RunConversion("KVO", inputName, c.log, cancel, sink), ConversionOutcome::Completed) << sink.status;

    // Every installed row starts as "" and only the rows named in updated change, so any other
    // write to the table fails the comparison.
    std::map<std::string, std::string> expected;
    for (const auto& row : c.rows)
        expected[row] = "";
    for (const auto& [part, equivalent] : c.updated)
        expected[part] = equivalent;
    EXPECT_EQ(equivalentsIn(database), expected);
    EXPECT_EQ(readFile(dataFolderOf("KVO") / "NewQRTNumbers.txt"), c.newLog);
    EXPECT_EQ(readFile(dataFolderOf("KVO") / "NotQRTNumbers.txt"), c.notLog);
    EXPECT_EQ(sink.status, "\r\nKVO Conversion \r\nImporting Equivalents from " + inputName + "..\r\n" + c.statusEnd);
    // A completed run sets the edition's "Equivalents" value to 1.
    EXPECT_EQ(equivalentsSetting("KVO"), 1u);
}

// In FiveDigitNumbersAreCountedButNeitherMatchedNorLogged, "12345 300001" and "100000 30000" each
// hold a five-digit number, so neither updates or logs anything, yet all three lines count. Only
// "100000 300002" matches, giving "1 number pairs on 3 lines". In
// ARowBetweenTwoInputNumbersHasNoMatchingEquivalent, the walk passes 100005 on its way from 100000
// to 100009 and logs it as having no matching equivalent.
INSTANTIATE_TEST_SUITE_P(
    Rules, MergeTest,
    ::testing::Values(
        MergeCase{"FiveDigitNumbersAreCountedButNeitherMatchedNorLogged",
                  {"100000", "12345"},
                  "12345 300001\n100000 30000\n100000 300002\n",
                  true,
                  {{"100000", "300002"}},
                  std::string(kHeader) + "100000       300002\r\n",
                  "",
                  "\r\nImport complete - 1 number pairs on 3 lines.\r\n"},
        MergeCase{"ARepeatedPartNumberIsNotInTheDatabaseTheSecondTime",
                  {"100000", "100001"},
                  "100000 300001\n100000 300002\n",
                  true,
                  {{"100000", "300001"}},
                  std::string(kHeader) + "100000       300001\r\n",
                  "100000       300002\t is not in the Database\r\n",
                  "\r\nImport complete - 1 number pairs on 2 lines.\r\n"},
        MergeCase{"ARowBetweenTwoInputNumbersHasNoMatchingEquivalent",
                  {"100000", "100005", "100009"},
                  "100000 300001\n100009 300002\n",
                  true,
                  {{"100000", "300001"}, {"100009", "300002"}},
                  std::string(kHeader) + "100000       300001\r\n100009       300002\r\n",
                  "100005\tNo matching equivalents partnumber\r\n",
                  "\r\nImport complete - 2 number pairs on 2 lines.\r\n"},
        MergeCase{"RowsAfterTheLastInputLineAreNeverReached",
                  {"100000", "100001", "100002"},
                  "100000 300001\n",
                  true,
                  {{"100000", "300001"}},
                  std::string(kHeader) + "100000       300001\r\n",
                  "",
                  "\r\nImport complete - 1 number pairs on 1 lines.\r\n"},
        MergeCase{"LinesAfterTheLastRowAreLoggedWithWhateverNumbersTheyHold",
                  {"100000"},
                  "100000 300001\n100005 300002\nab 7\n",
                  true,
                  {{"100000", "300001"}},
                  std::string(kHeader) + "100000       300001\r\n",
                  "100005       300002\t is not in the Database\r\n7            \t is not in the Database\r\n",
                  "\r\nImport complete - 1 number pairs on 1 lines.\r\n"},
        MergeCase{"WithoutLoggingBothLogsAreCreatedEmpty",
                  {"100000", "100005", "100009"},
                  "100000 300001\n100009 300002\n",
                  false,
                  {{"100000", "300001"}, {"100009", "300002"}},
                  "",
                  "",
                  "\r\nImport complete - 2 number pairs on 2 lines.\r\n"},
        MergeCase{"AnEmptyTableLogsEveryPairAndEndsNormally",
                  {},
                  "100000 300001\n100001 300002\n",
                  true,
                  {},
                  kHeader,
                  "100000       300001\t is not in the Database\r\n100001       300002\t is not in the Database\r\n",
                  "\r\nImport complete - 0 number pairs on 1 lines.\r\n"},
        MergeCase{"NumbersStayTextWithTheirLeadingZerosAndLongNumbersTakeNoPadding",
                  {"0012345", "12345678901234"},
                  "0012345 000001\n12345678901234 0000002\n",
                  true,
                  {{"0012345", "000001"}, {"12345678901234", "0000002"}},
                  std::string(kHeader) + "0012345      000001\r\n123456789012340000002\r\n",
                  "",
                  "\r\nImport complete - 2 number pairs on 2 lines.\r\n"},
        // The column compares without case; the walk must see the rows in byte order, where
        // "100000A" (0x41) comes before "100000_" (0x5F).
        MergeCase{"RowsAreWalkedInByteOrder",
                  {"100000_", "100000A", "200000"},
                  "200000 300001\n",
                  true,
                  {{"200000", "300001"}},
                  std::string(kHeader) + "200000       300001\r\n",
                  "100000A\tNo matching equivalents partnumber\r\n100000_\tNo matching equivalents partnumber\r\n",
                  "\r\nImport complete - 1 number pairs on 1 lines.\r\n"},
        MergeCase{"CarriageReturnsTabsAndPunctuationOnlySeparate",
                  {"100000", "100001"},
                  "\r100000\t;300001\r\n#100001-300002-99\r\n",
                  true,
                  {{"100000", "300001"}, {"100001", "300002"}},
                  std::string(kHeader) + "100000       300001\r\n100001       300002\r\n",
                  "",
                  "\r\nImport complete - 2 number pairs on 2 lines.\r\n"}),
    [](const ::testing::TestParamInfo<MergeCase>& param) { return std::string(param.param.name); });

TEST(ImportTest, ACancelKeepsTheUpdatesSoFarAndWritesNoSetting)
{
    std::vector<std::string> rows;
    std::string input;
    for (int i = 0; i < 300; ++i) {
        rows.push_back(std::to_string(100000 + i));
        input += std::to_string(100000 + i) + " " + std::to_string(500000 + i) + "\n";
    }
    const auto database = installEdition("KVO", rows);
    vantor::testing::writeFile(vantor::testing::prefix() / "pairs.txt", input);

    RecordingSink sink;
    std::atomic<bool> cancel{false};
    sink.onLine = [&](int line) {
        if (line == 100)
            cancel = true;
    };
    EXPECT_EQ(RunConversion("KVO", (vantor::testing::prefix() / "pairs.txt").string(), true, cancel, sink),
              ConversionOutcome::Cancelled);

    const auto after = equivalentsIn(database);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(after.at(std::to_string(100000 + i)), i < 100 ? std::to_string(500000 + i) : "") << i;
    EXPECT_TRUE(sink.status.ends_with("\r\nImport cancelled by user after 100 items.")) << sink.status;
    EXPECT_FALSE(equivalentsSetting("KVO").has_value());
    // Lines 16, 32, ... 96 showed their progress; the cancelled import shows no final count.
    ASSERT_EQ(sink.progress.size(), 6u);
    EXPECT_EQ(sink.progress.back(), "96 100095 500095");
}

// Guards the one-transaction rule: an update that fails half-way leaves no update behind.
TEST(ImportTest, ADatabaseErrorRollsBackEveryUpdateOfTheImport)
{
    // The trigger aborts only the update to 999999, on the second line. The first line's update is
    // made by then, so an empty table afterwards shows it was rolled back.
    const auto database = installEdition("KVO", {"100000", "100001", "100002"});
    execSql(database, "CREATE TRIGGER refuse BEFORE UPDATE ON PARTNO WHEN NEW.EQUIVALENT = '999999' "
                      "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    vantor::testing::writeFile(vantor::testing::prefix() / "pairs.txt",
                               "100000 300001\n100001 999999\n100002 300003\n");
    auto messages = std::make_shared<vantor::messages::FakeMessageService>();
    // The scoped service routes the import's message boxes to the fake until the end of the test,
    // and answer(Ok) sets the reply the error box gets.
    vantor::messages::ScopedMessageService scoped(messages);
    messages->answer(vantor::messages::Answer::Ok);

    RecordingSink sink;
    std::atomic<bool> cancel{false};
    EXPECT_EQ(RunConversion("KVO", (vantor::testing::prefix() / "pairs.txt").string(), true, cancel, sink),
              ConversionOutcome::Failed);

    EXPECT_EQ(equivalentsIn(database),
              (std::map<std::string, std::string>{{"100000", ""}, {"100001", ""}, {"100002", ""}}));
    EXPECT_TRUE(sink.status.ends_with("\r\nImport failed - no changes were saved.\r\n")) << sink.status;
    EXPECT_FALSE(equivalentsSetting("KVO").has_value());
    // Exactly one error box is shown, and its text carries SQLite's message from the trigger.
    ASSERT_EQ(messages->records().size(), 1u);
    EXPECT_EQ(messages->records()[0].caption, "KVO equivalents import");
    EXPECT_EQ(messages->records()[0].icon, vantor::messages::Icon::Error);
    EXPECT_NE(messages->records()[0].text.find("refused by the test"), std::string::npos)
        << messages->records()[0].text;
}

// Two editions share one data folder and therefore one pair of log files. Each run rewrites them,
// so only YRN's results remain.
TEST(ImportTest, ConvertingBothEditionsInOneDataFolderLeavesTheSecondRunsLogs)
{
    installEdition("KVO", {"100000"});
    // YRN shares KVO's data folder, as in the sample installation.
    vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, settingsKeyPath("YRN"), "Data Path", dataPathOf("KVO"));
    // YRN's table holds only 100001, so in its run 100000 goes to NotQRTNumbers.txt and 100001
    // goes to NewQRTNumbers.txt.
    writePartnoDatabase(dataFolderOf("KVO") / "YRN-01-00.MDB", {"100001"});
    vantor::testing::writeFile(vantor::testing::prefix() / "pairs.txt", "100000 300001\n100001 300002\n");
    const std::string input = (vantor::testing::prefix() / "pairs.txt").string();

    RecordingSink sink;
    std::atomic<bool> cancel{false};
    // The same sink serves both runs; only the outcomes, tables, logs and settings are checked.
    EXPECT_EQ(RunConversion("KVO", input, true, cancel, sink), ConversionOutcome::Completed);
    EXPECT_EQ(RunConversion("YRN", input, true, cancel, sink), ConversionOutcome::Completed);

    EXPECT_EQ(equivalentsIn(dataFolderOf("KVO") / "KVO-01-00.MDB").at("100000"), "300001");
    EXPECT_EQ(equivalentsIn(dataFolderOf("KVO") / "YRN-01-00.MDB").at("100001"), "300002");
    EXPECT_EQ(readFile(dataFolderOf("KVO") / "NewQRTNumbers.txt"), std::string(kHeader) + "100001       300002\r\n");
    EXPECT_EQ(readFile(dataFolderOf("KVO") / "NotQRTNumbers.txt"), "100000       300001\t is not in the Database\r\n");
    EXPECT_EQ(equivalentsSetting("KVO"), 1u);
    EXPECT_EQ(equivalentsSetting("YRN"), 1u);
}

} // namespace
} // namespace equivalents
