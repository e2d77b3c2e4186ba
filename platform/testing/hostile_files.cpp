/*
 * Makes the paths that file-writing and file-reading code is tested against, and records a path's
 * state so a test can show it was left alone. makeHostileTarget and makeHostileSource create each
 * kind inside a folder, and describe labels a kind for test output. snapshot takes the inode,
 * mode, times and contents, following a symbolic link one level. Taking a snapshot before and
 * after an operation shows whether the path changed.
 */
#include "testing/hostile_files.h"

#include "testing/test_prefix.h"

#include "base/atomic_file.h"

#include <algorithm>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vantor::testing {

const std::vector<HostileTarget>& allHostileTargets()
{
    // A function-local static, built on first call and shared by all callers.
    static const std::vector<HostileTarget> all{HostileTarget::Device, HostileTarget::LinkOutside,
                                                HostileTarget::Folder, HostileTarget::ReadOnly};
    return all;
}

std::string describe(HostileTarget kind)
{
    switch (kind) {
    // The label follows the same root check that makeHostileTarget uses, so it names what was
    // actually made.
    case HostileTarget::Device: return ::geteuid() == 0 ? "character device" : "FIFO";
    case HostileTarget::LinkOutside: return "link to a file outside";
    case HostileTarget::Folder: return "folder";
    case HostileTarget::ReadOnly: return "read-only file";
    }
    return "?";
}

fs::path makeHostileTarget(HostileTarget kind, const fs::path& folder, const std::string& name)
{
    fs::create_directories(folder);
    const fs::path path = folder / name;
    switch (kind) {
    // Only root can make a device node, so any other user gets a FIFO instead.
    case HostileTarget::Device:
        // The same numbers as /dev/null: writing to it would lose nothing, replacing it would.
        if (::geteuid() == 0 ? ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0
                             : ::mkfifo(path.c_str(), 0666) != 0)
            throw std::runtime_error("cannot make " + path.string());
        break;
    case HostileTarget::LinkOutside: {
        // For folder /p/t and name a, the real file is /p/t-outside/a, beside the folder and not
        // in it, and /p/t/a links to it.
        const fs::path outside = folder.parent_path() / (folder.filename().string() + "-outside") / name;
        writeFile(outside, "a file outside the folder\n");
        fs::create_symlink(outside, path);
        break;
    }
    case HostileTarget::Folder:
        fs::create_directories(path);
        // A folder with a file inside shows whether a writer removed or replaced it.
        writeFile(path / "kept.txt", "kept\n");
        break;
    case HostileTarget::ReadOnly:
        writeFile(path, "read-only contents\n");
        // Mode 0444, with no write bit for anyone.
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        break;
    }
    return path;
}

const std::vector<HostileSource>& allHostileSources()
{
    static const std::vector<HostileSource> all{HostileSource::Fifo, HostileSource::DevZero, HostileSource::Folder,
                                                HostileSource::HugeSparse};
    return all;
}

std::string describe(HostileSource kind)
{
    switch (kind) {
    case HostileSource::Fifo: return "FIFO";
    case HostileSource::DevZero: return "/dev/zero";
    case HostileSource::Folder: return "folder";
    case HostileSource::HugeSparse: return "8 GB sparse file";
    }
    return "?";
}

fs::path makeHostileSource(HostileSource kind, const fs::path& folder, const std::string& name)
{
    fs::create_directories(folder);
    const fs::path path = folder / name;
    switch (kind) {
    case HostileSource::Fifo:
        if (::mkfifo(path.c_str(), 0666) != 0)
            throw std::runtime_error("cannot make " + path.string());
        break;
    // Nothing is created under name: the test gets the system's /dev/zero itself.
    case HostileSource::DevZero: return "/dev/zero";
    case HostileSource::Folder: fs::create_directories(path); break;
    case HostileSource::HugeSparse:
        writeFile(path, "");
        // 8 << 30 = 8589934592 bytes. Growing an empty file this way writes no data.
        fs::resize_file(path, std::uintmax_t(8) << 30);
        break;
    }
    return path;
}

PathSnapshot snapshot(const fs::path& path)
{
    PathSnapshot shot;
    struct stat info {};
    // A missing path gives a snapshot with exists false and nothing else set, so two missing paths
    // compare equal.
    if (::lstat(path.c_str(), &info) != 0)
        return shot;
    shot.exists = true;
    shot.device = info.st_dev;
    shot.inode = info.st_ino;
    shot.mode = info.st_mode;
    // A folder's size is left out. Its listing, recorded below, shows changes to its entries.
    shot.size = S_ISDIR(info.st_mode) ? 0 : info.st_size;
    // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
    shot.modified = (unsigned long long)info.st_mtim.tv_sec * 1000000000ull + info.st_mtim.tv_nsec;
    shot.rdev = info.st_rdev;
    if (S_ISREG(info.st_mode)) {
        shot.bytes = vantor::readWholeFile(path);
    } else if (S_ISLNK(info.st_mode)) {
        shot.linkText = fs::read_symlink(path).string();
        // The link text is resolved against the link's real folder. An absolute target replaces
        // that folder entirely under operator/. Only the first link is followed: the target is
        // itself recorded with lstat.
        shot.linked.push_back(snapshot(fs::canonical(path.parent_path()) / shot.linkText));
    } else if (S_ISDIR(info.st_mode)) {
        // A folder's sorted names are stored in linkText, one per line.
        for (const std::string& name : listFolder(path))
            shot.linkText += name + "\n";
    }
    return shot;
}

std::vector<std::string> listFolder(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace vantor::testing
