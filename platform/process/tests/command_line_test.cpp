// Windows command lines split into the arguments that the started program would have seen.
#include "process/process.h"

#include <gtest/gtest.h>

namespace vantor::process {
namespace {

TEST(SplitWindowsCommandLine, FollowsTheRunTimeRules)
{
    struct Case {
        const char* line;
        std::vector<std::string> args;
    };
    // Each case pairs a command line with the arguments the run-time rules give it.
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"\"C:\\TOVI\\taskkill.exe\" /F /IM \"KAPLO.EXE\"", {"C:\\TOVI\\taskkill.exe", "/F", "/IM", "KAPLO.EXE"}},
        {"regsvr32 /s  \"C:\\Program Files\\x\\Lumen.OCX\"", {"regsvr32", "/s", "C:\\Program Files\\x\\Lumen.OCX"}},
        {"\"a b c\" d e", {"a b c", "d", "e"}},
        {"p \"ab\\\"c\" \"\\\\\" d", {"p", "ab\"c", "\\", "d"}},
        {"p a\\\\\\b d\"e f\"g h", {"p", "a\\\\\\b", "de fg", "h"}},
        {"p a\\\\\\\"b c d", {"p", "a\\\"b", "c", "d"}},
        {"p a\\\\\\\\\"b c\" d e", {"p", "a\\\\b c", "d", "e"}},
        {"p \"\" x", {"p", "", "x"}},
        {"p \"a\"\"b\"", {"p", "a\"b"}},
        {"C:\\dir\\prog.exe\\ tail", {"C:\\dir\\prog.exe\\", "tail"}},
        {"p \"unterminated arg", {"p", "unterminated arg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(splitWindowsCommandLine(c.line), c.args);
    }
}

} // namespace
} // namespace vantor::process
