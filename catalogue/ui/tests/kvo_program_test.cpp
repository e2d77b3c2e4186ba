// KVO.EXE and YRN.EXE as programs, offscreen on the small sample: one instance per edition, the
// language bundle's fall-back and failure, the missing database, and kvoshot's start-up to ready.
#include "base/atomic_file.h"
#include "process/process.h"
#include "version/version.h"
#include "testing/child_process.h"
#include "testing/run_program.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class KvoProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sample = vantor::testing::installSmallSample();
        m_log = vantor::testing::prefix() / "messages.log";
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("VANTOR_MESSAGES", ("log:" + m_log.string()).c_str(), 1);
        // The start-up checks the hosted controls: the tests' recording viewer stands in for the
        // image viewer; the other three are registered by file from beside the programs.
        const auto lumen = vantor::testing::runProgram(
            program("regsvr32"), {"/s", (vantor::testing::buildDir() / "tests" / "RecordingLumen.OCX").string()});
        ASSERT_EQ(lumen.exit, 0) << lumen.err;
    }
    void TearDown() override { ::unsetenv("VANTOR_MESSAGES"); }
    std::string log() const
    {
        std::ifstream in(m_log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // True once another process holds the edition's lock, seen in /proc/locks without taking it
    // (a probe that took the lock could make the program under test give up as a second instance).
    static bool held(const char* edition)
    {
        for (int i = 0; i < 600; ++i) {
            struct stat st {};
            if (::stat(vantor::process::instanceLockFile(edition).c_str(), &st) == 0) {
                std::ifstream locks("/proc/locks");
                const std::string inode = ":" + std::to_string(st.st_ino) + " ";
                for (std::string line; std::getline(locks, line);)
                    if (line.find("FLOCK") != std::string::npos && line.find(inode) != std::string::npos)
                        return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    static fs::path program(const char* name) { return vantor::testing::program(name); }

    vantor::testing::SamplePaths m_sample;
    fs::path m_log;
};

TEST_F(KvoProgram, TheProgramCarriesItsIconAndBothIconsLieInTheProgramFolders)
{
    const std::string kvoIcon = vantor::readWholeFile(program("kvoicon.ico"));
    EXPECT_EQ(vantor::version::readIcon(program("KVO.EXE")), kvoIcon);
    EXPECT_EQ(vantor::version::readIcon(program("YRN.EXE")), kvoIcon); // the same file
    for (const char* icon : {"kvoicon.ico", "yrnicon.ico"})
        EXPECT_EQ(vantor::readWholeFile(m_sample.appDir / icon), vantor::readWholeFile(program(icon))) << icon;
}

TEST_F(KvoProgram, OneInstancePerEditionAndTheLockDiesWithItsHolder)
{
    {
        vantor::testing::ChildProcess first({program("KVO.EXE").string()});
        ASSERT_TRUE(held("KVO"));

        const auto second = vantor::testing::runProgram(program("KVO.EXE"), {});
        EXPECT_EQ(second.exit, 0);
        EXPECT_EQ(log(), "");

        vantor::testing::ChildProcess yrn({program("YRN.EXE").string()});
        EXPECT_TRUE(held("YRN"));
        first.signal(SIGKILL);
        first.finish();
    }
    vantor::testing::ChildProcess again({program("KVO.EXE").string()});
    EXPECT_TRUE(held("KVO"));
}

TEST_F(KvoProgram, KvoshotReachesReadyWithNoMessageAndRecordsTheVersions)
{
    const auto run = vantor::testing::runProgram(program("kvoshot"), {"--ready"});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(log(), "");
    const auto query = vantor::testing::runProgram(program("vreg"), {"query", "HKLM\\Software\\Vantor\\KVO\\Settings"});
    EXPECT_NE(query.out.find("VersionVerify"), std::string::npos) << query.out << query.err;
    EXPECT_NE(query.out.find("MDB Date"), std::string::npos);
}

TEST_F(KvoProgram, KvoshotSavesTheMainWindowAndWaitsIdleWithoutAStore)
{
    const fs::path png = vantor::testing::prefix() / "window.png";
    const auto run = vantor::testing::runProgram(program("kvoshot"), {"--window", "-o", png.string()});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(log(), "");
    EXPECT_GT(fs::file_size(png), 1000u);

    // Without a value store the registration keeps waiting, at a pace that costs next to nothing:
    // the processor time over five seconds of waiting (the start-up left out) stays below 0.5 s.
    vantor::testing::ChildProcess kvo({program("KVO.EXE").string()});
    ASSERT_TRUE(held("KVO"));
    const auto cpuTicks = [&kvo] {
        std::ifstream stat("/proc/" + std::to_string(kvo.pid()) + "/stat");
        std::string text;
        std::getline(stat, text);
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        long ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i == 14 || i == 15)
                ticks += std::stol(field); // user and system time
        return ticks;
    };
    std::this_thread::sleep_for(std::chrono::seconds(2)); // the start-up's own work ends
    const long before = cpuTicks();
    std::this_thread::sleep_for(std::chrono::seconds(5)); // the interval measured
    const long spent = cpuTicks() - before;
    kvo.signal(SIGTERM);
    kvo.finish();
    EXPECT_LT(spent, ::sysconf(_SC_CLK_TCK) / 2) << spent;
}

TEST_F(KvoProgram, AControlThatCannotBeRegisteredEndsTheProgramWith1431)
{
    // A copy of the program in a folder without VIN.OCX and without regsvr32: the decoder is not
    // registered in this prefix and cannot be registered by file.
    const fs::path folder = vantor::testing::prefix() / "alone";
    fs::create_directories(folder);
    fs::copy_file(program("KVO.EXE"), folder / "KVO.EXE");
    const auto run = vantor::testing::runProgram(folder / "KVO.EXE", {});
    EXPECT_EQ(run.exit, 255) << run.err;
    const std::string messages = log();
    EXPECT_NE(messages.find("1431"), std::string::npos) << messages;
    EXPECT_NE(messages.find("VIN"), std::string::npos) << messages;
    EXPECT_NE(messages.find("80040154"), std::string::npos) << messages;
}

TEST_F(KvoProgram, AMissingDatabaseEndsWithStatusOneAfterTheMessage)
{
    fs::remove(m_sample.catalogueFile);
    const auto run = vantor::testing::runProgram(program("KVO.EXE"), {});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(log().find("CONFIGURATION ERROR - Database file  not found."), std::string::npos) << log();
}

TEST_F(KvoProgram, NoBundleAtAllEndsAfterBothMessages)
{
    for (const char* name : {"KVO_xxx.json", "KVO_ENG.json"})
        fs::remove(m_sample.appDir / name);
    const auto run = vantor::testing::runProgram(program("KVO.EXE"), {});
    EXPECT_NE(run.exit, 0);
    const std::string text = log();
    const auto failed = text.find("Failed to load library ");
    const auto unable = text.find("Unable to load language support. Exiting KVO.");
    ASSERT_NE(failed, std::string::npos) << text;
    ASSERT_NE(unable, std::string::npos) << text;
    EXPECT_LT(failed, unable);
}

TEST_F(KvoProgram, ALanguageWithoutABundleTakesTheFallBackSilently)
{
    const auto set = vantor::testing::runProgram(program("vreg"),
                                                 {"add", "HKLM\\Software\\Vantor\\KVO\\Settings", "/v", "Language", "/d", "../../x", "/f"});
    ASSERT_EQ(set.exit, 0) << set.err;
    const auto run = vantor::testing::runProgram(program("kvoshot"), {"--ready"});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(log(), "");
}

TEST_F(KvoProgram, EmbeddingStartsWithoutSplashOrDocument)
{
    // Started by COM it waits for its client; the lock is taken and no database message appears
    // even without a database.
    fs::remove(m_sample.catalogueFile);
    vantor::testing::ChildProcess server({program("KVO.EXE").string(), "-Embedding"});
    EXPECT_TRUE(held("KVO"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(log(), "");
}

} // namespace
