/*
 * Tests writeFileAtomically and readWholeFile inside the test prefix. A replacement keeps the
 * permission bits, a failed write leaves the old contents and no stray entry, and errors name
 * their path. Reads refuse oversized and non-regular files before reading or blocking, which the
 * tests confirm by timing and by the process's read counter.
 */
#include "base/atomic_file.h"
#include "base/error.h"
#include "testing/permissions_apply.h"
#include "testing/test_prefix.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(AtomicFileTest, ReplacesContentsAndKeepsPermissions)
{
    const fs::path file = vantor::testing::prefix() / "a.txt";
    vantor::writeFileAtomically(file, "first");
    ::chmod(file.c_str(), 0640);
    vantor::writeFileAtomically(file, "second\r\n");
    EXPECT_EQ(vantor::readWholeFile(file), "second\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(AtomicFileTest, FailedWriteKeepsOldFileAndLeavesNoTemporary)
{
    const fs::path dir = vantor::testing::prefix() / "ro";
    fs::create_directories(dir);
    const fs::path file = dir / "keep.txt";
    vantor::writeFileAtomically(file, "old");
    ::chmod(dir.c_str(), 0500);
    {
        const vantor::testing::PermissionsApply asAnyUser;
        ASSERT_TRUE(asAnyUser.active());
        EXPECT_THROW(vantor::writeFileAtomically(file, "new"), vantor::Error);
    }
    ::chmod(dir.c_str(), 0700);
    EXPECT_EQ(vantor::readWholeFile(file), "old");
    // Exactly one entry, keep.txt, shows that no temporary was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(AtomicFileTest, MissingFolderIsAnErrorNamingTheFile)
{
    const fs::path file = vantor::testing::prefix() / "no" / "such" / "x.txt";
    try {
        vantor::writeFileAtomically(file, "x");
        FAIL() << "expected an error";
    } catch (const vantor::Error& e) {
        EXPECT_EQ(e.context(), file.string());
    }
}

TEST(AtomicFileTest, ReadRefusesFilesOverTheCap)
{
    const fs::path file = vantor::testing::prefix() / "big.bin";
    vantor::writeFileAtomically(file, std::string(100, 'x'));
    // A 100-byte file fails under a cap of 99 and is read whole at a cap of exactly 100, so the
    // cap is inclusive.
    EXPECT_THROW(vantor::readWholeFile(file, 99), vantor::Error);
    EXPECT_EQ(vantor::readWholeFile(file, 100).size(), 100u);
}

// Bytes this process has read through read() so far (/proc/self/io "rchar").
long long bytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    // Reads key/value pairs until "rchar:" appears; -1 means the counter was absent, which the
    // test asserts against.
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// What is not a regular file is refused at once: a FIFO without a writer would block the open or
// the read forever, a device can be endless, a folder cannot be read.
TEST(AtomicFileTest, ReadRefusesWhatIsNotARegularFileAtOnce)
{
    const fs::path fifo = vantor::testing::prefix() / "pipe.epl";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = vantor::testing::prefix() / "folder.ini";
    fs::create_directory(folder);
    for (const fs::path& path : {fifo, folder, fs::path("/dev/zero"), fs::path("/dev/null")}) {
        SCOPED_TRACE(path.string());
        const auto start = std::chrono::steady_clock::now();
        try {
            // 16u << 20 is a 16 MiB cap, large enough that only the kind of file, not its size,
            // can cause the refusal.
            vantor::readWholeFile(path, 16u << 20);
            ADD_FAILURE() << "read";
        } catch (const vantor::Error& e) {
            EXPECT_EQ(e.message().rfind("not a regular file: it is a ", 0), 0u) << e.message();
            EXPECT_EQ(e.context(), path.string());
        }
        // The five-second bound catches a read that blocked on the FIFO or streamed from /dev/zero
        // instead of refusing.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

// A file whose size is over the cap is refused by its size, before any of it is read.
TEST(AtomicFileTest, ReadRefusesAFileOverTheCapBeforeReadingIt)
{
    const fs::path file = vantor::testing::prefix() / "random.epl";
    {
        std::mt19937 random(47);
        // Fills the file with 20 MiB of seeded random bytes, above the 16 MiB cap used below.
        std::string bytes(20u << 20, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    const long long before = bytesReadSoFar();
    ASSERT_GE(before, 0);
    try {
        vantor::readWholeFile(file, 16u << 20);
        ADD_FAILURE() << "read";
    } catch (const vantor::Error& e) {
        EXPECT_EQ(e.code(), EFBIG);
    }
    // Less than 1 MiB read shows that the size check came before any reading of the 20 MiB file.
    EXPECT_LT(bytesReadSoFar() - before, 1 << 20);
}

} // namespace
