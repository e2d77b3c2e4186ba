// Program icons for the toolbar's buttons: the icon a program file carries (the one its version
// record embeds, see vantor_version_record's ICON option), or the icon of an ".ico" file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace wexo {

// One image of an icon: its size in pixels and a one-image ".ico" file holding it (a picture of
// icon type, which QImage reads with the "ICO" format).
struct IconPicture {
    int width = 0;
    int height = 0;
    std::string icoFile;
};

// The icon at `index` of `file` (a program or library with an embedded icon, or an ".ico" file), in
// its large (32-pixel) or small (16-pixel) image: the image of exactly that size, else the nearest
// one (larger before smaller). Nothing when the file cannot be read, carries no icon or a damaged
// one, or has no icon at that index (a file carries one icon, at index 0).
std::optional<IconPicture> GetIconFromFile(const std::filesystem::path& file, int index, bool large);

// The window's icon source: the first icon of the program an AppPath names (Windows form or native,
// mapped with vantor::nativePath), as ".ico" bytes.
std::optional<std::string> ProgramIconBytes(const std::string& appPath, bool large);

// The same for the bytes of an ".ico" file.
std::optional<IconPicture> IconFromIcoData(const std::string& ico, bool large);

} // namespace wexo
