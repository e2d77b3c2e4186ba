// RENDEX.EXE on a prefix it cannot write in: one message naming the folder and status 1 before any
// program is ended or any setting written, with or without an answer file; and a start without a
// session runtime folder that shows nothing but its own message.
#include "testing/run_program.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace rendex {
namespace {

namespace fs = std::filesystem;
using vantor::testing::prefix;

int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(UnusablePrefixTest, EndsAtOnceWithOneMessageNamingTheFolder)
{
    vantor::testing::writeFile(prefix() / "file", "not a folder");
    vantor::testing::writeFile(prefix() / "answers.ini", "[Answers]\r\nSystemType=Standard\r\n");
    const std::string answers = "VANTOR_RENDEX_ANSWERS=" + (prefix() / "answers.ini").string();
    struct Case {
        std::string unusable;
        std::string commandLine;
        std::vector<std::string> environment;
    };
    const std::string install = "/I SYS=KVO SRC=D:\\KVO\\SYSTEM\\WINDOWS64\\ TAR=C:\\TOVI\\KVO\\";
    const std::string removal = "/U SYS=KVO SRC=D:\\KVO\\SYSTEM\\WINDOWS64\\ TAR=C:\\TOVI\\KVO\\";
    const std::string file = (prefix() / "file").string();
    const std::string belowFile = (prefix() / "file" / "prefix").string();
    const std::string inProc = "/proc/vantor-no-such-folder/prefix";
    const Case cases[] = {
        // Without VANTOR_MESSAGES boxes come as lines on standard error where nothing is shown.
        {file, install, {"VANTOR_PREFIX=" + file, "VANTOR_MESSAGES=", answers}},
        {belowFile, install, {"VANTOR_PREFIX=" + belowFile, "VANTOR_MESSAGES=", answers}},
        {"/proc/vantor-no-such-folder", install, {"VANTOR_PREFIX=" + inProc, "VANTOR_MESSAGES=", answers}},
        {file, install, {"VANTOR_PREFIX=" + file, "VANTOR_MESSAGES=stderr"}},
        {belowFile, removal, {"VANTOR_PREFIX=" + belowFile, "VANTOR_MESSAGES=stderr"}},
        // A usable prefix whose drive C is mapped to a file.
        {file, install, {"VANTOR_DRIVE_C=" + file, "VANTOR_MESSAGES=stderr", answers}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment.front() + " " + c.commandLine);
        const auto run =
            vantor::testing::runProgram(vantor::testing::program("RENDEX.EXE"), {c.commandLine}, c.environment);
        EXPECT_EQ(run.exit, 1);
        EXPECT_EQ(countOf(run.err, "\tbox\t"), 1) << run.err;
        EXPECT_NE(run.err.find("The installation cannot use the folder"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.unusable + ": "), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("taskkill"), std::string::npos) << "no program is ended: " << run.err;
    }
    EXPECT_EQ(vantor::testing::readFile(prefix() / "file"), "not a folder");
    EXPECT_FALSE(fs::exists("/proc/vantor-no-such-folder"));
}

// Where the session gives no runtime folder, a window program of a prefix gets a private one in it
// (set up before Qt starts, also in a program linked with the static platform) and Qt has nothing
// to warn about: the run shows its own message only.
TEST(RendexStartTest, WithoutASessionRuntimeFolderOnlyItsOwnMessageIsShown)
{
    const auto run = vantor::testing::runProgram(vantor::testing::program("RENDEX.EXE"), {"/Z"},
                                                 {"XDG_RUNTIME_DIR=", "VANTOR_MESSAGES=stderr"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(countOf(run.err, "\n"), 1) << run.err;
    EXPECT_NE(run.err.find("No Install switch"), std::string::npos) << run.err;
    struct stat st {};
    ASSERT_EQ(::lstat((prefix() / "run" / "xdg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

} // namespace
} // namespace rendex
