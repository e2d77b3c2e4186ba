// Tile arrays: BEGIN TILE ARRAY, TILE and BITONAL TILE with bitmap, run-length, baseline JPEG and
// CCITT T.6 tiles, read into the drawing's cells and painted; and damaged or absurd tile data.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <jpeglib.h>
#include <tiffio.h>

#include "viewer/cgm/cgm_reader.h"
#include "viewer/cgm/cgm_render.h"
#include "viewer/cgm/cgm_session.h"
#include "viewer/cgm/cgm_writer.h"
#include "testing/test_prefix.h"

namespace vantor::viewer::cgm {
namespace {

using TileBytes = std::vector<std::uint8_t>;

// Expected cell colours are compared against these values; kJpegColour is only ever checked within
// a tolerance, because baseline JPEG does not return exact colours.
constexpr Rgb kTileRed{255, 0, 0}, kTileBlue{0, 0, 255}, kTileGreen{0, 255, 0}, kTileYellow{255, 255, 0},
    kTileBlack{0, 0, 0};
constexpr Rgb kTileWhite{255, 255, 255}, kTilePurple{128, 0, 128}, kJpegColour{200, 40, 40};

// Writes a real as two 16-bit integers, the floor and then the fraction scaled by 65536. For
// example, 0.2 gives 0 and lround(13107.2) = 13107.
void putTileReal(TileBytes& out, double v)
{ // fixed point, 16.16
    const double whole = std::floor(v);
    CgmWriter::putInt16(out, static_cast<int>(whole));
    CgmWriter::putInt16(out, static_cast<int>(std::lround((v - whole) * 65536)));
}

// Appends the red, green and blue bytes in that order. This is the 24-bit form used both for cells
// in the tile streams and for the two bitonal colours.
void putTileRgb(TileBytes& out, Rgb c)
{
    out.insert(out.end(), {c.r, c.g, c.b});
}

// The defaults describe 2 x 2 tiles of 4 x 4 cells and an 8 x 8 image, which is exactly the tiles'
// 2 * 4 cells each way. beginTileArray writes the fields in declaration order.
struct TileArrayLayout {
    int x = 10, y = 90; // the image's first corner
    // With the defaults, the path runs along +x and the lines go down, as the first test's corner
    // points show. A path direction of 4 is expected to be refused as a bad direction.
    int pathDirection = 0, lineDirection = 1;
    int tilesPath = 2, tilesLine = 2;
    int tileCellsPath = 4, tileCellsLine = 4;
    double cellSizePath = 0.2, cellSizeLine = 0.2; // cells per unit: cells of 5 units
    // The number of tile cells skipped along each axis before the image's first cell; the offsets
    // test reads the image from tile cells 1.. and 2...
    int offsetPath = 0, offsetLine = 0;
    // The image's size in cells, which may be smaller than the tiles cover once the offsets are
    // applied.
    int imagePath = 8, imageLine = 8;
};

TileBytes beginTileArray(const TileArrayLayout& t)
{
    TileBytes d;
    for (int v :
         {t.x, t.y, t.pathDirection, t.lineDirection, t.tilesPath, t.tilesLine, t.tileCellsPath, t.tileCellsLine})
        CgmWriter::putInt16(d, v);
    putTileReal(d, t.cellSizePath);
    putTileReal(d, t.cellSizeLine);
    for (int v : {t.offsetPath, t.offsetLine, t.imagePath, t.imageLine})
        CgmWriter::putInt16(d, v);
    return d;
}

// TILE: compression type, row padding, cell colour precision, an empty parameter record, the stream.
TileBytes tileElement(int compression, int padding, int precision, const TileBytes& stream)
{
    TileBytes d;
    CgmWriter::putInt16(d, compression);
    CgmWriter::putInt16(d, padding);
    CgmWriter::putInt16(d, precision);
    CgmWriter::putString(d, "");
    d.insert(d.end(), stream.begin(), stream.end());
    return d;
}

// BITONAL TILE holds the compression and the row padding, then the background and foreground
// colours, then the parameter record and the stream.
TileBytes bitonalTile(int compression, Rgb background, Rgb foreground, const TileBytes& stream)
{
    TileBytes d;
    CgmWriter::putInt16(d, compression);
    // The row padding is written as 0. The bitmap case of the bitonal test overwrites byte 3,
    // which lies inside this field, with 8.
    CgmWriter::putInt16(d, 0);
    putTileRgb(d, background);
    putTileRgb(d, foreground);
    CgmWriter::putString(d, "");
    d.insert(d.end(), stream.begin(), stream.end());
    return d;
}

// Encodes a width x height image of one colour through libjpeg's memory destination. In grey mode
// each pixel is the single sample c.g, so Rgb{90, 90, 90} yields grey 90.
TileBytes solidJpeg(int width, int height, Rgb c, bool grey = false)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    // Quality 95 keeps the decoded colour close enough for the tolerances of 6 and 3 used by the
    // checks.
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    TileBytes row;
    for (int x = 0; x < width; ++x) {
        if (grey)
            row.push_back(c.g);
        else
            putTileRgb(row, c);
    }
    // The same row buffer is written once per scanline until libjpeg's scanline counter reaches
    // the height, so every row gets the solid colour.
    while (info.next_scanline < info.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    // With a null buffer, jpeg_mem_dest allocates with malloc. The bytes are therefore copied out
    // first and the buffer is released with std::free.
    TileBytes out(buffer, buffer + size);
    std::free(buffer);
    jpeg_destroy_compress(&info);
    return out;
}

// A fax stream written by libtiff: a one-strip Group 4 (or Group 3 with these options) TIFF, its
// raw strip read back.
TileBytes faxStream(int width, int height, const std::function<bool(int, int)>& black,
                    std::uint16_t compression = COMPRESSION_CCITTFAX4, std::uint32_t group3Options = 0)
{
    // Every call reuses this one file name, creating, reading and deleting it before returning, so
    // calls must not overlap.
    const std::string path = (vantor::testing::prefix() / "cgm_tile_g4.tif").string();
    TIFF* out = TIFFOpen(path.c_str(), "w");
    // EXPECT rather than ASSERT is used here because gtest's ASSERT macros can only be used in
    // functions returning void.
    EXPECT_NE(out, nullptr);
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_CCITTFAX3)
        TIFFSetField(out, TIFFTAG_GROUP3OPTIONS, group3Options);
    // MINISWHITE makes a set bit black, so the bits set from black(x, y) become the foreground in
    // a bitonal tile.
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // Putting every row in a single strip makes strip 0's raw bytes the whole compressed fax
    // stream, with no TIFF framing.
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, height);
    for (int y = 0; y < height; ++y) {
        // Rows take (width + 7) / 8 bytes, most significant bit first. For width 4, x = 0 sets
        // 0x80 and x = 3 sets 0x10.
        TileBytes row(static_cast<std::size_t>((width + 7) / 8), 0);
        for (int x = 0; x < width; ++x)
            if (black(x, y))
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        TIFFWriteScanline(out, row.data(), static_cast<std::uint32_t>(y), 0);
    }
    TIFFClose(out);
    TIFF* in = TIFFOpen(path.c_str(), "r");
    EXPECT_NE(in, nullptr);
    // TIFFRawStripSize gives the compressed byte count of strip 0, so the buffer holds exactly the
    // stream that libtiff wrote.
    TileBytes raw(static_cast<std::size_t>(TIFFRawStripSize(in, 0)));
    TIFFReadRawStrip(in, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
    TIFFClose(in);
    // The temporary TIFF is deleted once the raw strip is in memory; only the bytes are returned.
    std::filesystem::remove(path);
    return raw;
}

// Tile 0 (bitmap, 24-bit cells): rows 0-1 red, red, blue, blue; rows 2-3 green.
TileBytes bitmapStream()
{
    // This produces 16 cells of 3 bytes, 48 bytes in all, row by row. The damaged-tile test cuts
    // it at 15 bytes to leave five cells.
    TileBytes s;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            putTileRgb(s, y >= 2 ? kTileGreen : x < 2 ? kTileRed : kTileBlue);
    return s;
}

// Tile 1 (run length): each row 3 yellow then 1 black (80 bits), rows padded to 32 bits (96).
TileBytes runLengthStream()
{
    TileBytes s;
    for (int y = 0; y < 4; ++y) {
        CgmWriter::putInt16(s, 3);
        putTileRgb(s, kTileYellow);
        CgmWriter::putInt16(s, 1);
        putTileRgb(s, kTileBlack);
        // Two zero bytes take each 80-bit row to 96 bits. The reader only lines up with the next
        // row's count if it honours the padding of 32 given in fourTiles.
        s.insert(s.end(), {0, 0});
    }
    return s;
}

// Tile 3 (bitonal T.6): black (the foreground) in the first column and the last row.
bool tile3Black(int x, int y)
{
    return x == 0 || y == 3;
}

// The 2 x 2 tile array of 4 x 4 cells of 5 units at (10, 90), lines going down: tiles 0, 1 above,
// 2 (JPEG), 3 (bitonal T.6, green background, purple foreground) below.
TileBytes tileDrawing(const std::function<void(CgmWriter&)>& tiles)
{
    // Wraps the callback's tiles between BEGIN TILE ARRAY (class 0 element 19, default layout) and
    // END TILE ARRAY (element 20) in a 100 x 100 picture. Tiles are expected to fill the array in
    // the order they are written.
    CgmWriter w("tiles");
    w.beginPicture("Tiles", 0, 0, 100, 100);
    w.element(0, 19, beginTileArray({}));
    tiles(w);
    w.element(0, 20, {});
    w.endPicture();
    return w.finish();
}

// Compression 5 is a bitmap, 6 is run length with 32-bit row padding, and 7 is JPEG, all in TILE
// elements (class 4 element 29). Tile 3 is a BITONAL TILE (element 28) with T.6 compression 2.
// Their order places them top-left, top-right, bottom-left and bottom-right.
TileBytes fourTiles()
{
    return tileDrawing([](CgmWriter& w) {
        w.element(4, 29, tileElement(5, 0, 8, bitmapStream()));
        w.element(4, 29, tileElement(6, 32, 8, runLengthStream()));
        w.element(4, 29, tileElement(7, 0, 8, solidJpeg(4, 4, kJpegColour)));
        w.element(4, 28, bitonalTile(2, kTileGreen, kTilePurple, faxStream(4, 4, tile3Black)));
    });
}

// Matches a substring, so a check can name part of a note without its counts or wording around it.
bool tileNote(const Drawing& d, const std::string& part)
{
    for (const std::string& n : d.notes)
        if (n.find(part) != std::string::npos)
            return true;
    return false;
}

// Returns a shared default-constructed Primitive, instead of indexing past the vectors, when the
// drawing is not exactly one picture with one primitive.
const Primitive& onlyTileCells(const Drawing& d)
{
    static const Primitive none;
    if (d.pictures.size() != 1 || d.pictures[0].primitives.size() != 1)
        return none;
    return d.pictures[0].primitives[0];
}

Rgb tileCellAt(const Primitive& p, int x, int y)
{
    // Cells are row-major, so (7, 6) in 8 columns is index 55. at() throws if the index is out of
    // range.
    return p.cells.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.columns) + static_cast<std::size_t>(x));
}

