// TIFFs under 1 MB whose headers claim far more than their data describes (1-bit G3, G4,
// uncompressed and PackBits pages of 65535 x 65535, 32768 x 32768 and 1,000,000 x 4, grey, colour
// and tiled variants, grey and colour LZW, ZIP and PackBits images of 8000 x 8000, colour LZMA and
// Zstandard images of 8192 x 8192 holding 16 rows, and 16 x 16 JPEG and WebP strips in headers that
// claim 8192 x 8192; last a valid, nearly blank grey LZW page of 8000 x 8000 that opens), and 1-bit
// pages up to 2^32 - 1 rows high whose data describes all their white rows or their first inked
// ones, and valid white pages of 2^23 narrow rows in one LZW strip (BM_OpenForgedBilevelPage), and
// valid dense 1-bit pages of fine detail and all black, upright, mirrored and stored turned
// (BM_OpenDenseBilevelPage): each is loaded through the imaging kit and, when it opens, painted
// whole into an 800 x 600 window, as the viewer shows a picture on opening. Reports the time of one opening, the process's peak resident size while opening it (the
// counter "peak_MB", the peak reset before each case) and the bytes the kit's decoder allocated
// ("decoder_MB"; libtiff's own strip buffers are not among them); the opening alone is "open_ms".
//
// Then grey and colour pages of a few KB whose Zstandard data (each strip or tile one frame of
// runs, written by the kit's test fixture writer) describes up to 2^30 bytes: a 16 x 16 grey page
// in one tile of 32768 x 32768 (2^30 zeros); grey and RGB pages of 1 x 2^28 (the RGB one red at
// its last pixel); 16-bit RGBA of 8192 x 8192 in separate planes, one strip each, red at its last
// pixel; YCbCr 4:2:0 of 16384 x 16384 in one strip (mid-grey, a black block at the top left); grey
// and colour scans of an A0 sheet at 400 dpi, 18720 x 13240 in one strip (the colour one red at its
// last pixel, so that it turns from grey to colour at the very end); YCbCr 4:2:0 of an A3 sheet at
// 300 dpi, 3508 x 4961 in one strip, whose odd last row ends inside a block row. Each is timed once.
#include "viewer/dib.h"
#include "viewer/dib_image.h"
#include "viewer/image_kit.h"
#include "viewer/tests/zstd_runs.h"

#include "gdi/dc.h"
#include "peak_memory.h"
#include "file_benchmarks_main.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>


#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using vantor::bench::peakResidentKb;
using vantor::bench::resetPeakResident;
using vantor::viewer::testing::RunPage;
using vantor::viewer::testing::zstdFrame;
using vantor::viewer::testing::ZstdPiece;

std::filesystem::path g_folder;

struct Forged {
    const char* name;
    std::uint32_t width, height;
    std::uint16_t compression;
    int bits;           // 1, 8 (grey) or 24 (RGB)
    std::uint32_t rows; // rows written (strips), or 0 for one tile of `tile` x `tile`
    std::uint32_t tile = 0;
    // A 16 x 16 strip written whole, its header then claiming width x height in one strip.
    bool retagged = false;
};

