/*
 * Builds shared test inputs. These are an EMF of a filled red 40-unit square, a 20 by 10 24-bit
 * TIFF that is blue left and green right, a picture module written to disk, and a hotspot record
 * with fonts, hollow styles and text sizes set.
 */
#include "picture_fixtures.h"

#include "tiff_writer.h"

#include "gdi/dc.h"
#include "gdi/metafile/rtemf.h"

#include <stdexcept>

namespace vantor::viewer::testing {

std::vector<std::uint8_t> redSquareEmf()
{
    gdi::CRTEMF recorder;
    gdi::Dc& dc = *recorder.dc();
    dc.selectBrush(gdi::Brush::solid(gdi::rgb(255, 0, 0)));
    dc.selectPen(gdi::Pen{gdi::PS_SOLID, 1, gdi::rgb(255, 0, 0)});
    dc.rectangle(0, 0, 40, 40);
    const gdi::Metafile metafile = recorder.GetPicture();
    return {metafile.bytes().begin(), metafile.bytes().end()};
}

std::vector<std::uint8_t> twoColourTiff()
{
    TiffLayout layout;
    layout.width = 20;
    layout.height = 10;
    layout.bits = 24;
    layout.rowsPerStrip = 10;
    // The first ten columns are blue and the rest green, which the tests check at x 2 and x 17.
    layout.pixel = [](std::uint32_t x, std::uint32_t) { return x < 10 ? Rgb{0, 0, 255} : Rgb{0, 255, 0}; };
    const std::string bytes = writeTiff(layout);
    return {bytes.begin(), bytes.end()};
}

std::filesystem::path writeModule(const std::filesystem::path& path, const records::Bytes& code)
{
    std::filesystem::create_directories(path.parent_path());
    // Throws instead of returning a code, so a failed write stops the calling test's setup.
    if (records::writePictureModule(path.string(), code) != 0)
        throw std::runtime_error("cannot write the module " + path.string());
    return path;
}

records::HotspotRecord hotspotRecord(const std::string& id, std::int32_t x, std::int32_t y, std::int32_t width,
                                     std::int32_t height, std::uint8_t subId)
{
    records::HotspotRecord r;
    r.subId = subId;
    r.left = x;
    r.top = y;
    r.width = width;
    r.height = height;
    r.id = id;
    r.displayText = id;
    r.selectedFont = r.deselectedFont = "Arial";
    r.selected.brushStyle = r.deselected.brushStyle = 1; // hollow
    r.selected.penColour = 0x0000FF;                     // red
    r.deselected.penColour = 0xFF0000;                   // blue
    r.selected.textSize = r.deselected.textSize = 40;
    return r;
}

} // namespace vantor::viewer::testing
