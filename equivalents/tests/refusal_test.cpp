// Databases the import must refuse, each with its status text, and the choice of the database
// file in the data folder.
#include "import_fixture.h"

#include "core/catalogue_database.h"
#include "path/path.h"
#include "registry/registry.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace equivalents {
namespace {

using namespace equivalents::testing;

// Expected status tails, compared byte for byte. kLocked follows "Failed to open database" in the
// cases below where the file is found but cannot be opened. kProblem follows a missing folder,
// value or database file.
constexpr const char* kLocked = "Unable to Lock database\r\nExit KVO program before running this utility.\r\n"
                                "  (This utiltity can only be used with a local database.)";
constexpr const char* kProblem =
    "There is a problem with KVO installation on this machine.\r\nre-install KVO before using this utility.";

// arrange runs after KVO is installed with row 100000 and breaks one thing. status is the text
// after the fixed first line.
struct RefusalCase {
    const char* name;
    const char* product;
    std::function<void()> arrange;
    std::string status;
    std::string reason; // part of the reason given beside the status text, which names the prefix or file
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, RefusesWithItsMessageAndChangesNothing)
{
    const RefusalCase& c = GetParam();
    const auto database = installEdition("KVO", {"100000"});
    c.arrange();
    vantor::testing::writeFile(vantor::testing::prefix() / "pairs.txt", "100000 300001\n");
    // The bytes are kept so that any write to the database, even one that leaves the rows alike,
    // fails the comparison below.
    const std::string before = readFile(database);

    RecordingSink sink;
    std::atomic<bool> cancel{false};
    EXPECT_EQ(RunConversion(c.product, (vantor::testing::prefix() / "pairs.txt").string(), true, cancel, sink),
              ConversionOutcome::Refused);
    // Every status starts with the edition's line, even for an edition that is not installed.
    EXPECT_EQ(sink.status, "\r\n" + std::string(c.product) + " Conversion \r\n" + c.status);
    ASSERT_EQ(sink.reasons.size(), 1u);
    EXPECT_NE(sink.reasons[0].find(c.reason), std::string::npos) << sink.reasons[0];
    EXPECT_NE(sink.reasons[0].find(vantor::testing::prefix().string()), std::string::npos) << sink.reasons[0];
    EXPECT_EQ(readFile(database), before);
    // A refusal comes before any log file is created.
    EXPECT_FALSE(std::filesystem::exists(dataFolderOf("KVO") / "NewQRTNumbers.txt"));
    EXPECT_FALSE(equivalentsSetting(c.product).has_value());
}

// NoSettingsKey uses YRN, for which nothing was installed, so its settings key is missing while
// KVO's stays whole.
INSTANTIATE_TEST_SUITE_P(
    Checks, RefusalTest,
    ::testing::Values(
        RefusalCase{"NoSettingsKey", "YRN", [] {},
                    "There is no YRN installation on this machine.\r\nInstall KVO before using this utility.",
                    "the registry has no key HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantor\\YRN\\Settings"},
        RefusalCase{"DataFolderMissing", "KVO",
                    [] {
                        // C:\NOWHERE has no folder under the prefix's drive_c, so the data path is
                        // not a folder.
                        vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, settingsKeyPath("KVO"), "Data Path",
                                                      "C:\\NOWHERE");
                    },
                    kProblem, "the data path C:\\NOWHERE is not a folder"},
        RefusalCase{
            "NoDataPathValue", "KVO",
            [] { vantor::registry::deleteValue(vantor::HKEY_LOCAL_MACHINE, settingsKeyPath("KVO"), "Data Path"); },
            kProblem, "Settings has no \"Data Path\""},
        // "KVO.MDB" does not match "KVO-*-*.mdb", and the fall-back name "KVOmdb" does not exist.
        RefusalCase{
            "NoMatchingDatabaseFile", "KVO",
            [] { std::filesystem::rename(dataFolderOf("KVO") / "KVO-01-00.MDB", dataFolderOf("KVO") / "KVO.MDB"); },
            kProblem, "no database C:\\TOVI\\KVO\\DATA\\KVOmdb (KVO-*-*.mdb) in the data path"},
        RefusalCase{"NoOwnerWritePermission", "KVO",
                    [] { ::chmod((dataFolderOf("KVO") / "KVO-01-00.MDB").c_str(), 0444); },
                    "Unable to proceed\r\nKVODatabase is marked READ_ONLY.",
                    "KVO-01-00.MDB: the owner has no write permission"},
        RefusalCase{"NotADatabase", "KVO",
                    [] {
                        // 4096 bytes of 0x7F and some text give a file with the right name and
                        // permissions but no SQLite header, so opening it fails.
                        vantor::testing::writeFile(dataFolderOf("KVO") / "KVO-01-00.MDB",
                                                   std::string(4096, '\x7f') + "no database here");
                    },
                    "Failed to open database C:\\TOVI\\KVO\\DATA\\KVO-01-00.MDB.\r\n" + std::string(kLocked),
                    "KVO-01-00.MDB"},
        RefusalCase{"NoPartnoTable", "KVO", [] { execSql(dataFolderOf("KVO") / "KVO-01-00.MDB", "DROP TABLE PARTNO"); },
                    "Failed to open database C:\\TOVI\\KVO\\DATA\\KVO-01-00.MDB.\r\n" + std::string(kLocked),
                    "KVO-01-00.MDB"}),
    [](const ::testing::TestParamInfo<RefusalCase>& param) { return std::string(param.param.name); });

