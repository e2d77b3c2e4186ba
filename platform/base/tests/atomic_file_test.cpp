#include "base/atomic_file.h"
#include "base/error.h"
#include "testing/test_prefix.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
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
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const fs::path dir = vantor::testing::prefix() / "ro";
    fs::create_directories(dir);
    const fs::path file = dir / "keep.txt";
    vantor::writeFileAtomically(file, "old");
    ::chmod(dir.c_str(), 0500);
    EXPECT_THROW(vantor::writeFileAtomically(file, "new"), vantor::Error);
    ::chmod(dir.c_str(), 0700);
    EXPECT_EQ(vantor::readWholeFile(file), "old");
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
    EXPECT_THROW(vantor::readWholeFile(file, 99), vantor::Error);
    EXPECT_EQ(vantor::readWholeFile(file, 100).size(), 100u);
}

} // namespace
