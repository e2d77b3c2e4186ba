// The sample's picture plan and the writers of its TIFFs, external images, BMP and DIB files.
#include "pictures.h"

#include "base/atomic_file.h"
#include "base/checked_file.h"
#include "base/error.h"
#include "gdi/dc.h"
#include "gdi/metafile/emf_writer.h"

#include <sqlite3.h>
#include <tiffio.h>

#include <cstdio>
#include <string_view>

namespace sampledata {

namespace {

namespace rec = vantor::viewer::records;

using Bytes = std::vector<std::uint8_t>;

void le16(Bytes& b, std::uint16_t v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}

void le32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

void writePictureBytes(const std::filesystem::path& file, const Bytes& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    vantor::writeFileAtomically(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The drawing the raster pictures share: 0 background, 1 outline, 2 housing, 3 shaft, in a
// w x h picture, moved right by the variant.
int rasterClass(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h, int variant)
{
    const int ix = int(x), iy = int(y), shift = (variant % 5) * 8;
    const int left = int(w) / 6 + shift, right = int(w) * 2 / 3 + shift, top = int(h) / 4, bottom = int(h) * 3 / 4;
    const int cx = (left + right) / 2, cy = int(h) / 2, r = int(h) / 6;
    const int d2 = (ix - cx) * (ix - cx) + (iy - cy) * (iy - cy);
    if (std::abs(d2 - r * r) < 2 * r)
        return 1; // bore
    if (iy >= cy - 4 && iy <= cy + 4 && ix >= 8 && ix < int(w) - 8)
        return (iy == cy - 4 || iy == cy + 4) ? 1 : 3; // shaft
    if (ix >= left && ix <= right && iy >= top && iy <= bottom)
        return (ix == left || ix == right || iy == top || iy == bottom) ? 1 : 2; // housing
    return 0;
}

// One picture, pixels by class: bilevel gives black for outlines only. Written at `scratch`, a
// checked writer's temporary (libtiff opens files by name); errors name `file`.
void encodeTiff(const std::filesystem::path& scratch, const std::filesystem::path& file, std::uint32_t w,
                std::uint32_t h, int bits, std::uint16_t compression, int variant)
{
    TIFF* tif = TIFFOpen(scratch.c_str(), "wl");
    if (!tif)
        throw vantor::Error(EIO, "cannot write the TIFF picture", file.string());
    const std::uint16_t samples = bits == 24 ? 3 : 1;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(bits == 1 ? 1 : 8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 std::uint16_t(bits == 1   ? PHOTOMETRIC_MINISWHITE
                               : bits == 8 ? PHOTOMETRIC_PALETTE
                                           : PHOTOMETRIC_RGB));
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 100.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 100.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, std::uint16_t(RESUNIT_INCH));
    // The classes' colours: white, dark grey, light blue-grey, mid grey.
    static constexpr std::uint8_t colours[4][3] = {{255, 255, 255}, {40, 40, 40}, {200, 215, 235}, {150, 160, 170}};
    std::vector<std::uint16_t> red(256, 0), green(256, 0), blue(256, 0);
    for (std::size_t i = 0; i < 4; ++i) {
        red[i] = std::uint16_t(colours[i][0] * 257);
        green[i] = std::uint16_t(colours[i][1] * 257);
        blue[i] = std::uint16_t(colours[i][2] * 257);
    }
    if (bits == 8)
        TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, bits == 1 ? h : 32u);
    const std::size_t rowBytes = bits == 1 ? (w + 7) / 8 : std::size_t(w) * samples;
    std::vector<std::uint8_t> row(rowBytes);
    for (std::uint32_t y = 0; y < h; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (std::uint32_t x = 0; x < w; ++x) {
            const int c = rasterClass(x, y, w, h, variant);
            if (bits == 1) {
                if (c == 1 || c == 3)
                    row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
            } else if (bits == 8) {
                row[x] = std::uint8_t(c);
            } else {
                for (int s = 0; s < 3; ++s)
                    row[3 * x + std::size_t(s)] = colours[c][s];
            }
        }
        if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) {
            TIFFClose(tif);
            throw vantor::Error(EIO, "cannot write the TIFF picture", file.string());
        }
    }
    TIFFClose(tif);
}

void writeTiff(const std::filesystem::path& file, std::uint32_t w, std::uint32_t h, int bits, std::uint16_t compression,
               int variant)
{
    std::filesystem::create_directories(file.parent_path());
    vantor::FileReplacement replacement(file);
    encodeTiff(replacement.temporary(), file, w, h, bits, compression, variant);
    replacement.commit();
}

struct TiffShape {
    std::uint32_t width, height;
    int bits;
    std::uint16_t compression;
};

TiffShape tiffShape(PictureKind kind, const std::filesystem::path& file)
{
    switch (kind) {
    case PictureKind::TiffBilevelG4: return {768, 512, 1, COMPRESSION_CCITTFAX4};
    case PictureKind::TiffPaletteLzw: return {384, 256, 8, COMPRESSION_LZW};
    case PictureKind::TiffRgb: return {192, 128, 24, COMPRESSION_NONE};
    default: throw vantor::Error(EINVAL, "not a TIFF picture", file.string());
    }
}

// A WMF drawing a framed rectangle and an ellipse in a 200 x 100 window; `placeable` puts the
// placeable header (bounds 0, 0, 200, 100 at 1440 units an inch) before it.
Bytes wmf(bool placeable)
{
    Bytes records;
    auto record = [&records](std::uint16_t function, std::initializer_list<std::uint16_t> params) {
        le32(records, std::uint32_t(3 + params.size()));
        le16(records, function);
        for (const std::uint16_t p : params)
            le16(records, p);
    };
    record(0x020C, {100, 200});        // SETWINDOWEXT (y, x)
    record(0x041B, {90, 190, 10, 10}); // RECTANGLE (bottom, right, top, left)
    record(0x0418, {80, 120, 20, 80}); // ELLIPSE
    record(0x0000, {});                // EOF
    Bytes out;
    if (placeable) {
        Bytes header;
        le32(header, 0x9AC6CDD7u);
        le16(header, 0);
        for (const std::uint16_t v : {0, 0, 200, 100})
            le16(header, v);
        le16(header, 1440);
        le32(header, 0);
        std::uint16_t sum = 0;
        for (std::size_t i = 0; i < header.size(); i += 2)
            sum ^= std::uint16_t(header[i] | header[i + 1] << 8);
        le16(header, sum);
        out = header;
    }
    le16(out, 1);
    le16(out, 9);
    le16(out, 0x0300);
    le32(out, std::uint32_t((18 + records.size()) / 2));
    le16(out, 0);
    le32(out, 7);
    le16(out, 0);
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

Bytes solidEmf(vantor::gdi::ColorRef colour)
{
    using namespace vantor::gdi;
    EmfRecorder recorder;
    {
        Dc dc(recorder);
        dc.fillRect({0, 0, 100, 60}, Brush::solid(colour));
    }
    const Metafile m = recorder.writer().finish(DeviceMetrics{}, std::nullopt, u"Vantor Ltd.\0part\0\0");
    return {m.bytes().begin(), m.bytes().end()};
}

// A 32 x 16 24-bit bitmap file: red on the left half, blue on the right.
Bytes bitmapFile()
{
    const std::uint32_t w = 32, h = 16, stride = w * 3, size = stride * h;
    Bytes b{'B', 'M'};
    le32(b, 54 + size);
    le32(b, 0);
    le32(b, 54);
    le32(b, 40);
    le32(b, w);
    le32(b, h);
    le16(b, 1);
    le16(b, 24);
    le32(b, 0);
    le32(b, size);
    le32(b, 3780);
    le32(b, 3780);
    le32(b, 0);
    le32(b, 0);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const bool left = x < w / 2;
            b.push_back(left ? 0 : 255); // blue
            b.push_back(0);
            b.push_back(left ? 255 : 0); // red
        }
    return b;
}

} // namespace

