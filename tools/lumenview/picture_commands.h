// lumenview's module picture commands: the picture records of a compiled module's code area,
// decoded as the viewer decodes them.
#pragma once

#include <QImage>

#include <string>

namespace lumenview {

// True for a name the control loads as a module (last three characters QZM, any case).
bool isModuleName(const std::string& file);

// --info: the decoded picture, one fact a line (viewer/picture_info.h). 0, or 1 when the file is no
// module the viewer opens.
int modulePictureInfo(const std::string& file);

// The picture painted in its own pixels from (0, 0) on white, large enough for its position and
// hotspots; a null image when the file is no module the viewer opens.
QImage modulePictureImage(const std::string& file);

// Whether file is a regular file within the readers' cap; else says why on stderr ("lumenview:
// FILE: not a regular file: it is a FIFO") and returns false, at once, never waiting on a FIFO.
bool readableFile(const std::string& file);

// Writes image as a PNG at out through the checked writer (a device, link, folder or read-only
// file named as out is refused and left as it was); false after saying why on stderr.
bool writePng(const QImage& image, const std::string& out);

// -o: writes modulePictureImage as a PNG. 0, or 1 when there is no picture or no PNG.
int renderModulePicture(const std::string& file, const std::string& out);

} // namespace lumenview
