/*
 * Encodes pictures in memory and moves scratch files to the name a user gave, both ending in
 * writeFileAtomically so the target gets the whole content or is left as it was. ScratchFolder
 * makes a private temporary folder for such files and deletes it, with everything in it, when the
 * object is destroyed.
 */
#include "qtui/image_file.h"

#include "base/atomic_file.h"
#include "base/error.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace vantor::qtui {

void writeImageFile(const QImage& image, const std::filesystem::path& file, const char* format)
{
    checkReplaceableTarget(file); // before the work of encoding
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A null image is refused before save is tried, and a failed encode throws EINVAL naming the
    // target, so nothing has been written to file.
    if (image.isNull() || !image.save(&buffer, format))
        throw Error(EINVAL, std::string("the picture cannot be encoded as ") + format, file.string());
    writeFileAtomically(file, std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

void moveScratchFile(const std::filesystem::path& scratch, const std::filesystem::path& file)
{
    std::string bytes;
    try {
        bytes = readWholeFile(scratch);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(scratch, ignored);
        throw;
    }
    // The scratch file is removed before the write, so it is gone even when writeFileAtomically
    // throws; a failed read removes it too and rethrows the same exception.
    std::error_code ignored;
    std::filesystem::remove(scratch, ignored);
    writeFileAtomically(file, bytes);
}

ScratchFolder::ScratchFolder(const std::string& name)
{
    std::error_code failed;
    // mkdtemp replaces the trailing XXXXXX in place, so pattern becomes the created folder's path;
    // a temp-directory error or a mkdtemp failure leaves m_path empty.
    std::string pattern = (std::filesystem::temp_directory_path(failed) / (name + "-XXXXXX")).string();
    if (!failed && ::mkdtemp(pattern.data()) != nullptr)
        m_path = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ignored);
}

} // namespace vantor::qtui
