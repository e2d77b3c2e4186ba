// Removal: the system's programs end (only those run from the target or toolbar folder) and its one
// program file goes; each command is logged.
#include "running_programs.h"

#include "base/atomic_file.h"
#include "testing/child_process.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace rendex {
namespace {

namespace fs = std::filesystem;
using vantor::testing::prefix;

// Runs RENDEX.EXE with the whole command line as one argument and returns its status; with log
// given, keeps only the standard-error lines that begin "rendex: ", each with its newline.
int rendex(const std::string& commandLine, std::string* log = nullptr)
{
    vantor::testing::ChildProcess child({vantor::testing::program("RENDEX.EXE").string(), commandLine});
    const int status = child.finish();
    // The commands' lines, without what the window system may say on standard error.
    if (log) {
        log->clear();
        std::size_t start = 0;
        while (start < child.err.size()) {
            // end is the newline's index, or the last index when no newline is left, so each line
            // is taken with its newline and a last unterminated line ends the loop. Example:
            // "rendex: a\nX" takes "rendex: a\n", then end is 10 and start 11 stops.
            const std::size_t end = std::min(child.err.find('\n', start), child.err.size() - 1);
            if (child.err.compare(start, 8, "rendex: ") == 0)
                *log += child.err.substr(start, end - start + 1);
            start = end + 1;
        }
    }
    return status;
}

TEST(RemovalTest, EndsTheProgramInTheTargetAndDeletesItsFile)
{
    Programs programs;
    const fs::path target = prefix() / "drive_c" / "TOVI" / "KVO";
    // Two copies named KVO.EXE, one outside the target: only the one run from the target folder
    // may end.
    const pid_t inTarget = programs.start(target / "KVO.EXE");
    const pid_t elsewhere = programs.start(prefix() / "drive_c" / "OTHER" / "KVO.EXE");
    vantor::testing::writeFile(target / "KVO-01-00.MDB", "data");

    std::string log;
    EXPECT_EQ(rendex("/u SYS=KVO SRC=D:\\KVO\\SYSTEM\\WINDOWS64\\ TAR=C:\\TOVI\\KVO\\", &log), 0);
    // Each line is the command, a tab, then its outcome.
    EXPECT_EQ(log, "rendex: \"C:\\TOVI\\KVO\\taskkill.exe\" /F /IM \"KVO.EXE\"\tended\n");
    EXPECT_TRUE(gone(inTarget));
    EXPECT_TRUE(isAlive(elsewhere));
    EXPECT_FALSE(fs::exists(target / "KVO.EXE"));
    EXPECT_TRUE(fs::exists(target / "KVO-01-00.MDB"));
    EXPECT_TRUE(fs::exists(prefix() / "drive_c" / "OTHER" / "KVO.EXE"));
}

// The log fixes the order, VALMAR.EXE before ZUB32.EXE; both end but only ZUB32.EXE is deleted,
// and a TAR without trailing backslash still gives C:\XNP\taskkill.exe.
TEST(RemovalTest, XnpEndsValmarThenZub32AndDeletesOnlyZub32)
{
    Programs programs;
    const fs::path target = prefix() / "drive_c" / "XNP";
    const pid_t valmar = programs.start(target / "VALMAR.EXE");
    const pid_t zub = programs.start(target / "ZUB32.EXE");

    std::string log;
    EXPECT_EQ(rendex("/U SYS=XNP SRC=D:\\ZUB\\SYSTEM\\WINDOWS64\\ TAR=C:\\XNP", &log), 0);
    EXPECT_EQ(log, "rendex: \"C:\\XNP\\taskkill.exe\" /F /IM \"VALMAR.EXE\"\tended\n"
                   "rendex: \"C:\\XNP\\taskkill.exe\" /F /IM \"ZUB32.EXE\"\tended\n");
    EXPECT_TRUE(gone(valmar));
    EXPECT_TRUE(gone(zub));
    EXPECT_TRUE(fs::exists(target / "VALMAR.EXE"));
    EXPECT_FALSE(fs::exists(target / "ZUB32.EXE"));
}

TEST(RemovalTest, DeletesALinkButNeverItsTargetOrAFolderAndQelDoesNothing)
{
    const fs::path target = prefix() / "drive_c" / "DAX";
    vantor::testing::writeFile(prefix() / "drive_c" / "KEEP.EXE", "program");
    fs::create_directories(target);
    fs::create_symlink(prefix() / "drive_c" / "KEEP.EXE", target / "DAX.EXE");
    std::string log;
    EXPECT_EQ(rendex("/U SYS=DAX SRC=x TAR=C:\\DAX\\", &log), 0);
    // "none": nothing was running under that name; the link goes and its target stays.
    EXPECT_EQ(log, "rendex: \"C:\\DAX\\taskkill.exe\" /F /IM \"DAX.EXE\"\tnone\n");
    EXPECT_FALSE(fs::is_symlink(target / "DAX.EXE"));
    EXPECT_TRUE(fs::exists(prefix() / "drive_c" / "KEEP.EXE"));

    // A folder named like the program file is left in place.
    fs::create_directories(prefix() / "drive_c" / "YRN" / "YRN.EXE");
    EXPECT_EQ(rendex("/U SYS=YRN SRC=x TAR=C:\\YRN\\"), 0);
    EXPECT_TRUE(fs::is_directory(prefix() / "drive_c" / "YRN" / "YRN.EXE"));

    vantor::testing::writeFile(prefix() / "drive_c" / "QEL" / "QEL.EXE", "program");
    EXPECT_EQ(rendex("/U SYS=QEL SRC=x TAR=C:\\QEL\\", &log), 0);
    // For QEL nothing is run or logged and its file stays.
    EXPECT_EQ(log, "");
    EXPECT_TRUE(fs::exists(prefix() / "drive_c" / "QEL" / "QEL.EXE"));
}

} // namespace
} // namespace rendex
