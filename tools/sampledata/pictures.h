// Which picture each section of the small sample gets, where it lies, and the writers of the
// pictures that are not module pictures (TIFFs, the external images a module picture names, BMP and
// DIB files for the viewer's own use). Everything here is written from fixed data: the same sample
// gives the same bytes on every run.
#pragma once

#include "viewer/picture_records.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sampledata {

enum class PictureKind {
    Module,               // a sketch and one call-out hotspot per position
    ModuleWithExternal,   // the same, with external images found through "Image Paths"
    TiffBilevelG4,        // 1-bit, CCITT group 4
    TiffPaletteLzw,       // 8-bit with a palette, LZW
    TiffRgb,              // 24-bit RGB, uncompressed
    Cgm,                  // a CGM drawing with call-out groups
    CgmInHashArchive,     // the drawing zipped in the archive named by the hash of its name
    CgmInNumberedArchive, // the drawing zipped in the "img" + two digits archive
    TiffInArchive,        // a CGM name whose archive holds only a TIF of that name
    Missing,              // the section's image number names no file
};

// The image number that the sample gives "BLANK" (no picture on purpose), as catalogue, group and
// section, and the image number whose picture is left out.
struct SectionKey {
    int catalogue, group, section;
};
inline constexpr SectionKey kBlankSection{3, 10, 2};
inline constexpr const char* kMissingImage = "I0310001";
// The folder below the image path that "Image Paths" names, holding the external images.
inline constexpr const char* kExternalFolder = "EXTERN";
inline constexpr const char* kImagePaths = "C:\\TOVI\\KVO\\IMAGES\\EXTERN";

PictureKind pictureKind(const std::string& imageNumber);
// The files (relative to the image path) of an image number's picture: the catalogue's own folder
// "KVO\<two characters>\" for catalogue 1, "YRN\" and the common folder for catalogue 5 (the second
// edition's), the common "<two characters>\" for the others; one name is written in lower case.
// Empty for the missing picture.
std::vector<std::filesystem::path> pictureFiles(const std::string& imageNumber);

// Gives the sample's "BLANK" section its image number, before the second edition shares the file.
void markBlankSections(const std::filesystem::path& catalogueFile);

// A TIFF of the given kind, `variant` moving its drawing. Throws vantor::Error.
void writeTiffPicture(const std::filesystem::path& file, PictureKind kind, int variant);
// The bytes of such a TIFF, made in a temporary beside `scratch` that is removed again (`scratch`
// itself is never written). Throws vantor::Error.
std::vector<std::uint8_t> tiffPictureBytes(const std::filesystem::path& scratch, PictureKind kind, int variant);

// A section's CGM drawing (see drawings.cpp), `variant` moving its sketch.
std::vector<std::uint8_t> cgmDrawing(const std::vector<std::string>& positions, int variant);
// Writes the drawing of a CGM kind at `file`: the drawing itself, or an empty file of its name and
// the archive beside it that holds the drawing (or, for TiffInArchive, a TIF of the name). Throws
// vantor::Error.
void writeCgmPicture(const std::filesystem::path& file, PictureKind kind, const std::vector<std::string>& positions,
                     int variant);

// The external images (placeable WMF, plain WMF, EMF, TIF and a module) in imageDir/EXTERN, and a
// BMP and a DIB beside the common pictures (imageDir/I0/SAMPLE.BMP and SAMPLE.DIB).
void writeExternalImages(const std::filesystem::path& imageDir);
// The external image records of the module picture that names them.
void addExternalImages(vantor::viewer::records::StreamWriter& w);

// The fill colour (0x00BBGGRR) of the n-th hotspot of a picture: no two of one picture alike, and
// none grey, white or black, so a hotspot can be found on a screen grab by its colour.
std::uint32_t hotspotFill(std::size_t n);

} // namespace sampledata
