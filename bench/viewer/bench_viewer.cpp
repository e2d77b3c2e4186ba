// The viewer's raster sources in a private prefix:
//   - decoding a 14,000 x 10,000 1-bit CCITT G4 page (a grid with strokes, like a scanned drawing)
//     through the imaging kit; reports the process's peak resident size while decoding (the
//     counter "peak_MB", the peak reset once the fixture is written; it includes the decoded page);
//   - extracting a 5 MB member of a zip archive (deflated, text-like content).
#include "viewer/archive_extract.h"
#include "viewer/image_kit.h"

#include "peak_memory.h"
#include "private_prefix.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <zip.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using vantor::bench::peakResidentKb;
using vantor::bench::resetPeakResident;

constexpr std::uint32_t kWidth = 14000, kHeight = 10000;

std::filesystem::path g_folder;

// A drawing-like bilevel page: a 100-pixel grid, diagonal strokes and short dashes.
void writePage(const std::filesystem::path& path)
{
    // The page has 1,750-byte rows, so the decoded bitmap is 17.5 MB; with 256 rows a strip it is
    // stored as 40 strips, the last of 16 rows.
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 256);
    std::vector<std::uint8_t> row((kWidth + 7) / 8);
    // Bits go most significant first, so pixel x = 9 sets 0x40 in byte 1; with min-is-white a set
    // bit is black.
    auto set = [&](std::uint32_t x) { row[x / 8] |= std::uint8_t(0x80 >> (x % 8)); };
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        std::fill(row.begin(), row.end(), 0);
        // Two whole black rows in every hundred make the horizontal grid lines two pixels thick.
        if (y % 100 < 2) {
            std::fill(row.begin(), row.end(), 0xFF);
        } else {
            for (std::uint32_t x = 0; x < kWidth; x += 100)
                set(x), set(x + 1);
            // Twenty strokes, three pixels wide, move one column right per row, so they run
            // diagonally; the modulo wraps them at the right edge (y = 9999, k = 13300 lands at
            // column 9299).
            for (std::uint32_t k = 0; k < kWidth; k += 700)
                for (std::uint32_t w = 0; w < 3; ++w)
                    set((y + k + w) % kWidth);
            // On 3 rows of every 37, 40-pixel dashes every 900 columns start at an offset that
            // changes with the row.
            if (y % 37 < 3)
                for (std::uint32_t x = (y * 13) % 500; x + 40 < kWidth; x += 900)
                    for (std::uint32_t w = 0; w < 40; ++w)
                        set(x + w);
        }
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
}

void BM_DecodeG4Page(benchmark::State& state)
{
    const auto path = g_folder / "page.tif";
    // The fixture is written once and before the peak is reset, so its writing never counts toward
    // "peak_MB".
    if (!std::filesystem::exists(path))
        writePage(path);
    resetPeakResident();
    long peak = 0;
    for (auto _ : state) {
        vantor::viewer::HIGEAR image = 0;
        if (vantor::viewer::IG_load_file(path.c_str(), &image) != 0) {
            state.SkipWithError("the page did not load");
            return;
        }
        // Sampled after loading and before deleting, so the decoded page is included.
        peak = std::max(peak, peakResidentKb());
        vantor::viewer::IG_image_delete(image);
    }
    state.counters["peak_MB"] = double(peak) / 1024.0;
}
// Each run lasts at least three seconds.
BENCHMARK(BM_DecodeG4Page)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_ExtractMember(benchmark::State& state)
{
    const auto archive = g_folder / "06.zip";
    if (!std::filesystem::exists(archive)) {
        std::string content;
        // A fixed seed gives the same 5,242,880-byte content on every run.
        std::mt19937 random(1);
        const char* words[] = {"BOLT ", "NUT ", "WASHER ", "M8x20 ", "0.75 ", "\n", "BRACKET ", "12345 "};
        while (content.size() < 5u << 20)
            content += words[random() % 8];
        int error = 0;
        zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        // With a zero free flag libzip leaves the buffer to `content` and reads it when zip_close
        // writes the archive, so `content` must outlive that call.
        zip_file_add(zip, "abc.CGM", zip_source_buffer(zip, content.data(), content.size(), 0), 0);
        zip_close(zip);
    }
    const std::string path = (g_folder / "abc.CGM").string();
    for (auto _ : state) {
        const vantor::viewer::ExtractedCopy copy(vantor::viewer::ExtractFromArchive(path));
        if (copy.path().empty()) {
            state.SkipWithError("nothing extracted");
            return;
        }
    }
}
BENCHMARK(BM_ExtractMember)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::PrivatePrefix prefix;
    // Without the private prefix no case can run, so the process fails.
    if (!prefix.made())
        return 1;
    g_folder = prefix.path() / "images";
    std::filesystem::create_directories(g_folder);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
