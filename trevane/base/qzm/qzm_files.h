// File handling of the module functions: finding a module by name (extension and case fall-backs,
// the module search path) and reading it into private memory.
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

// Reads a whole regular file of at most kMaxModuleFile bytes into a zero-filled heap block (freed
// with std::free); null for anything else, refused before a byte is read. The descriptor is closed
// before returning.
inline constexpr std::size_t kMaxModuleFile = std::size_t(256) << 20;
unsigned char* readModuleFile(const std::string& path, std::size_t* size);

} // namespace vantor::qzm
