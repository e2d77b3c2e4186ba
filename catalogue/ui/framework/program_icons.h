// The icons the program carries itself (not the language bundles): 1200, the notes button of the
// illustration page, and 1201, its "show all lines" button; and the toolbar pictures of the
// catalogue's own commands.
#pragma once

#include <QIcon>

namespace kvo::ui {

inline constexpr int kNotesIcon = 1200;
inline constexpr int kAllLinesIcon = 1201;

// The icon, or a null icon for another id.
QIcon programIcon(int id);

// The program's own picture for a toolbar command of its own that no desktop theme icon fits
// (the language, vehicle, section, pick-list, details and hide commands), or a null icon.
QIcon commandIcon(int commandId);

} // namespace kvo::ui
