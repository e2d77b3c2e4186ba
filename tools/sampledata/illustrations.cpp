// The sections' illustrations: one picture per section of the small sample where the illustration
// page looks for it (see pictures.h for the formats and folders); a module picture holds an
// exploded-view sketch as an embedded metafile and one call-out hotspot per position of the
// section's part lines, whose ID and text are the position, so that a touched call-out selects its
// lines and a selected line lights its call-out.
#include "sample_generator.h"
#include "pictures.h"

#include "viewer/picture_records.h"

#include "base/error.h"
#include "gdi/dc.h"
#include "gdi/metafile/emf_writer.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace sampledata {

namespace {

namespace rec = vantor::viewer::records;

// A housing, a shaft through it, a flange and a few bolts, varied by the section's number; drawn
// for a fixed reference screen so that the file is the same wherever it is written.
std::vector<std::uint8_t> sketch(int variant)
{
    using namespace vantor::gdi;
    EmfRecorder recorder;
    {
        Dc dc(recorder);
        dc.selectPen(Pen{PS_SOLID, 2, rgb(40, 40, 40)});
        dc.selectBrush(Brush::solid(rgb(225, 230, 235)));
        const int shift = (variant % 5) * 10;
        dc.rectangle(60 + shift, 60, 260 + shift, 200); // housing
        dc.ellipse(120 + shift, 90, 200 + shift, 170);  // bore
        dc.selectBrush(Brush::solid(rgb(190, 200, 210)));
        dc.rectangle(20, 120, 360, 140);         // shaft
        dc.roundRect(280, 70, 320, 190, 12, 12); // flange
        dc.selectBrush(Brush::solid(rgb(120, 120, 120)));
        for (int i = 0; i < 3 + variant % 3; ++i)
            dc.ellipse(290, 80 + i * 30, 310, 100 + i * 30); // bolts
        dc.selectPen(Pen{PS_DASH, 1, rgb(90, 90, 90)});
        dc.moveTo(10, 130);
        dc.lineTo(370, 130); // centre line
    }
    const Metafile m = recorder.writer().finish(DeviceMetrics{}, std::nullopt, u"Vantor Ltd.\0sample\0\0");
    return {m.bytes().begin(), m.bytes().end()};
}

rec::Bytes picture(const std::vector<std::string>& positions, int variant, bool withExternal)
{
    rec::StreamWriter w;
    w.embedded(rec::kEmf, 0, 0, 1200, 800, sketch(variant)); // 120 x 80 mm
    w.beginBlock();
    if (withExternal)
        addExternalImages(w);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        rec::HotspotRecord h;
        h.shape = 1; // ellipse
        h.left = 80 + std::int32_t(i % 10) * 105;
        h.top = 40 + std::int32_t(i / 10 % 7) * 105;
        h.width = h.height = 80;
        h.id = h.displayText = positions[i];
        h.selectedFont = h.deselectedFont = "Arial";
        h.deselected.brushColour = hotspotFill(i); // a fill of its own, blue ring, black number
        h.deselected.penWidth = 1;
        h.deselected.penColour = 0xFF0000;
        h.deselected.textSize = 40;
        h.selected = h.deselected;
        h.selected.brushColour = 0x0000FF; // red fill, white bold number
        h.selected.textColour = 0xFFFFFF;
        h.selected.textStyle = 1;
        w.hotspot(h);
    }
    w.endBlock();
    w.end();
    return w.bytes();
}

} // namespace

long writeIllustrations(const std::filesystem::path& catalogueFile, const std::filesystem::path& imageDir)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(catalogueFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw vantor::Error(EIO, "cannot read the catalogue for its illustrations", catalogueFile.string());
    }
    // The positions of each image's lines, each once, in line order.
    std::map<std::string, std::vector<std::string>> positions;
    sqlite3_stmt* query = nullptr;
    // Sections without lines (those numbered above 10000) get a sketch without call-outs.
    const char* sql =
        "SELECT s.IMAGE_NO, t.POSITION FROM SECTION s LEFT JOIN TEXTLINE t ON t.CATALOGUE_NO = s.CATALOGUE_NO "
        "AND t.GROUP_NO = s.GROUP_NO AND t.SECTION_NO = s.SECTION_NO "
        "ORDER BY s.IMAGE_NO, t.LINE_NO";
    if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) == SQLITE_OK) {
        while (sqlite3_step(query) == SQLITE_ROW) {
            const auto* image = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
            const auto* pos = reinterpret_cast<const char*>(sqlite3_column_text(query, 1));
            if (!image)
                continue;
            auto& list = positions[image];
            if (!pos || !*pos)
                continue;
            if (std::find(list.begin(), list.end(), pos) == list.end())
                list.emplace_back(pos);
        }
    }
    sqlite3_finalize(query);
    sqlite3_close(db);

    // The module writer stamps each module's header with the time unless SOURCE_DATE_EPOCH fixes
    // it: the sample's pictures carry 2000-01-01 so that every run writes the same bytes.
    ::setenv("SOURCE_DATE_EPOCH", "946684800", 1);
    long written = 0;
    for (const auto& [image, list] : positions) {
        if (image.size() < 3)
            continue;
        const PictureKind kind = pictureKind(image);
        for (const auto& relative : pictureFiles(image)) {
            const auto file = imageDir / relative;
            std::filesystem::create_directories(file.parent_path());
            if (kind == PictureKind::Module || kind == PictureKind::ModuleWithExternal) {
                const auto bytes = picture(list, int(written), kind == PictureKind::ModuleWithExternal);
                if (const int status = rec::writePictureModule(file.string(), bytes); status != 0)
                    throw vantor::Error(EIO, "cannot write the illustration", file.string());
            } else if (kind == PictureKind::TiffBilevelG4 || kind == PictureKind::TiffPaletteLzw ||
                       kind == PictureKind::TiffRgb) {
                writeTiffPicture(file, kind, int(written));
            } else {
                writeCgmPicture(file, kind, list, int(written));
            }
        }
        ++written;
    }
    writeExternalImages(imageDir);
    return written;
}

} // namespace sampledata
