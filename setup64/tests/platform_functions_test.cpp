// The installer's platform calls: folder paths, INI and registry values, starting and waiting.
#include "platform_functions.h"

#include "process/process.h"
#include "testing/permissions_apply.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

namespace rendex {
namespace {

namespace fs = std::filesystem;
using vantor::testing::prefix;

// Folder that C: paths resolve to in these tests: CreatePath on C:\TOVI\KVO\IMAGES\2024 is checked
// as driveC()/TOVI/KVO/IMAGES/2024.
fs::path driveC()
{
    return prefix() / "drive_c";
}

TEST(CreatePathTest, CreatesWhatIsMissingAndStopsAtAFile)
{
    InstallerState state;
    fs::create_directories(driveC() / "TOVI" / "KVO");
    EXPECT_TRUE(CreatePath(state, "C:\\TOVI\\KVO\\"));
    EXPECT_EQ(state.LastErrorNumber, 0);

    EXPECT_TRUE(CreatePath(state, "C:\\TOVI\\KVO\\IMAGES\\2024"));
    EXPECT_TRUE(fs::is_directory(driveC() / "TOVI" / "KVO" / "IMAGES" / "2024"));
    // The missing folders were each "not found" before they were made.
    EXPECT_EQ(state.LastErrorNumber, 76);

    vantor::testing::writeFile(driveC() / "FILE", "x");
    // Reset so that the 75 checked below comes from this call alone, not the 76 left by the last
    // one.
    state = {};
    // FILE is a regular file, so SUB cannot be made under it; the call fails and FILE is left as
    // it was.
    EXPECT_FALSE(CreatePath(state, "C:\\FILE\\SUB\\DEEPER\\"));
    EXPECT_EQ(state.LastErrorNumber, 75);
    EXPECT_EQ(state.LastErrorText, "Path/File access error");
    EXPECT_TRUE(fs::is_regular_file(driveC() / "FILE"));
}

// LOCKED at mode 0600 has no search bit, so nothing under it can be reached; within the
// PermissionsApply scope the call must fail with 75, and active() is asserted first because the
// check depends on it.
TEST(CreatePathTest, StopsAtAFolderThatCannotBeEnteredAndCreatesNothingAfterIt)
{
    fs::create_directories(driveC() / "LOCKED");
    ::chmod((driveC() / "LOCKED").c_str(), 0600);
    InstallerState state;
    {
        const vantor::testing::PermissionsApply asAnyUser;
        ASSERT_TRUE(asAnyUser.active());
        EXPECT_FALSE(CreatePath(state, "C:\\LOCKED\\A\\B\\"));
    }
    EXPECT_EQ(state.LastErrorNumber, 75);
    ::chmod((driveC() / "LOCKED").c_str(), 0700);
    // Mode 0700 is restored first so that exists() can search LOCKED; otherwise the check could
    // end in a filesystem error instead of an answer.
    EXPECT_FALSE(fs::exists(driveC() / "LOCKED" / "A"));
}

// ReadINI returns "Not Found!!!" alike for a missing file, section or key; section and key names
// match regardless of case.
TEST(IniTest, ReadsNotFoundForWhatIsMissingAndWritesWithoutPadding)
{
    InstallerState state;
    state.IniFile = "C:\\TOVI\\SETUP.INI";
    EXPECT_EQ(ReadINI(state, "Paths", "DATABASE"), "Not Found!!!"); // no file
    fs::create_directories(driveC() / "TOVI");
    WriteINI(state, "Paths", "DATABASE", "C:\\TOVI\\DATA\\");
    EXPECT_EQ(ReadINI(state, "paths", "database"), "C:\\TOVI\\DATA\\");
    EXPECT_EQ(ReadINI(state, "Paths", "IMAGE"), "Not Found!!!");
    EXPECT_EQ(ReadINI(state, "Other", "DATABASE"), "Not Found!!!");
    const std::string long150(150, 'x');
    WriteINI(state, "Paths", "LONG", long150);
    // Written at 150 characters, the value reads back as its first 99.
    EXPECT_EQ(ReadINI(state, "Paths", "LONG"), std::string(99, 'x'));
}

TEST(RegistryTest, ReadingCreatesTheKeyAndOnlyTextReadsAsText)
{
    const std::string key = "Software\\Vantor\\KVO\\Settings";
    EXPECT_EQ(RegReadString(vantor::HKEY_LOCAL_MACHINE, key, "Data Path", "none"), "none");
    EXPECT_TRUE(vantor::registry::keyExists(vantor::HKEY_LOCAL_MACHINE, key));

    // The true argument makes the text "1" land as a DWORD of 1, so RegReadString then answers
    // with its default and not with text.
    RegWriteString(vantor::HKEY_LOCAL_MACHINE, key, "Equivalents", "1", true);
    EXPECT_EQ(vantor::registry::readDword(vantor::HKEY_LOCAL_MACHINE, key, "Equivalents"), 1u);
    EXPECT_EQ(RegReadString(vantor::HKEY_LOCAL_MACHINE, key, "Equivalents", "dflt"), "dflt");

    // Five bytes with a NUL at index 2: the read stops there and gives "ab".
    vantor::registry::writeValue(vantor::HKEY_LOCAL_MACHINE, key, "Odd", vantor::REG_SZ, std::string("ab\0cd", 5));
    EXPECT_EQ(RegReadString(vantor::HKEY_LOCAL_MACHINE, key, "Odd"), "ab");

    EXPECT_EQ(RegSetKeyValue(vantor::HKEY_LOCAL_MACHINE, "Software\\Wexo\\ToolBar\\About/AppPath",
                             "C:\\WEXOBAR\\WEXOBAR.EXE"),
              vantor::ERROR_SUCCESS);
    // Written as ToolBar, read as Toolbar: key names match regardless of case, and the slash stays
    // inside one key name.
    EXPECT_EQ(vantor::registry::readString(vantor::HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\About/AppPath", ""),
              "C:\\WEXOBAR\\WEXOBAR.EXE");
}

TEST(ShellAndWaitTest, ReturnsAtTheTimeOutLeavingTheProgramRunning)
{
    fs::create_directories(driveC() / "BIN");
    fs::copy_file("/bin/sleep", driveC() / "BIN" / "SLEEPER.EXE");
    const auto start = std::chrono::steady_clock::now();
    // A copy of sleep run for 5 seconds with a 1000 ms limit returns kWaitTimedOut well before 4
    // seconds: the wait stops at the limit and does not end the program.
    EXPECT_EQ(ShellAndWait("\"C:\\BIN\\SLEEPER.EXE\" 5", 1000), kWaitTimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    // Still running: end it by name so that the test leaves nothing behind.
    EXPECT_EQ(vantor::process::endProcessesByImageName("SLEEPER.EXE", {driveC() / "BIN"}), 1);

    // A sleep of 0 ends inside 5000 ms; a missing program or an empty command line gives
    // kNotStarted.
    EXPECT_EQ(ShellAndWait("\"C:\\BIN\\SLEEPER.EXE\" 0", 5000), kWaitEnded);
    EXPECT_EQ(ShellAndWait("\"C:\\BIN\\MISSING.EXE\" /x", 1000), kNotStarted);
    EXPECT_EQ(ShellAndWait("", 1000), kNotStarted);
}

} // namespace
} // namespace rendex
