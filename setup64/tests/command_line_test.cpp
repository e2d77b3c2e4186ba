// The command line's checks: each refusal with its message, before anything is written.
#include "command_line.h"
#include "rendex.h"

#include "messages/testing/fake_message_service.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace rendex {
namespace {

using vantor::messages::Icon;

struct CheckCase {
    std::string commandLine;
    std::string message;
    Icon icon;
};

TEST(CommandLineTest, EachCheckRefusesWithItsMessageAndWritesNothing)
{
    // Each line fails one check. Only the two start-folder refusals carry the error icon, and
    // their message names the folder kind that system expects. A /u line is refused for a missing
    // source just as /I is.
    const CheckCase cases[] = {
        {"/I SYS=KVO SRC=D:\\KVO\\SYSTEM\\WINDOWS64\\", "No target folder", Icon::None},
        {"/I SYS=KVO SRC=D:\\KVO\\SYSTEM\\WINDOWS64\\ TAR=\\\\SERVER\\TOVI\\", "Target does not have a drive letter!",
         Icon::None},
        {"/I SYS=KVO SRC=D:\\KVO\\SYSTEM\\WINDOWS64\\ TAR=C:FOO\\", "Target does not have a drive letter!", Icon::None},
        // The target runs to the end of the line and swallows the source.
        {"/I SYS=KVO TAR=C:\\TOVI\\KVO\\ SRC=D:\\KVO\\SYSTEM\\WINDOWS64\\", "No source folder", Icon::None},
        {"/I SRC=D:\\KVO\\SYSTEM\\WINDOWS64\\ TAR=C:\\TOVI\\KVO\\", "No system type", Icon::None},
        {"/X SYS=KVO SRC=D:\\KVO\\SYSTEM\\WINDOWS64\\ TAR=C:\\TOVI\\KVO\\", "No Install switch", Icon::None},
        {"/I SYS=KVO SRC= TAR=C:\\TOVI\\KVO\\", "Repair?    Please uninstall and re-install.", Icon::None},
        {"/I SYS=KVO SRC=\"\" TAR=C:\\TOVI\\KVO\\", "Repair?    Please uninstall and re-install.", Icon::None},
        {"/I SYS=KVO SRC=D:\\KVO\\ TAR=C:\\TOVI\\KVO\\",
         "Whoops! I'm not running from the ...\\SYSTEM\\WINDOWS64 folder", Icon::Error},
        {"/i sys=qel src=d:\\qel\\ tar=c:\\qel\\", "Whoops! I'm not running from the ...\\CLIENT SETUP folder",
         Icon::Error},
        {"/u SYS=KVO TAR=C:\\TOVI\\KVO\\", "No source folder", Icon::None},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.commandLine);
        // A fresh fake for each case, so its records hold only that run's boxes.
        auto messages = std::make_shared<vantor::messages::FakeMessageService>();
        vantor::messages::ScopedMessageService scoped(messages);
        // Answers OK ahead of time, so the box returns at once and nothing waits for a window.
        messages->answer(vantor::messages::Answer::Ok);
        NoWindows ui;
        EXPECT_EQ(RunRendex(c.commandLine, ui), 1);
        // Exactly one box per refusal: a second box would mean the run went past the check.
        ASSERT_EQ(messages->records().size(), 1u);
        EXPECT_EQ(messages->records()[0].text, c.message);
        EXPECT_EQ(messages->records()[0].buttons, vantor::messages::Buttons::Ok);
        EXPECT_EQ(messages->records()[0].icon, c.icon);
    }
    // Nothing written: no registry, no folder on any drive.
    EXPECT_FALSE(std::filesystem::exists(vantor::testing::prefix() / "registry"));
    EXPECT_FALSE(std::filesystem::exists(vantor::testing::prefix() / "drive_c"));
}

TEST(CommandLineTest, AStartFolderOfEitherKindPassesForEverySystem)
{
    // Three lines: a quoted SYSTEM\WINDOWS64 source, a "Client Setup" source with a quoted target
    // containing a space, and an unknown system whose folders end without a backslash.
    for (const char* line : {"/I SYS=QEL SRC=\"D:\\QEL\\SYSTEM\\WINDOWS64\\\" TAR=C:\\QEL\\",
                             "/I SYS=KVO SRC=D:\\Client Setup\\ TAR=\"C:\\Program Files\\KVO\"",
                             "/I SYS=XYZ SRC=D:\\KVO\\SYSTEM\\WINDOWS64 TAR=C:\\X"}) {
        InstallerState state;
        // The operation starts as Remove, so the check below proves that the parse set Install.
        Operation operation = Operation::Remove;
        // An empty result means the line was accepted.
        EXPECT_FALSE(ParseCommandLine(line, state, operation)) << line;
        EXPECT_EQ(operation, Operation::Install) << line;
    }
}

} // namespace
} // namespace rendex
