// The program's start-up settings: the edition of a program name, the version bookkeeping over
// starts, contacts, the automation switches, the splash progress of the open and the release check.
#include "core/app_settings.h"
#include "core/release_check.h"
#include "core/settings.h"
#include "core/system_info.h"

#include "ini/ini.h"
#include "messages/testing/fake_message_service.h"
#include "path/path.h"
#include "registry/registry.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace kvo {
namespace {

using vantor::messages::Answer;
using vantor::messages::FakeMessageService;
using vantor::messages::ScopedMessageService;

// Reads a value under the edition's own settings key in HKEY_LOCAL_MACHINE, so the two editions'
// values stay apart.
std::string setting(Edition edition, const char* name)
{
    return GetRegistryString(vantor::HKEY_LOCAL_MACHINE, Traits(edition).settingsKey, name);
}

// A failed write is fatal inside this helper only: it returns from the helper, and the calling
// test goes on.
void setSetting(Edition edition, const char* name, const std::string& value)
{
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, Traits(edition).settingsKey, name, value));
}

// A version record holding only a FileVersion string, which is the value RecordProgramVersion
// records and returns.
vantor::version::VersionRecord record(const char* fileVersion)
{
    vantor::version::VersionRecord r;
    r.strings.emplace_back("FileVersion", fileVersion);
    return r;
}

TEST(Edition, TheProgramNameYrnInAnyCaseRunsTheSecondEdition)
{
    // Only a file name that is exactly "yrn" in any case, with or without ".exe", picks the second
    // edition. A folder named yrn, a suffix ("yrn2") or a prefix ("myyrn") does not, and an empty
    // name falls back to the first edition.
    const std::pair<const char*, Edition> cases[] = {
        {"YRN.EXE", Edition::Second},
        {"/opt/kvo/yrn.exe", Edition::Second},
        {"Yrn", Edition::Second},
        {"KVO.EXE", Edition::First},
        {"kvo", Edition::First},
        {"yrn2.exe", Edition::First},
        {"/opt/yrn/kvo.exe", Edition::First},
        {"myyrn.exe", Edition::First},
        {"", Edition::First},
    };
    for (const auto& [name, edition] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(EditionFromProgramName(name), edition);
    }
    // Each edition carries its own settings key and resource numbers; these checks pin a few of
    // them.
    EXPECT_EQ(Traits(Edition::Second).settingsKey, "Software\\Vantor\\YRN\\Settings");
    EXPECT_EQ(Traits(Edition::Second).splashBitmapId, 1039u);
    EXPECT_EQ(Traits(Edition::First).aboutTemplateId, 1009u);
}

TEST(ProgramVersion, VerifyIsWrittenOnceAndADifferentOneEmptiesTheCustomerVersionAtEveryStart)
{
    // A customer version set before the first recorded start survives it, because Version and
    // VersionVerify are both written fresh with the same value.
    setSetting(Edition::First, "Customer Version", "Dealer build 7");
    EXPECT_EQ(RecordProgramVersion(Edition::First, record("4.1.0.12")), "4.1.0.12");
    EXPECT_EQ(setting(Edition::First, "Version"), "4.1.0.12");
    EXPECT_EQ(setting(Edition::First, "VersionVerify"), "4.1.0.12");
    EXPECT_EQ(setting(Edition::First, "Customer Version"), "Dealer build 7");
    EXPECT_EQ(DisplayedVersion(Edition::First), "Dealer build 7");

    // A newer program: "VersionVerify" keeps the old version, so the customer version goes, and
    // stays empty at the next start as long as they differ.
    RecordProgramVersion(Edition::First, record("4.2.0.1"));
    EXPECT_EQ(setting(Edition::First, "Version"), "4.2.0.1");
    EXPECT_EQ(setting(Edition::First, "VersionVerify"), "4.1.0.12");
    EXPECT_EQ(setting(Edition::First, "Customer Version"), "");
    EXPECT_EQ(DisplayedVersion(Edition::First), "4.2.0.1");
    // The customer version is emptied again at each start for as long as Version and VersionVerify
    // differ.
    setSetting(Edition::First, "Customer Version", "again");
    RecordProgramVersion(Edition::First, record("4.2.0.1"));
    EXPECT_EQ(setting(Edition::First, "Customer Version"), "");

    // No record: nothing is touched; the second edition keeps its own values.
    setSetting(Edition::First, "Customer Version", "kept");
    // Without a version record nothing is written and nothing is returned, so a hand-set customer
    // version stays.
    EXPECT_EQ(RecordProgramVersion(Edition::First, std::nullopt), std::nullopt);
    EXPECT_EQ(setting(Edition::First, "Customer Version"), "kept");
    EXPECT_EQ(setting(Edition::Second, "Version"), "");
}