const std::vector<Forged>& forgedFiles()
{
    static const std::vector<Forged> files = {
        {"G4_65535x65535", 65535, 65535, COMPRESSION_CCITTFAX4, 1, 16},
        {"G4_32768x32768", 32768, 32768, COMPRESSION_CCITTFAX4, 1, 16},
        {"G4_1000000x4", 1000000, 4, COMPRESSION_CCITTFAX4, 1, 2},
        {"G3_65535x65535", 65535, 65535, COMPRESSION_CCITTFAX3, 1, 16},
        {"G3_32768x32768", 32768, 32768, COMPRESSION_CCITTFAX3, 1, 16},
        {"G3_1000000x4", 1000000, 4, COMPRESSION_CCITTFAX3, 1, 2},
        {"none_65535x65535", 65535, 65535, COMPRESSION_NONE, 1, 16},
        {"none_32768x32768", 32768, 32768, COMPRESSION_NONE, 1, 16},
        {"none_1000000x4", 1000000, 4, COMPRESSION_NONE, 1, 2},
        {"PackBits_65535x65535", 65535, 65535, COMPRESSION_PACKBITS, 1, 16},
        {"PackBits_32768x32768", 32768, 32768, COMPRESSION_PACKBITS, 1, 16},
        {"PackBits_1000000x4", 1000000, 4, COMPRESSION_PACKBITS, 1, 2},
        {"G4_tiled_65535x65535", 65535, 65535, COMPRESSION_CCITTFAX4, 1, 0, 512},
        {"grey_LZW_65535x65535", 65535, 65535, COMPRESSION_LZW, 8, 16},
        {"grey_LZW_1000000x4", 1000000, 4, COMPRESSION_LZW, 8, 2},
        {"RGB_LZW_65535x65535", 65535, 65535, COMPRESSION_LZW, 24, 16},
        {"RGB_LZW_1000000x4", 1000000, 4, COMPRESSION_LZW, 24, 2},
        {"RGB_LZW_tiled_65535x65535", 65535, 65535, COMPRESSION_LZW, 24, 0, 512},
        // Under the grey and colour limit: refused before any pixel is allocated, their strips'
        // (tiles') bytes too few for the rows they claim at their coding's densest.
        {"RGB_LZW_8000x8000", 8000, 8000, COMPRESSION_LZW, 24, 16},
        {"grey_LZW_8000x8000", 8000, 8000, COMPRESSION_LZW, 8, 16},
        {"RGB_ZIP_8000x8000", 8000, 8000, COMPRESSION_ADOBE_DEFLATE, 24, 16},
        {"grey_ZIP_8000x8000", 8000, 8000, COMPRESSION_ADOBE_DEFLATE, 8, 16},
        {"RGB_PackBits_8000x8000", 8000, 8000, COMPRESSION_PACKBITS, 24, 4},
        {"grey_PackBits_8000x8000", 8000, 8000, COMPRESSION_PACKBITS, 8, 16},
        {"RGB_LZW_tiled_8000x8000", 8000, 8000, COMPRESSION_LZW, 24, 0, 512},
        {"RGB_LZMA_8192x8192", 8192, 8192, COMPRESSION_LZMA, 24, 16},
        {"RGB_Zstandard_8192x8192", 8192, 8192, COMPRESSION_ZSTD, 24, 16},
        {"RGB_JPEG_16x16_as_8192x8192", 8192, 8192, COMPRESSION_JPEG, 24, 16, 0, true},
        {"RGB_WebP_16x16_as_8192x8192", 8192, 8192, COMPRESSION_WEBP, 24, 16, 0, true},
        // Valid: every row written, nearly blank, so its strip decodes to about 830 times its size.
        {"valid_grey_LZW_8000x8000", 8000, 8000, COMPRESSION_LZW, 8, 8000},
    };
    return files;
}

// Rewrites the one-value SHORT or LONG entries of these tags in the first directory of a
// little-endian file libtiff wrote.
bool retag(const std::filesystem::path& path, const std::vector<std::pair<std::uint16_t, std::uint32_t>>& tags)
{
    std::string bytes(std::size_t(std::filesystem::file_size(path)), '\0');
    if (!std::ifstream(path, std::ios::binary).read(bytes.data(), std::streamsize(bytes.size())))
        return false;
    auto at = [&](std::size_t offset, int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= std::uint32_t(std::uint8_t(bytes.at(offset + std::size_t(i)))) << (8 * i);
        return v;
    };
    if (bytes.size() < 8 || bytes.substr(0, 2) != "II")
        return false;
    const std::size_t directory = at(4, 4);
    for (std::uint32_t i = 0; i < at(directory, 2); ++i) {
        const std::size_t entry = directory + 2 + 12 * std::size_t(i);
        for (const auto& [tag, value] : tags)
            if (at(entry, 2) == tag)
                for (int b = 0; b < (at(entry + 2, 2) == 3 ? 2 : 4); ++b)
                    bytes[entry + 8 + std::size_t(b)] = char(value >> (8 * b));
    }
    std::ofstream(path, std::ios::binary) << bytes;
    return true;
}