bool nearColour(Rgb a, Rgb b, int tolerance)
{
    // The uint8 channels are promoted to int before subtracting, so the difference is signed and
    // abs is meaningful.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

TEST(CgmTiles, EachCompressionFillsItsTileOfTheImage)
{
    const Drawing d = readCgm(fourTiles());
    const Primitive& cells = onlyTileCells(d);
    ASSERT_EQ(cells.kind, PrimitiveKind::CellArray);
    // No note may mention "skipped", which shows that all four tile elements were accepted into
    // the array.
    for (const std::string& n : d.notes)
        EXPECT_EQ(n.find("skipped"), std::string::npos) << n;
    ASSERT_EQ(cells.columns, 8);
    ASSERT_EQ(cells.rows, 8);
    // P at the position, R 8 cells of 5 along x, Q 8 cells further down.
    ASSERT_EQ(cells.points.size(), 3u);
    EXPECT_NEAR(cells.points[0].x, 10, 0.01);
    EXPECT_NEAR(cells.points[0].y, 90, 0.01);
    // points[1] is the corner diagonal to P. Eight cells of 5 units make 40, so it lies at 10 + 40
    // across and 90 - 40 down.
    EXPECT_NEAR(cells.points[1].x, 50, 0.01);
    EXPECT_NEAR(cells.points[1].y, 50, 0.01);
    EXPECT_NEAR(cells.points[2].x, 50, 0.01);
    EXPECT_NEAR(cells.points[2].y, 90, 0.01);
    struct Expected {
        int x, y;
        Rgb colour;
    };
    // Tile 1 covers x 4-7, y 0-3, and tile 3 covers x 4-7, y 4-7. For example, (5, 4) is tile 3's
    // cell (1, 0), which is not black, so it is green, and (7, 7) is in its last row, so it is
    // purple.
    const Expected expected[] = {
        {0, 0, kTileRed},    {1, 1, kTileRed},    {2, 0, kTileBlue},   {3, 1, kTileBlue},  {0, 2, kTileGreen},
        {3, 3, kTileGreen},  {4, 0, kTileYellow}, {6, 0, kTileYellow}, {7, 0, kTileBlack}, {4, 3, kTileYellow},
        {7, 3, kTileBlack},  {4, 4, kTilePurple}, {4, 6, kTilePurple}, {5, 4, kTileGreen}, {7, 6, kTileGreen},
        {5, 7, kTilePurple}, {7, 7, kTilePurple},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::to_string(e.x) + "," + std::to_string(e.y));
        EXPECT_EQ(tileCellAt(cells, e.x, e.y), e.colour);
    }
    // Tile 2, the JPEG, covers x 0-3 and y 4-7; every one of its cells is checked within a
    // tolerance of 6.
    for (int y = 4; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_TRUE(nearColour(tileCellAt(cells, x, y), kJpegColour, 6)) << x << "," << y;
}

TEST(CgmTiles, PaintedCellsLandWhereTheTilesPlaceThem)
{
    CgmSession session;
    session.openDrawing(readCgm(fourTiles()));
    ASSERT_NE(session.sheet(), nullptr);
    QImage page(100, 100, QImage::Format_RGB32);
    // The page starts grey, so any white sampled later must come from the painted sheet and not
    // from the page.
    page.fill(Qt::gray);
    {
        QPainter painter(&page);
        paintSheet(painter, session, fittedMapping(*session.sheet(), QRectF(0, 0, 100, 100)), QRectF(0, 0, 100, 100));
    }
    // Scale 1, y flipped: cell (cx, cy) covers pixels 10 + 5 cx .. 14 + 5 cx across, 10 + 5 cy .. down.
    auto at = [&](int cx, int cy) {
        // Samples the middle pixel of each 5-pixel cell. For example, at(7, 2) reads pixel (47,
        // 22), which keeps it clear of edge antialiasing.
        const QRgb p = page.pixel(12 + 5 * cx, 12 + 5 * cy);
        return Rgb{static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
                   static_cast<std::uint8_t>(qBlue(p))};
    };
    EXPECT_EQ(at(0, 0), kTileRed);
    EXPECT_EQ(at(3, 0), kTileBlue);
    EXPECT_EQ(at(1, 3), kTileGreen);
    EXPECT_EQ(at(5, 1), kTileYellow);
    EXPECT_EQ(at(7, 2), kTileBlack);
    EXPECT_TRUE(nearColour(at(2, 5), kJpegColour, 6));
    EXPECT_EQ(at(4, 5), kTilePurple);
    EXPECT_EQ(at(6, 5), kTileGreen);
    EXPECT_EQ(at(6, 7), kTilePurple);
    EXPECT_EQ(at(9, 9), kTileWhite); // (57, 57): outside the image, the sheet
    // This reads pixel (7, 12), left of the image's x = 10 edge but still on the sheet.
    EXPECT_EQ(at(-1, 0), kTileWhite);
}

// A one-tile array of 4 x 4 cells holding this tile.
TileBytes oneTile(int id, const TileBytes& element)
{
    // The layout is one tile, with an image equal to its 4 x 4 cells, so the image cell (x, y) is
    // tile cell (x, y).
    TileArrayLayout one;
    one.tilesPath = one.tilesLine = 1;
    one.imagePath = one.imageLine = 4;
    CgmWriter w("tiles");
    w.beginPicture("Tiles", 0, 0, 100, 100);
    w.element(0, 19, beginTileArray(one));
    w.element(4, id, element);
    w.element(0, 20, {});
    w.endPicture();
    return w.finish();
}

TEST(CgmTiles, BitonalTilesDrawTheirTwoColours)
{
    // The pattern: black (the foreground) on the diagonal and in the last column.
    auto black = [](int x, int y) { return x == y || x == 3; };
    // Row 0 is black at x = 0 and x = 3, giving 1001 in the top nibble, 0x90. Row 1 is black at x
    // = 1 and x = 3, giving 0x50.
    const TileBytes bits = {0x90, 0x50, 0x30, 0x10}; // 1-bit rows padded to 8 bits: 1001 0101 0011 0001
    struct Case {
        const char* name;
        int compression;
        TileBytes stream;
        std::function<bool(int, int)> expectBlack;
    };
    // Compressions 0 and 1 carry no stream and are expected to fill the tile with the background
    // or the foreground. Compressions 3 and 4 use libtiff's Group 3 output in one-dimensional and
    // two-dimensional form.
    const Case cases[] = {
        {"null background", 0, {}, [](int, int) { return false; }},
        {"null foreground", 1, {}, [](int, int) { return true; }},
        {"bitmap", 5, bits, black},
        {"T.6", 2, faxStream(4, 4, black), black},
        {"T.4 one-dimensional", 3, faxStream(4, 4, black, COMPRESSION_CCITTFAX3, 0), black},
        {"T.4 two-dimensional", 4, faxStream(4, 4, black, COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING), black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TileBytes element = bitonalTile(c.compression, kTileGreen, kTilePurple, c.stream);
        if (c.compression == 5)
            element[3] = 8; // row padding
        const Drawing d = readCgm(oneTile(28, element));
        const Primitive& cells = onlyTileCells(d);
        ASSERT_EQ(cells.kind, PrimitiveKind::CellArray);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(tileCellAt(cells, x, y), c.expectBlack(x, y) ? kTilePurple : kTileGreen) << x << "," << y;
    }
}

TEST(CgmTiles, GreyJpegTilesDrawGreyAndAPaddedStreamIsFound)
{
    const TileBytes grey = solidJpeg(4, 4, Rgb{90, 90, 90}, true);
    // The leading byte shifts the JPEG start marker by one. The reader is expected to find the
    // stream behind it and decode the same grey.
    TileBytes padded = {0}; // a writer that started the stream on an even offset of the element
    padded.insert(padded.end(), grey.begin(), grey.end());
    for (const TileBytes& stream : {grey, padded}) {
        const Drawing d = readCgm(oneTile(29, tileElement(7, 0, 8, stream)));
        const Primitive& cells = onlyTileCells(d);
        ASSERT_EQ(cells.kind, PrimitiveKind::CellArray);
        EXPECT_TRUE(nearColour(tileCellAt(cells, 0, 0), Rgb{90, 90, 90}, 3));
        EXPECT_TRUE(nearColour(tileCellAt(cells, 3, 3), Rgb{90, 90, 90}, 3));
    }
}

TEST(CgmTiles, OffsetsDirectionsAndPaddingPlaceTheCells)
{
    // One 4 x 4 tile, the image its cells 1..2 along the path and 2..3 along the lines; the path
    // goes up (90 degrees) and the lines at 270 degrees from it, to +x.
    TileArrayLayout layout;
    layout.pathDirection = 1;
    layout.lineDirection = 1;
    layout.tilesPath = layout.tilesLine = 1;
    layout.offsetPath = 1;
    layout.offsetLine = 2;
    layout.imagePath = 2;
    layout.imageLine = 2;
    layout.x = 20;
    layout.y = 20;
    CgmWriter w("tiles");
    w.beginPicture("Tiles", 0, 0, 100, 100);
    w.element(0, 19, beginTileArray(layout));
    // Indexed cells of 4 bits (colour 0 white, 1 black), rows padded to 16 bits: cell (x, y) has
    // index 1 exactly where x == y.
    TileBytes s;
    for (int y = 0; y < 4; ++y) {
        std::uint16_t row = 0;
        for (int x = 0; x < 4; ++x)
            row = static_cast<std::uint16_t>(row << 4 | (x == y ? 1 : 0));
        CgmWriter::putInt16(s, row);
    }
    // COLOUR SELECTION MODE indexed, so the 4-bit cells are colour indexes, which must come before
    // the tile.
    w.element(2, 2, {0, 0}); // indexed colour
    // This is a bitmap compression with 16-bit row padding and 4-bit cell precision.
    w.element(4, 29, tileElement(5, 16, 4, s));
    w.element(0, 20, {});
    w.endPicture();
    const Drawing d = readCgm(w.finish());
    const Primitive& cells = onlyTileCells(d);
    ASSERT_EQ(cells.kind, PrimitiveKind::CellArray);
    ASSERT_EQ(cells.columns, 2);
    ASSERT_EQ(cells.rows, 2);
    // Image cell (i, j) is tile cell (1 + i, 2 + j): index 1 only for i = 1, j = 0.
    EXPECT_EQ(tileCellAt(cells, 0, 0), kTileWhite);
    EXPECT_EQ(tileCellAt(cells, 1, 0), kTileBlack);
    EXPECT_EQ(tileCellAt(cells, 0, 1), kTileWhite);
    EXPECT_EQ(tileCellAt(cells, 1, 1), kTileWhite);
    // P (20, 20); R two cells of 5 up; Q two cells of 5 right of R.
    EXPECT_NEAR(cells.points[0].x, 20, 0.01);
    // points[2], the corner along the path, is 2 cells of 5 up from P: (20, 30). points[1] is
    // another 10 along +x: (30, 30).
    EXPECT_NEAR(cells.points[2].x, 20, 0.01);
    EXPECT_NEAR(cells.points[2].y, 30, 0.01);
    EXPECT_NEAR(cells.points[1].x, 30, 0.01);
    EXPECT_NEAR(cells.points[1].y, 30, 0.01);
}

TEST(CgmTiles, TilesOutsideAnArrayOrBeyondItsCountAreSkipped)
{
    CgmWriter w("tiles");
    w.beginPicture("Tiles", 0, 0, 100, 100);
    // A TILE before any BEGIN TILE ARRAY, and the second tile of a one-tile array, are both
    // expected to be skipped. The note counts both, so it reads "2 times".
    w.element(4, 29, tileElement(5, 0, 8, bitmapStream())); // before any array
    TileArrayLayout one;
    one.tilesPath = one.tilesLine = 1;
    one.imagePath = one.imageLine = 4;
    w.element(0, 19, beginTileArray(one));
    w.element(4, 29, tileElement(5, 0, 8, bitmapStream()));
    w.element(4, 29, tileElement(5, 0, 8, bitmapStream())); // a second tile in a one-tile array
    w.element(0, 20, {});
    // A BITONAL TILE after END TILE ARRAY has no array to go into, and it is skipped once.
    w.element(4, 28, bitonalTile(1, kTileWhite, kTileBlack, {})); // after the array's end
    w.element(0, 19, beginTileArray(one));
    w.element(4, 29, tileElement(9, 0, 8, {1, 2, 3})); // PNG: not drawn
    w.element(0, 20, {});
    w.endPicture();
    const Drawing d = readCgm(w.finish());
    // Repeated skips are merged into a single note with a count rather than one note each.
    EXPECT_TRUE(tileNote(d, "skipped class 4 element 29 (2 times)"));
    EXPECT_TRUE(tileNote(d, "tile compression type 9 not drawn (1 time)"));
    EXPECT_TRUE(tileNote(d, "skipped class 4 element 28 (1 time)"));
    EXPECT_FALSE(tileNote(d, "element 19"));
    EXPECT_FALSE(tileNote(d, "element 20"));
    ASSERT_EQ(d.pictures.size(), 1u);
    ASSERT_EQ(d.pictures[0].primitives.size(), 2u);
    // The PNG array still yields a primitive, but its undrawn tile leaves its cells white.
    EXPECT_EQ(tileCellAt(d.pictures[0].primitives[0], 0, 0), kTileRed);
    EXPECT_EQ(tileCellAt(d.pictures[0].primitives[1], 0, 0), kTileWhite);
}

TEST(CgmTiles, AbsurdLayoutsAreRefusedWithoutAllocating)
{
    struct Case {
        const char* name;
        std::function<void(TileArrayLayout&)> change;
        const char* note;
    };
    const Case cases[] = {
        {"no tiles", [](TileArrayLayout& t) { t.tilesPath = 0; }, "bad tile array size"},
        {"negative cells per tile", [](TileArrayLayout& t) { t.tileCellsLine = -4; }, "bad tile array size"},
        {"negative offset", [](TileArrayLayout& t) { t.offsetPath = -1; }, "bad tile array size"},
        {"bad direction", [](TileArrayLayout& t) { t.pathDirection = 4; }, "bad tile array direction"},
        {"no cells per unit", [](TileArrayLayout& t) { t.cellSizeLine = 0; }, "bad tile array cell size"},
        {"negative cells per unit", [](TileArrayLayout& t) { t.cellSizePath = -2; }, "bad tile array cell size"},
        {"huge tiles", [](TileArrayLayout& t) { t.tileCellsPath = t.tileCellsLine = 30000; },
         "larger than the cell limit"},
        {"huge image", [](TileArrayLayout& t) { t.imagePath = t.imageLine = 30000; }, "stopped: more than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TileArrayLayout layout;
        c.change(layout);
        // A wrong size fails at the array: its tile is skipped, never decoded.
        CgmWriter w("tiles");
        w.beginPicture("Tiles", 0, 0, 100, 100);
        w.element(0, 19, beginTileArray(layout));
        // Compression 1 with no stream would fill the tile if it were decoded, so an empty
        // primitive list shows that the tile never was.
        w.element(4, 29, tileElement(1, 0, 8, {}));
        w.element(0, 20, {});
        w.endPicture();
        const Drawing d = readCgm(w.finish());
        EXPECT_TRUE(tileNote(d, c.note));
        ASSERT_EQ(d.pictures.size(), 1u);
        // A refused layout must produce no cell array at all, not even an empty or white one.
        EXPECT_TRUE(d.pictures[0].primitives.empty());
    }
}

TEST(CgmTiles, DecodingWholeTilesIsBoundedByTheCellLimit)
{
    // A cell limit of 64 allows 256 decoded tile cells: of six 8 x 8 T.6 tiles, each with one line of
    // its cells in the 48 x 1 image, the first four are drawn.
    TileArrayLayout layout;
    layout.tilesPath = 6;
    layout.tilesLine = 1;
    // Each tile holds 64 cells, and 6 tiles x 8 cells along the path give the 48-cell-wide image.
    // Only its first line of each tile is used.
    layout.tileCellsPath = layout.tileCellsLine = 8;
    layout.imagePath = 48;
    layout.imageLine = 1;
    CgmWriter w("tiles");
    w.beginPicture("Tiles", 0, 0, 100, 100);
    w.element(0, 19, beginTileArray(layout));
    // The same all-black stream is reused for all six tiles, so only the limit can make later
    // tiles differ.
    const TileBytes allBlack = faxStream(8, 8, [](int, int) { return true; });
    for (int i = 0; i < 6; ++i)
        w.element(4, 28, bitonalTile(2, kTileGreen, kTilePurple, allBlack));
    w.element(0, 20, {});
    w.endPicture();
    ReadLimits limits;
    limits.maxCells = 64;
    const Drawing d = readCgm(w.finish(), limits);
    EXPECT_TRUE(tileNote(d, "tiles not drawn: more than 256 decoded tile cells"));
    const Primitive& cells = onlyTileCells(d);
    ASSERT_EQ(cells.kind, PrimitiveKind::CellArray);
    // Tiles 0-3 cover image cells 0-31 and are drawn purple (4 x 64 = 256 cells). Tiles 4 and 5
    // (cells 32-47) are left white.
    EXPECT_EQ(tileCellAt(cells, 31, 0), kTilePurple);
    EXPECT_EQ(tileCellAt(cells, 32, 0), kTileWhite);
    EXPECT_EQ(tileCellAt(cells, 47, 0), kTileWhite);
}

TEST(CgmTiles, DamagedTilesDrawWhatDecodesTheSameEveryTime)
{
    const TileBytes jpeg = solidJpeg(4, 4, kJpegColour);
    const TileBytes bitmap = bitmapStream(), runs = runLengthStream();
    const TileBytes g4 = faxStream(4, 4, tile3Black);
    TileBytes jpegGarbled = jpeg;
    // Only the second half is flipped with 0x5A, so the JPEG headers stay intact and decoding
    // fails inside the scan data.
    for (std::size_t i = jpegGarbled.size() / 2; i < jpegGarbled.size(); ++i)
        jpegGarbled[i] ^= 0x5A;
    struct Case {
        const char* name;
        TileBytes element;
        int id;
        std::function<void(const Primitive&)> check;
    };
    const Case cases[] = {
        {"bitmap cut after five cells", tileElement(5, 0, 8, TileBytes(bitmap.begin(), bitmap.begin() + 15)), 29,
         [](const Primitive& p) {
             EXPECT_EQ(tileCellAt(p, 0, 1), kTileRed); // the fifth cell
             EXPECT_EQ(tileCellAt(p, 1, 1), kTileWhite);
             EXPECT_EQ(tileCellAt(p, 3, 3), kTileWhite);
         }},
        {"run length cut in its second row", tileElement(6, 32, 8, TileBytes(runs.begin(), runs.begin() + 17)), 29,
         [](const Primitive& p) {
             EXPECT_EQ(tileCellAt(p, 3, 0), kTileBlack);
             EXPECT_EQ(tileCellAt(p, 2, 1), kTileYellow);
             EXPECT_EQ(tileCellAt(p, 3, 1), kTileWhite);
         }},
        {"tile cut inside its parameters", TileBytes{0, 5, 0}, 29,
         [](const Primitive& p) { EXPECT_EQ(tileCellAt(p, 0, 0), kTileWhite); }},
        {"run of zero ends the row", tileElement(6, 0, 8, {0, 0, 255, 0, 0}), 29,
         [](const Primitive& p) { EXPECT_EQ(tileCellAt(p, 0, 0), kTileWhite); }},
        {"jpeg cut in half",
         tileElement(7, 0, 8, TileBytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2))), 29,
         nullptr},
        {"jpeg garbled", tileElement(7, 0, 8, jpegGarbled), 29, nullptr},
        {"not a jpeg", tileElement(7, 0, 8, {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3}), 29,
         [](const Primitive& p) { EXPECT_EQ(tileCellAt(p, 0, 0), kTileWhite); }},
        {"jpeg larger than its tile", tileElement(7, 0, 8, solidJpeg(64, 4, kTileRed)), 29,
         [](const Primitive& p) { EXPECT_EQ(tileCellAt(p, 0, 0), kTileWhite); }},
        {"g4 cut in half",
         bitonalTile(2, kTileGreen, kTilePurple,
                     TileBytes(g4.begin(), g4.begin() + static_cast<std::ptrdiff_t>(g4.size() / 2))),
         28, nullptr},
        {"g4 garbage", bitonalTile(2, kTileGreen, kTilePurple, TileBytes(40, 0x00)), 28, nullptr},
        {"g4 empty", bitonalTile(2, kTileGreen, kTilePurple, {}), 28,
         [](const Primitive& p) { EXPECT_EQ(tileCellAt(p, 0, 0), kTileWhite); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TileBytes file = oneTile(c.id, c.element);
        const Drawing first = readCgm(file), second = readCgm(file);
        const Primitive& cells = onlyTileCells(first);
        ASSERT_EQ(cells.kind, PrimitiveKind::CellArray);
        // Two reads of the same damaged bytes must give identical cells, so what is drawn depends
        // only on the input.
        EXPECT_EQ(cells.cells, onlyTileCells(second).cells);
        if (c.check)
            c.check(cells);
    }
}

} // namespace
} // namespace vantor::viewer::cgm

namespace vantor::viewer::cgm {
namespace {

// A sheet like the catalogue's illustrations with two photos: real (16.16) drawing units in
// millimetres, a 170 x 111 sheet, line work from (17.8, 5.8) to (145.1, 92.2), and two tile arrays
// whose cell sizes are resolutions: 220 dpi (8.6614 cells a unit) and 72 dpi (2.8346). 220 x 165
// and 72 x 54 cells are both 25.4 x 19.05 units at those resolutions.
TileBytes twoPhotoSheet()
{
    CgmWriter w("photos");
    // VDC TYPE real makes every position, extent and line point below a 16.16 real written by
    // putTileReal.
    w.element(1, 3, {0, 1}); // VDC TYPE real
    auto reals = [](std::initializer_list<double> values) {
        TileBytes d;
        for (double v : values)
            putTileReal(d, v);
        return d;
    };
    TileBytes name;
    CgmWriter::putString(name, "Sheet");
    w.element(0, 3, name);
    w.element(2, 2, {0, 1}); // direct colour
    // The VDC extent is 0..170 by 0..111, the sheet the photos sit on.
    w.element(2, 6, reals({0, 0, 170, 111}));
    w.element(0, 4, {});
    // A closed rectangle of line work from (17.8, 5.8) to (145.1, 92.2), the drawing's extent that
    // the photos must not widen.
    w.element(4, 1, reals({17.8, 5.8, 145.1, 5.8, 145.1, 92.2, 17.8, 92.2}));
    auto photo = [&](double x, double y, double resolution, int cellsPath, int cellsLine) {
        TileBytes d = reals({x, y});
        for (int v : {0, 1, 1, 1, cellsPath, cellsLine})
            CgmWriter::putInt16(d, v);
        putTileReal(d, resolution);
        putTileReal(d, resolution);
        for (int v : {0, 0, cellsPath, cellsLine})
            CgmWriter::putInt16(d, v);
        w.element(0, 19, d);
        w.element(0, 20, {});
    };
    // For example, 220 / 8.6614 = 25.4 units across and 165 / 8.6614 = 19.05 down. The 72 x 54
    // photo at 2.8346 gives the same sizes.
    photo(30, 80, 8.6614, 220, 165);
    photo(70, 80, 2.8346, 72, 54);
    w.element(0, 5, {});
    return w.finish();
}

TEST(CgmTiles, CellSizesAreResolutions)
{
    const Drawing d = readCgm(twoPhotoSheet());
    ASSERT_EQ(d.pictures.size(), 1u);
    const Picture& sheet = d.pictures[0];
    // The line work comes first, then one cell array for each photo.
    ASSERT_EQ(sheet.primitives.size(), 3u);
    // Each photo: 25.4 units along x from its corner, 19.05 down (y 60.95 to 80).
    const double left[] = {30, 70};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Primitive& cells = sheet.primitives[std::size_t(i) + 1];
        ASSERT_EQ(cells.kind, PrimitiveKind::CellArray);
        const Box box = cells.bounds();
        EXPECT_NEAR(box.x1, left[i], 0.01);
        EXPECT_NEAR(box.x2, left[i] + 25.4, 0.01);
        // 80 - 19.05 = 60.95, because the lines run down from the corner at y 80.
        EXPECT_NEAR(box.y1, 60.95, 0.01);
        EXPECT_NEAR(box.y2, 80, 0.01);
    }
    // The drawing's box (what cgmtool list reports) is the line work's: the photos lie inside it.
    const Box all = sheet.bounds();
    EXPECT_NEAR(all.x1, 17.8, 0.01);
    EXPECT_NEAR(all.y1, 5.8, 0.01);
    EXPECT_NEAR(all.x2, 145.1, 0.01);
    EXPECT_NEAR(all.y2, 92.2, 0.01);
}

} // namespace
} // namespace vantor::viewer::cgm