PictureKind pictureKind(const std::string& image)
{
    if (image == kMissingImage)
        return PictureKind::Missing;
    if (image == "I0101001")
        return PictureKind::ModuleWithExternal;
    if (image == "I0401001")
        return PictureKind::TiffBilevelG4;
    if (image == "I0401002")
        return PictureKind::TiffPaletteLzw;
    if (image == "I0401003")
        return PictureKind::TiffRgb;
    // Catalogue 1 group 2 section 2 is a drawing; catalogue 2 has the zipped ones.
    if (image == "I0102002")
        return PictureKind::Cgm;
    if (image == "I0202001")
        return PictureKind::CgmInHashArchive;
    if (image == "I0202002")
        return PictureKind::CgmInNumberedArchive;
    if (image == "I0203002")
        return PictureKind::TiffInArchive;
    return PictureKind::Module;
}

std::vector<std::filesystem::path> pictureFiles(const std::string& image)
{
    const PictureKind kind = pictureKind(image);
    if (kind == PictureKind::Missing || image.size() < 3 || image == "BLANK")
        return {};
    const bool tiff =
        kind == PictureKind::TiffBilevelG4 || kind == PictureKind::TiffPaletteLzw || kind == PictureKind::TiffRgb;
    const std::string folder = image.substr(0, 2);
    // Names on disk may be of any case; the catalogue finds them through the path layer.
    const bool drawing = kind == PictureKind::Cgm || kind == PictureKind::CgmInHashArchive ||
                         kind == PictureKind::CgmInNumberedArchive || kind == PictureKind::TiffInArchive;
    const std::string name = image == "I0201001" ? "i0201001.qzm" : image + (tiff ? ".TIF" : drawing ? ".CGM" : ".QZM");
    const std::string catalogue = image.substr(1, 2);
    if (catalogue == "01")
        return {std::filesystem::path("KVO") / folder / name};
    if (catalogue == "05")
        return {std::filesystem::path("YRN") / folder / name, std::filesystem::path(folder) / name};
    return {std::filesystem::path(folder) / name};
}

