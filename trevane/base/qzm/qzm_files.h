// File handling of the module functions: finding a module by name (extension and case fall-backs,
// the module search path), reading it into private memory, and writing a module through a
// temporary file that is renamed over the target.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vantor::qzm {

// The directory part of a path (up to and including its last "/" or "\"), the name without its
// extension, and the extension (what follows the last "." of the name part; empty without one).
struct PathParts {
    std::string directory;
    std::string name;
    std::string extension;
    bool hasDot = false;
};
PathParts splitPath(const std::string& path);

// The path of an existing file: the path itself, else the path with each missing component
// matched without regard to case (files made on Windows mix cases). Empty when there is none.
std::optional<std::string> findExisting(const std::string& path);

// The path QZM_OpenModule reads: the name, else the name with its extension replaced by "qzm",
// else that file name in the first directory of the module search path that holds it.
std::optional<std::string> locateModule(const std::string& name);

// Reads a whole regular file into a zero-filled heap block (freed with std::free). The
// descriptor is closed before returning.
unsigned char* readModuleFile(const std::string& path, std::size_t* size);

// Creates a temporary file beside `target`; returns its descriptor (or -1) and its path.
int createTemporary(const std::string& target, std::string* tempPath);

// Writes the bytes to the descriptor, flushes and closes it and renames the temporary over the
// target. On failure the temporary is removed and the target left as it was; returns false.
bool commitTemporary(int fd, const std::string& tempPath, const std::string& target, const unsigned char* bytes,
                     std::size_t size);

} // namespace vantor::qzm