// Written by libtiff: the header claims the whole page, the data describes `rows` rows (or one
// tile), a black byte on each; or a 16 x 16 strip whose header is retagged to claim the page.
bool writeForged(const Forged& f, const std::filesystem::path& path)
{
    if (f.retagged) {
        Forged strip = f;
        strip.width = strip.height = strip.rows = 16;
        strip.retagged = false;
        return writeForged(strip, path) && retag(path, {{TIFFTAG_IMAGEWIDTH, f.width},
                                                        {TIFFTAG_IMAGELENGTH, f.height},
                                                        {TIFFTAG_ROWSPERSTRIP, f.height}});
    }
    TIFF* tif = TIFFOpen(path.c_str(), "wl");
    if (!tif)
        return false;
    const std::uint16_t samples = f.bits == 24 ? 3 : 1;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, f.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, f.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, f.bits == 1 ? 1 : 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, f.compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 f.bits == 1   ? PHOTOMETRIC_MINISWHITE
                 : f.bits == 8 ? PHOTOMETRIC_MINISBLACK
                               : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const std::uint8_t paper = f.bits == 1 ? 0x00 : 0xFF;
    bool ok = true;
    if (f.tile) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, f.tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, f.tile);
        std::vector<std::uint8_t> tile(std::size_t(TIFFTileSize(tif)), paper);
        tile[0] = std::uint8_t(~paper);
        ok = TIFFWriteTile(tif, tile.data(), 0, 0, 0, 0) >= 0;
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, f.height);
        std::vector<std::uint8_t> row(std::size_t(TIFFScanlineSize(tif)));
        for (std::uint32_t y = 0; y < f.rows && ok; ++y) {
            std::fill(row.begin(), row.end(), paper);
            row[y] = std::uint8_t(~paper);
            ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
        }
    }
    TIFFClose(tif);
    return ok;
}

// Opens the file through the kit and, when it opens, paints it whole into an 800 x 600 window.
void measureOpening(benchmark::State& state, const std::filesystem::path& path, const std::string& name)
{
    using namespace vantor::viewer;
    const auto bytes = std::filesystem::file_size(path);
    resetPeakResident();
    long peak = 0;
    int result = 0;
    std::uint64_t decoder = 0;
    double opening = 0;
    for (auto _ : state) {
        HIGEAR image = 0;
        const auto start = std::chrono::steady_clock::now();
        result = IG_load_file(path.c_str(), &image);
        opening = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        decoder = imageKitLastDecodeBytes();
        if (result == 0) {
            HDIB dib;
            IG_image_DIB_pntr_get(image, &dib);
            QImage window(800, 600, QImage::Format_RGB32);
            window.fill(Qt::white);
            vantor::gdi::Dc dc(window);
            const int width = CDIB::DIBWidth(*dib), height = std::abs(CDIB::DIBHeight(*dib));
            CDIB::PaintDIB(dc, dib, nullptr, {0, 0, 800, 600}, {0, 0, width, height});
            IG_image_delete(image);
        }
        peak = std::max(peak, peakResidentKb());
    }
    state.SetLabel(name + " (" + std::to_string(bytes) + " bytes): " +
                   (result == 0 ? "opens" : "refused " + std::to_string(result) + ", " + imageKitLastError()));
    state.counters["peak_MB"] = double(peak) / 1024.0;
    state.counters["decoder_MB"] = double(decoder) / (1024.0 * 1024.0);
    state.counters["open_ms"] = opening;
}

// Writes the case `state.range(0)` of `cases` with `write`, then measures its opening.
template <typename Case>
void writeAndOpen(benchmark::State& state, const std::vector<Case>& cases,
                  bool (*write)(const Case&, const std::filesystem::path&))
{
    const Case& c = cases[std::size_t(state.range(0))];
    const auto path = g_folder / (std::string(c.name) + ".tif");
    if (!write(c, path)) {
        state.SkipWithError("cannot write the file");
        return;
    }
    measureOpening(state, path, c.name);
}

void BM_OpenForgedTiff(benchmark::State& state)
{
    writeAndOpen(state, forgedFiles(), writeForged);
}
BENCHMARK(BM_OpenForgedTiff)->DenseRange(0, 29)->Unit(benchmark::kMillisecond);

