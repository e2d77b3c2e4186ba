// Installations from a small hand-made medium on drive D: (or a server's installation on S:): the
// files each rule places, worked out by hand, the newer-file test on a second run, the dealer's notes
// kept, a failing folder, server-copy mode, and QEL's languages and reader installers. The medium's
// programs are shell scripts that record their starts in $VANTOR_PREFIX/started.log.
#include "install_flow.h"
#include "running_programs.h"
#include "pdf_languages.h"
#include "rendex.h"
#include "tree_copy.h"

#include "base/atomic_file.h"
#include "messages/testing/fake_message_service.h"
#include "registry/registry.h"
#include "testing/hostile_files.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <chrono>
#include <thread>
#include <fstream>
#include <sstream>

namespace rendex {
namespace {

namespace fs = std::filesystem;
using vantor::testing::prefix;
using vantor::testing::writeFile;

constexpr const char* kRecorder = "#!/bin/sh\nprintf '%s %s\\n' \"${0##*/}\" \"$*\" >>\"$VANTOR_PREFIX/started.log\"\n";

using vantor::testing::readFile;

// Each program on the test medium is this recorder. It is made executable for everyone so the
// installer can start it, and so the copies can be checked for a kept execute bit.
void writeProgram(const fs::path& file)
{
    writeFile(file, kRecorder);
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

// Sets both the access and the modification time to `when`, in whole seconds. A failed ASSERT here
// returns only from this helper, not from the calling test.
void setModified(const fs::path& file, std::time_t when)
{
    const timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimes(file.c_str(), times), 0);
}

// Returns 0 when stat fails. Tests compare inode numbers before and after a run: an unchanged
// number means the file was left in place, and a new number means a new file now stands at that
// name.
ino_t inode(const fs::path& file)
{
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Every file under the folder, as "relative/path", sorted; folders end in "/" when empty.
std::vector<std::string> fileList(const fs::path& root)
{
    // A missing root gives an empty list rather than an error, so a folder the installer never
    // made compares equal to {}.
    std::vector<std::string> files;
    if (!fs::exists(root))
        return files;
    // Entries that are folders are left out, so an empty folder adds nothing to the list. Every
    // other entry, including links and pipes, is listed by its path relative to root, with "/"
    // separators.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        if (!it->is_directory())
            files.push_back(fs::relative(it->path(), root).string());
    // Byte order puts upper case before lower case, for example "TOVI/KVO/YRN.EXE" before
    // "TOVI/KVO/models.ini". This is the order kStandardFiles is written in.
    std::sort(files.begin(), files.end());
    return files;
}

// The recorder's log once it holds `lines` lines (a started program may still be writing).
std::string startedPrograms(std::size_t lines)
{
    // Started programs run beside the installer, so the log is polled every 20 ms for up to 20
    // seconds. At the deadline, whatever the log holds is returned, and a missing start shows up
    // as a mismatch rather than a hang.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string text;
    do {
        text = readFile(prefix() / "started.log");
        // Each recorder line ends in one newline, so counting newlines counts starts:
        // startedPrograms(3) waits for three programs.
        if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return text;
}

std::string setting(const std::string& key, const std::string& name)
{
    return vantor::registry::readString(vantor::HKEY_LOCAL_MACHINE, key, name).value_or("<none>");
}

// Answers the installer's questions from fields the test sets, instead of from windows. It also
// records what the installer asked and drew, for later checks.
class ScriptedUi : public NoWindows {
public:
    bool ChooseServerInstall() override
    {
        // Counts the server question. A medium install is expected to ask once, and an install
        // from S: not at all.
        ++choices;
        return server;
    }
    LanguageSelection ChooseLanguages(const std::vector<std::string>& names) override
    {
        // Keeps the names offered, in order, as parsed from languages.ini, so a test can check how
        // each name was cut.
        offered = names;
        return languages;
    }
    void OpenProgress(const std::string& title) override { titles.push_back(title); }
    // Only the last value drawn is kept; -1 means progress was never drawn.
    void DrawProgress(int percent) override { lastPercent = percent; }

    bool server = false;
    // Value-initialised, so every entry is false and no language is chosen unless a test sets one.
    // The installer sees the same thing as a closed window.
    LanguageSelection languages{};
    std::vector<std::string> offered, titles;
    int choices = 0;
    int lastPercent = -1;
};

class InstallTest : public ::testing::Test {
protected:
    // The drive variables map D: and S: onto folders under the test prefix, so "D:\KVO\..." on a
    // command line resolves to media/KVO. The fake message service is installed before any run, so
    // boxes are recorded and answered from its queue instead of being shown.
    void SetUp() override
    {
        media = prefix() / "media";
        server = prefix() / "server";
        ::setenv("VANTOR_DRIVE_D", media.c_str(), 1);
        ::setenv("VANTOR_DRIVE_S", server.c_str(), 1);
        vantor::messages::setMessageService(messages);
    }
    void TearDown() override
    {
        // The global service and the drive variables are cleared so that the next test starts
        // without them.
        vantor::messages::setMessageService(nullptr);
        ::unsetenv("VANTOR_DRIVE_D");
        ::unsetenv("VANTOR_DRIVE_S");
    }

    // The catalogue's medium: the program folder KVO with its images, news, browser and system
    // folders, the maker's INSTALL.INI, the dealer utility, and the siblings' folders beside them.
    void writeCatalogueMedium()
    {
        const fs::path kvo = media / "KVO";
        // OTHER.EXE is neither edition's program. The tests use it to show that files other than
        // KVO.EXE and YRN.EXE are copied without the date test and get no toolbar key.
        for (const char* program : {"KVO.EXE", "YRN.EXE", "OTHER.EXE"})
            writeProgram(kvo / program);
        writeFile(kvo / "Lumen.OCX", "control");
        writeFile(kvo / "HELPER.DLL", "library");
        writeFile(kvo / "KVO-01-00.MDB", "catalogue");
        // The notes database is empty on the medium; the second-run test writes a dealer's note
        // into the installed copy and expects it to survive.
        writeFile(kvo / "KVONOTES.MDB", "");
        writeFile(kvo / "models.ini", "[Models]\r\n");
        writeFile(kvo / "IMAGES" / "a.tif", "A");
        writeFile(kvo / "IMAGES" / "b.tif", "B");
        writeFile(kvo / "NEWS" / "news.txt", "N");
        writeFile(kvo / "IE5" / "ie.txt", "I");
        writeFile(kvo / "EXTRA" / "extra.txt", "X");
        // This folder is the SRC of kKvoLine. The installer registers and starts the toolbar pair
        // from here, and a server install keeps it; RENDEX.EXE itself is never part of the
        // standard file list.
        for (const char* program : {"RENDEX.EXE", "WEXOBAR.EXE", "KAPLO.EXE"})
            writeProgram(kvo / "SYSTEM" / "WINDOWS64" / program);
        // Only Version and TOVI_NAME are given. The settings test therefore expects "Customer
        // Version" 5.1, "Tovi Name" Vantor, and empty values for every other contact field.
        writeFile(media / "ENGLISH" / "INSTALL.INI", "[Customer_info]\r\nVersion=5.1\r\nTOVI_NAME=Vantor\r\n");
        writeFile(media / "README.TXT", "readme");
        writeProgram(media / "QRT DEALER UTILITY" / "EQUIVALENTS.EXE");
        // These sibling folders sit on the same medium. The standard install copies neither DAX
        // nor QEL, which the expected file list shows.
        writeProgram(media / "DAX" / "SYSTEM" / "WINDOWS64" / "RENDEX.EXE");
        writeFile(media / "QEL" / "PDF" / "MANUALS.ENG" / "m.pdf", "pdf");
    }

    // Returns the installer's exit status. The tests below expect 0 for a complete run and 1 once
    // any failure box has been shown.
    int install(const std::string& line) { return RunRendex(line, ui); }

    // C: maps to drive_c under the prefix, so the target "C:\TOVI\KVO\" is drive()/TOVI/KVO.
    fs::path drive() const { return prefix() / "drive_c"; }

    fs::path media, server;
    ScriptedUi ui;
    // Tests that loop replace this fake and install the new one, so each case starts with no
    // records and with only its own queued answers.
    std::shared_ptr<vantor::messages::FakeMessageService> messages =
        std::make_shared<vantor::messages::FakeMessageService>();
};

// The tests expect this line to copy the medium's KVO program folder into C:\TOVI\KVO\. The
// toolbar pair comes from the SRC folder and goes to C:\WEXOBAR\.
const char* const kKvoLine = "/I SYS=KVO SRC=D:\\KVO\\SYSTEM\\WINDOWS64\\ TAR=C:\\TOVI\\KVO\\";

// Compared to the KVO folder on the medium, this list leaves out HELPER.DLL, EXTRA and SYSTEM. It
// adds the dealer utility under the target and the toolbar pair under WEXOBAR. None of the
// medium's top-level files (README, ENGLISH, DAX, QEL) appear.
const std::vector<std::string> kStandardFiles = {
    "TOVI/KVO/IE5/ie.txt",   "TOVI/KVO/IMAGES/a.tif",
    "TOVI/KVO/IMAGES/b.tif", "TOVI/KVO/KVO-01-00.MDB",
    "TOVI/KVO/KVO.EXE",      "TOVI/KVO/KVONOTES.MDB",
    "TOVI/KVO/Lumen.OCX",    "TOVI/KVO/NEWS/news.txt",
    "TOVI/KVO/OTHER.EXE",    "TOVI/KVO/QRT DEALER UTILITY/EQUIVALENTS.EXE",
    "TOVI/KVO/YRN.EXE",      "TOVI/KVO/models.ini",
    "WEXOBAR/KAPLO.EXE",     "WEXOBAR/WEXOBAR.EXE",
};

TEST_F(InstallTest, AStandardCatalogueInstallPlacesWhatTheRulesName)
{
    writeCatalogueMedium();
    ASSERT_EQ(install(kKvoLine), 0);
    EXPECT_EQ(fileList(drive()), kStandardFiles);
    // A run with no failure shows no box at all.
    EXPECT_TRUE(messages->records().empty());
    EXPECT_EQ(ui.choices, 1);
    EXPECT_EQ(ui.titles, std::vector<std::string>{"TOVI KVO"});
    // 21 files on the medium, every one counted and walked.
    EXPECT_EQ(ui.lastPercent, 100);

    const std::string clients = "Software\\Wexo\\ToolBar\\Clients\\";
    // Each toolbar setting is the default value of its own key, "About/AppPath" and so on, so the
    // value name passed is empty.
    EXPECT_EQ(setting(clients + "KVO\\About/AppPath", ""), "C:\\TOVI\\KVO\\KVO.EXE");
    EXPECT_EQ(setting(clients + "YRN\\About/AppPath", ""), "C:\\TOVI\\KVO\\YRN.EXE");
    EXPECT_EQ(setting(clients + "YRN\\About/ToolBarOrder", ""), "2");
    EXPECT_EQ(setting("Software\\Wexo\\ToolBar\\About/AppPath", ""), "C:\\WEXOBAR\\WEXOBAR.EXE");
    EXPECT_EQ(setting("Software\\Vantor\\KVO\\Settings", "Data Path"), "C:\\TOVI\\KVO\\");
    EXPECT_EQ(setting("Software\\Vantor\\KVO\\Settings", "Image Path"), "C:\\TOVI\\KVO\\IMAGES\\");
    // The fallback of 99 matches no expected value, so a missing DWORD fails the check instead of
    // passing as 0.
    EXPECT_EQ(vantor::registry::readDword(vantor::HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings", "Equivalents")
                  .value_or(99),
              0u);
    // The toolbar pair was registered where it was met, then the toolbar started.
    EXPECT_EQ(startedPrograms(3), "KAPLO.EXE /RegServer\nWEXOBAR.EXE /RegServer\nWEXOBAR.EXE \n");
    // Copies keep the medium's modification time and are executable where the source was.
    EXPECT_EQ(fs::last_write_time(drive() / "TOVI/KVO/KVO.EXE"), fs::last_write_time(media / "KVO/KVO.EXE"));
    // The execute bit follows the source: OTHER.EXE was a recorder script, while models.ini was
    // written as plain text.
    EXPECT_NE(fs::status(drive() / "TOVI/KVO/OTHER.EXE").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(fs::status(drive() / "TOVI/KVO/models.ini").permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST_F(InstallTest, AStandardCatalogueInstallWritesEverySettingTheRulesList)
{
    writeCatalogueMedium();
    ASSERT_EQ(install(kKvoLine), 0);

    using vantor::registry::NamedValue;
    // String data is compared with its terminating NUL. An empty setting such as "Tovi Fax" is
    // therefore the single byte "\0".
    const auto text = [](const char* name, const std::string& value) {
        return NamedValue{name, vantor::REG_SZ, value + '\0'};
    };
    // The edition's settings in the registry's order (upper-cased names), the contact once more
    // under the name the catalogue reads ("Tovi Tel"); the medium gives only the name.
    const std::vector<NamedValue> settings = {
        text("Customer Version", "5.1"),
        text("Data Path", "C:\\TOVI\\KVO\\"),
        NamedValue{"Equivalents", vantor::REG_DWORD, std::string("\0\0\0\0", 4)},
        text("Foreword Path", "C:\\TOVI\\KVO\\FOREWARD\\"),
        text("Image Path", "C:\\TOVI\\KVO\\IMAGES\\"),
        text("Language", "ENG"),
        text("News Path", "C:\\TOVI\\KVO\\NEWS\\"),
        text("Notes Path", "C:\\TOVI\\KVO\\"),
        text("Tovi Address", ""),
        text("Tovi Fax", ""),
        text("Tovi Name", "Vantor"),
        text("Tovi Phone", ""),
        text("Tovi Tel", ""),
    };
    // The whole list is compared, so this also proves that no value beyond these thirteen was
    // written to the key.
    EXPECT_EQ(vantor::registry::values(vantor::HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings"), settings);

    const std::string clients = "Software\\Wexo\\ToolBar\\Clients";
    // Only the two editions get client keys; OTHER.EXE is copied but gets no toolbar button.
    EXPECT_EQ(vantor::registry::subkeys(vantor::HKEY_LOCAL_MACHINE, clients), (std::vector<std::string>{"KVO", "YRN"}));
    struct ClientKey {
        const char* client;
        const char* name;
        const char* value;
    };
    const ClientKey keys[] = {
        {"KVO", "AppPath", "C:\\TOVI\\KVO\\KVO.EXE"},
        {"YRN", "AppPath", "C:\\TOVI\\KVO\\YRN.EXE"},
        {"KVO", "IconPath", "kvoicon.ico"},
        {"YRN", "IconPath", "yrnicon.ico"},
        {"KVO", "ToolBarOrder", "1"},
        {"YRN", "ToolBarOrder", "2"},
        {"KVO", "IsServer", "App"},
        {"YRN", "IsServer", "App"},
        {"KVO", "ToolTipText", "KVO"},
        {"YRN", "ToolTipText", "YRN"},
    };
    // The streamed client and name label any failing pair among the ten.
    for (const ClientKey& k : keys)
        EXPECT_EQ(setting(clients + "\\" + k.client + "\\About/" + k.name, ""), k.value) << k.client << ' ' << k.name;
    // Each value is the default of its own key named "About/<value name>".
    EXPECT_EQ(vantor::registry::subkeys(vantor::HKEY_LOCAL_MACHINE, clients + "\\KVO").size(), 5u);
}

TEST_F(InstallTest, AServerInstallAlsoKeepsTheSetupAndSystemFolders)
{
    writeCatalogueMedium();
    ui.server = true;
    ASSERT_EQ(install(kKvoLine), 0);
    // A server install keeps what the standard one leaves out of the program folder: EXTRA,
    // SYSTEM/WINDOWS64, and a KVOSETUP folder with the medium's INSTALL.INI and README. HELPER.DLL
    // is still not copied.
    std::vector<std::string> expected = kStandardFiles;
    for (const char* extra : {"TOVI/KVO/EXTRA/extra.txt", "TOVI/KVO/KVOSETUP/INSTALL.INI",
                              "TOVI/KVO/KVOSETUP/README.TXT", "TOVI/KVO/SYSTEM/WINDOWS64/KAPLO.EXE",
                              "TOVI/KVO/SYSTEM/WINDOWS64/RENDEX.EXE", "TOVI/KVO/SYSTEM/WINDOWS64/WEXOBAR.EXE"})
        expected.push_back(extra);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fileList(drive()), expected);
    // The medium's INSTALL.INI is copied into KVOSETUP and followed by [SOURCE] and [Paths]
    // sections. These carry the target folder, its IMAGES folder and the drive the medium was read
    // from.
    EXPECT_EQ(
        readFile(drive() / "TOVI/KVO/KVOSETUP/INSTALL.INI"),
        "[Customer_info]\r\nVersion=5.1\r\nTOVI_NAME=Vantor\r\n"
        "[SOURCE]\r\nTYPE=Disk\r\nNOTES DIR=C:\\TOVI\\KVO\\\r\n"
        "[Paths]\r\nDATABASE=C:\\TOVI\\KVO\\\r\nLOCALDATABASE=C:\\TOVI\\KVO\\\r\nIMAGE=C:\\TOVI\\KVO\\IMAGES\\\r\n"
        "CDDRIVE=D:\\\r\n");
}

TEST_F(InstallTest, ASecondRunCopiesProgramsOnlyWhenNewerAndKeepsTheNotes)
{
    writeCatalogueMedium();
    // The medium's copies of both editions get the same stamp, so after the first run the
    // installed copies carry it too, since copies keep the modification time.
    setModified(media / "KVO/KVO.EXE", 946684800); // 2000-01-01
    setModified(media / "KVO/YRN.EXE", 946684800);
    ASSERT_EQ(install(kKvoLine), 0);
    const fs::path kvo = drive() / "TOVI/KVO";
    // Inode numbers are recorded so the second run can show, file by file, which names got a new
    // file.
    const ino_t kvoExe = inode(kvo / "KVO.EXE"), yrnExe = inode(kvo / "YRN.EXE"), other = inode(kvo / "OTHER.EXE"),
                data = inode(kvo / "KVO-01-00.MDB");
    // A dealer's note is written into the installed notes database between the runs.
    writeFile(kvo / "KVONOTES.MDB", "a dealer's note");
    // Equivalents is set to 1 so the second run can be seen resetting it.
    vantor::registry::writeDword(vantor::HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings", "Equivalents", 1);
    setModified(media / "KVO/YRN.EXE", 978307200); // 2001-01-01: newer than the installed copy

    ASSERT_EQ(install(kKvoLine), 0);
    EXPECT_EQ(inode(kvo / "KVO.EXE"), kvoExe) << "same stamp: not copied";
    EXPECT_NE(inode(kvo / "YRN.EXE"), yrnExe) << "newer stamp: copied";
    EXPECT_NE(inode(kvo / "OTHER.EXE"), other) << "neither KVO nor YRN: copied without the test";
    // The catalogue database gets a new file on every run, whatever its date.
    EXPECT_NE(inode(kvo / "KVO-01-00.MDB"), data);
    EXPECT_EQ(readFile(kvo / "KVONOTES.MDB"), "a dealer's note");
    // The database was replaced, so Equivalents goes back to 0 even though the dealer had set it.
    EXPECT_EQ(vantor::registry::readDword(vantor::HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings", "Equivalents")
                  .value_or(99),
              0u);
}

TEST_F(InstallTest, ASecondRunEndsTheRunningCatalogueEvenWhenItsFileStays)
{
    writeCatalogueMedium();
    setModified(media / "KVO/KVO.EXE", 946684800); // 2000-01-01
    ASSERT_EQ(install(kKvoLine), 0);
    const fs::path installed = drive() / "TOVI/KVO/KVO.EXE";
    Programs programs;
    // Programs starts the installed file as a running process, whose end the installer must bring
    // about.
    const pid_t running = programs.start(installed); // the installed file is replaced by a newer one
    // Same file name, different folder on the same drive.
    const pid_t elsewhere = programs.start(prefix() / "drive_c/OTHER/KVO.EXE");
    const ino_t file = inode(installed);

    ASSERT_EQ(install(kKvoLine), 0);
    EXPECT_TRUE(gone(running));
    EXPECT_TRUE(isAlive(elsewhere)) << "only programs run from the target folder are ended";
    // The file keeps its inode because the medium's program has the same stamp as the installed
    // one.
    EXPECT_EQ(inode(installed), file) << "the medium's program is older: not copied";
}

TEST_F(InstallTest, TheToolbarAndKaploOfAnotherPrefixKeepRunning)
{
    writeCatalogueMedium();
    Programs programs;
    // One toolbar pair runs from this prefix's C:\WEXOBAR and one from a second prefix's. Only the
    // first pair may be ended.
    const pid_t ownToolbar = programs.start(drive() / "WEXOBAR/WEXOBAR.EXE");
    const pid_t ownServer = programs.start(drive() / "WEXOBAR/KAPLO.EXE");
    const fs::path other = prefix() / "another-prefix/drive_c/WEXOBAR";
    const pid_t otherToolbar = programs.start(other / "WEXOBAR.EXE");
    const pid_t otherServer = programs.start(other / "KAPLO.EXE");

    ASSERT_EQ(install(kKvoLine), 0);
    EXPECT_TRUE(gone(ownToolbar));
    EXPECT_TRUE(gone(ownServer));
    EXPECT_TRUE(isAlive(otherToolbar)) << "taskkill /IM WEXOBAR.EXE reached another prefix";
    EXPECT_TRUE(isAlive(otherServer)) << "taskkill /IM KAPLO.EXE reached another prefix";
}

TEST_F(InstallTest, AFailingFolderShowsTheMessageAndTheNextFolderIsStillCopied)
{
    writeCatalogueMedium();
    // A folder named a.tif at the destination makes that one copy fail. a.tif is the first file of
    // IMAGES in byte order.
    fs::create_directories(drive() / "TOVI/KVO/IMAGES/a.tif"); // the destination file is taken by a folder
    // One Ok is queued for the one box the failure shows.
    messages->answer(vantor::messages::Answer::Ok);
    // The run goes on after the failed folder and ends with status 1.
    ASSERT_EQ(install(kKvoLine), 1);
    ASSERT_EQ(messages->records().size(), 1u);
    EXPECT_EQ(messages->records()[0].text,
              "An Error occured. Please restart your computer and try the install of KVO again. 75 Path/File access "
              "error (" +
                  (drive() / "TOVI/KVO/IMAGES/a.tif").string() + ": it is a folder)");
    // The copy of IMAGES stops at its first failure, so b.tif, which comes after a.tif, is never
    // copied.
    EXPECT_FALSE(fs::exists(drive() / "TOVI/KVO/IMAGES/b.tif")) << "the rest of the failing folder is left";
    EXPECT_EQ(fileList(drive() / "TOVI/KVO/IMAGES"), std::vector<std::string>{}) << "no temporary of the failed copy";
    // Folders copied after IMAGES, and the dealer utility, still arrive.
    EXPECT_TRUE(fs::exists(drive() / "TOVI/KVO/NEWS/news.txt"));
    EXPECT_TRUE(fs::exists(drive() / "TOVI/KVO/QRT DEALER UTILITY/EQUIVALENTS.EXE"));
}

TEST_F(InstallTest, AWorkstationCopiesOnlyTheTopFilesOfAServersInstallation)
{
    // A server's earlier installation on S: is laid out as the installer leaves it, with a lock
    // file, the setup folder, pictures and the system folder.
    const fs::path kvo = server / "TOVI" / "KVO";
    writeProgram(kvo / "KVO.EXE");
    writeFile(kvo / "KVO-01-00.MDB", "catalogue");
    writeFile(kvo / "X.LDB", "lock");
    writeFile(kvo / "KVOSETUP" / "INSTALL.INI", "[SOURCE]\r\nTYPE=Disk\r\n");
    writeFile(kvo / "IMAGES" / "a.tif", "A");
    for (const char* program : {"WEXOBAR.EXE", "KAPLO.EXE"})
        writeProgram(kvo / "SYSTEM" / "WINDOWS64" / program);
    ASSERT_EQ(install("/I SYS=KVO SRC=S:\\TOVI\\KVO\\SYSTEM\\WINDOWS64\\ TAR=C:\\TOVI\\KVO\\"), 0);
    // From S: only the top-level files of the program folder are copied, without the lock file
    // X.LDB. Subfolders are not copied, and the toolbar pair still goes to C:\WEXOBAR.
    EXPECT_EQ(fileList(drive()), (std::vector<std::string>{"TOVI/KVO/KVO-01-00.MDB", "TOVI/KVO/KVO.EXE",
                                                           "WEXOBAR/KAPLO.EXE", "WEXOBAR/WEXOBAR.EXE"}));
    // Installing from S: asks no server question.
    EXPECT_EQ(ui.choices, 0);
    // This mode writes no edition settings.
    EXPECT_EQ(setting("Software\\Vantor\\KVO\\Settings", "Data Path"), "<none>");
}

TEST_F(InstallTest, ASecondEditionElsewhereFindsItsPicturesWhereTheyWereCopied)
{
    writeCatalogueMedium();
    // YRN is installed from KVO's medium into its own target. The program folder is copied as a
    // KVO subfolder of C:\YRN\.
    ASSERT_EQ(install("/I SYS=YRN SRC=D:\\KVO\\SYSTEM\\WINDOWS64\\ TAR=C:\\YRN\\"), 0);
    EXPECT_TRUE(fs::exists(drive() / "YRN/KVO/IMAGES/a.tif"));
    // Image and News paths follow the copied folder, C:\YRN\KVO\..., while Data Path is the target
    // itself.
    EXPECT_EQ(setting("Software\\Vantor\\YRN\\Settings", "Image Path"), "C:\\YRN\\KVO\\IMAGES\\");
    EXPECT_EQ(setting("Software\\Vantor\\YRN\\Settings", "News Path"), "C:\\YRN\\KVO\\NEWS\\");
    EXPECT_EQ(setting("Software\\Vantor\\YRN\\Settings", "Data Path"), "C:\\YRN\\");
}

// A link or a pipe on the medium is never read nor copied. Where the rules copy a file of its name
// (a language bundle in the program folder, an image, the toolbar's program), that copy fails with
// its message naming the medium's entry, the folder stops there and the run ends 1; where the rules
// skip the name, it goes unnoticed. A name holding "\" is left out.
TEST_F(InstallTest, ALinkOrPipeOnTheMediumIsAFailedCopyWhereTheRulesCopyIt)
{
    // Link points to a file outside the medium, FolderLink to a folder outside, and Pipe is a FIFO
    // made in place.
    enum class Kind { Link, FolderLink, Pipe };
    struct Case {
        const char* entry; // below the medium
        Kind kind;
        // An empty reason marks an entry the rules skip, where no box and exit 0 are expected.
        const char* reason; // "" where the rules skip it
        const char* destination;
    } cases[] = {
        {"KVO/KVO_DEU.json", Kind::Link, "it is a symbolic link", "TOVI/KVO/KVO_DEU.json"},
        {"KVO/KVO_DEU.json", Kind::Pipe, "it is a FIFO", "TOVI/KVO/KVO_DEU.json"},
        {"KVO/IMAGES/c.tif", Kind::Link, "it is a symbolic link", "TOVI/KVO/IMAGES/c.tif"},
        {"KVO/IMAGES/etc", Kind::FolderLink, "it is a symbolic link", "TOVI/KVO/IMAGES/etc"},
        {"KVO/SYSTEM/WINDOWS64/WEXOBAR.EXE", Kind::Link, "it is a symbolic link", "WEXOBAR/WEXOBAR.EXE"},
        {"KVO/HELPER2.DLL", Kind::Link, "", "TOVI/KVO/HELPER2.DLL"},
        {"KVO/EXTRA/pipe.txt", Kind::Pipe, "", "TOVI/KVO/EXTRA/pipe.txt"},
    };
    const fs::path outside = prefix() / "outside";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Each case starts from a fresh drive, medium and outside folder, so no case sees what an
        // earlier one left.
        fs::remove_all(drive());
        fs::remove_all(media);
        fs::remove_all(outside);
        writeCatalogueMedium();
        writeFile(outside / "file.txt", "outside");
        const fs::path entry = media / c.entry;
        // Removes a file already written by writeCatalogueMedium, such as the toolbar's program,
        // so the link or pipe can take its name.
        fs::remove(entry);
        fs::create_directories(entry.parent_path());
        switch (c.kind) {
        case Kind::Link: fs::create_symlink(outside / "file.txt", entry); break;
        case Kind::FolderLink: fs::create_directory_symlink(outside, entry); break;
        case Kind::Pipe: ASSERT_EQ(::mkfifo(entry.c_str(), 0644), 0); break;
        }
        // A file name holding backslashes and ".." segments sits beside the case's entry. Nothing
        // may be written outside the drive because of it.
        writeFile(media / "KVO" / "..\\..\\escape.txt", "x");
        messages = std::make_shared<vantor::messages::FakeMessageService>();
        vantor::messages::setMessageService(messages);
        // Only a copied entry fails, so only then is an Ok queued for its box.
        const bool copied = *c.reason != '\0';
        if (copied)
            messages->answer(vantor::messages::Answer::Ok);
        EXPECT_EQ(install(kKvoLine), copied ? 1 : 0);
        if (copied)
            EXPECT_EQ(messages->boxTexts(),
                      std::vector<std::string>{"An Error occured. Please restart your computer and try the install "
                                               "of KVO again. 75 Path/File access error (" +
                                               entry.string() + ": " + c.reason + ")"});
        else
            EXPECT_TRUE(messages->records().empty());
        // symlink_status is used so that a link left at the destination would count as existing
        // even if its target were missing.
        EXPECT_FALSE(fs::exists(fs::symlink_status(drive() / c.destination)));
        EXPECT_FALSE(fs::exists(prefix() / "escape.txt"));
        // The outside folder still holds exactly its one file with its text, so nothing was
        // written through a link.
        EXPECT_EQ(fileList(outside), std::vector<std::string>{"file.txt"});
        EXPECT_EQ(readFile(outside / "file.txt"), "outside");
    }
    // Where the rules skip it, the installation is the standard one.
    EXPECT_EQ(fileList(drive()), kStandardFiles);
}

// A device node (a FIFO when not root), a link or a folder at the name of a program, a database or
// the toolbar's program is neither replaced nor written through: the copy fails with its message
// and the installer ends without reporting success for that folder.
TEST_F(InstallTest, NothingIsInstalledOverANameThatIsNotARegularFile)
{
    using vantor::testing::HostileTarget;
    const std::string failed =
        "An Error occured. Please restart your computer and try the install of KVO again. 75 Path/File access error";
    // makeHostileTarget makes a real device only for root, and a FIFO otherwise, so the expected
    // reason depends on the effective user.
    const auto reason = [](HostileTarget kind) {
        switch (kind) {
        case HostileTarget::Device: return ::geteuid() == 0 ? "it is a device" : "it is a FIFO";
        case HostileTarget::LinkOutside: return "it is a symbolic link";
        default: return "it is a folder";
        }
    };
    // Three names times three kinds gives nine runs, each from a fresh drive and medium.
    for (const char* target : {"TOVI/KVO/KVO.EXE", "TOVI/KVO/KVO-01-00.MDB", "WEXOBAR/WEXOBAR.EXE"}) {
        for (HostileTarget kind : {HostileTarget::Device, HostileTarget::LinkOutside, HostileTarget::Folder}) {
            SCOPED_TRACE(std::string(target) + " as a " + vantor::testing::describe(kind));
            fs::remove_all(drive());
            fs::remove_all(media);
            writeCatalogueMedium();
            const fs::path path = drive() / target;
            // The hostile entry is made at the destination name before the run, as if left by an
            // earlier one.
            vantor::testing::makeHostileTarget(kind, path.parent_path(), path.filename().string());
            // The snapshot taken before is compared after the run, to show that the entry was
            // neither replaced nor written through.
            const vantor::testing::PathSnapshot before = vantor::testing::snapshot(path);
            messages = std::make_shared<vantor::messages::FakeMessageService>();
            vantor::messages::setMessageService(messages);
            messages->answer(vantor::messages::Answer::Ok);
            EXPECT_EQ(install(kKvoLine), 1);
            EXPECT_EQ(vantor::testing::snapshot(path), before);
            EXPECT_EQ(messages->boxTexts(),
                      std::vector<std::string>{failed + " (" + path.string() + ": " + reason(kind) + ")"});
        }
    }
}

TEST_F(InstallTest, AThousandFoldersDeepAreCopiedWhole)
{
    writeCatalogueMedium();
    fs::path deep = "IMAGES";
    // Builds IMAGES/d/d/... one thousand levels deep, about 2000 characters of path below the
    // program folder, which the copy must follow to the bottom.
    for (int level = 0; level < 1000; ++level)
        deep /= "d";
    writeFile(media / "KVO" / deep / "bottom.tif", "bottom");
    ASSERT_EQ(install(kKvoLine), 0);
    EXPECT_TRUE(messages->records().empty());
    EXPECT_EQ(readFile(drive() / "TOVI/KVO" / deep / "bottom.tif"), "bottom");
}

TEST_F(InstallTest, ATargetThatCannotBeWrittenEndsWithMessagesAndWritesNothingElsewhere)
{
    writeCatalogueMedium();
    // A regular file named TOVI stands where the target folder must be created, so no file below
    // it can be made.
    writeFile(drive() / "TOVI", "a file where the target folder would go");
    // One Ok for each of the two boxes: one for the program folder's tree and one for the dealer
    // utility's.
    messages->answer(vantor::messages::Answer::Ok);
    messages->answer(vantor::messages::Answer::Ok);
    EXPECT_EQ(install(kKvoLine), 1);
    // The first file of each tree (in byte order: "KVO-01-00.MDB" before "KVO.EXE") cannot be
    // created below the file "TOVI"; each box names it and the reason.
    const std::string failed =
        "An Error occured. Please restart your computer and try the install of KVO again. 75 Path/File access error (";
    EXPECT_EQ(messages->boxTexts(),
              (std::vector<std::string>{failed + (drive() / "TOVI/KVO/KVO-01-00.MDB").string() + ": Not a directory)",
                                        failed + (drive() / "TOVI/KVO/QRT DEALER UTILITY/EQUIVALENTS.EXE").string() +
                                            ": Not a directory)"}));
    EXPECT_EQ(readFile(drive() / "TOVI"), "a file where the target folder would go");
    // Nothing was written beside the target: the prefix holds the medium, the drive, the
    // recorder's log and the settings only.
    for (const auto& entry : fs::directory_iterator(prefix())) {
        const std::string name = entry.path().filename().string();
        // Hidden entries are allowed, so only visible names must belong to the listed set.
        EXPECT_TRUE(name == "drive_c" || name == "media" || name == "started.log" || name == "registry" ||
                    name.front() == '.')
            << name;
    }
}

// QEL's medium: four languages, PDF folders per extension, the reader's installer in two folders.
class QelInstallTest : public InstallTest {
protected:
    // A list of language names comes first, then one [languageN] section per language. Each
    // section holds that language's names for all languages, its EXTENS, and in one case a Font
    // line.
    void writeQelMedium()
    {
        const fs::path qel = media / "QEL";
        writeFile(qel / "SETUP.EXE", "setup");
        writeProgram(qel / "Data" / "Program Files" / "QEL.EXE");
        writeProgram(qel / "Data" / "Program Files" / "InstallAcrobat.EXE");
        // "Fran=cais" checks where the name is cut: the offered name becomes "Fran".
        writeFile(qel / "Data" / "Program Files" / "languages.ini",
                  "LangName1=English\r\nLangName2=Deutsch\r\nLangName3=Fran=cais\r\nLangName4=Svenska\r\n\r\n"
                  "[language1]\r\nLangName1=English\r\nLangName2=German\r\nLangName3=French\r\nLangName4=Swedish\r\n"
                  "EXTENS=eng\r\n\r\n"
                  "[language2]\r\nLangName1=Englisch\r\nLangName2=Deutsch\r\nLangName3=Franzoesisch\r\n"
                  "LangName4=Schwedisch\r\nEXTENS=deu\r\nFont=Arial\r\n\r\n"
                  "[language3]\r\nLangName1=Anglais\r\nEXTENS=fra\r\n\r\n"
                  "[language4]\r\nLangName1=Engelska\r\nLangName2=Tyska\r\nLangName3=Franska\r\nLangName4=Svenska\r\n"
                  "EXTENS=sve\r\n");
        writeProgram(qel / "Data" / "Client Setup" / "Data" / "Program Files" / "qel.exe");
        // One manual folder per language, named MANUALS. plus the upper-case extension.
        for (const char* ext : {"ENG", "DEU", "FRA", "SVE"})
            writeFile(qel / "PDF" / ("MANUALS." + std::string(ext)) / "manual.pdf", ext);
        // The same reader installer is placed in two folders, and both are expected in the queue
        // file.
        writeFile(qel / "TOOLBAR" / "AdbeRdr707_en_US.exe", "reader");
        writeFile(qel / "ACROBAT" / "AdbeRdr707_en_US.exe", "reader");
    }
};

TEST_F(QelInstallTest, ChosenLanguagesAreRenumberedAndOnlyTheirManualsCopied)
{
    writeQelMedium();
    // Chooses the second and fourth names offered, Deutsch and Svenska.
    ui.languages[2] = ui.languages[4] = true;
    ASSERT_EQ(install("/I SYS=QEL SRC=D:\\QEL\\Data\\Client Setup\\ TAR=C:\\QEL\\"), 0);
    EXPECT_EQ(ui.offered, (std::vector<std::string>{"English", "Deutsch", "Fran", "Svenska"}));
    // The chosen sections are renumbered 1 and 2. Inside each, only the names of chosen languages
    // stay, renumbered the same way: section 2's LangName2=Deutsch becomes LangName1, and its
    // LangName4=Schwedisch becomes LangName2. Font is kept.
    EXPECT_EQ(readFile(drive() / "QEL/LANGUAGES.INI"),
              "[init]\r\nnumberofLangs=2\r\nnumberofResStrings=1\r\n"
              "[Language1]\r\nLangName1=Deutsch\r\nLangName2=Schwedisch\r\nEXTENS=deu\r\nFont=Arial\r\n"
              "[Language2]\r\nLangName1=Tyska\r\nLangName2=Svenska\r\nEXTENS=sve\r\n");
    // Only the chosen extensions deu and sve get their manual folders.
    EXPECT_TRUE(fs::exists(drive() / "QEL/PDF/MANUALS.DEU/manual.pdf"));
    EXPECT_TRUE(fs::exists(drive() / "QEL/PDF/MANUALS.SVE/manual.pdf"));
    EXPECT_FALSE(fs::exists(drive() / "QEL/PDF/MANUALS.ENG"));
    EXPECT_FALSE(fs::exists(drive() / "QEL/PDF/MANUALS.FRA"));
    EXPECT_TRUE(fs::exists(drive() / "QEL/QEL.EXE"));
    // Both installers are queued as medium paths, ACROBAT before TOOLBAR, each line ending "\r\n".
    EXPECT_EQ(readFile(drive() / "QEL/acrobat.txt"),
              "D:\\QEL\\ACROBAT\\AdbeRdr707_en_US.exe\r\nD:\\QEL\\TOOLBAR\\AdbeRdr707_en_US.exe\r\n");
    // The flag is set together with the queue, and InstallAcrobat.EXE is started.
    EXPECT_EQ(vantor::registry::readDword(vantor::HKEY_LOCAL_MACHINE, "Software\\QEL", "InstallAcrobat").value_or(99),
              1u);
    // The toolbar is not on this medium: its start fails quietly.
    EXPECT_EQ(startedPrograms(1), "InstallAcrobat.EXE \n");
    EXPECT_EQ(setting("Software\\Wexo\\ToolBar\\Clients\\QEL\\About/AppPath", ""), "C:\\QEL\\QEL.EXE");
}

TEST_F(QelInstallTest, ARegisteredReaderIsNotQueued)
{
    writeQelMedium();
    // Writes a product key the installer looks for under HKEY_CLASSES_ROOT. With it present,
    // nothing is queued or started.
    vantor::registry::writeString(vantor::HKEY_CLASSES_ROOT, "Installer\\Products\\68AB67CA7DA73301B7447A7000000020",
                                  "ProductName", "Reader");
    ASSERT_EQ(install("/I SYS=QEL SRC=D:\\QEL\\Data\\Client Setup\\ TAR=C:\\QEL\\"), 0);
    EXPECT_FALSE(fs::exists(drive() / "QEL/acrobat.txt"));
    // No program was started at all, not even the reader's installer.
    EXPECT_FALSE(fs::exists(prefix() / "started.log"));
    // Closing the window chose nothing: no section and no manual.
    EXPECT_EQ(readFile(drive() / "QEL/LANGUAGES.INI"), "[init]\r\nnumberofLangs=0\r\nnumberofResStrings=1\r\n");
    EXPECT_FALSE(fs::exists(drive() / "QEL/PDF"));
}

TEST_F(QelInstallTest, TheReaderQueueIsNotWrittenThroughALink)
{
    writeQelMedium();
    const fs::path outside = prefix() / "outside.txt";
    writeFile(outside, "kept\r\n");
    fs::create_directories(drive() / "QEL");
    // The queue file's name is taken by a link to a file outside the drive. The run still
    // succeeds, and both the link and the outside text stay as they were.
    fs::create_symlink(outside, drive() / "QEL/acrobat.txt");
    ASSERT_EQ(install("/I SYS=QEL SRC=D:\\QEL\\Data\\Client Setup\\ TAR=C:\\QEL\\"), 0);
    EXPECT_EQ(readFile(outside), "kept\r\n");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(drive() / "QEL/acrobat.txt")));
}

TEST_F(QelInstallTest, AJunkLanguageFileCopiesNoManual)
{
    writeQelMedium();
    // 4096 bytes of non-text come before one readable name line and the header of its section.
    std::string junk(4096, '\0');
    for (std::size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>((i * 131 + 7) % 256);
    writeFile(media / "QEL" / "Data" / "Program Files" / "languages.ini",
              junk + "\r\nLangName51=Many\r\n[language51]\r\n");
    // The only name offered is number 51, and the first choice is set.
    ui.languages[1] = true;
    ASSERT_EQ(install("/I SYS=QEL SRC=D:\\QEL\\Data\\Client Setup\\ TAR=C:\\QEL\\"), 0);
    EXPECT_EQ(ui.offered, std::vector<std::string>{"Many"});
    // Number 51 lies outside the tables: no section is written and no manual copied.
    EXPECT_EQ(readFile(drive() / "QEL/LANGUAGES.INI"), "[init]\r\nnumberofLangs=1\r\nnumberofResStrings=1\r\n");
    EXPECT_FALSE(fs::exists(drive() / "QEL/PDF"));
}

TEST(LanguageFileTest, NumbersOutsideTheTablesAreDroppedAndNamed)
{
    InstallerState state;
    LanguageSelection chosen{};
    chosen[1] = true;
    std::vector<std::string> dropped;
    // The input lines carry no line ends, and neither do the lines returned.
    const auto lines = BuildLanguageLines(
        state,
        {"LangName1=One", "", "[language1]", "LangName1=One", "LangName51=Many", "LangNamex=X", "EXTENS=one", ""},
        chosen, dropped);
    EXPECT_EQ(lines, (std::vector<std::string>{"[init]", "numberofLangs=1", "numberofResStrings=1", "[Language1]",
                                               "LangName1=One", "EXTENS=one"}));
    // Names whose number is out of range (51) or not a number (x) are dropped from the section and
    // returned here.
    EXPECT_EQ(dropped, (std::vector<std::string>{"LangName51=Many", "LangNamex=X"}));
    // The chosen language's EXTENS is kept upper-cased in the shared state, so "one" becomes
    // "ONE".
    EXPECT_EQ(state.LanguageExtension[1], "ONE");
}

TEST_F(QelInstallTest, AMissingLanguageFileStopsWithAMessage)
{
    // The medium has the setup program and the client's program but no languages.ini.
    writeFile(media / "QEL" / "SETUP.EXE", "setup");
    writeProgram(media / "QEL" / "Data" / "Client Setup" / "Data" / "Program Files" / "qel.exe");
    messages->answer(vantor::messages::Answer::Ok);
    EXPECT_EQ(install("/I SYS=QEL SRC=D:\\QEL\\Data\\Client Setup\\ TAR=C:\\QEL\\"), 1);
    ASSERT_EQ(messages->records().size(), 1u);
    EXPECT_NE(messages->records()[0].text.find("languages.ini cannot be read"), std::string::npos)
        << messages->records()[0].text;
}

// A process id that is not in use: a child that has ended and been reaped.
pid_t endedProcess()
{
    // The child leaves with _exit at once, so it runs none of the parent's exit handlers and
    // flushes no copied buffers.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST_F(InstallTest, TemporariesOfAnEndedInstallerAreRemovedWhereTheNextRunCopies)
{
    writeCatalogueMedium();
    const fs::path kvo = drive() / "TOVI/KVO";
    const std::string dead = std::to_string(endedProcess());
    // The parent of the test process is alive while the test runs, so its id stands for an
    // installer that may still be writing.
    const std::string living = std::to_string(::getppid());
    // A temporary is named "." + file name + ".rendex-" + process id + "-" + counter. Those of the
    // dead process are removed even when, like HUGE.MDB, no file of that name is on the medium.
    const std::vector<std::string> stale = {".KVO-01-00.MDB.rendex-" + dead + "-0", ".HUGE.MDB.rendex-" + dead + "-17"};
    const std::vector<std::string> kept = {
        ".KVO-01-00.MDB.rendex-" + living + "-0", // its installer may still be writing it
        ".notes.rendex-x-0",                      // not a name the installer writes
        "KVO-01-00.MDB.rendex-" + dead + "-0",    // not hidden
        ".a.rendex-" + dead + "-0-1",
    };
    for (const auto& name : stale)
        writeFile(kvo / name, "partial");
    for (const auto& name : kept)
        writeFile(kvo / name, "kept");
    // Temporaries are cleared in the toolbar's folder too, where the run also copies.
    writeFile(drive() / "WEXOBAR" / (".WEXOBAR.EXE.rendex-" + dead + "-3"), "partial");
    fs::create_directories(kvo / (".DIR.rendex-" + dead + "-0")); // a folder is never removed

    ASSERT_EQ(install(kKvoLine), 0);
    for (const auto& name : stale)
        EXPECT_FALSE(fs::exists(kvo / name)) << name;
    for (const auto& name : kept)
        EXPECT_EQ(readFile(kvo / name), "kept") << name;
    EXPECT_FALSE(fs::exists(drive() / "WEXOBAR" / (".WEXOBAR.EXE.rendex-" + dead + "-3")));
    EXPECT_TRUE(fs::is_directory(kvo / (".DIR.rendex-" + dead + "-0")));
}

std::optional<unsigned> equivalentsOf(const char* edition)
{
    // Empty when the edition has no such value, which the tests tell apart from 0.
    return vantor::registry::readDword(vantor::HKEY_LOCAL_MACHINE,
                                       "Software\\Vantor\\" + std::string(edition) + "\\Settings", "Equivalents");
}

void storeEdition(const char* edition, const std::string& dataPath, unsigned equivalents)
{
    // Stands for an edition installed earlier: where it reads its database, and an Equivalents
    // value the run may reset.
    const std::string key = "Software\\Vantor\\" + std::string(edition) + "\\Settings";
    vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, key, "Data Path", dataPath);
    vantor::registry::writeDword(vantor::HKEY_LOCAL_MACHINE, key, "Equivalents", equivalents);
}

// "Equivalents" goes to 0 only for the edition whose database this run put where that edition
// reads it, never in server-copy mode, and no edition's key is made for it.
TEST_F(InstallTest, OnlyTheEditionWhoseDatabaseWasReplacedLosesItsEquivalents)
{
    writeCatalogueMedium();
    // A second edition's catalogue is on the medium, so the run places a database for YRN as well.
    writeFile(media / "KVO" / "YRN-01-00.MDB", "second edition's catalogue");

    // Installing YRN elsewhere: KVO's database (in C:\TOVI\KVO\) was not touched.
    storeEdition("KVO", "C:\\TOVI\\KVO\\", 1);
    storeEdition("YRN", "C:\\YRN\\", 1);
    ASSERT_EQ(install("/I SYS=YRN SRC=D:\\KVO\\SYSTEM\\WINDOWS64\\ TAR=C:\\YRN\\"), 0);
    // KVO reads from C:\TOVI\KVO\, where nothing was copied, so its value stays 1.
    EXPECT_EQ(equivalentsOf("KVO"), 1u);
    EXPECT_EQ(equivalentsOf("YRN"), 0u);

    // Installing YRN into the folder KVO reads (spelled in another case, without the final "\"):
    // the medium's KVO database replaced KVO's, and KVO's value goes too.
    storeEdition("KVO", "c:\\yrn", 1);
    storeEdition("YRN", "C:\\YRN\\", 1);
    ASSERT_EQ(install("/I SYS=YRN SRC=D:\\KVO\\SYSTEM\\WINDOWS64\\ TAR=C:\\YRN\\"), 0);
    // KVO's Data Path now names the target, so the KVO database copied there replaced KVO's and
    // its value is reset.
    EXPECT_EQ(equivalentsOf("KVO"), 0u);
    EXPECT_EQ(equivalentsOf("YRN"), 0u);
}

// The standard installation copies both editions from the medium's program folder and gives both
// a toolbar button: the second edition gets its settings too, so that it finds its catalogue.
TEST_F(InstallTest, AStandardInstallConfiguresTheSecondEditionItCopies)
{
    writeCatalogueMedium();
    writeFile(media / "KVO" / "YRN-01-00.MDB", "second edition's catalogue");
    ASSERT_EQ(install(kKvoLine), 0);
    EXPECT_EQ(equivalentsOf("KVO"), 0u);
    // Both databases were copied into the folder both editions now read.
    EXPECT_EQ(equivalentsOf("YRN"), 0u) << "its database was copied where it now reads it";
    const std::string yrn = "Software\\Vantor\\YRN\\Settings";
    // The second edition gets the same paths, language and customer settings as KVO.
    EXPECT_EQ(setting(yrn, "Data Path"), "C:\\TOVI\\KVO\\");
    EXPECT_EQ(setting(yrn, "Image Path"), "C:\\TOVI\\KVO\\IMAGES\\");
    EXPECT_EQ(setting(yrn, "News Path"), "C:\\TOVI\\KVO\\NEWS\\");
    EXPECT_EQ(setting(yrn, "Notes Path"), "C:\\TOVI\\KVO\\");
    EXPECT_EQ(setting(yrn, "Language"), "ENG");
    EXPECT_EQ(setting(yrn, "Customer Version"), "5.1");
    EXPECT_EQ(setting(yrn, "Tovi Name"), "Vantor");
    EXPECT_TRUE(fs::exists(drive() / "TOVI/KVO/YRN-01-00.MDB"));

    // A second edition installed in a folder of its own keeps its settings; one installed here
    // keeps its customised language and pictures.
    vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, yrn, "Data Path", "C:\\YRN\\");
    ASSERT_EQ(install(kKvoLine), 0);
    EXPECT_EQ(setting(yrn, "Data Path"), "C:\\YRN\\");
    // The same folder in lower case and without the final "\" is taken as this target. Data Path
    // is written back in the installer's spelling, while Language and Image Path keep the dealer's
    // values.
    vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, yrn, "Data Path", "c:\\tovi\\kvo");
    vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, yrn, "Language", "DEU");
    vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, yrn, "Image Path", "E:\\PICTURES\\");
    ASSERT_EQ(install(kKvoLine), 0);
    EXPECT_EQ(setting(yrn, "Data Path"), "C:\\TOVI\\KVO\\");
    EXPECT_EQ(setting(yrn, "Language"), "DEU");
    EXPECT_EQ(setting(yrn, "Image Path"), "E:\\PICTURES\\");
}

// Without the second edition's program on the medium nothing of it is configured.
TEST_F(InstallTest, AMediumWithoutTheSecondEditionMakesNoSecondEditionKey)
{
    writeCatalogueMedium();
    // Without YRN.EXE the second edition is neither copied nor configured.
    fs::remove(media / "KVO" / "YRN.EXE");
    ASSERT_EQ(install(kKvoLine), 0);
    EXPECT_FALSE(vantor::registry::keyExists(vantor::HKEY_LOCAL_MACHINE, "Software\\Vantor\\YRN\\Settings"));
}

TEST_F(InstallTest, AServerCopyLeavesEquivalentsAsTheyWere)
{
    const fs::path kvo = server / "TOVI" / "KVO";
    writeProgram(kvo / "KVO.EXE");
    writeFile(kvo / "KVO-01-00.MDB", "catalogue");
    writeFile(kvo / "KVOSETUP" / "INSTALL.INI", "[SOURCE]\r\nTYPE=Disk\r\n");
    // The empty SRC folder must exist, even though it holds no toolbar programs.
    fs::create_directories(kvo / "SYSTEM" / "WINDOWS64");
    storeEdition("KVO", "C:\\TOVI\\KVO\\", 1);
    ASSERT_EQ(install("/I SYS=KVO SRC=S:\\TOVI\\KVO\\SYSTEM\\WINDOWS64\\ TAR=C:\\TOVI\\KVO\\"), 0);
    EXPECT_EQ(readFile(drive() / "TOVI/KVO/KVO-01-00.MDB"), "catalogue");
    // A server copy places the database but keeps the earlier Equivalents value.
    EXPECT_EQ(equivalentsOf("KVO"), 1u);
}

// A medium that cannot be read ends the run with a box before any setting is written.
TEST_F(InstallTest, AnUnreadableMediumEndsWithAMessageBeforeAnySetting)
{
    struct Case {
        const char* line;
        const char* why;
    };
    // Nothing was written to the medium folder in this test, so every D: source is missing, and
    // the UNC share is rejected as a source.
    const Case cases[] = {
        {"/I SYS=KVO SRC=D:\\KVO\\SYSTEM\\WINDOWS64\\ TAR=C:\\TOVI\\KVO\\", "no medium in D:"},
        {"/I SYS=YRN SRC=\\\\SERVER\\SHARE\\KVO\\SYSTEM\\WINDOWS64\\ TAR=C:\\TOVI\\YRN\\", "a network share"},
        {"/I SYS=DAX SRC=D:\\DAX\\SYSTEM\\WINDOWS64\\ TAR=C:\\DAX\\", "no medium in D:"},
        {"/I SYS=QEL SRC=D:\\QEL\\Data\\Client Setup\\ TAR=C:\\QEL\\", "no medium in D:"},
    };
    for (const Case& c : cases) {
        messages = std::make_shared<vantor::messages::FakeMessageService>();
        vantor::messages::setMessageService(messages);
        messages->answer(vantor::messages::Answer::Ok);
        EXPECT_EQ(install(c.line), 1) << c.why;
        const std::vector<std::string> boxes = messages->boxTexts();
        ASSERT_EQ(boxes.size(), 1u) << c.line;
        // Each case shows one box whose text starts with the medium it could not read.
        EXPECT_TRUE(boxes[0].starts_with("The installation media cannot be read from ")) << boxes[0];
        for (const char* key : {"Software\\Vantor\\KVO\\Settings", "Software\\Vantor\\YRN\\Settings", "Software\\QEL"})
            EXPECT_FALSE(vantor::registry::keyExists(vantor::HKEY_LOCAL_MACHINE, key)) << c.line << " " << key;
        // Neither the DAX nor the QEL ini file is created before the medium check fails.
        EXPECT_FALSE(fs::exists(drive() / "DAX" / "DAX.INI"));
        EXPECT_FALSE(fs::exists(drive() / "QEL" / "QEL.INI"));
    }
}

} // namespace
} // namespace rendex
