// Starting programs: argument vectors reach the program unchanged, waits are bounded, failures to
// start are told apart from programs that fail, and detached programs leave nothing behind.
#include "process/process.h"
#include "process_test_support.h"
#include "testing/test_prefix.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace vantor::process {
namespace {

using testing::helper;
using testing::isAlive;
using testing::KillGuard;
using testing::slurp;
using testing::waitFor;

Command helperCommand(std::vector<std::string> args)
{
    return Command(helper(), std::move(args));
}

bool hasNoChildren()
{
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

TEST(RunAndWait, ReportsHowTheProgramEnded)
{
    struct Case {
        std::vector<std::string> args;
        Outcome outcome;
        int exitCode;
        int signal;
    };
    const Case cases[] = {
        {{"exit", "0"}, Outcome::Exited, 0, 0},
        {{"exit", "7"}, Outcome::Exited, 7, 0},
        {{"exit", "255"}, Outcome::Exited, 255, 0},
        {{"raise", "15"}, Outcome::Signalled, -1, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        RunResult r = runAndWait(helperCommand(c.args), 10s);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.signal, c.signal);
    }
    EXPECT_TRUE(hasNoChildren());
}

TEST(RunAndWait, KillsAndReapsAProgramThatOutlivesTheBound)
{
    auto start = std::chrono::steady_clock::now();
    RunResult r = runAndWait(helperCommand({"sleep", "30000"}), 200ms);
    EXPECT_EQ(r.outcome, Outcome::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_TRUE(hasNoChildren()) << "the timed-out program was not reaped";
}

TEST(RunAndWait, CanLeaveATimedOutProgramRunning)
{
    fs::path marker = vantor::testing::prefix() / "finished";
    RunResult r =
        runAndWait(helperCommand({"sleep-then-touch", "1500", marker.string()}), 50ms, OnTimeout::LeaveRunning);
    EXPECT_EQ(r.outcome, Outcome::TimedOut);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(waitFor([&] { return fs::exists(marker); })) << "the program did not go on running";
    EXPECT_TRUE(waitFor(hasNoChildren)) << "the program was not reaped after it ended";
}

TEST(RunAndWait, TellsAProgramThatCannotStart)
{
    fs::path notExecutable = vantor::testing::prefix() / "script.sh";
    std::ofstream(notExecutable) << "#!/bin/sh\nexit 0\n";
    ::chmod(notExecutable.c_str(), 0644);
    const Command cases[] = {
        Command(vantor::testing::prefix() / "missing", {}),
        Command(notExecutable, {}),
        Command(helper(), {"exit", "0"}).inFolder(vantor::testing::prefix() / "no-such-folder"),
        Command("", {}),
    };
    for (const Command& c : cases) {
        SCOPED_TRACE(c.program.string() + " in " + c.workingDir.string());
        RunResult r = runAndWait(c, 5s);
        EXPECT_EQ(r.outcome, Outcome::NotStarted);
        EXPECT_NE(r.error.find("cannot start"), std::string::npos) << r.error;
    }
    EXPECT_TRUE(hasNoChildren());
}

TEST(RunAndWait, PassesArgumentsLiterallyAndRunsInTheGivenFolder)
{
    fs::path report = vantor::testing::prefix() / "report";
    const std::vector<std::string> tricky = {"a b", "\"quoted\"", "$(touch x);`y`", "", "*", "C:\\TOVI\\KVO\\"};
    std::vector<std::string> args = {"describe", report.string()};
    args.insert(args.end(), tricky.begin(), tricky.end());
    Command c = Command(helper(), args).withArgv0("KVO.EXE").inFolder(vantor::testing::prefix());
    ASSERT_EQ(runAndWait(c, 10s).outcome, Outcome::Exited);

    std::string expected = "arg=KVO.EXE\narg=describe\narg=" + report.string() + "\n";
    for (const std::string& a : tricky)
        expected += "arg=" + a + "\n";
    expected += "cwd=" + fs::canonical(vantor::testing::prefix()).string() + "\n";
    EXPECT_EQ(slurp(report).substr(0, expected.size()), expected);
    EXPECT_FALSE(fs::exists(vantor::testing::prefix() / "x"));
}

TEST(RunAndWait, AnUnattachedProgramRunsInASessionOfItsOwnWithNullStreams)
{
    fs::path report = vantor::testing::prefix() / "report";
    ASSERT_EQ(runAndWait(helperCommand({"describe", report.string()}).unattached(), 10s).outcome, Outcome::Exited);
    const std::string text = slurp(report);
    EXPECT_NE(text.find("fd0=/dev/null\nfd1=/dev/null\nfd2=/dev/null\n"), std::string::npos) << text;
    const auto pidAt = text.find("pid=");
    ASSERT_NE(pidAt, std::string::npos);
    EXPECT_NE(text.find("sid=" + text.substr(pidAt + 4, text.find('\n', pidAt) - pidAt - 4) + "\n"), std::string::npos)
        << text;
}

TEST(StartDetached, StartsInANewSessionWithNullStreamsAndLeavesNoZombie)
{
    fs::path report = vantor::testing::prefix() / "report";
    std::string error;
    std::optional<pid_t> pid = startDetached(helperCommand({"describe", report.string()}), &error);
    ASSERT_TRUE(pid) << error;
    ASSERT_TRUE(waitFor([&] { return fs::exists(report); }));
    std::string text = slurp(report);
    EXPECT_NE(text.find("fd0=/dev/null\nfd1=/dev/null\nfd2=/dev/null\n"), std::string::npos) << text;
    EXPECT_NE(text.find("sid=" + std::to_string(*pid) + "\n"), std::string::npos) << text;
    // Once ended it vanishes from /proc: it was never our child, so it never waits as our zombie.
    EXPECT_TRUE(waitFor([&] { return !fs::exists("/proc/" + std::to_string(*pid)); }));
    EXPECT_TRUE(hasNoChildren());
}

TEST(StartDetached, RunningProgramIsNotOurChild)
{
    KillGuard guard;
    std::optional<pid_t> pid = startDetached(helperCommand({"sleep", "30000"}));
    ASSERT_TRUE(pid);
    guard.add(*pid);
    EXPECT_TRUE(isAlive(*pid));
    std::string status = slurp("/proc/" + std::to_string(*pid) + "/status");
    EXPECT_EQ(status.find("\nPPid:\t" + std::to_string(::getpid()) + "\n"), std::string::npos);
    EXPECT_TRUE(hasNoChildren());
}

TEST(StartDetached, ReportsAProgramThatCannotStart)
{
    std::string error;
    EXPECT_FALSE(startDetached(Command(vantor::testing::prefix() / "missing", {}), &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_FALSE(startDetached(Command(helper(), {}).inFolder(vantor::testing::prefix() / "nowhere"), &error));
    EXPECT_TRUE(hasNoChildren());
}

} // namespace
} // namespace vantor::process
