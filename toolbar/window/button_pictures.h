// The pictures of the strip's cells: a program's icon file, else the icon its program file carries,
// else a stock picture drawn here; the drop-down and spacers have stock pictures.
#pragma once

#include "toolbar/core/client_collection.h"

#include <QPixmap>

#include <functional>
#include <optional>
#include <string>

namespace wexo {

// The icon a program file carries (ICO bytes), or nothing; `large` chooses the 32- over the 16-pixel
// entry.
using IconSource = std::function<std::optional<std::string>(const std::string& appPath, bool large)>;

// The file an `IconPath` names: a bare file name is looked for in the current folder, then beside
// the program file `appPath`; anything else is mapped as a Windows path. Empty when the file does
// not exist.
std::string iconFile(const std::string& iconPath, const std::string& appPath = {});

// A picture of `size` pixels square for the client's cell. Never null: a file that is no image, or
// one too large to read, gives the stock picture.
QPixmap buttonPicture(const ClientRecord& client, int size, const IconSource& icons);

// The stock picture of a program without an icon, and of the drop-down.
QPixmap stockProgramPicture(int size);
QPixmap stockMenuPicture(int size);

} // namespace wexo
