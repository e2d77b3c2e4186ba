// Valid large pages through the imaging kit, each opened and painted as the viewer shows a picture
// on opening (fitted into an 800 x 600 window) and as lumenview -o draws it (at most 4096 x 4096):
//   - 1-bit G4: a dense page of 65536 x 65536, all black (16 KB; held reduced by 2, 128 MB), and an
//     A0 drawing at 400 dpi, 18720 x 13240 (grid lines, line pairs one pixel apart, 5 x 7 glyphs;
//     held whole, 31 MB);
//   - 8192 x 8192 RGB pages, white with a coloured row every 1024 (LZW, LZW with the horizontal
//     predictor, Deflate, PackBits, JPEG, LZMA, Zstandard, lossless WebP), and the same page in
//     grey (LZW): 192 MB as a 24-bit DIB, 64 MB as grey.
// Then pages whose one tile or strip is as large as the page (BM_OpenPageInOneBlock): RGB of
// 2048 x 2048 at 16 bits (Deflate), 4096 x 4096 and 2368 x 2368 (LZW), grey of 4096 x 4112 (Deflate),
// each in one tile of its own size; a palette page of 16383 x 16385 (2^28 - 1 pixels, Deflate, greys)
// in strips; an A3 scan at 300 dpi, 3508 x 4961, in one strip of 4 x 4 YCbCr (Deflate), which libtiff
// decodes only whole. Their samples are a pattern that codes to a fraction of their size; the same
// pages as a scanned photograph (smooth shading with grain, which codes to about its own size)
// follow, in one tile of each coding, and the A3 scan: what a real scan takes beside its bitmap.
// Reports the time of one opening and painting, the process's peak resident size during it (the
// counter "peak_MB", the peak reset before each case, the process's own start included), how far it
// rose above the resident size before the opening ("rise_MB"; "load_rise_MB" up to the end of the
// loading, before the painting), the file's size ("file_MB", which the kit reads whole into memory)
// and the DIB's ("dib_MB"), and what the loading took beside the file, in DIBs: "load_x_dib",
// (load_rise_MB - file_MB) / dib_MB. Run one case a process for figures that no earlier case's
// freed memory lowers. The fixtures are written once, before any case is timed.
#include "viewer/dib.h"
#include "viewer/image_kit.h"
#include "viewer/tests/block_pages.h"

#include "gdi/dc.h"
#include "peak_memory.h"
#include "file_benchmarks_main.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <QImage>

#include <malloc.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using vantor::bench::peakResidentKb;
using vantor::bench::resetPeakResident;
using vantor::bench::residentKb;

std::filesystem::path g_folder;

struct Page {
    const char* name;
    std::uint32_t width, height;
    std::uint16_t compression;
    int samples; // 0: 1-bit min-is-white, 1: grey, 3: RGB
    std::uint16_t predictor = 0;
};

const std::vector<Page>& pages()
{
    static const std::vector<Page> all = {
        {"G4_all_black_65536x65536", 65536, 65536, COMPRESSION_CCITTFAX4, 0},
        {"G4_A0_drawing_18720x13240", 18720, 13240, COMPRESSION_CCITTFAX4, 0},
        {"RGB_LZW_8192x8192", 8192, 8192, COMPRESSION_LZW, 3},
        {"RGB_LZW_predictor_8192x8192", 8192, 8192, COMPRESSION_LZW, 3, PREDICTOR_HORIZONTAL},
        {"RGB_Deflate_8192x8192", 8192, 8192, COMPRESSION_ADOBE_DEFLATE, 3},
        {"RGB_PackBits_8192x8192", 8192, 8192, COMPRESSION_PACKBITS, 3},
        {"RGB_JPEG_8192x8192", 8192, 8192, COMPRESSION_JPEG, 3},
        {"RGB_LZMA_8192x8192", 8192, 8192, COMPRESSION_LZMA, 3},
        {"RGB_Zstandard_8192x8192", 8192, 8192, COMPRESSION_ZSTD, 3},
        {"RGB_WebP_lossless_8192x8192", 8192, 8192, COMPRESSION_WEBP, 3},
        {"grey_LZW_8192x8192", 8192, 8192, COMPRESSION_LZW, 1},
    };
    return all;
}

void setPixel(std::vector<std::uint8_t>& ink, std::uint32_t x)
{
    if (x / 8 < ink.size())
        ink[x / 8] |= std::uint8_t(0x80 >> (x % 8));
}

