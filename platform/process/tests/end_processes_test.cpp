// The taskkill stand-in ends this user's programs of a file name run from given folders, and nothing else.
#include "process/process.h"
#include "process_test_support.h"
#include "base/text.h"
#include "testing/test_prefix.h"

#include <unistd.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace vantor::process {
namespace {

using testing::isAlive;
using testing::KillGuard;
using testing::waitFor;

pid_t startCopyOfSleep(const std::string& name, KillGuard& guard, const fs::path& folder = vantor::testing::prefix())
{
    fs::create_directories(folder);
    fs::path copy = folder / name;
    fs::copy_file("/bin/sleep", copy, fs::copy_options::overwrite_existing);
    std::optional<pid_t> pid = startDetached(Command(copy, {"60"}));
    EXPECT_TRUE(pid);
    if (!pid)
        return -1;
    guard.add(*pid);
    // Until exec has happened the process still carries the starter's name.
    EXPECT_TRUE(waitFor([&] { return fs::read_symlink("/proc/" + std::to_string(*pid) + "/exe") == copy; }));
    return *pid;
}

// The names carry this test's process id: the function acts on every process of the user, and other
// test runs of the same user may have a real "KAPLO.EXE" running at the same time.
std::string uniqueName(const std::string& stem)
{
    return stem + "-" + std::to_string(::getpid()) + ".EXE";
}

// Only programs of that file name whose executable lies in one of the given folders.
TEST(EndProcessesByImageName, EndsOnlyProgramsRunFromTheFolders)
{
    KillGuard guard;
    const std::string name = uniqueName("KVO");
    const fs::path target = vantor::testing::prefix() / "TOVI" / "KVO";
    const fs::path toolbar = vantor::testing::prefix() / "WEXOBAR";
    pid_t inTarget = startCopyOfSleep(name, guard, target);
    pid_t elsewhere = startCopyOfSleep(name, guard, vantor::testing::prefix() / "OTHER");
    pid_t below = startCopyOfSleep(name, guard, target / "SUB");
    // A link to the target folder names the same folder.
    fs::create_directory_symlink(target, vantor::testing::prefix() / "link");

    EXPECT_EQ(endProcessesByImageName(toLowerAscii(name), {vantor::testing::prefix() / "link", toolbar}), 1);
    EXPECT_FALSE(isAlive(inTarget));
    EXPECT_TRUE(isAlive(elsewhere));
    EXPECT_TRUE(isAlive(below));
    EXPECT_EQ(endProcessesByImageName(name, std::vector<fs::path>{}), 0);
}

TEST(EndProcessesByImageName, NeverEndsTheCallerOrMatchesPaths)
{
    // A copy of the helper under a name of its own asks to end every process of that name in its
    // own folder: itself included, if the function did not skip the caller.
    const std::string name = uniqueName("SELFKILL");
    fs::path copy = vantor::testing::prefix() / name;
    fs::copy_file(testing::helper(), copy);
    RunResult r =
        runAndWait(Command(copy, {"end-by-name", toLowerAscii(name), vantor::testing::prefix().string()}), 10s);
    EXPECT_EQ(r.outcome, Outcome::Exited);
    EXPECT_EQ(r.exitCode, 0) << "processes ended";

    EXPECT_EQ(endProcessesByImageName("", {vantor::testing::prefix()}), 0);
    EXPECT_EQ(endProcessesByImageName("/bin/sleep", {"/bin"}), 0);
}

} // namespace
} // namespace vantor::process
