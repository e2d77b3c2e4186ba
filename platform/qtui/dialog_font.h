// The dialog font of the suite's windows. The window templates are laid out in dialog units of
// the bundles' dialog font ("MS Sans Serif" 8); the windows must draw their text in a face of the
// same metrics, or texts outgrow the rectangles they were given. The face goes through the
// drawing layer's mapping of Windows faces (gdi/face_mapping.h), the same the device contexts use.
//
// Usage: a program calls installDialogFont() once its QApplication exists (every window and
// message box then inherits the font); a program whose resources name another dialog font calls
// it again with that face when it has loaded them.
#pragma once

#include <QFont>

#include <string>

namespace vantor::qtui {

inline constexpr const char* kDefaultDialogFace = "MS Sans Serif";
inline constexpr int kDefaultDialogPoints = 8;

// The font for a Windows face and point size, the face mapped to its metric-compatible family.
QFont dialogFont(const std::string& face, int points);

// A window font given as Windows gives one: a face, a height in pixels (negative: the glyphs' em
// height; positive: the cell height, ascent plus descent) and a weight (400 normal, 700 bold).
QFont windowsFont(const std::string& face, int height, int weight);

// Makes dialogFont(face, points) the application's default font (QApplication::setFont).
void installDialogFont(const std::string& face = kDefaultDialogFace, int points = kDefaultDialogPoints);

} // namespace vantor::qtui