// The A0 drawing's row y: a grid every 200 pixels, line pairs one pixel apart (rows and columns
// 500 and 502 of every 1000) and rows of 5 x 7 glyphs.
void drawingRow(std::uint32_t width, std::uint32_t y, std::vector<std::uint8_t>& ink)
{
    static const std::uint8_t glyph[7] = {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E};
    if (y % 200 == 0) {
        std::fill(ink.begin(), ink.end(), 0xFF);
        return;
    }
    if (y % 1000 == 500 || y % 1000 == 502)
        for (std::uint32_t x = 0; x < width; ++x)
            if (x % 1000 < 800)
                setPixel(ink, x);
    for (std::uint32_t x = 0; x < width; x += 200)
        setPixel(ink, x);
    for (std::uint32_t x = 500; x + 2 < width; x += 1000)
        setPixel(ink, x), setPixel(ink, x + 2);
    if (const std::uint32_t g = y % 1000; g >= 600 && g < 607)
        for (std::uint32_t x = 600; x + 240 < width; x += 1000)
            for (std::uint32_t c = 0; c < 40; ++c)
                for (std::uint32_t b = 0; b < 5; ++b)
                    if (glyph[g - 600] & (0x10 >> b))
                        setPixel(ink, x + 6 * c + b);
}

bool writePage(const Page& p, const std::filesystem::path& path)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.samples ? 8 : 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::max(p.samples, 1));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, p.compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 p.samples == 0   ? PHOTOMETRIC_MINISWHITE
                 : p.samples == 1 ? PHOTOMETRIC_MINISBLACK
                                  : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.height);
    if (p.predictor)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, p.predictor);
    if (p.compression == COMPRESSION_WEBP)
        TIFFSetField(tif, TIFFTAG_WEBP_LOSSLESS, 1);
    const std::size_t rowBytes = p.samples ? std::size_t(p.width) * p.samples : (p.width + 7) / 8;
    std::vector<std::uint8_t> row(rowBytes);
    bool ok = true;
    for (std::uint32_t y = 0; y < p.height && ok; ++y) {
        if (p.samples == 0) {
            std::fill(row.begin(), row.end(), 0);
            if (p.height == 65536)
                std::fill(row.begin(), row.end(), 0xFF);
            else
                drawingRow(p.width, y, row);
        } else {
            std::fill(row.begin(), row.end(), 0xFF);
            if (y % 1024 == 100)
                for (std::size_t i = 0; i < rowBytes; i += std::size_t(p.samples)) {
                    row[i] = 200;
                    if (p.samples == 3)
                        row[i + 1] = row[i + 2] = 30;
                }
        }
        ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
    }
    TIFFClose(tif);
    return ok;
}

using vantor::viewer::testing::BlockPage;

// A scanned photograph in one tile.
BlockPage scanPage(const char* name, std::uint32_t width, std::uint32_t height, std::uint16_t bits,
                   std::uint16_t samples, std::uint16_t compression)
{
    return {.name = name,
            .width = width,
            .height = height,
            .bits = bits,
            .samples = samples,
            .photometric = std::uint16_t(samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB),
            .compression = compression,
            .scan = true};
}

const std::vector<BlockPage>& blockPages()
{
    static const std::vector<BlockPage> all = {
        {"RGB16_one_tile_2048x2048", 2048, 2048, 16, 3, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE},
        {"RGB_one_tile_4096x4096", 4096, 4096, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW},
        {"RGB_one_tile_2368x2368", 2368, 2368, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW},
        {"grey_one_tile_4096x4112", 4096, 4112, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE},
        {"palette_16383x16385", 16383, 16385, 8, 1, PHOTOMETRIC_PALETTE, COMPRESSION_ADOBE_DEFLATE, false},
        {"YCbCr44_A3_3508x4961_one_strip", 3508, 4961, 8, 3, PHOTOMETRIC_YCBCR, COMPRESSION_ADOBE_DEFLATE, false,
         PREDICTOR_NONE, false, false, 4},
        scanPage("grey_scan_one_tile_4096x4112_LZW", 4096, 4112, 8, 1, COMPRESSION_LZW),
        scanPage("grey_scan_one_tile_4096x4112_Zstandard", 4096, 4112, 8, 1, COMPRESSION_ZSTD),
        scanPage("grey_scan_one_tile_4096x4112_Deflate", 4096, 4112, 8, 1, COMPRESSION_ADOBE_DEFLATE),
        scanPage("grey_scan_one_tile_4096x4112_LZMA", 4096, 4112, 8, 1, COMPRESSION_LZMA),
        scanPage("RGB_scan_one_tile_4096x4096_LZW", 4096, 4096, 8, 3, COMPRESSION_LZW),
        scanPage("RGB_scan_one_tile_2368x2368_Deflate", 2368, 2368, 8, 3, COMPRESSION_ADOBE_DEFLATE),
        scanPage("RGB16_scan_one_tile_2048x2048_LZW", 2048, 2048, 16, 3, COMPRESSION_LZW),
        scanPage("RGB_scan_one_tile_2368x2368_uncompressed", 2368, 2368, 8, 3, COMPRESSION_NONE),
        scanPage("RGB_scan_one_tile_2368x2368_PackBits", 2368, 2368, 8, 3, COMPRESSION_PACKBITS),
        scanPage("RGB_scan_one_tile_2368x2368_JPEG", 2368, 2368, 8, 3, COMPRESSION_JPEG),
        {.name = "YCbCr44_scan_A3_3508x4961_one_strip",
         .width = 3508,
         .height = 4961,
         .bits = 8,
         .samples = 3,
         .photometric = PHOTOMETRIC_YCBCR,
         .compression = COMPRESSION_ADOBE_DEFLATE,
         .tiled = false,
         .subsampling = 4,
         .scan = true},
    };
    return all;
}

