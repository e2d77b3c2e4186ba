// lumenview's enhanced and Windows metafile commands.
#pragma once

#include <QImage>

#include <string>

namespace lumenview {

// True for a name the control loads as a metafile (last three characters EMF or WMF, any case).
bool isMetafileName(const std::string& file);

// --info: one "name<TAB>value" line per field: type (EMF or WMF), frame (left top right bottom,
// hundredths of a millimetre), pixels (width height at the screen's scale), records, then one
// "skipped<TAB>type<TAB>count" line per record type left out. 0, or 1 when there is no picture.
int metafileInfo(const std::string& file);

// The picture fitted (same scale on both axes, centred) into width x height on white; when width is
// 0, its own pixel size, or one reduced in proportion to at most 4096 x 4096 pixels for a larger
// picture (a note on standard error gives both sizes). A null image when there is no picture.
QImage metafileImage(const std::string& file, int width, int height);

// -o: renders the picture as metafileImage does and writes a PNG. 0, or 1 when there is no picture or no PNG.
int renderMetafile(const std::string& file, const std::string& out, int width, int height);

} // namespace lumenview
