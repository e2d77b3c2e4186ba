// eqimport as a program: the status on standard output byte for byte, its exit statuses, Ctrl-C as
// Cancel, and a kill in the middle of an import.
#include "import_fixture.h"

#include "registry/registry.h"
#include "testing/child_process.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>

namespace equivalents {
namespace {

using namespace equivalents::testing;
using vantor::testing::prefix;
using vantor::testing::writeFile;

using Child = vantor::testing::ChildProcess;

std::string program(const char* name)
{
    return vantor::testing::program(name).string();
}

TEST(EqimportTest, ImportsTheWorkedExampleByteForByte)
{
    const auto database = installEdition("KVO", {"100000", "100001", "100005", "200000", "300000"});
    const std::string input = (prefix() / "pairs.txt").string();
    writeFile(input, "100001 300001\r\n12345 300002\n100001;300003\r\n100000-300004\n200000\t300005\r\n");

    Child child({program("eqimport"), "--edition", "KVO", "--log", input});
    ASSERT_EQ(child.finish(), 0) << child.err;

    EXPECT_EQ(child.out, "\r\nKVO Conversion \r\nImporting Equivalents from " + input +
                             "..\r\n\r\nError - equivalent pair out of order - 100000.\r\n"
                             "Import complete - 2 number pairs on 5 lines.\r\n");
    EXPECT_EQ(equivalentsIn(database),
              (std::map<std::string, std::string>{
                  {"100000", ""}, {"100001", "300001"}, {"100005", ""}, {"200000", "300005"}, {"300000", ""}}));
    EXPECT_EQ(readFile(dataFolderOf("KVO") / "NewQRTNumbers.txt"),
              "The following part numbers have been updated:\n100001       300001\r\n200000       300005\r\n");
    EXPECT_EQ(readFile(dataFolderOf("KVO") / "NotQRTNumbers.txt"),
              "100000\tNo matching equivalents partnumber\r\n100001       300003\t is not in the Database\r\n"
              "\r\nError - equivalent pair out of order - 100000.\r\n100000       300004\t is not in the Database\r\n"
              "100005\tNo matching equivalents partnumber\r\n");

    Child query({program("vreg"), "query", "HKLM\\Software\\Vantor\\KVO\\Settings", "/v", "Equivalents"});
    ASSERT_EQ(query.finish(), 0);
    EXPECT_NE(query.out.find("REG_DWORD"), std::string::npos) << query.out;
    EXPECT_NE(query.out.find("0x1"), std::string::npos) << query.out;
}

TEST(EqimportTest, ExitStatusTellsCompletedRefusedAndUnopenableFiles)
{
    installEdition("KVO", {"100000"});
    writeFile(prefix() / "pairs.txt", "100000 300001\n");
    const std::string input = (prefix() / "pairs.txt").string();

    Child missing({program("eqimport"), (prefix() / "none.txt").string()});
    EXPECT_EQ(missing.finish(), 1);
    EXPECT_EQ(missing.err, "CFile Exception: 2: " + (prefix() / "none.txt").string() + ": No such file or directory\n");
    EXPECT_EQ(missing.out, "");

    // KVO completes, YRN has no installation: refused.
    Child both({program("eqimport"), "--edition", "both", input});
    EXPECT_EQ(both.finish(), 1);
    EXPECT_EQ(both.out, "\r\nKVO Conversion \r\nImporting Equivalents from " + input +
                            "..\r\n\r\nImport complete - 1 number pairs on 1 lines.\r\n\r\nYRN Conversion \r\n");
    // The refusal is an error: on standard error, naming the prefix and what it lacks.
    EXPECT_EQ(both.err, "eqimport: There is no YRN installation on this machine. Install KVO before using this "
                        "utility. (prefix " +
                            prefix().string() +
                            ": the registry has no key HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantor\\YRN\\Settings)\n");

    Child plain({program("eqimport"), input});
    EXPECT_EQ(plain.finish(), 0);
    // Without --log both files are there and empty.
    EXPECT_EQ(readFile(dataFolderOf("KVO") / "NewQRTNumbers.txt"), "");
    EXPECT_EQ(readFile(dataFolderOf("KVO") / "NotQRTNumbers.txt"), "");

    for (const std::vector<std::string>& bad : {std::vector<std::string>{program("eqimport")},
                                                {program("eqimport"), "--edition", "XYZ", input},
                                                {program("eqimport"), input, input}}) {
        Child usage(bad);
        EXPECT_EQ(usage.finish(), 2) << "a command line it does not accept is a usage error";
    }
}

// The import is saved whatever happens to its logs, but a log that cannot be written is a failure
// of the run: status 1, not 0 (a read-only log is refused by the writer also for root).
TEST(EqimportTest, ALogThatCannotBeWrittenGivesStatusOne)
{
    const auto database = installEdition("KVO", {"100000"});
    writeFile(prefix() / "pairs.txt", "100000 300001\n");
    const std::filesystem::path log = dataFolderOf("KVO") / "NewQRTNumbers.txt";
    writeFile(log, "previous new\r\n");
    std::filesystem::permissions(log, std::filesystem::perms::owner_read);

    Child child({program("eqimport"), "--log", (prefix() / "pairs.txt").string()});
    EXPECT_EQ(child.finish(), 1);
    EXPECT_NE(child.out.find("ERROR - Unable to write the log files in "), std::string::npos) << child.out;
    EXPECT_EQ(readFile(log), "previous new\r\n");
    EXPECT_EQ(equivalentsIn(database), (std::map<std::string, std::string>{{"100000", "300001"}}));
}

// A pair file whose first `updates` lines update rows of the sample and whose many out-of-order
// lines after them fill the status output (about 1 MB): with nobody reading it, eqimport stops in the middle of
// its import, holding uncommitted updates.
struct StalledImport {
    std::filesystem::path database;
    std::map<std::string, std::string> before;
    std::string input;
    int updates = 0;
};

StalledImport stallingInput()
{
    StalledImport s;
    s.database = vantor::testing::installSmallSample().catalogueFile;
    s.before = equivalentsIn(s.database);
    std::string text;
    for (const auto& [part, equivalent] : s.before) {
        if (part.size() < 6 || part.find_first_not_of("0123456789") != std::string::npos)
            continue;
        text += part + " 4" + part + "\n";
        if (++s.updates == 500)
            break;
    }
    // Each line below the one before: every one is reported (an equal one would not be).
    for (int i = 0; i < 20000; ++i)
        text += "0" + std::to_string(999999 - i) + " 000002\n";
    s.input = (prefix() / "pairs.txt").string();
    writeFile(s.input, text);
    return s;
}

// The previous run's logs, which an import that saves nothing must leave as they were.
void writePreviousLogs()
{
    writeFile(dataFolderOf("KVO") / "NewQRTNumbers.txt", "previous new\r\n");
    writeFile(dataFolderOf("KVO") / "NotQRTNumbers.txt", "previous not\r\n");
}

void expectPreviousLogs()
{
    EXPECT_EQ(readFile(dataFolderOf("KVO") / "NewQRTNumbers.txt"), "previous new\r\n");
    EXPECT_EQ(readFile(dataFolderOf("KVO") / "NotQRTNumbers.txt"), "previous not\r\n");
}

// Ctrl-C and SIGTERM end the import as Cancel does: the updates made are kept, and the status and
// the new-numbers log list them.
TEST(EqimportTest, CtrlCAndSigtermCancelKeepingTheUpdatesMadeAndWriteNoSetting)
{
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        const StalledImport s = stallingInput();
        ASSERT_EQ(s.updates, 500);
        writePreviousLogs();
        Child child({program("eqimport"), "--log", s.input});
        ASSERT_TRUE(child.readUntil("out of order"));
        child.signal(signalNumber);
        EXPECT_EQ(child.finish(), 2) << signalNumber;
        EXPECT_TRUE(child.out.ends_with("\r\nImport cancelled by user after 500 items."))
            << child.out.substr(child.out.size() - 200);

        const auto after = equivalentsIn(s.database);
        std::string updated = "The following part numbers have been updated:\n";
        int changed = 0;
        for (const auto& [part, equivalent] : after)
            if (equivalent != s.before.at(part)) {
                EXPECT_EQ(equivalent, "4" + part);
                updated += part + std::string(part.size() < 13 ? 13 - part.size() : 0, ' ') + "4" + part + "\r\n";
                ++changed;
            }
        EXPECT_EQ(changed, 500);
        EXPECT_EQ(readFile(dataFolderOf("KVO") / "NewQRTNumbers.txt"), updated) << signalNumber;
        EXPECT_EQ(equivalentsSetting("KVO"), 0u); // the sample's value, not rewritten
    }
}

TEST(EqimportTest, AKilledImportLeavesTheTableTheSettingsAndThePreviousLogsAsTheyWere)
{
    const StalledImport s = stallingInput();
    writePreviousLogs();
    Child child({program("eqimport"), "--log", s.input});
    ASSERT_TRUE(child.readUntil("out of order"));
    child.signal(SIGKILL);
    EXPECT_EQ(child.finish(), 128 + SIGKILL);

    EXPECT_EQ(equivalentsIn(s.database), s.before);
    EXPECT_EQ(equivalentsSetting("KVO"), 0u);
    expectPreviousLogs();
    for (const auto& entry : std::filesystem::directory_iterator(dataFolderOf("KVO")))
        EXPECT_EQ(entry.path().filename().string().find("QRTNumbers.txt."), std::string::npos)
            << "a temporary left: " << entry.path();
}

// A connection of another program that keeps the import from writing or from saving: the lock
// text, nothing saved, the previous logs kept.
class HeldDatabase {
public:
    HeldDatabase(const std::filesystem::path& file, const char* sql)
    {
        EXPECT_EQ(sqlite3_open(file.c_str(), &m_db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db);
    }
    ~HeldDatabase()
    {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    HeldDatabase(const HeldDatabase&) = delete;
    HeldDatabase& operator=(const HeldDatabase&) = delete;

private:
    sqlite3* m_db = nullptr;
};

constexpr const char* kLockText = "Unable to Lock database\r\nExit KVO program before running this utility.\r\n"
                                  "  (This utiltity can only be used with a local database.)";

TEST(EqimportTest, AWriterHoldingTheDatabaseGetsTheLockTextAndTheLogsStay)
{
    const auto database = installEdition("KVO", {"100000", "100001"});
    writeFile(prefix() / "pairs.txt", "100000 300001\n100001 300002\n");
    writePreviousLogs();
    HeldDatabase writer(database, "BEGIN IMMEDIATE");

    Child child({program("eqimport"), "--log", (prefix() / "pairs.txt").string()});
    EXPECT_EQ(child.finish(), 1);
    EXPECT_EQ(child.out, "\r\nKVO Conversion \r\n" + std::string(kLockText));
    EXPECT_EQ(equivalentsIn(database), (std::map<std::string, std::string>{{"100000", ""}, {"100001", ""}}));
    expectPreviousLogs();
    EXPECT_FALSE(equivalentsSetting("KVO").has_value());
}

TEST(EqimportTest, AReaderKeepingTheCommitOutSavesNothingAndTheLogsStay)
{
    const StalledImport s = stallingInput();
    writePreviousLogs();
    Child child({program("eqimport"), "--log", s.input});
    ASSERT_TRUE(child.readUntil("out of order"));
    {
        // Holds a read lock from inside the import until the import has given up its commit.
        HeldDatabase reader(s.database, "BEGIN; SELECT count(*) FROM PARTNO");
        EXPECT_EQ(child.finish(), 1);
    }
    EXPECT_TRUE(child.out.ends_with("\r\n" + std::string(kLockText) + "\r\nImport failed - no changes were saved.\r\n"))
        << child.out.substr(child.out.size() - 300);
    EXPECT_EQ(equivalentsIn(s.database), s.before);
    expectPreviousLogs();
    EXPECT_EQ(equivalentsSetting("KVO"), 0u);
}

// Every third part number of the sample with separators of every kind, numbers the table lacks
// and repeated lines: each line is updated or logged, and the catalogue's search finds the result.
TEST(EqimportTest, AGeneratedFileOverTheSampleIsImportedAndSearchable)
{
    const auto database = vantor::testing::installSmallSample().catalogueFile;
    const auto before = equivalentsIn(database); // std::map: byte order
    std::vector<std::string> parts;
    for (const auto& [part, equivalent] : before)
        if (part.size() >= 6 && part.find_first_not_of("0123456789") == std::string::npos)
            parts.push_back(part);
    ASSERT_GT(parts.size(), 300u);

    const char* separators[] = {" ", "\t", ";", "-"};
    std::string text;
    std::map<std::string, std::string> expected = before;
    int chosen = 0, missing = 0, repeated = 0;
    // 9746686 opens a section of the sample, so the catalogue's search finds its line.
    const std::string known = "9746686";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (i % 3 != 0 && part != known)
            continue;
        text += part + separators[chosen % 4] + "4" + part + "\r\n";
        expected[part] = "4" + part;
        ++chosen;
        if (repeated < 5 && chosen % 7 == 0) {
            text += part + " 4" + part + "\n";
            ++repeated;
        }
        // A number just above this one that the table does not hold, below the next row.
        const std::string absent = part + "5";
        if (missing < 20 && chosen % 5 == 0 && !before.contains(absent) &&
            (i + 1 >= parts.size() || absent < parts[i + 1])) {
            text += absent + " 4" + absent + "\n";
            ++missing;
        }
    }
    ASSERT_TRUE(expected.at(known) == "4" + known);
    ASSERT_EQ(missing, 20);
    ASSERT_EQ(repeated, 5);
    writeFile(prefix() / "pairs.txt", text);

    Child child({program("eqimport"), "--log", (prefix() / "pairs.txt").string()});
    ASSERT_EQ(child.finish(), 0) << child.out << child.err;
    EXPECT_EQ(equivalentsIn(database), expected);

    const std::string newLog = readFile(dataFolderOf("KVO") / "NewQRTNumbers.txt");
    const std::string notLog = readFile(dataFolderOf("KVO") / "NotQRTNumbers.txt");
    const auto count = [](const std::string& log, const std::string& what) {
        std::size_t n = 0;
        for (auto at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(newLog, "\r\n"), static_cast<std::size_t>(chosen));
    EXPECT_EQ(count(notLog, "is not in the Database"), static_cast<std::size_t>(missing + repeated));
    EXPECT_NE(child.out.find("Import complete - " + std::to_string(chosen) + " number pairs on " +
                             std::to_string(chosen + missing + repeated) + " lines."),
              std::string::npos)
        << child.out;

    Child search({program("kvoquery"), "search", "equivalent", "4" + known});
    ASSERT_EQ(search.finish(), 0) << search.err;
    // The catalogue lists the part's lines under the equivalent number.
    EXPECT_NE(search.out.find("\t4" + known + "\tBrake disc (97 46 686)\n"), std::string::npos) << search.out;
}

} // namespace
} // namespace equivalents
