// Zipped images: image files delivered packed in zip archives beside the image file's own path.
// ExtractFromArchive finds the archive that should hold a file, by the hash of its name or by the
// "img" + two digits fall-back, and unpacks the file into the user's private extraction folder
// (what messages call "c:\temp"), trying a CGM drawing that is not there as a TIFF image.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace vantor::viewer {

// Receives one line per step of an extraction (the archive tried, each member attempt).
using ExtractTrace = std::function<void(const std::string& line)>;

// The archive number of a name: the characters before its first "." added up as signed bytes,
// AND 15.
int ArchiveHash(std::string_view name);

// The full native path of the extracted file in the extraction folder, or an empty text: no
// folder in `path`, no archive, the member in neither form, an extraction error. When the unzip
// library cannot be bound, shows "PCD Error: Failed to load Unzip DLL." and returns an empty text;
// the next call tries to load it again.
// The caller deletes the copy after use (ExtractedCopy does).
std::string ExtractFromArchive(const std::string& path, const ExtractTrace& trace = {});

// The private extraction folder: $runtimeDir/temp, mode 0700, emptied when the unzip library is
// bound: at the first extraction that finds it. Throws Error when it cannot be made private.
std::filesystem::path extractionFolder();

// Deletes an extracted copy when it goes out of scope, whatever happened to the picture built
// from it.
class ExtractedCopy {
public:
    explicit ExtractedCopy(std::string path) : m_path(std::move(path)) {}
    ExtractedCopy(const ExtractedCopy&) = delete;
    ExtractedCopy& operator=(const ExtractedCopy&) = delete;
    ~ExtractedCopy();
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace vantor::viewer