// --- Grey and colour pages of Zstandard runs ---

// `bytes` of white (0xFF), the last of them `tail`.
std::string whiteThen(std::uint64_t bytes, std::string tail = {})
{
    std::vector<ZstdPiece> pieces = {{bytes - tail.size(), 0xFF}};
    if (!tail.empty())
        pieces.push_back({0, 0, std::move(tail)});
    return zstdFrame(pieces);
}

struct ColourPage {
    const char* name;
    RunPage page;
};

std::vector<ColourPage> colourPages()
{
    constexpr std::uint64_t kA0Width = 18720, kA0Height = 13240;
    constexpr std::uint32_t kA3Width = 3508, kA3Height = 4961;
    const std::string red = {'\xFF', '\x00', '\x00'};
    const std::uint64_t plane16 = std::uint64_t(8192) * 8192 * 2;
    std::vector<ColourPage> all = {
        {"grey_16x16_in_a_32768x32768_tile", {16, 16, 8, 1, PHOTOMETRIC_MINISBLACK}},
        {"grey_1x268435456", {1, 1u << 28, 8, 1, PHOTOMETRIC_MINISBLACK}},
        {"RGB_1x268435456_red_last", {1, 1u << 28, 8, 3, PHOTOMETRIC_RGB}},
        {"RGBA16_separate_8192x8192_red_last", {8192, 8192, 16, 4, PHOTOMETRIC_RGB, 1, true}},
        {"YCbCr420_16384x16384_one_strip", {16384, 16384, 8, 3, PHOTOMETRIC_YCBCR}},
        {"grey_A0_18720x13240", {kA0Width, kA0Height, 8, 1, PHOTOMETRIC_MINISBLACK}},
        {"RGB_A0_18720x13240_red_last", {kA0Width, kA0Height, 8, 3, PHOTOMETRIC_RGB}},
        {"YCbCr420_A3_3508x4961_one_strip", {kA3Width, kA3Height, 8, 3, PHOTOMETRIC_YCBCR}},
    };
    all[0].page.tileWidth = all[0].page.tileLength = 32768;
    all[0].page.striles = {zstdFrame({{std::uint64_t(1) << 30, 0x00}})};
    all[1].page.striles = {whiteThen(std::uint64_t(1) << 28)};
    all[2].page.striles = {whiteThen(std::uint64_t(3) << 28, red)};
    const std::string lastBlack16 = std::string(2, '\0');
    all[3].page.striles = {whiteThen(plane16), whiteThen(plane16, lastBlack16), whiteThen(plane16, lastBlack16),
                           whiteThen(plane16)};
    // Luma 128 and neutral chroma are one byte throughout; the first 2 x 2 block's lumas are black.
    all[4].page.subsampling[0] = all[4].page.subsampling[1] = 2;
    all[4].page.striles = {zstdFrame({{0, 0, std::string(4, '\0')}, {std::uint64_t(16384) * 16384 * 3 / 2 - 4, 0x80}})};
    all[5].page.striles = {zstdFrame({{0, 0, std::string(8, '\0')}, {kA0Width * kA0Height - 8, 0xFF}})};
    all[6].page.striles = {whiteThen(3 * kA0Width * kA0Height, red)};
    // 2481 block rows of 1754 blocks of 6 bytes, the last block row's lower half past the picture.
    all[7].page.subsampling[0] = all[7].page.subsampling[1] = 2;
    all[7].page.striles = {
        zstdFrame({{0, 0, std::string(4, '\0')}, {std::uint64_t(kA3Width / 2) * 6 * ((kA3Height + 1) / 2) - 4, 0x80}})};
    return all;
}

void BM_OpenColourPage(benchmark::State& state)
{
    const ColourPage page = colourPages()[std::size_t(state.range(0))];
    const auto path = g_folder / (std::string(page.name) + ".tif");
    vantor::viewer::testing::writeRunPage(page.page, path);
    measureOpening(state, path, page.name);
}
BENCHMARK(BM_OpenColourPage)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(1);

