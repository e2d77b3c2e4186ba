// A user's prefix is his alone: another Unix user can neither list it nor read or write its
// registry, notes or any other file in it, even where the folders above it are open to all.
// Run as root: a second user is made for the test (useradd) and removed at its end; without
// root, or where no user can be made, the test is skipped.
#include "testing/run_program.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <grp.h>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace vantor::testing;

namespace {

// The second user, made for the test and removed with it.
class OtherUser {
public:
    OtherUser()
    {
        m_name = "vtst" + std::to_string(::getpid() % 100000);
        if (::geteuid() != 0)
            return;
        const std::string add = "useradd -M -N -s /usr/sbin/nologin " + m_name + " >/dev/null 2>&1";
        if (std::system(add.c_str()) != 0)
            return;
        m_made = true;
        if (const passwd* p = ::getpwnam(m_name.c_str())) {
            m_uid = p->pw_uid;
            m_gid = p->pw_gid;
        }
    }
    ~OtherUser()
    {
        if (m_made) [[maybe_unused]]
            const int removed = std::system(("userdel " + m_name + " >/dev/null 2>&1").c_str());
    }
    bool usable() const { return m_made && m_uid != 0; }

    // Runs check as this user in a child process; its exit status (0: the check held).
    int run(const std::function<bool()>& check) const
    {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(m_gid) != 0 || ::setuid(m_uid) != 0)
                ::_exit(3);
            ::_exit(check() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
    }

private:
    std::string m_name;
    bool m_made = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

mode_t modeOf(const fs::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(PrivatePrefix, AnotherUserCanNeitherReadNorWriteTheRegistryNotesOrAnyFile)
{
    const OtherUser other;
    if (!other.usable())
        GTEST_SKIP() << "needs root and useradd to make a second user";
    // The prefix in a folder everyone may pass through, as a home made by "useradd -m" is (the
    // test's own folder is closed to others), removed at the end.
    std::string pattern = (fs::temp_directory_path() / "vantor-private-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path open = pattern;
    struct Removal {
        fs::path folder;
        ~Removal() { fs::remove_all(folder); }
    } removal{open};
    ::chmod(open.c_str(), 0755);
    const fs::path home = open / "vantor";
    const std::vector<std::string> env = {"VANTOR_PREFIX=" + home.string()};
    ASSERT_EQ(
        runProgram(program("vreg"), {"add", "HKLM\\Software\\Vantor\\KVO", "/v", "Password", "/d", "secret"}, env).exit,
        0);
    // The sample installation: catalogue, notes and pick-list folders under the prefix's drive.
    const ProgramRun sample = runProgram(program("sampledata"), {"--prefix", home.string(), "--size", "small"}, env);
    ASSERT_EQ(sample.exit, 0) << sample.err;

    EXPECT_EQ(modeOf(home), 0700u);
    EXPECT_EQ(modeOf(home / "registry"), 0700u);
    EXPECT_EQ(modeOf(home / "registry" / "machine.db"), 0600u);
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(home))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    ASSERT_FALSE(files.empty());
    bool notes = false;
    for (const fs::path& f : files)
        notes = notes || f.parent_path().filename() == "NOTES";
    EXPECT_TRUE(notes) << "no notes database in the sample";

    const int held = other.run([&] {
        if (::opendir(home.c_str()) != nullptr || errno != EACCES)
            return false;
        for (const fs::path& f : files) {
            if (::open(f.c_str(), O_RDONLY) >= 0 || ::open(f.c_str(), O_WRONLY) >= 0)
                return false;
        }
        return ::open((home / "registry" / "planted.db").c_str(), O_WRONLY | O_CREAT, 0666) < 0 &&
               ::open((home / "planted").c_str(), O_WRONLY | O_CREAT, 0666) < 0;
    });
    EXPECT_EQ(held, 0) << "the other user reached the prefix (3: could not become that user)";
}

} // namespace
