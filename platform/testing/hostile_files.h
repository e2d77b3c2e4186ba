// The paths that no writer may replace and no reader may wait on, made in a test's folder, and a
// snapshot to show that a refused write left a path exactly as it was.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vantor::testing {

// Targets a writer must refuse: a character device (a device node where the test runs as root,
// else a FIFO), a symbolic link to a file outside the folder, a folder and a read-only file.
enum class HostileTarget { Device, LinkOutside, Folder, ReadOnly };
const std::vector<HostileTarget>& allHostileTargets();
std::string describe(HostileTarget kind);
// Makes `folder/name` as kind (the link's target goes into a sibling folder "outside").
std::filesystem::path makeHostileTarget(HostileTarget kind, const std::filesystem::path& folder,
                                        const std::string& name);

// Sources a reader must refuse at once: a FIFO with no writer, /dev/zero, a folder and a sparse
// file larger than any reader takes (8 GB, no blocks used).
enum class HostileSource { Fifo, DevZero, Folder, HugeSparse };
const std::vector<HostileSource>& allHostileSources();
std::string describe(HostileSource kind);
std::filesystem::path makeHostileSource(HostileSource kind, const std::filesystem::path& folder,
                                        const std::string& name);

// What a path is, inode for inode and byte for byte (a link's target too); equal snapshots mean
// nothing was replaced, rewritten or removed.
struct PathSnapshot {
    bool exists = false;
    unsigned long long device = 0, inode = 0, mode = 0, size = 0, modified = 0, rdev = 0;
    std::string bytes;                // a regular file's contents
    std::string linkText;             // a symbolic link's text
    std::vector<PathSnapshot> linked; // what a symbolic link leads to
    bool operator==(const PathSnapshot&) const = default;
};
PathSnapshot snapshot(const std::filesystem::path& path);

// The names in folder (not recursive), sorted.
std::vector<std::string> listFolder(const std::filesystem::path& folder);

} // namespace vantor::testing
