// Bitmaps of a few hundred bytes whose headers claim the largest pictures the viewer takes (and
// beyond): each is read and painted whole into an 800 x 600 window, as the viewer shows a picture
// on opening. Reports the time of one opening and the process's peak resident size while opening
// it (the counter "peak_MB", the peak reset before each case).
#include "viewer/dib.h"
#include "viewer/dib_image.h"

#include "gdi/dc.h"
#include "peak_memory.h"
#include "file_benchmarks_main.h"

#include <benchmark/benchmark.h>


#include <climits>
#include <fstream>
#include <string>
#include <vector>

namespace {

using vantor::bench::peakResidentKb;
using vantor::bench::resetPeakResident;

std::filesystem::path g_folder;

// Bitmap headers store integers little-endian, so 40 becomes the bytes 28 00 00 00.
std::string le32(std::uint32_t v)
{
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
std::string le16(std::uint16_t v)
{
    return {char(v), char(v >> 8)};
}

// This is the 40-byte info header: size, width, height, one plane, bits, compression, a zero image
// size, resolution, colours used and a zero important count. Height is stored as its unsigned
// bits, so INT_MIN goes out as 00 00 00 80.
std::string infoHeader(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t compression = 0,
                       std::uint32_t colours = 0)
{
    return le32(40) + le32(std::uint32_t(width)) + le32(std::uint32_t(height)) + le16(1) + le16(bits) +
           le32(compression) + le32(0) + le32(2835) + le32(2835) + le32(colours) + le32(0);
}

// The 14-byte file header holds "BM", the total size counting itself, then eight zero bytes. A
// 320-byte DIB gives a total of 334.
std::string bmpFile(const std::string& dib)
{
    return "BM" + le32(std::uint32_t(14 + dib.size())) + le32(0) + le32(0) + dib;
}

struct Forged {
    const char* name;
    std::string dib;
};

std::vector<Forged> forgedFiles()
{
    const std::string white(280, '\xff');
    // This is a two-entry palette of black and white, each entry four bytes.
    const std::string twoColours("\0\0\0\0\xff\xff\xff\0", 8);
    // These are RLE8 codes. First comes a run of 255 pixels of colour 1. Each escape 00 02 is a
    // delta of 0 right and 255 down, and 64 of them reach row 16320 of 16384. Last come 16 pixels
    // of colour 1 and the end-of-bitmap code 00 01.
    std::string runs = std::string("\xff\x01", 2);
    for (int i = 0; i < 64; ++i)
        runs += std::string("\x00\x02\x00\xff", 4);
    runs += std::string("\x10\x01\x00\x01", 4);
    return {
        {"24bit_16384x16384", infoHeader(16384, 16384, 24) + white},
        {"24bit_65536x4096", infoHeader(65536, 4096, 24) + white},
        {"24bit_32767x32767", infoHeader(32767, 32767, 24) + white},
        {"24bit_height_INT_MIN", infoHeader(16, INT_MIN, 24) + white},
        {"rle8_16384x16384", infoHeader(16384, 16384, 8, 1, 2) + twoColours + runs},
        {"1bit_65536x4096_near_1MB", infoHeader(65536, 4096, 1, 0, 2) + twoColours + std::string(1000000, '\x55')},
    };
}

void BM_OpenForgedBitmap(benchmark::State& state)
{
    // DenseRange(0, 5) selects one of the six forged entries per case.
    const Forged forged = forgedFiles()[std::size_t(state.range(0))];
    state.SetLabel(forged.name);
    const auto path = g_folder / (std::string(forged.name) + ".bmp");
    // The file is written before the timed loop, so each iteration times only reading and
    // painting.
    std::ofstream(path, std::ios::binary) << bmpFile(forged.dib);
    resetPeakResident();
    long peak = 0;
    for (auto _ : state) {
        const vantor::viewer::HDIB block = vantor::viewer::CDIB::ReadDIBFile(path.string());
        // A refused file skips painting, but the peak is still sampled.
        if (block) {
            QImage window(800, 600, QImage::Format_RGB32);
            window.fill(Qt::white);
            vantor::gdi::Dc dc(window);
            const int width = vantor::viewer::CDIB::DIBWidth(*block);
            // The absolute value covers bitmaps stored top-down, which have negative heights. The
            // whole picture is then scaled into the window.
            const int height = std::abs(vantor::viewer::CDIB::DIBHeight(*block));
            vantor::viewer::CDIB::PaintDIB(dc, block, nullptr, {0, 0, 800, 600}, {0, 0, width, height});
        }
        peak = std::max(peak, peakResidentKb());
    }
    // The peak is measured in KB and reported in MB.
    state.counters["peak_MB"] = double(peak) / 1024.0;
}
BENCHMARK(BM_OpenForgedBitmap)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::runFileBenchmarks(argc, argv, "bitmaps", g_folder);
}
