// RENDEX.EXE ended by a signal in the middle of a copy: the hidden temporary it was writing goes
// with it. The copy is held after its first block (VANTOR_RENDEX_HOLD_COPY) so that the signal
// always lands while the temporary is there.
#include "testing/child_process.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace rendex {
namespace {

namespace fs = std::filesystem;
using vantor::testing::prefix;
using vantor::testing::writeFile;

// Every installer temporary under the folder.
std::vector<fs::path> temporariesUnder(const fs::path& root)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().filename().string().find(".rendex-") != std::string::npos)
            found.push_back(it->path());
    return found;
}

class InterruptedCopyTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        ::setenv("VANTOR_DRIVE_D", (prefix() / "media").c_str(), 1);
        writeFile(prefix() / "answers.ini", "[Answers]\r\nSystemType=Standard\r\n");
        ::setenv("VANTOR_RENDEX_ANSWERS", (prefix() / "answers.ini").c_str(), 1);
        ::setenv("VANTOR_MESSAGES", ("log:" + (prefix() / "messages.log").string()).c_str(), 1);
        // Never created: the copy stays held until the signal.
        ::setenv("VANTOR_RENDEX_HOLD_COPY", (prefix() / "release").c_str(), 1);
    }
    void TearDown() override
    {
        for (const char* name :
             {"VANTOR_DRIVE_D", "VANTOR_RENDEX_ANSWERS", "VANTOR_MESSAGES", "VANTOR_RENDEX_HOLD_COPY"})
            ::unsetenv(name);
    }
};

TEST_P(InterruptedCopyTest, LeavesNoTemporaryBehind)
{
    const int signalNumber = GetParam();
    // Three blocks of a megabyte: the temporary is held with one of them written.
    writeFile(prefix() / "media" / "KVO" / "KVO-01-00.MDB", std::string(3 << 20, 'd'));
    fs::create_directories(prefix() / "media" / "KVO" / "SYSTEM" / "WINDOWS64");
    const fs::path target = prefix() / "drive_c";

    vantor::testing::ChildProcess child({vantor::testing::program("RENDEX.EXE").string(), "/I", "SYS=KVO",
                                         "SRC=D:\\KVO\\SYSTEM\\WINDOWS64\\", "TAR=C:\\TOVI\\KVO\\"});
    std::vector<fs::path> held;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         held.empty() && std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(10)))
        held = temporariesUnder(target);
    ASSERT_EQ(held.size(), 1u) << child.err;
    EXPECT_EQ(held[0].parent_path(), target / "TOVI" / "KVO");

    child.signal(signalNumber);
    EXPECT_EQ(child.finish(), 128 + signalNumber) << child.err;
    EXPECT_TRUE(temporariesUnder(target).empty());
    EXPECT_FALSE(fs::exists(target / "TOVI" / "KVO" / "KVO-01-00.MDB")) << "the copy never completed";
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedCopyTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return param.param == SIGINT ? std::string("Sigint") : std::string("Sigterm");
                         });

} // namespace
} // namespace rendex
