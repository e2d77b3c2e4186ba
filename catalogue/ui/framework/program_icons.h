// The icons the program carries itself (not the language bundles): 1200, the notes button of the
// illustration page, and 1201, its "show all lines" button.
#pragma once

#include <QIcon>

namespace kvo::ui {

inline constexpr int kNotesIcon = 1200;
inline constexpr int kAllLinesIcon = 1201;

// The icon, or a null icon for another id.
QIcon programIcon(int id);

} // namespace kvo::ui