TEST(RefusalTest, TheCatalogueHoldingItsDatabaseOpenKeepsTheImportOut)
{
    // The sample catalogue is opened through CCatalogueDatabase and held for the whole test. The
    // import meets a database in use, must refuse with the lock text, and must leave the file's
    // bytes unchanged.
    const auto sample = vantor::testing::installSmallSample();
    kvo::CCatalogueDatabase catalogue;
    ASSERT_TRUE(catalogue.OpenCatalogue(vantor::windowsPath(sample.catalogueFile), 2));
    vantor::testing::writeFile(vantor::testing::prefix() / "pairs.txt", "9746686 300001\n");
    const std::string before = readFile(sample.catalogueFile);

    RecordingSink sink;
    std::atomic<bool> cancel{false};
    EXPECT_EQ(RunConversion("KVO", (vantor::testing::prefix() / "pairs.txt").string(), true, cancel, sink),
              ConversionOutcome::Refused);
    EXPECT_EQ(sink.status, "\r\nKVO Conversion \r\nFailed to open database C:\\TOVI\\KVO\\DATA\\KVO-01-00.MDB.\r\n" +
                               std::string(kLocked));
    EXPECT_EQ(readFile(sample.catalogueFile), before);
}

// The database sorts last in lower case and is opened under its own name; a "Data Path" longer
// than 59 characters works.
TEST(RefusalTest, TakesTheFileWhoseNameSortsLastInLowerCase)
{
    // "C:\TOVI\KVO\" is 12 characters, so with 70 'D's the folder is 82 characters. The value
    // written to the registry has a trailing backslash, making it 83, well past 59.
    const std::string folder = "C:\\TOVI\\KVO\\" + std::string(70, 'D');
    const auto native = vantor::testing::prefix() / "drive_c" / "TOVI" / "KVO" / std::string(70, 'D');
    vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, settingsKeyPath("KVO"), "Data Path", folder + "\\");
    writePartnoDatabase(native / "KVO-01-00.MDB", {"100000"});
    writePartnoDatabase(native / "kvo-02-00.mdb", {"100000"});
    writePartnoDatabase(native / "KVO-1-0.MDB", {"100000"}); // "kvo-1-0.mdb" > "kvo-02-00.mdb"
    writePartnoDatabase(native / "KVO-9.MDB", {"100000"});   // not "<P>-*-*.mdb"
    vantor::testing::writeFile(vantor::testing::prefix() / "pairs.txt", "100000 300001\n");

    RecordingSink sink;
    std::atomic<bool> cancel{false};
    EXPECT_EQ(RunConversion("KVO", (vantor::testing::prefix() / "pairs.txt").string(), false, cancel, sink),
              ConversionOutcome::Completed)
        << sink.status;
    // Only KVO-1-0.MDB is updated. Lower-cased, "kvo-01-00.mdb" sorts below "kvo-02-00.mdb"
    // because '1' is less than '2', and both sort below "kvo-1-0.mdb".
    EXPECT_EQ(equivalentsIn(native / "KVO-1-0.MDB").at("100000"), "300001");
    for (const char* other : {"KVO-01-00.MDB", "kvo-02-00.mdb", "KVO-9.MDB"})
        EXPECT_EQ(equivalentsIn(native / other).at("100000"), "") << other;
}

// OpenDatabase alone picks and opens the database, and on success it writes nothing to the status.
TEST(RefusalTest, TheStartUpCheckLeavesNothingOpen)
{
    const auto database = installEdition("KVO", {"100000"});
    RecordingSink sink;
    EquivalentsImport import(sink);
    ASSERT_TRUE(import.OpenDatabase("KVO")) << sink.status;
    EXPECT_EQ(sink.status, "");
    // databasePath gives the Windows form built from "Data Path", not the on-disk path under the
    // prefix.
    EXPECT_EQ(import.databasePath(), "C:\\TOVI\\KVO\\DATA\\KVO-01-00.MDB");
    import.Close();
    // Closed again, the catalogue can take its database exclusively.
    vantor::dao::CDaoDatabase catalogue;
    EXPECT_NO_THROW(catalogue.Open(database.string(), true, true));
}

} // namespace
} // namespace equivalents