// 1-bit pages of a few hundred bytes to a few hundred kilobytes whose data describes every row they
// claim (white rows, a bit a G4 row, 4 bytes a Zstandard run of 128 KiB of zeros, LZW and Deflate
// as libtiff codes them) or only their first 16 (inked: a black byte at byte y of row y), up to
// 2^32 - 1 rows high.
struct BilevelClaim {
    const char* name;
    std::uint32_t width, height;
    std::uint16_t compression;
    bool inked;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    std::uint32_t padding = 0; // zeros the strip's bytes go on with past its data
};

const std::vector<BilevelClaim>& bilevelClaims()
{
    static const std::vector<BilevelClaim> claims = {
        {"G4_white_65536x1048576", 65536, 1048576, COMPRESSION_CCITTFAX4, false},
        {"Zstandard_white_8x268435456", 8, 268435456, COMPRESSION_ZSTD, false},
        {"Zstandard_white_8x4294967295", 8, 4294967295, COMPRESSION_ZSTD, false},
        {"G4_inked_1x4294967295", 1, 4294967295, COMPRESSION_CCITTFAX4, true},
        {"G4_inked_1000x4294901761", 1000, 4294901761, COMPRESSION_CCITTFAX4, true},
        {"G4_inked_1x4294967295_turned", 1, 4294967295, COMPRESSION_CCITTFAX4, true, ORIENTATION_LEFTTOP},
        // Valid, and opened: the longest page the kit shows, and white pages at the bound of rows
        // decoded (2^23 rows of 64 bytes or less, 2^29 bytes of rows).
        {"G4_inked_1x2147483647", 1, 2147483647, COMPRESSION_CCITTFAX4, true},
        {"G4_white_8x8388608", 8, 8388608, COMPRESSION_CCITTFAX4, false},
        {"Zstandard_white_8x8388608", 8, 8388608, COMPRESSION_ZSTD, false},
        {"G4_white_65536x65536", 65536, 65536, COMPRESSION_CCITTFAX4, false},
        // White pages in one LZW strip, whose decoder costs some 2 microseconds a call (16 s read a
        // row a call), and one Deflate page beside them.
        {"LZW_white_64x8388608", 64, 8388608, COMPRESSION_LZW, false},
        {"LZW_white_512x8388608", 512, 8388608, COMPRESSION_LZW, false},
        {"LZW_white_8x8388607", 8, 8388607, COMPRESSION_LZW, false},
        {"Deflate_white_64x8388608", 64, 8388608, COMPRESSION_ADOBE_DEFLATE, false},
        // The same LZW page whose strip goes on with 17 MB of zeros past its data (a byte count
        // padded beyond the bytes the kit copies to decode a strip in chunks).
        {"LZW_white_64x8388608_padded", 64, 8388608, COMPRESSION_LZW, false, ORIENTATION_TOPLEFT, 17u << 20},
    };
    return claims;
}

// The strip of a white page, coded by hand: G4 rows of one bit (vertical mode 0) and the end of the
// page; a Zstandard frame of runs of zeros.
std::string whiteStrip(const BilevelClaim& c)
{
    if (c.compression == COMPRESSION_CCITTFAX4)
        return std::string(c.height / 8, '\xFF') + std::string("\x00\x10\x01", 3); // a whole number of bytes
    return zstdFrame({{(std::uint64_t(c.width) + 7) / 8 * c.height, 0x00}});
}

// A little-endian 1-bit min-is-white page in one strip, however high, open for its data.
TIFF* openBilevelPage(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                      std::uint16_t compression, std::uint16_t orientation)
{
    TIFF* tif = TIFFOpen(path.c_str(), "wl");
    if (!tif)
        return nullptr;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 0xFFFFFFFFu); // one strip, however high
    return tif;
}

