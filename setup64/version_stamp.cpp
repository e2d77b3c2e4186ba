/*
 * Gives the text stamp of a file: the four parts of its version record when it has one, else its
 * local modification time. A path that cannot be converted, a failed stat or a failed time
 * conversion gives an empty stamp.
 */
#include "version_stamp.h"

#include "base/error.h"
#include "path/path.h"
#include "version/version.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

namespace rendex {

std::string GetVersionStamp(std::string_view path)
{
    std::filesystem::path native;
    try {
        native = vantor::nativePath(path);
    } catch (const vantor::Error&) {
        return {};
    }
    if (const auto record = vantor::version::readVersionRecord(native)) {
        const auto& f = record->fixed;
        char text[32];
        // Six-digit padding lets a byte comparison order the numbers: 000010 sorts after 000009,
        // where 10 would sort before 9.
        std::snprintf(text, sizeof text, "%06u.%06u.%06u.%06u", f.fileVersionMS >> 16, f.fileVersionMS & 0xFFFFu,
                      f.fileVersionLS >> 16, f.fileVersionLS & 0xFFFFu);
        return text;
    }
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0)
        return {};
    std::tm local{};
    const std::time_t modified = st.st_mtime;
    if (!::localtime_r(&modified, &local))
        return {};
    char text[16];
    std::strftime(text, sizeof text, "%y%m%d%H%M%S", &local);
    return text;
}

} // namespace rendex
