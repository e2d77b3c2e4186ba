// Writing a picture or printout that a user named: through the checked writer, so that a device,
// link, folder or read-only file named as the output is refused and left as it was, and a failed
// write never leaves half a file under the name.
#pragma once

#include <filesystem>
#include <string>

class QImage;

namespace vantor::qtui {

// Encodes image in format ("PNG") and puts it at file. Throws vantor::Error naming file.
void writeImageFile(const QImage& image, const std::filesystem::path& file, const char* format);

// Moves a file this program wrote in a folder of its own (a printout written by the printer
// service) to file, through the checked writer; the scratch file is removed either way. Throws
// vantor::Error naming file.
void moveScratchFile(const std::filesystem::path& scratch, const std::filesystem::path& file);

// A folder of this run's own for scratch files ($TMPDIR/NAME-XXXXXX, mode 0700), removed with
// everything in it when the object goes. path() is empty when it could not be made.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace vantor::qtui