// Opens the file and paints it into `target` (a window, or lumenview's picture), as a fitted view.
void openAndPaint(benchmark::State& state, const std::filesystem::path& path, const std::string& name, QSize target)
{
    using namespace vantor::viewer;
    if (!std::filesystem::exists(path)) {
        state.SkipWithError("the page was not written");
        return;
    }
    const auto bytes = std::filesystem::file_size(path);
    // The heap's free pages (of the fixtures, of earlier cases) go back first: the case's own
    // allocations would reuse them without the resident size rising.
    malloc_trim(0);
    resetPeakResident();
    const long before = residentKb();
    long peak = 0, loadPeak = 0;
    double dib = 0;
    for (auto _ : state) {
        HIGEAR image = 0;
        if (IG_load_file(path.c_str(), &image) != 0) {
            state.SkipWithError(("the page did not open: " + imageKitLastError()).c_str());
            return;
        }
        loadPeak = std::max(loadPeak, peakResidentKb());
        HDIB block;
        IG_image_DIB_pntr_get(image, &block);
        long width = 0, height = 0;
        IG_image_dimensions_get(image, &width, &height, nullptr);
        dib = double(block->size()) / (1024.0 * 1024.0);
        const double scale = std::min(double(target.width()) / double(width), double(target.height()) / double(height));
        const int w = std::max(1, int(double(width) * scale)), h = std::max(1, int(double(height) * scale));
        QImage window(w, h, QImage::Format_RGB32);
        window.fill(Qt::white);
        {
            vantor::gdi::Dc dc(window);
            const int dibWidth = CDIB::DIBWidth(*block), dibHeight = std::abs(CDIB::DIBHeight(*block));
            CDIB::PaintDIB(dc, block, nullptr, {0, 0, w, h}, {0, 0, dibWidth, dibHeight});
        }
        benchmark::DoNotOptimize(window.constBits());
        block.reset();
        IG_image_delete(image);
        peak = std::max(peak, peakResidentKb());
    }
    state.SetLabel(name + " (" + std::to_string(bytes) + " bytes)");
    state.counters["peak_MB"] = double(peak) / 1024.0;
    state.counters["rise_MB"] = double(peak - before) / 1024.0;
    state.counters["load_rise_MB"] = double(loadPeak - before) / 1024.0;
    state.counters["file_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["dib_MB"] = dib;
    state.counters["load_x_dib"] = (double(loadPeak - before) / 1024.0 - double(bytes) / (1024.0 * 1024.0)) / dib;
}

void BM_OpenAndPaint(benchmark::State& state, QSize target)
{
    const Page& page = pages()[std::size_t(state.range(0))];
    openAndPaint(state, g_folder / (std::string(page.name) + ".tif"), page.name, target);
}

void BM_OpenIntoWindow(benchmark::State& state)
{
    BM_OpenAndPaint(state, QSize(800, 600));
}
void BM_OpenAndDrawAt4096(benchmark::State& state)
{
    BM_OpenAndPaint(state, QSize(4096, 4096));
}
BENCHMARK(BM_OpenIntoWindow)->DenseRange(0, 10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenAndDrawAt4096)->DenseRange(0, 10)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenPageInOneBlock(benchmark::State& state)
{
    const BlockPage& page = blockPages()[std::size_t(state.range(0))];
    openAndPaint(state, g_folder / (std::string(page.name) + ".tif"), page.name, QSize(800, 600));
}
BENCHMARK(BM_OpenPageInOneBlock)
    ->DenseRange(0, int(blockPages().size()) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // The fixtures first, so that writing them costs no case its time or its peak.
    return bench::runFileBenchmarks(argc, argv, "pages", g_folder, [] {
        for (const Page& page : pages())
            if (!writePage(page, g_folder / (std::string(page.name) + ".tif")))
                return false;
        for (const BlockPage& page : blockPages())
            vantor::viewer::testing::writeBlockPage(page, g_folder / (std::string(page.name) + ".tif"));
        return true;
    });
}