void markBlankSections(const std::filesystem::path& catalogueFile)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(catalogueFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw vantor::Error(EIO, "cannot open the catalogue", catalogueFile.string());
    }
    char sql[160];
    std::snprintf(sql, sizeof sql,
                  "UPDATE SECTION SET IMAGE_NO = 'BLANK' WHERE CATALOGUE_NO = %d AND GROUP_NO = %d AND SECTION_NO = %d",
                  kBlankSection.catalogue, kBlankSection.group, kBlankSection.section);
    const int status = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (status != SQLITE_OK)
        throw vantor::Error(EIO, "cannot mark the blank section", catalogueFile.string());
}

void writeTiffPicture(const std::filesystem::path& file, PictureKind kind, int variant)
{
    const TiffShape shape = tiffShape(kind, file);
    writeTiff(file, shape.width, shape.height, shape.bits, shape.compression, variant);
}

std::vector<std::uint8_t> tiffPictureBytes(const std::filesystem::path& scratch, PictureKind kind, int variant)
{
    const TiffShape shape = tiffShape(kind, scratch);
    std::filesystem::create_directories(scratch.parent_path());
    vantor::FileReplacement staging(scratch); // never committed: the temporary goes with it
    encodeTiff(staging.temporary(), scratch, shape.width, shape.height, shape.bits, shape.compression, variant);
    const std::string bytes = vantor::readWholeFile(staging.temporary());
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

void writeExternalImages(const std::filesystem::path& imageDir)
{
    const auto folder = imageDir / kExternalFolder;
    writePictureBytes(folder / "PLACE.WMF", wmf(true));
    writePictureBytes(folder / "PLAIN.WMF", wmf(false));
    writePictureBytes(folder / "PART.EMF", solidEmf(vantor::gdi::rgb(0, 160, 0)));
    writeTiff(folder / "PART.TIF", 96, 64, 24, COMPRESSION_LZW, 0);
    rec::StreamWriter w;
    w.embedded(rec::kEmf, 0, 0, 300, 180, solidEmf(vantor::gdi::rgb(160, 0, 160)));
    w.end();
    const auto module = folder / "PART.QZM";
    if (rec::writePictureModule(module.string(), w.bytes()) != 0)
        throw vantor::Error(EIO, "cannot write the picture", module.string());
    writePictureBytes(imageDir / "I0" / "SAMPLE.BMP", bitmapFile());
    writePictureBytes(imageDir / "I0" / "SAMPLE.DIB", bitmapFile());
}

void addExternalImages(rec::StreamWriter& w)
{
    // A column right of the sketch, in tenths of a millimetre as the sketch.
    w.externalImage(1250, 0, 300, 150, "PLACE.WMF", kExternalFolder);
    w.externalImage(1250, 160, 300, 150, "PLAIN.WMF", kExternalFolder);
    w.externalImage(1250, 320, 300, 150, "PART.EMF", kExternalFolder);
    w.externalImage(1250, 480, 300, 150, "PART.TIF", kExternalFolder);
    w.externalImage(1250, 640, 300, 150, "PART.QZM", kExternalFolder);
}

std::uint32_t hotspotFill(std::size_t n)
{
    const std::uint32_t r = 255 - std::uint32_t(n % 100) * 2, g = 200, b = 40 + std::uint32_t(n * 37 % 160);
    return b << 16 | g << 8 | r;
}

} // namespace sampledata
