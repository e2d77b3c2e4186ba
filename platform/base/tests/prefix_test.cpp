/*
 * Tests runtimeDir and appDir inside the test prefix, where VANTOR_PREFIX makes the runtime folder
 * <prefix>/run.
 */
#include "base/error.h"
#include "base/prefix.h"
#include "testing/test_prefix.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

TEST(PrefixTest, RuntimeFolderIsPrivateAndInsideThePrefix)
{
    const fs::path run = vantor::runtimeDir();
    EXPECT_EQ(run, vantor::testing::prefix() / "run");
    struct stat st {};
    ASSERT_EQ(::lstat(run.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(PrefixTest, RuntimeFolderThatIsASymlinkIsRefused)
{
    const fs::path elsewhere = vantor::testing::prefix() / "elsewhere";
    fs::create_directories(elsewhere);
    // A link at the runtime folder's name is refused even though its target is a real folder of
    // this user, because ensurePrivateDir inspects the path with lstat.
    fs::create_directory_symlink(elsewhere, vantor::testing::prefix() / "run");
    EXPECT_THROW(vantor::runtimeDir(), vantor::Error);
}

TEST(PrefixTest, AppDirFollowsTheEnvironment)
{
    ::setenv("VANTOR_APPDIR", "/opt/tovi/kvo", 1);
    EXPECT_EQ(vantor::appDir(), fs::path("/opt/tovi/kvo"));
    ::unsetenv("VANTOR_APPDIR");
    EXPECT_EQ(vantor::appDir(), vantor::executablePath().parent_path());
}

} // namespace