TEST(Contacts, LiveUnderTheFirstEditionsKeyWhicheverEditionRuns)
{
    // Contacts are read back field by field. The dealer's telephone is stored under the first
    // edition's key, and a kind that was never written reads as an empty Contact.
    const Contact dealer{"Autohaus Nord", "Hafenstr. 1", "040 123", "040 124"};
    EXPECT_TRUE(WriteContact(ContactKind::Dealer, dealer));
    EXPECT_EQ(ReadContact(ContactKind::Dealer), dealer);
    EXPECT_EQ(GetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Dealer Tel"), "040 123");
    EXPECT_EQ(ReadContact(ContactKind::Support), Contact{});
    // A value written straight into the registry shows up in the maker's contact, so ReadContact
    // reads the registry on each call.
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Tovi Fax", "0900"));
    EXPECT_EQ(ReadContact(ContactKind::Maker).fax, "0900");
}

TEST(CommandLine, EmbeddingOrAutomationAfterADashOrSlashInAnyCaseMeansStartedByCom)
{
    // Only the exact words "embedding" or "automation", in any case and right after a single dash
    // or slash, count, and they may come after other arguments. A bare word, a longer word or a
    // lone dash does not.
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{}, false},
        {{"-Embedding"}, true},
        {{"/automation"}, true},
        {{"-AUTOMATION"}, true},
        {{"Embedding"}, false},
        {{"-Embeddings"}, false},
        {{"file.kvo", "/Embedding"}, true},
        {{"-"}, false},
    };
    for (const auto& [arguments, automation] : cases) {
        SCOPED_TRACE(arguments.empty() ? std::string("(none)") : arguments.back());
        EXPECT_EQ(StartedForAutomation(arguments), automation);
    }
}

// Profile values live under HKEY_CURRENT_USER. A value written for the first edition is not seen
// by the second, which still gets the default.
TEST(Profile, DevDefaultsToMinusOneAndReadsTheUsersValue)
{
    EXPECT_EQ(ProfileInt(Edition::First, "Dev", -1), -1);
    ASSERT_TRUE(WriteProfileInt(Edition::First, "Dev", 1));
    EXPECT_EQ(ProfileInt(Edition::First, "Dev", -1), 1);
    EXPECT_EQ(ProfileInt(Edition::Second, "Dev", -1), -1);
    // A text where a number belongs reads as missing.
    vantor::registry::writeString(vantor::HKEY_CURRENT_USER, Traits(Edition::First).profileKey, "Max", "1");
    // The value was stored as a string, so the integer read treats it as missing and returns the
    // default 0.
    EXPECT_EQ(ProfileInt(Edition::First, "Max", 0), 0);
}

TEST(SplashProgress, TheOpensPercentageMapsToFivePlusSevenTenthsInWholeNumbers)
{
    // The position is 5 plus seven tenths of the percentage, with the fraction dropped. For
    // example 30 gives 21 + 5 = 26, 99 gives 69 + 5 = 74 (69.3 truncated), and 1 gives 5.
    const std::pair<int, int> cases[] = {{0, 5}, {1, 5}, {15, 15}, {30, 26}, {50, 40}, {99, 74}, {100, 75}};
    for (const auto& [percent, position] : cases) {
        SCOPED_TRACE(percent);
        EXPECT_EQ(OpenProgressToSplash(percent), position);
    }
}

TEST(ClassRegistration, NamesTheProgramAsLocalServerOfTheDocumentAndTheAutomationObject)
{
    // The program path lies under the test prefix. Both class ids must name its Windows form as
    // their local server.
    const fs::path program = vantor::testing::prefix() / "bin" / "YRN.EXE";
    ASSERT_TRUE(RegisterProgramClasses(program));
    const std::string expected = vantor::windowsPath(program);
    EXPECT_EQ(GetRegistryString(vantor::HKEY_CLASSES_ROOT,
                                "CLSID\\{78009A40-8035-11D0-BEB0-0000F800AFEF}\\LocalServer32", ""),
              expected);
    EXPECT_EQ(GetRegistryString(vantor::HKEY_CLASSES_ROOT,
                                "CLSID\\{6814E7CC-0EC1-11D4-8952-00C04F9D7066}\\LocalServer32", ""),
              expected);
    // The automation ProgID points to the second of the two class ids checked above.
    EXPECT_EQ(GetRegistryString(vantor::HKEY_CLASSES_ROOT, "KVO.AppAutomation\\CLSID", ""),
              "{6814E7CC-0EC1-11D4-8952-00C04F9D7066}");
}

