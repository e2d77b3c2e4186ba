// The checked writer and reader: what they refuse, that a refusal leaves the path as it was, and
// that only a dead writer's temporary is cleaned up.
#include "base/atomic_file.h"
#include "base/checked_file.h"
#include "base/error.h"
#include "testing/hostile_files.h"
#include "testing/test_prefix.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace vantor::testing;

namespace {

TEST(CheckedFileTest, WriterRefusesEveryTargetThatIsNotItsOwnAndLeavesItUnchanged)
{
    for (HostileTarget kind : allHostileTargets()) {
        SCOPED_TRACE(describe(kind));
        const fs::path folder = prefix() / "out";
        fs::remove_all(folder);
        const fs::path target = makeHostileTarget(kind, folder, "list.epl");
        const PathSnapshot before = snapshot(target);
        try {
            vantor::writeFileAtomically(target, "new contents");
            ADD_FAILURE() << "written";
        } catch (const vantor::Error& e) {
            EXPECT_EQ(e.context(), target.string());
            EXPECT_NE(std::string(e.what()).find("not replaced"), std::string::npos) << e.what();
        }
        EXPECT_EQ(snapshot(target), before);
        EXPECT_EQ(listFolder(folder), std::vector<std::string>{"list.epl"}) << "no temporary left";
    }
}

// A log is appended to only when it is absent or a regular file it may write: a device (a FIFO
// when not root), a link, a folder or a read-only file (refused for root too, whom the kernel would
// let write it) at its name is refused at once and left as it was; a regular log grows.
TEST(CheckedFileTest, LogAppendsOnlyToARegularFileItMayWrite)
{
    for (HostileTarget kind : allHostileTargets()) {
        SCOPED_TRACE(describe(kind));
        const fs::path folder = prefix() / "run";
        fs::remove_all(folder);
        const fs::path log = makeHostileTarget(kind, folder, "KAPLO.log");
        const PathSnapshot before = snapshot(log);
        try {
            ::close(vantor::openLogForAppending(log));
            ADD_FAILURE() << "opened";
        } catch (const vantor::Error& e) {
            EXPECT_EQ(e.context(), log.string());
            const char* reason = kind == HostileTarget::ReadOnly ? "read-only" : "not appended to: it is";
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
        EXPECT_EQ(snapshot(log), before);
    }
    const fs::path log = prefix() / "run" / "new.log";
    for (const char* line : {"one\n", "two\n"}) {
        const int fd = vantor::openLogForAppending(log);
        ASSERT_EQ(::write(fd, line, 4), 4);
        ::close(fd);
    }
    EXPECT_EQ(readFile(log), "one\ntwo\n");
    EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// The permissions a new file gets follow the umask, which is read without being changed: a file
// that another thread creates meanwhile never gets more than the umask allows.
TEST(CheckedFileTest, DefaultModeFollowsTheUmaskWithoutOpeningItToOtherThreads)
{
    const mode_t saved = ::umask(027);
    std::atomic<bool> writing{true};
    std::vector<mode_t> wider;
    fs::create_directories(prefix() / "other");
    std::thread other([&] {
        for (int i = 0; writing.load(); ++i) {
            const fs::path file = prefix() / "other" / std::to_string(i % 64);
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            struct stat info {};
            if (fd >= 0 && ::fstat(fd, &info) == 0 && (info.st_mode & 027) != 0)
                wider.push_back(info.st_mode & 0777);
            if (fd >= 0)
                ::close(fd);
            ::unlink(file.c_str());
        }
    });
    for (int i = 0; i < 500; ++i) {
        const fs::path target = prefix() / ("written" + std::to_string(i % 8));
        fs::remove(target);
        vantor::FileReplacement replacement(target);
        replacement.commit();
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    writing = false;
    other.join();
    ::umask(saved);
    EXPECT_TRUE(wider.empty()) << wider.size() << " files created with modes wider than 0640, the first " << std::oct
                               << wider.front();
}

TEST(CheckedFileTest, UncommittedReplacementLeavesTargetAndNoTemporary)
{
    const fs::path target = prefix() / "a.txt";
    vantor::writeFileAtomically(target, "old");
    const PathSnapshot before = snapshot(target);
    {
        vantor::FileReplacement replacement(target);
        replacement.write("half");
    }
    EXPECT_EQ(snapshot(target), before);
    EXPECT_EQ(listFolder(prefix()), std::vector<std::string>{"a.txt"});
}

TEST(CheckedFileTest, TargetTurnedIntoALinkWhileWritingIsNotReplaced)
{
    const fs::path target = prefix() / "a.txt";
    const fs::path elsewhere = prefix() / "elsewhere.txt";
    writeFile(elsewhere, "keep");
    vantor::FileReplacement replacement(target);
    replacement.write("new");
    fs::create_symlink(elsewhere, target);
    const PathSnapshot before = snapshot(target);
    EXPECT_THROW(replacement.commit(), vantor::Error);
    EXPECT_EQ(snapshot(target), before);
}

TEST(CheckedFileTest, RemoveWrittenFileRemovesOnlyTheFileThatWasWritten)
{
    const fs::path target = prefix() / "m.qzm";
    vantor::FileReplacement first(target);
    const vantor::FileIdentity written = first.commit();
    vantor::writeFileAtomically(target, "someone else's"); // a new inode under the same name
    EXPECT_FALSE(vantor::removeWrittenFile(target, written));
    EXPECT_TRUE(fs::exists(target));

    vantor::FileReplacement second(target);
    EXPECT_TRUE(vantor::removeWrittenFile(target, second.commit()));
    EXPECT_FALSE(fs::exists(target));
}

TEST(CheckedFileTest, NextWriteRemovesDeadWritersTemporariesOnly)
{
    const fs::path target = prefix() / "parts.epl";
    writeFile(prefix() / "parts.epl.tmpAbC123", "left by a writer that was killed");
    writeFile(prefix() / "parts.epl.tmpLive01", "being written");
    writeFile(prefix() / "parts.epl.tmp-notes", "not a temporary's name");
    writeFile(prefix() / "other.epl.tmpAbC123", "another list's");
    const int live = ::open((prefix() / "parts.epl.tmpLive01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    vantor::writeFileAtomically(target, "saved");
    ::close(live);
    EXPECT_EQ(listFolder(prefix()), (std::vector<std::string>{"other.epl.tmpAbC123", "parts.epl", "parts.epl.tmp-notes",
                                                              "parts.epl.tmpLive01"}));
}

TEST(CheckedFileTest, ReaderRefusesWhatIsNotAFileWithinASecond)
{
    for (HostileSource kind : allHostileSources()) {
        SCOPED_TRACE(describe(kind));
        const fs::path source = makeHostileSource(kind, prefix() / "in", "source" + std::to_string(int(kind)));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(::close(vantor::openRegularFile(source, std::uintmax_t(1) << 30)), vantor::Error);
        EXPECT_THROW(vantor::readWholeFile(source), vantor::Error);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
}

// A file is read whole up to the cap and no further; its buffer follows the file's size, so that a
// small file under a large cap does not cost a buffer of the cap.
TEST(CheckedFileTest, ReadUpToReadsTheFileOrItsFirstCapBytes)
{
    struct Case {
        const char* name;
        std::size_t fileBytes;
        std::size_t cap;
        std::size_t expected;
    };
    const Case cases[] = {
        {"empty", 0, 4096, 0},
        {"small under a large cap", 353, std::size_t(4) << 20, 353},
        {"exactly the cap", 5000, 5000, 5000},
        {"over the cap", 9000, 5000, 5000},
        {"larger than one read step", 70000, std::size_t(1) << 20, 70000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes(c.fileBytes, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>('a' + i % 26);
        const fs::path file = prefix() / (std::string("read_") + std::to_string(c.fileBytes));
        vantor::writeFileAtomically(file, bytes);
        const int fd = vantor::openRegularFile(file, std::numeric_limits<std::uintmax_t>::max());
        const std::string read = vantor::readUpTo(fd, c.cap, file.string());
        ::close(fd);
        EXPECT_EQ(read, bytes.substr(0, c.expected));
        EXPECT_LE(read.capacity(), std::max<std::size_t>(c.fileBytes, 64) * 2);
    }
}

} // namespace
