// Fatal errors, exit handlers, signals, the ^C flag, character classes and the error box.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "base/atomic_file.h"
#include "testing/test_prefix.h"
#include "trevane/c.h"
#include "trevane/errmsg.h"
#include "trevane/sm.h"

namespace {

void report(int reason, void* context)
{
    std::fprintf(stderr, "[%s:%d]", static_cast<const char*>(context), reason);
}

TEST(FatalErrors, ExceptionPrintsOnStandardOutputAndAborts)
{
    // Standard output is sent into the captured standard error, after a marker on the real one.
    EXPECT_EXIT(
        {
            std::fputs("[stderr]", stderr);
            std::fflush(stderr);
            dup2(2, 1);
            SM_Exception("broken");
        },
        testing::KilledBySignal(SIGABRT), "^\\[stderr\\]\nProgram Exception : broken\n$");
}

TEST(FatalErrors, FatalErrorPrintsOnStandardErrorAndExitsWithOne)
{
    EXPECT_EXIT(SM_FatalError("no memory"), testing::ExitedWithCode(1), "\n\\*\\* FATAL ERROR \\*\\*\nno memory\n");
}

// Handlers run at exit with reason 0, the latest registration first; a removed one does not run.
TEST(ExitHandlers, RunAtExitNewestFirst)
{
    EXPECT_EXIT(
        {
            SM_Initialise();
            SM_Initialise();
            SM_AtExit(report, const_cast<char*>("first"));
            SM_AtExit(report, const_cast<char*>("second"));
            SM_AtExit(report, const_cast<char*>("removed"));
            if (SM_DelExit(report, const_cast<char*>("removed")) != 1 ||
                SM_DelExit(report, const_cast<char*>("never")) != 0)
                std::abort();
            std::exit(3);
        },
        testing::ExitedWithCode(3), "^\\[second:0\\]\\[first:0\\]$");
}

TEST(ExitHandlers, FatalSignalRunsHandlersThenTakesDefaultEffect)
{
    EXPECT_EXIT(
        {
            SM_Initialise();
            SM_AtExit(report, const_cast<char*>("h"));
            std::raise(SIGTERM);
            std::fprintf(stderr, "survived");
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGTERM), "^\\[h:1\\]$");
}

TEST(CtrlC, FlagSetByInterruptAndCleared)
{
    SM_SignalFunction previous = SM_EnableCtlcHandler(1);
    EXPECT_EQ(SM_Aborted(), 0);
    std::raise(SIGINT);
    EXPECT_EQ(SM_Aborted(), 1);
    SM_ClearAbort();
    EXPECT_EQ(SM_Aborted(), 0);
    std::raise(SIGINT);
    std::raise(SIGINT);
    EXPECT_EQ(SM_Aborted(), 1) << "the handler stays installed";
    SM_SignalFunction ours = SM_EnableCtlcHandler(0);
    EXPECT_NE(ours, SIG_DFL);
    EXPECT_EQ(SM_Aborted(), 0) << "changing the disposition clears the flag";
    EXPECT_EQ(SM_EnableCtlcHandler(0), SIG_DFL);
    std::signal(SIGINT, previous);
}

TEST(Characters, WhiteSpace)
{
    for (int c : {' ', '\n', '\r', '\t', '\f'})
        EXPECT_EQ(C_NotWhite(c), 0) << c;
    for (int c : {int{'a'}, int{'\v'}, int{'\0'}, 0xA0, int{'"'}})
        EXPECT_EQ(C_NotWhite(c), 1) << c;
}

// Without a host's box the message goes to the message log that the test harness sets up.
TEST(ErrorBox, GoesToTheMessageServiceAndAnswersOk)
{
    EXPECT_EQ(ERRMSG_DisplayError("disk full"), 1);
    const std::string log = vantor::readWholeFile(vantor::testing::prefix() / "messages.log");
    EXPECT_NE(log.find("\tbox\tError\tdisk full\tOK\t"), std::string::npos) << log;
}

TEST(Interrupts, NotImplementedNotice)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(SM_EnableInterrupts(1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SM_EnableInterrupts: !! Not implemented !!\n");
}

} // namespace
