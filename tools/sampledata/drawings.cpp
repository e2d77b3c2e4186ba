// The sample's CGM drawings and zipped drawings. A drawing shows the section's sketch and one
// call-out group "IsoO<N>" per position, named by the position and filled with a colour of its own;
// every third call-out has a leader mark in a group named by the position and "x" (the viewer's
// second table), and the title block is a group with an empty name, which is no call-out. Zipped
// drawings lie in archives beside an empty file of the drawing's name, which the catalogue's file
// search needs; entries carry a fixed time so that every run writes the same bytes.
#include "pictures.h"

#include "viewer/archive_extract.h"
#include "viewer/cgm/cgm_writer.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "memory_zip.h"

#include <zip.h>

#include <string>
#include <string_view>

namespace sampledata {

namespace {

namespace cgm = vantor::viewer::cgm;

cgm::Rgb rgbOf(std::uint32_t colourRef)
{
    return {std::uint8_t(colourRef), std::uint8_t(colourRef >> 8), std::uint8_t(colourRef >> 16)};
}

void characterHeight(cgm::CgmWriter& w, int height)
{
    std::vector<std::uint8_t> data;
    cgm::CgmWriter::putInt16(data, height);
    w.element(5, 15, data);
}

// 1200 x 800 drawing units, y upward: a housing, a shaft and a flange moved right by the variant.
void drawingSketch(cgm::CgmWriter& w, int variant)
{
    const int shift = (variant % 5) * 20;
    w.interiorStyle(cgm::InteriorStyle::Solid);
    w.edgeVisible(true);
    w.lineColour({40, 40, 40});
    w.fillColour({225, 230, 235});
    w.rectangle({double(120 + shift), 200}, {double(620 + shift), 600}); // housing
    w.fillColour({190, 200, 210});
    w.rectangle({40, 370}, {1160, 430});                                 // shaft
    w.rectangle({double(700 + shift), 240}, {double(780 + shift), 560}); // flange
    w.polyline({{20, 400}, {1180, 400}});                                // centre line
}

void writeDrawingFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    vantor::writeFileAtomically(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// An archive of one member, stored with the time 2000-01-01 00:00 in DOS form. Packed in memory and
// written through the checked writer, as any other file of the sample.
void writeDrawingArchive(const std::filesystem::path& archive, const std::string& member,
                         const std::vector<std::uint8_t>& bytes)
{
    std::string packed;
    try {
        MemoryZip zip;
        zip_t* z = zip.archive();
        zip_source_t* source = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        const zip_int64_t index = source ? zip_file_add(z, member.c_str(), source, ZIP_FL_ENC_CP437) : -1;
        if (index < 0)
            zip_source_free(source);
        constexpr zip_uint16_t kDosTime = 0, kDosDate = (2000 - 1980) << 9 | 1 << 5 | 1;
        if (index < 0 || zip_file_set_dostime(z, zip_uint64_t(index), kDosTime, kDosDate, 0) != 0 ||
            zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 9) != 0)
            throw vantor::Error(EIO, "cannot add the drawing: " + zip.lastError());
        packed = zip.finish();
    } catch (const vantor::Error& e) {
        throw vantor::Error(EIO, "cannot write the drawing archive (" + e.message() + ")", archive.string());
    }
    vantor::writeFileAtomically(archive, packed);
}

// The archive the viewer looks in first for a name ("<hash>.zip" in the file's folder).
std::string hashArchive(const std::string& image)
{
    char name[8];
    std::snprintf(name, sizeof name, "%02X.zip", unsigned(vantor::viewer::ArchiveHash(image)));
    return name;
}

} // namespace

std::vector<std::uint8_t> cgmDrawing(const std::vector<std::string>& positions, int variant)
{
    cgm::CgmWriter w("sample");
    w.beginPicture("Sheet 1", 0, 0, 1200, 800);
    drawingSketch(w, variant);
    characterHeight(w, 36);
    auto centre = [](std::size_t i) {
        return cgm::Point{double(120 + int(i % 10) * 105), double(720 - int(i / 10 % 7) * 105)};
    };
    int group = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const cgm::Point c = centre(i);
        w.beginGroup("IsoO" + std::to_string(group++));
        w.groupName(positions[i]);
        w.fillColour(rgbOf(hotspotFill(i)));
        w.lineColour({0, 0, 255});
        w.circle(c, 40);
        w.textColour({0, 0, 0});
        w.text({c.x - 14 * double(positions[i].size()), c.y - 12}, positions[i]);
        w.endGroup();
    }
    // Leader marks between the call-outs: white until their call-out is chosen.
    for (std::size_t i = 2; i < positions.size(); i += 3) {
        const cgm::Point c = centre(i);
        w.beginGroup("IsoO" + std::to_string(group++));
        w.groupName(positions[i] + "x");
        w.fillColour({0, 0, 0});
        w.rectangle({c.x + 45, c.y - 8}, {c.x + 60, c.y + 8});
        w.endGroup();
    }
    w.beginGroup("IsoO" + std::to_string(group++));
    w.groupName("");
    w.fillColour({255, 255, 255});
    w.lineColour({40, 40, 40});
    w.rectangle({980, 6}, {1194, 44});
    w.textColour({40, 40, 40});
    // 28 units high the caption is 181 wide (Helvetica's advances): it ends at 1171, inside its
    // box and the sheet, where the call-outs' height (36) took it past the sheet's edge (1200).
    characterHeight(w, 28);
    w.text({990, 14}, "Vantor sample");
    w.endGroup();
    w.endPicture();
    return w.finish();
}

void writeCgmPicture(const std::filesystem::path& file, PictureKind kind, const std::vector<std::string>& positions,
                     int variant)
{
    const std::string image = file.stem().string();
    const std::filesystem::path folder = file.parent_path();
    if (kind == PictureKind::Cgm) {
        writeDrawingFile(file, cgmDrawing(positions, variant));
        return;
    }
    // The catalogue tests only that a file of the name exists; the viewer takes the archive's copy.
    writeDrawingFile(file, {});
    switch (kind) {
    case PictureKind::CgmInHashArchive:
        writeDrawingArchive(folder / hashArchive(image), image + ".CGM", cgmDrawing(positions, variant));
        break;
    case PictureKind::CgmInNumberedArchive: {
        // "img" and the two characters after the first three of the name; the viewer turns to it
        // only when the hash archive is missing (the sample's other archives have other hashes).
        writeDrawingArchive(folder / ("img" + image.substr(3, 2) + ".zip"), image + ".CGM",
                            cgmDrawing(positions, variant));
        break;
    }
    case PictureKind::TiffInArchive: {
        const auto bytes = tiffPictureBytes(folder / (image + ".staged.tif"), PictureKind::TiffRgb, variant);
        writeDrawingArchive(folder / hashArchive(image), image + ".TIF", bytes);
        break;
    }
    default: throw vantor::Error(EINVAL, "not a drawing", file.string());
    }
}

} // namespace sampledata
