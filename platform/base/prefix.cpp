/*
 * Resolves the user's prefix, runtime and program folders from the environment with fixed
 * fallbacks, and creates the prefix and runtime folders with owner-only access. runtimeDir picks a
 * path and hands it to ensurePrivateDir. That makes the parent first, through makePrefixPrivate
 * when the parent is the prefix itself so the prefix is tightened too. It then checks with lstat
 * that the result is a real folder owned by this user and strips group and world bits. prefixDir
 * and appDir only compute paths, and ensurePrefixDir creates the prefix without tightening it.
 */
#include "base/prefix.h"

#include "base/error.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vantor {

namespace {

// A variable that is set but empty counts as unset, so VANTOR_PREFIX= falls back the same way as
// an absent one.
const char* nonEmptyEnv(const char* name)
{
    const char* value = std::getenv(name);
    return (value && *value) ? value : nullptr;
}

void ensurePrivateDir(const fs::path& dir)
{
    std::error_code ec;
    if (dir.parent_path() == prefixDir())
        makePrefixPrivate();
    else
        fs::create_directories(dir.parent_path(), ec);
    // An existing folder is allowed here; the lstat checks below decide whether it can be used.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throwErrno("cannot create runtime folder", dir.string());
    // This uses lstat, not stat, so a symbolic link in place of the folder is seen as a link and
    // refused rather than followed.
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0)
        throwErrno("cannot inspect runtime folder", dir.string());
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
        throw Error(ENOTDIR, "runtime folder is not a plain folder", dir.string());
    if (st.st_uid != ::geteuid())
        throw Error(EPERM, "runtime folder belongs to another user", dir.string());
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        throwErrno("cannot make runtime folder private", dir.string());
}

} // namespace

bool prefixIsShared()
{
    struct stat st {};
    return ::stat(prefixDir().c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISGID) != 0;
}

mode_t prefixAccessMask()
{
    return prefixIsShared() ? 007 : 077;
}

void makePrefixPrivate()
{
    const fs::path prefix = prefixDir();
    std::error_code ec;
    fs::create_directories(prefix.parent_path(), ec);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
        throwErrno("cannot create the prefix folder", prefix.string());
    struct stat st {};
    if (::stat(prefix.c_str(), &st) != 0)
        throwErrno("cannot inspect the prefix folder", prefix.string());
    if (!S_ISDIR(st.st_mode))
        throw Error(ENOTDIR, "the prefix is not a folder", prefix.string());
    // A set-group-ID prefix is shared, so only world bits are removed: 02775 becomes 02770, while
    // 02770 is left alone. Otherwise the group bits are removed too.
    const mode_t mask = (st.st_mode & S_ISGID) ? 007 : 077;
    // Only taken away, never given; a prefix of another user (a shared one) is left to its owner.
    if (st.st_uid == ::geteuid() && (st.st_mode & mask) != 0)
        ::chmod(prefix.c_str(), st.st_mode & 07777 & ~mask);
}

fs::path prefixDir()
{
    if (const char* prefix = nonEmptyEnv("VANTOR_PREFIX"))
        return fs::path(prefix);
    const char* home = nonEmptyEnv("HOME");
    return fs::path(home ? home : "/tmp") / ".local" / "share" / "vantor";
}

fs::path ensurePrefixDir()
{
    const fs::path dir = prefixDir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        throw Error(ec.value(), "cannot make the prefix folder: " + ec.message(), dir.string());
    if (!fs::is_directory(dir, ec))
        throw Error(ENOTDIR, "the prefix is not a folder", dir.string());
    return dir;
}

fs::path runtimeDir()
{
    fs::path dir;
    if (const char* prefix = nonEmptyEnv("VANTOR_PREFIX"))
        dir = fs::path(prefix) / "run";
    else if (const char* xdg = nonEmptyEnv("XDG_RUNTIME_DIR"))
        dir = fs::path(xdg) / "vantor";
    else
        dir = fs::path("/tmp") / ("vantor-" + std::to_string(::geteuid()));
    ensurePrivateDir(dir);
    return dir;
}

fs::path executablePath()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        throw Error(ec.value(), "cannot find the running program: " + ec.message(), "/proc/self/exe");
    return exe;
}

fs::path appDir()
{
    if (const char* app = nonEmptyEnv("VANTOR_APPDIR"))
        return fs::path(app);
    return executablePath().parent_path();
}

} // namespace vantor
