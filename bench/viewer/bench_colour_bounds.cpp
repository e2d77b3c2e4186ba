// Grey and colour TIFFs of a few kilobytes whose Zstandard data describes pages of up to 2^30 bytes,
// each strip or tile one frame of runs:
//   - a 16 x 16 grey page in one tile of 32768 x 32768 (a frame of 2^30 zeros, 33 KB);
//   - grey and RGB pages of 1 x 2^28 (white; the RGB one red at its last pixel);
//   - a 16-bit RGBA page of 8192 x 8192 in separate planes, one strip each, red at its last pixel;
//   - a YCbCr 4:2:0 page of 16384 x 16384 in one strip (mid-grey, a black block at the top left);
//   - grey and colour scans of an A0 sheet at 400 dpi, 18720 x 13240, in one strip (the colour one
//     red at its last pixel, so that it turns from grey to colour at the very end).
// Each is opened through the imaging kit and, when it opens, painted whole into an 800 x 600 window.
// Reports the time of one opening and painting (the opening alone as "open_ms"), the process's peak resident size while opening it (the counter
// "peak_MB", the peak reset before each case), the bytes the kit's decoder filled ("decoder_MB") and
// the DIB's size ("dib_MB").
#include "viewer/dib.h"
#include "viewer/image_kit.h"
#include "viewer/tests/zstd_runs.h"

#include "gdi/dc.h"
#include "peak_memory.h"
#include "private_prefix.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using vantor::bench::peakResidentKb;
using vantor::bench::resetPeakResident;
using vantor::viewer::testing::RunPage;
using vantor::viewer::testing::zstdFrame;
using vantor::viewer::testing::ZstdPiece;

std::filesystem::path g_folder;

struct Case {
    const char* name;
    RunPage page;
};

// `bytes` of white (0xFF), then `tail` as it is.
std::string whiteThen(std::uint64_t bytes, std::string tail = {})
{
    std::vector<ZstdPiece> pieces = {{bytes - tail.size(), 0xFF}};
    if (!tail.empty())
        pieces.push_back({0, 0, std::move(tail)});
    return zstdFrame(pieces);
}

std::vector<Case> cases()
{
    constexpr std::uint64_t kA0Width = 18720, kA0Height = 13240;
    const std::string red = {'\xFF', '\x00', '\x00'};
    const std::uint64_t plane16 = std::uint64_t(8192) * 8192 * 2;
    // Luma 128 and neutral chroma are one byte throughout; the first 2 x 2 block's lumas are black.
    const std::string ycbcr =
        zstdFrame({{0, 0, std::string(4, '\0')}, {std::uint64_t(16384) * 16384 * 3 / 2 - 4, 0x80}});
    std::vector<Case> all = {
        {"grey_16x16_in_a_32768x32768_tile", {16, 16, 8, 1, PHOTOMETRIC_MINISBLACK}},
        {"grey_1x268435456", {1, 1u << 28, 8, 1, PHOTOMETRIC_MINISBLACK}},
        {"RGB_1x268435456_red_last", {1, 1u << 28, 8, 3, PHOTOMETRIC_RGB}},
        {"RGBA16_separate_8192x8192_red_last", {8192, 8192, 16, 4, PHOTOMETRIC_RGB, 1, true}},
        {"YCbCr420_16384x16384_one_strip", {16384, 16384, 8, 3, PHOTOMETRIC_YCBCR}},
        {"grey_A0_18720x13240", {kA0Width, kA0Height, 8, 1, PHOTOMETRIC_MINISBLACK}},
        {"RGB_A0_18720x13240_red_last", {kA0Width, kA0Height, 8, 3, PHOTOMETRIC_RGB}},
    };
    all[0].page.tileWidth = all[0].page.tileLength = 32768;
    all[0].page.striles = {zstdFrame({{std::uint64_t(1) << 30, 0x00}})};
    all[1].page.striles = {whiteThen(std::uint64_t(1) << 28)};
    all[2].page.striles = {whiteThen(std::uint64_t(3) << 28, red)};
    const std::string lastBlack16 = std::string(2, '\0');
    all[3].page.striles = {whiteThen(plane16), whiteThen(plane16, lastBlack16), whiteThen(plane16, lastBlack16),
                           whiteThen(plane16)};
    all[4].page.subsampling[0] = all[4].page.subsampling[1] = 2;
    all[4].page.striles = {ycbcr};
    all[5].page.striles = {zstdFrame({{0, 0, std::string(8, '\0')}, {kA0Width * kA0Height - 8, 0xFF}})};
    all[6].page.striles = {whiteThen(3 * kA0Width * kA0Height, red)};
    return all;
}

void BM_OpenColourPage(benchmark::State& state)
{
    using namespace vantor::viewer;
    const std::string name = cases()[std::size_t(state.range(0))].name;
    const auto path = g_folder / (name + ".tif");
    const auto bytes = std::filesystem::file_size(path);
    resetPeakResident();
    long peak = 0;
    int result = 0;
    std::uint64_t decoder = 0;
    double dib = 0, opening = 0;
    for (auto _ : state) {
        HIGEAR image = 0;
        const auto start = std::chrono::steady_clock::now();
        result = IG_load_file(path.c_str(), &image);
        opening = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        decoder = imageKitLastDecodeBytes();
        if (result == 0) {
            HDIB block;
            IG_image_DIB_pntr_get(image, &block);
            dib = double(block->size()) / (1024.0 * 1024.0);
            QImage window(800, 600, QImage::Format_RGB32);
            window.fill(Qt::white);
            {
                vantor::gdi::Dc dc(window);
                const int width = CDIB::DIBWidth(*block), height = std::abs(CDIB::DIBHeight(*block));
                CDIB::PaintDIB(dc, block, nullptr, {0, 0, 800, 600}, {0, 0, width, height});
            }
            block.reset();
            IG_image_delete(image);
        }
        peak = std::max(peak, peakResidentKb());
    }
    state.SetLabel(name + " (" + std::to_string(bytes) + " bytes): " +
                   (result == 0 ? "opens" : "refused " + std::to_string(result) + ", " + imageKitLastError()));
    state.counters["peak_MB"] = double(peak) / 1024.0;
    state.counters["decoder_MB"] = double(decoder) / (1024.0 * 1024.0);
    state.counters["dib_MB"] = dib;
    state.counters["open_ms"] = opening;
}
BENCHMARK(BM_OpenColourPage)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    bench::PrivatePrefix prefix;
    if (!prefix.made())
        return 1;
    g_folder = prefix.path() / "pages";
    std::filesystem::create_directories(g_folder);
    // The fixtures first, so that writing them costs no case its time or its peak.
    for (const Case& c : cases())
        vantor::viewer::testing::writeRunPage(c.page, g_folder / (std::string(c.name) + ".tif"));
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