bool writeClaim(const BilevelClaim& c, const std::filesystem::path& path)
{
    TIFF* tif = openBilevelPage(path, c.width, c.height, c.compression, c.orientation);
    if (!tif)
        return false;
    bool ok = true;
    if (c.inked) {
        ok = TIFFWriteBufferSetup(tif, nullptr, 1 << 16) != 0; // not a whole strip's buffer
        std::vector<std::uint8_t> row((std::size_t(c.width) + 7) / 8);
        for (std::uint32_t y = 0; y < 16 && ok; ++y) {
            std::fill(row.begin(), row.end(), 0);
            if (y < row.size())
                row[y] = 0xFF;
            ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
        }
    } else if (c.compression == COMPRESSION_CCITTFAX4 || c.compression == COMPRESSION_ZSTD) {
        std::string strip = whiteStrip(c);
        ok = TIFFWriteRawStrip(tif, 0, strip.data(), tmsize_t(strip.size())) >= 0;
    } else { // coded by libtiff, a white row at a time
        ok = TIFFWriteBufferSetup(tif, nullptr, 1 << 16) != 0;
        const std::vector<std::uint8_t> row((std::size_t(c.width) + 7) / 8, 0);
        for (std::uint32_t y = 0; y < c.height && ok; ++y)
            ok = TIFFWriteScanline(tif, const_cast<std::uint8_t*>(row.data()), y, 0) >= 0;
    }
    TIFFClose(tif);
    if (!ok || c.padding == 0)
        return ok;
    // The page again, its strip's coded bytes followed by the zeros.
    tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return false;
    std::string strip(std::size_t(TIFFGetStrileByteCount(tif, 0)), '\0');
    ok = TIFFReadRawStrip(tif, 0, strip.data(), tmsize_t(strip.size())) == tmsize_t(strip.size());
    TIFFClose(tif);
    strip.append(c.padding, '\0');
    tif = openBilevelPage(path, c.width, c.height, c.compression, c.orientation);
    if (!tif)
        return false;
    ok = ok && TIFFWriteRawStrip(tif, 0, strip.data(), tmsize_t(strip.size())) >= 0;
    TIFFClose(tif);
    return ok;
}

void BM_OpenForgedBilevelPage(benchmark::State& state)
{
    writeAndOpen(state, bilevelClaims(), writeClaim);
}
BENCHMARK(BM_OpenForgedBilevelPage)->DenseRange(0, int(bilevelClaims().size()) - 1)->Unit(benchmark::kMillisecond);

// Valid dense 1-bit pages of a few hundred kilobytes (Deflate, every row written): stripes of
// single pixels (a run of ink every other pixel) and all black, held whole at 46336 x 46336 or
// reduced by 2 at 65536 x 65536, upright, mirrored (2) and stored turned on their side (5, 6).
struct DensePage {
    const char* name;
    std::uint32_t side;
    std::uint8_t ink; // every byte of every row
    std::uint16_t orientation;
};

const std::vector<DensePage>& densePages()
{
    static const std::vector<DensePage> pages = {
        {"stripes_46336_upright", 46336, 0xAA, ORIENTATION_TOPLEFT},
        {"stripes_46336_mirrored", 46336, 0xAA, ORIENTATION_TOPRIGHT},
        {"stripes_46336_turned", 46336, 0xAA, ORIENTATION_LEFTTOP},
        {"black_46336_turned", 46336, 0xFF, ORIENTATION_RIGHTTOP},
        {"stripes_65536_mirrored", 65536, 0xAA, ORIENTATION_TOPRIGHT},
        {"stripes_65536_turned", 65536, 0xAA, ORIENTATION_LEFTTOP},
    };
    return pages;
}

bool writeDense(const DensePage& p, const std::filesystem::path& path)
{
    TIFF* tif = openBilevelPage(path, p.side, p.side, COMPRESSION_ADOBE_DEFLATE, p.orientation);
    if (!tif)
        return false;
    bool ok = TIFFWriteBufferSetup(tif, nullptr, 1 << 16) != 0;
    const std::vector<std::uint8_t> row(p.side / 8, p.ink);
    for (std::uint32_t y = 0; y < p.side && ok; ++y)
        ok = TIFFWriteScanline(tif, const_cast<std::uint8_t*>(row.data()), y, 0) >= 0;
    TIFFClose(tif);
    return ok;
}

void BM_OpenDenseBilevelPage(benchmark::State& state)
{
    writeAndOpen(state, densePages(), writeDense);
}
BENCHMARK(BM_OpenDenseBilevelPage)->DenseRange(0, int(densePages().size()) - 1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // libtiff's warnings about the forged files on standard error would drown the table.
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    return bench::runFileBenchmarks(argc, argv, "tiffs", g_folder);
}