// An installation: the program folder, and a medium whose "IMAGES" folder "Image Path" names.
class ReleaseCheckTest : public ::testing::Test {
protected:
    // Each test gets a program folder and a medium whose IMAGES folder "Image Path" names. The
    // tests put the medium's build files in the parent of IMAGES.
    void SetUp() override
    {
        m_program = vantor::testing::prefix() / "program";
        fs::create_directories(m_program);
        m_medium = vantor::testing::prefix() / "medium";
        fs::create_directories(m_medium / "IMAGES");
        setSetting(Edition::First, "Image Path", (m_medium / "IMAGES").string());
    }
    // Writes a build file: a [Version] section with CDBuildID set to the given text, with Windows
    // line ends.
    void build(const fs::path& file, const std::string& text)
    {
        vantor::testing::writeFile(file, "[Version]\r\nCDBuildID=" + text + "\r\n");
    }
    // A setup program that writes its arguments and working folder to a log.
    fs::path fakeSetup(const char* folder = "setup")
    {
        // The script writes its path, its argument count and its working folder to a temporary
        // file and then renames it to the log. The rename means waitForSetupLog never reads a log
        // that is only half written.
        const fs::path script = m_medium / folder / "setup.exe";
        vantor::testing::writeFile(script, "#!/bin/sh\necho \"$0|$#|$(pwd)\" > \"" + (m_medium / "setup.log").string() +
                                               ".tmp\"\nmv \"" + (m_medium / "setup.log").string() + ".tmp\" \"" +
                                               (m_medium / "setup.log").string() + "\"\n");
        // Neither the script nor its folder is writable by group or others; the test at the end
        // adds others' write on purpose to see the check refuse.
        fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
        fs::permissions(m_medium / folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
        return script;
    }
    std::string waitForSetupLog()
    {
        // The setup runs on its own, so the log is polled for up to 500 × 10 ms, about five
        // seconds. If it never appears, the read returns an empty string and the comparison fails.
        for (int i = 0; i < 500 && !fs::exists(m_medium / "setup.log"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(m_medium / "setup.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // m_medium is the medium's root, which holds the build file, the setup folders and the setup
    // log.
    fs::path m_program, m_medium;
    std::shared_ptr<FakeMessageService> m_messages = std::make_shared<FakeMessageService>();
    // Declared after m_messages, so it is built from the already created fake. For the fixture's
    // whole life every message box goes to that fake, which answers from the queue set by each
    // test.
    ScopedMessageService m_scope{m_messages};
};

// There is no installed build file and the medium build is 5. The check asks one yes/no question,
// and on Yes it starts the setup and reports Closing.
TEST_F(ReleaseCheckTest, ANewerMediumAsksAndOnYesStartsItsSetupProgramThenCloses)
{
    build(m_medium / "BuildID.ini", "5");
    const fs::path setup = fakeSetup();
    m_messages->answer(Answer::Yes);
    EXPECT_EQ(CheckRelease(Edition::First, m_program), ReleaseCheck::Closing);
    ASSERT_EQ(m_messages->records().size(), 1u);
    EXPECT_EQ(m_messages->records()[0].stringId, 1437u);
    EXPECT_EQ(m_messages->records()[0].buttons, vantor::messages::Buttons::YesNo);
    // "|0|" means the setup got no arguments, and the folder after it shows that the setup was
    // started in its own folder.
    EXPECT_EQ(waitForSetupLog(), setup.string() + "|0|" + (m_medium / "setup").string() + "\n");
    // After starting the setup, the check marks the client update as activated in the program
    // folder's build file.
    EXPECT_EQ(vantor::ini::readString((m_program / "BuildID.ini").string(), "STATUS", "ClientUpdateActivated"), "1");
}

// On No the result is still Closing, but no setup runs.
TEST_F(ReleaseCheckTest, OnNoTheCatalogueClosesWithoutStartingAnything)
{
    build(m_medium / "BuildID.ini", "5");
    build(m_program / "BuildID.ini", "4");
    fakeSetup();
    m_messages->answer(Answer::No);
    EXPECT_EQ(CheckRelease(Edition::First, m_program), ReleaseCheck::Closing);
    // The wait gives a setup that was started by mistake time to write its log before its absence
    // is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(m_medium / "setup.log"));
}

TEST_F(ReleaseCheckTest, NoQuestionWhenTheInstalledBuildIsAsNewOrThereIsNoMediumBuild)
{
    // A null text means the file is absent. Unreadable text in the medium's file counts as no
    // build at all.
    const struct {
        const char* name;
        const char* medium;    // nullptr: no file
        const char* installed; // nullptr: no file
    } cases[] = {
        {"same build", "5", "5"},
        {"installed newer", "5", "12"},
        {"no medium file", nullptr, nullptr},
        {"medium junk reads as missing", "\x01\xff junk", nullptr},
    };
    // "installed newer" (12 against 5) holds only if builds are compared as numbers, since the
    // text "12" sorts before "5".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed at the start of each case, so no case inherits the files of the
        // one before it.
        fs::remove(m_medium / "BuildID.ini");
        fs::remove(m_program / "BuildID.ini");
        if (c.medium)
            build(m_medium / "BuildID.ini", c.medium);
        if (c.installed)
            build(m_program / "BuildID.ini", c.installed);
        EXPECT_EQ(CheckRelease(Edition::First, m_program), ReleaseCheck::Current);
    }
    // None of the cases may show any message.
    EXPECT_TRUE(m_messages->records().empty());
}

// The second edition does not read BuildID.ini, so a newer build there leaves it Current. Only
// YrnBldID.ini and the YrnSetup folder are used for it.
TEST_F(ReleaseCheckTest, TheSecondEditionUsesItsOwnBuildFileAndSetupFolder)
{
    setSetting(Edition::Second, "Image Path", (m_medium / "IMAGES").string());
    build(m_medium / "BuildID.ini", "9");
    EXPECT_EQ(CheckRelease(Edition::Second, m_program), ReleaseCheck::Current);

    build(m_medium / "YrnBldID.ini", "9");
    const fs::path setup = fakeSetup("YrnSetup");
    m_messages->answer(Answer::Yes);
    EXPECT_EQ(CheckRelease(Edition::Second, m_program), ReleaseCheck::Closing);
    EXPECT_EQ(waitForSetupLog(), setup.string() + "|0|" + (m_medium / "YrnSetup").string() + "\n");
}

TEST_F(ReleaseCheckTest, ASetupProgramOthersCanWriteIsNotStartedAndTheUserIsTold)
{
    build(m_medium / "BuildID.ini", "5");
    const fs::path setup = fakeSetup();
    // Others' write permission alone is enough for the check to refuse to start the setup.
    fs::permissions(setup, fs::perms::others_write, fs::perm_options::add);
    m_messages->answer(Answer::Yes);
    // Two answers are queued: Yes to the question, then Ok to the second message, which tells the
    // user the setup was not started.
    m_messages->answer(Answer::Ok);
    EXPECT_EQ(CheckRelease(Edition::First, m_program), ReleaseCheck::Closing);
    ASSERT_EQ(m_messages->records().size(), 2u);
    EXPECT_EQ(m_messages->records()[1].stringId, 1439u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(m_medium / "setup.log"));
}

// The program folder's build file cannot be read or written, yet the medium's build still leads to
// the question, and the No answer gives Closing.
TEST_F(ReleaseCheckTest, AnInstalledBuildFileThatCannotBeWrittenDoesNotStopTheCheck)
{
    build(m_medium / "BuildID.ini", "5");
    fs::create_directories(m_program / "BuildID.ini"); // a folder: unreadable and unwritable as a file
    m_messages->answer(Answer::No);
    EXPECT_EQ(CheckRelease(Edition::First, m_program), ReleaseCheck::Closing);
}

} // namespace
} // namespace kvo

namespace kvo {
namespace {

TEST(AboutFigures, MemAvailableIsReadInKilobytesAndBadLinesGiveNothing)
{
    // The second case needs more than 32 bits. The others cover a missing key, a value that is not
    // a number, a wrong unit and an empty text.
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"MemTotal:       24000000 kB\nMemFree:  100 kB\nMemAvailable:   12345678 kB\n", 12345678u},
        {"MemAvailable: 6000000000 kB\n", 6000000000u}, // beyond 32 bits
        {"MemFree: 100 kB\n", std::nullopt},
        {"MemAvailable: lots\n", std::nullopt},
        {"MemAvailable: 12 MB\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseMemAvailableKb(text), expected);
    }
}

TEST(AboutFigures, TheDriveLetterIsTheOneTheFolderMapsToOrC)
{
    // A lower-case drive folder gives the upper-case letter.
    EXPECT_EQ(DriveLetterOf(vantor::driveFolder('d') / "TOVI"), 'D');
    EXPECT_EQ(DriveLetterOf(vantor::driveFolder('C')), 'C');
    // A folder under no drive falls back to 'C'.
    EXPECT_EQ(DriveLetterOf("/usr/share"), 'C');
    EXPECT_TRUE(FreeDiskSpaceKb(vantor::testing::prefix()).has_value());
    // statvfs fails on a folder that does not exist, so the result is empty.
    EXPECT_FALSE(FreeDiskSpaceKb(vantor::testing::prefix() / "missing").has_value());
}

} // namespace
} // namespace kvo
