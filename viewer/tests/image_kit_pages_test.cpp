// The imaging kit on pages at its bounds: 1-bit LZW strips decoded a chunk of rows at a time, and
// grey and colour pages whose one tile or strip, decoded whole, is as large as the page. The pages
// load from memory that may only be read: the kit decodes strips where they lie, never writing there.
#include "viewer/image_kit.h"

#include "block_pages.h"
#include "testing/test_prefix.h"
#include "tiff_writer.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace vantor::viewer {
namespace {

// Opens a little-endian TIFF for writing in the test's prefix: a page of `width` x `height` of one
// sample of `bits`, in tiles of `tile` x `tile` (0: in strips, their rows for the caller to set).
TIFF* openFixture(const std::string& name, std::uint32_t width, std::uint32_t height, std::uint16_t bits,
                  std::uint16_t photometric, std::uint16_t compression, std::uint32_t tile = 0)
{
    TIFF* tif = TIFFOpen((vantor::testing::prefix() / name).c_str(), "wl");
    EXPECT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    if (tile != 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, tile);
    }
    return tif;
}

std::string closeFixture(TIFF* tif, const std::string& name)
{
    TIFFClose(tif);
    return vantor::testing::readFile(vantor::testing::prefix() / name);
}

// A copy of bytes in memory that may only be read, as a caller's mapped file: whatever writes into
// it (the kit, or libtiff in a buffer the kit set at a strip's bytes) ends the test with SIGSEGV.
class ReadOnlyBytes {
public:
    explicit ReadOnlyBytes(const std::string& bytes) : m_size(std::max<std::size_t>(bytes.size(), 1))
    {
        void* block = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
        std::memcpy(block, bytes.data(), bytes.size());
        ::mprotect(block, m_size, PROT_READ);
        m_block = block;
    }
    ReadOnlyBytes(const ReadOnlyBytes&) = delete;
    ReadOnlyBytes& operator=(const ReadOnlyBytes&) = delete;
    ~ReadOnlyBytes() { ::munmap(m_block, m_size); }

    const void* data() const { return m_block; }

private:
    std::size_t m_size;
    void* m_block = nullptr;
};

// Loads `bytes` through the kit, from read-only memory; 0 when it was refused.
HIGEAR load(const std::string& bytes)
{
    HIGEAR image = 0;
    const ReadOnlyBytes file(bytes);
    const int result = IG_load_mem(file.data(), bytes.size(), 1, 0, &image);
    EXPECT_EQ(result, 0) << imageKitLastError();
    return result == 0 ? image : 0;
}

// The DIB of a loaded image, which the kit reports at `width` x `height`.
HDIB dibOf(HIGEAR image, std::uint32_t width, std::uint32_t height)
{
    long w = 0, h = 0;
    IG_image_dimensions_get(image, &w, &h, nullptr);
    EXPECT_EQ(w, long(width));
    EXPECT_EQ(h, long(height));
    HDIB dib;
    EXPECT_EQ(IG_image_DIB_pntr_get(image, &dib), 0);
    return dib;
}

// The bytes of row y (top-down) of a bottom-up packed DIB.
const BYTE* dibRow(const DibBlock& dib, std::uint32_t y)
{
    const auto header = loadInfoHeader(dib.data());
    const std::uint32_t colours =
        header.biClrUsed ? header.biClrUsed : (header.biBitCount <= 8 ? 1u << header.biBitCount : 0);
    const std::size_t stride = std::size_t(dibStride(std::uint32_t(header.biWidth), header.biBitCount));
    return dib.data() + 40 + colours * 4 + std::size_t(header.biHeight - 1 - LONG(y)) * stride;
}

// --- 1-bit LZW pages ---

// Row y of the test pages, as ink (the first pixel in the top bit): mostly white, so that the LZW
// strings grow long and a chunk of rows ends inside one, with a byte of y's bits that moves along
// the row, and a black row every 97.
void inkRow(std::uint32_t y, std::vector<std::uint8_t>& ink)
{
    std::fill(ink.begin(), ink.end(), 0);
    if (y % 97 == 0) {
        std::fill(ink.begin(), ink.end(), 0xFF);
    } else {
        ink[y % ink.size()] = std::uint8_t(y | 1);
        ink[(y / 7) % ink.size()] |= std::uint8_t(y >> 8 | 0x80);
    }
}

// Row y of a page of noise: every byte from a generator seeded by y, so that LZW codes it in more
// bytes than it takes.
void noiseRow(std::uint32_t y, std::vector<std::uint8_t>& ink)
{
    std::uint64_t state = 0x9E3779B97F4A7C15u * (std::uint64_t(y) + 1);
    for (std::uint8_t& byte : ink) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = std::uint8_t(state >> 24);
    }
}

struct LzwPage {
    const char* name;
    std::uint32_t width, height;
    std::uint32_t rowsPerStrip; // 0: one strip
    std::uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    std::uint16_t fillOrder = FILLORDER_MSB2LSB;
    bool noise = false;        // noiseRow's rows, else inkRow's
    std::uint32_t padding = 0; // bytes of zeros the one strip's byte count takes in past its data
};

void pageRow(const LzwPage& p, std::uint32_t y, std::vector<std::uint8_t>& ink)
{
    if (p.noise)
        noiseRow(y, ink);
    else
        inkRow(y, ink);
}

std::string writeLzwPage(const LzwPage& p)
{
    TIFF* tif = openFixture("lzw.tif", p.width, p.height, 1, p.photometric, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_FILLORDER, p.fillOrder);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.rowsPerStrip ? p.rowsPerStrip : p.height);
    std::vector<std::uint8_t> ink((p.width + 7) / 8), stored(ink.size());
    for (std::uint32_t y = 0; y < p.height; ++y) {
        pageRow(p, y, ink);
        for (std::size_t i = 0; i < ink.size(); ++i)
            stored[i] = p.photometric == PHOTOMETRIC_MINISBLACK ? std::uint8_t(~ink[i]) : ink[i];
        EXPECT_GE(TIFFWriteScanline(tif, stored.data(), y, 0), 0);
    }
    const std::string bytes = closeFixture(tif, "lzw.tif");
    if (p.padding == 0)
        return bytes;
    tif = TIFFOpen((vantor::testing::prefix() / "lzw.tif").c_str(), "r");
    EXPECT_NE(tif, nullptr);
    const auto coded = std::uint32_t(TIFFGetStrileByteCount(tif, 0));
    TIFFClose(tif);
    // The strip is followed by the directory (libtiff writes it last), then the zeros.
    return testing::retagged(bytes, {{TIFFTAG_STRIPBYTECOUNTS, coded + p.padding}}) + std::string(p.padding, '\0');
}

// Pages of several MB of rows in one LZW strip are decoded in chunks of about 1 MB that divide the
// strip's bytes: 4000 x 40001 in chunks of 1,000,025 bytes and 4088 x 45000 in chunks of 1,095,000,
// each ending 25 and 438 bytes into a row (the second stored min-is-black and with its bits in the
// reverse order); 4000 x 40001 in strips of 1001 rows, each decoded whole; 8 x 8388607 in 47 chunks
// of 178,481 one-byte rows and 8 x 8388593 (a prime number of rows) in one chunk of 8 MB, both held
// reduced by 128. Of a strip that claims more than 16 MB, 16 MB are copied: 4000 x 40001 whose byte
// count takes in 17 MB of zeros past its data decodes from them in chunks; 4096 x 32768 of noise,
// some 21 MB of codes, decodes some chunks, fails past the copy and is read again row by row. Every
// row comes back as it was written.
TEST(ImageKitPagesTest, LzwPagesDecodedInChunksKeepEveryRow)
{
    const LzwPage pages[] = {
        {"4000 x 40001, one strip", 4000, 40001, 0},
        {"4088 x 45000, min-is-black, bits reversed", 4088, 45000, 0, PHOTOMETRIC_MINISBLACK, FILLORDER_LSB2MSB},
        {"4000 x 40001, strips of 1001 rows", 4000, 40001, 1001},
        {"8 x 8388607, one strip", 8, 8388607, 0},
        {"8 x 8388593, one strip", 8, 8388593, 0},
        {"4000 x 40001, 17 MB of zeros in its byte count", 4000, 40001, 0, PHOTOMETRIC_MINISWHITE, FILLORDER_MSB2LSB,
         false, 17u << 20},
        {"4096 x 32768 of noise, one strip", 4096, 32768, 0, PHOTOMETRIC_MINISWHITE, FILLORDER_MSB2LSB, true},
    };
    for (const LzwPage& p : pages) {
        SCOPED_TRACE(p.name);
        const HIGEAR image = load(writeLzwPage(p));
        ASSERT_NE(image, 0);
        const HDIB dib = dibOf(image, p.width, p.height);
        ASSERT_TRUE(dib);
        std::vector<std::uint8_t> ink((p.width + 7) / 8);
        int wrong = 0;
        if (p.width > 8) {
            // Held whole: each DIB row is the row's ink (black is 1).
            for (std::uint32_t y = 0; y < p.height; ++y) {
                pageRow(p, y, ink);
                wrong += std::memcmp(dibRow(*dib, y), ink.data(), ink.size()) == 0 ? 0 : 1;
            }
        } else {
            // 1 x 65536: pixel y black when any pixel of rows 128y to 128y + 127 is.
            ASSERT_EQ(CDIB::DIBWidth(*dib), 1);
            ASSERT_EQ(CDIB::DIBHeight(*dib), 65536);
            for (std::uint32_t y = 0; y < 65536; ++y) {
                bool any = false;
                for (std::uint32_t r = 128 * y; r < std::min(128 * y + 128, p.height) && !any; ++r) {
                    inkRow(r, ink);
                    any = ink[0] != 0;
                }
                wrong += bool(dibRow(*dib, y)[0] & 0x80) == any ? 0 : 1;
            }
        }
        EXPECT_EQ(wrong, 0);
        IG_image_delete(image);
    }
}

// A chunked strip whose data ends early is refused, naming the rows of the chunk that failed: its
// byte count is cut to a half, and the LZW data then ends near row 20,000 without its end code.
TEST(ImageKitPagesTest, AnLzwStripThatEndsEarlyIsRefusedWithItsRows)
{
    const std::string whole = writeLzwPage({"4000 x 40001", 4000, 40001, 0});
    TIFF* tif = TIFFOpen((vantor::testing::prefix() / "lzw.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    const auto coded = std::uint32_t(TIFFGetStrileByteCount(tif, 0));
    TIFFClose(tif);
    const std::string bytes = testing::retagged(whole, {{TIFFTAG_STRIPBYTECOUNTS, coded / 2}});
    HIGEAR image = 0;
    ASSERT_EQ(IG_load_mem(bytes.data(), bytes.size(), 1, 0, &image), kKitDecodeFailed);
    const std::string why = imageKitLastError();
    EXPECT_EQ(why.rfind("rows ", 0), 0u) << why;
    EXPECT_NE(why.find(" of 40001 (strip 0) cannot be decoded: LZWDecode: "), std::string::npos) << why;
}

// A 1-bit G4 page of inkRow's rows in tiles of `tile` x `tile` (one tile when it covers the page).
std::string writeBilevelTiles(std::uint32_t width, std::uint32_t height, std::uint32_t tile)
{
    TIFF* tif = openFixture("tiles.tif", width, height, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, tile);
    const std::size_t tileRow = tile / 8;
    std::vector<std::uint8_t> ink((width + 7) / 8), block(tileRow * tile);
    for (std::uint32_t top = 0; top < height; top += tile)
        for (std::uint32_t left = 0; left < width; left += tile) {
            std::fill(block.begin(), block.end(), 0);
            for (std::uint32_t r = 0; r < tile && top + r < height; ++r) {
                inkRow(top + r, ink);
                const std::size_t from = left / 8;
                std::copy_n(ink.begin() + std::ptrdiff_t(from), std::min(tileRow, ink.size() - from),
                            block.begin() + std::ptrdiff_t(r * tileRow));
            }
            EXPECT_GE(TIFFWriteTile(tif, block.data(), left, top, 0, 0), 0);
        }
    return closeFixture(tif, "tiles.tif");
}

// 1-bit pages whose tile or row of tiles is larger than the 4 MB and 16 MB read for any page open
// with every row: 16384 x 16384 in one tile of 32 MB (read from the tile, given back as it goes)
// and 40960 x 4100 in tiles of 4096 x 4096, 20 MB a row of tiles.
TEST(ImageKitPagesTest, BilevelPagesInLargeTilesKeepEveryRow)
{
    struct Case {
        std::uint32_t width, height, tile;
    };
    for (const Case& c : {Case{16384, 16384, 16384}, Case{40960, 4100, 4096}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const HIGEAR image = load(writeBilevelTiles(c.width, c.height, c.tile));
        ASSERT_NE(image, 0);
        const HDIB dib = dibOf(image, c.width, c.height);
        ASSERT_EQ(CDIB::DIBWidth(*dib), LONG(c.width));
        std::vector<std::uint8_t> ink(c.width / 8);
        int wrong = 0;
        for (std::uint32_t y = 0; y < c.height; ++y) {
            inkRow(y, ink);
            wrong += std::memcmp(dibRow(*dib, y), ink.data(), ink.size()) == 0 ? 0 : 1;
        }
        EXPECT_EQ(wrong, 0);
        IG_image_delete(image);
    }
}

// --- Grey and colour pages in one tile or strip ---

// What libtiff's own RGBA reading makes of a page (top row first), put over white as the kit puts
// it: the reference the kit's pictures are held to.
std::vector<std::uint32_t> libtiffRgba(const std::string& bytes, std::uint32_t& width, std::uint32_t& height)
{
    const auto path = vantor::testing::prefix() / "reference.tif";
    vantor::testing::writeFile(path, bytes);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    EXPECT_NE(tif, nullptr);
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    std::vector<std::uint32_t> raster(std::size_t(width) * height);
    EXPECT_EQ(TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 1), 1);
    TIFFClose(tif);
    return raster;
}

// The colour of pixel x of a DIB row of 8 (through its table) or 24 bits.
std::uint32_t dibColour(const DibBlock& dib, const BYTE* row, std::uint32_t x)
{
    if (loadInfoHeader(dib.data()).biBitCount == 8) {
        const BYTE* quad = dib.data() + 40 + 4 * row[x];
        return std::uint32_t(quad[2]) | std::uint32_t(quad[1]) << 8 | std::uint32_t(quad[0]) << 16;
    }
    return std::uint32_t(row[3 * x + 2]) | std::uint32_t(row[3 * x + 1]) << 8 | std::uint32_t(row[3 * x]) << 16;
}

// The colour a lossless page's pixel (x, y) shows: its samples, the YCbCr pages' neutral chroma
// leaving their luma as it is.
std::uint32_t patternColour(const testing::BlockPage& p, std::uint32_t x, std::uint32_t y)
{
    if (p.samples == 1 || p.subsampling > 1)
        return testing::blockSample(x, y, 0) * 0x010101u;
    return testing::blockSample(x, y, 0) | testing::blockSample(x, y, 1) << 8 | testing::blockSample(x, y, 2) << 16;
}

// Valid pages whose one tile or strip, decoded whole, is larger than the 16 MB the kit reads at once
// for any page: each opens at its true size with every pixel it stores, and what the kit fills beside
// its DIB stays small. A page in one tile (each side rounded up to 16) of a coding whose rows decode
// one after the other is read a few rows at a time, from its coded bytes where they lie (but for the
// page whose bits are stored in reverse order, which libtiff copies to reverse); another one (JPEG, PackBits) is decoded whole and
// given back as its DIB fills; so is a 4 x 4 YCbCr strip that libtiff can only decode whole (an A3
// sheet at 300 dpi, 3508 pixels, 877 blocks, wide). The lossy JPEG page and the page with alpha are
// held to libtiff's own RGBA reading (over white); libtiff 4.5 reads the 16-bit grey page of 3000
// pixels in a tile of 3008 with its rows shifted, which the kit does not copy.
TEST(ImageKitPagesTest, APageInOneTileOrStripOpensWithEveryPixel)
{
    const testing::BlockPage pages[] = {
        {"RGB 16-bit 2048 x 2048, Deflate with a predictor", 2048, 2048, 16, 3, PHOTOMETRIC_RGB,
         COMPRESSION_ADOBE_DEFLATE, true, PREDICTOR_HORIZONTAL},
        {"RGB 16-bit 2048 x 2048 big-endian, uncompressed", 2048, 2048, 16, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, true,
         PREDICTOR_NONE, true},
        {"RGB 2368 x 2368, LZW", 2368, 2368, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW},
        {"RGBA 2040 x 2050 in separate planes, Zstandard", 2040, 2050, 8, 4, PHOTOMETRIC_RGB, COMPRESSION_ZSTD, true,
         PREDICTOR_NONE, false, true},
        {"grey 4096 x 4112, LZMA", 4096, 4112, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZMA},
        {.name = "grey 4096 x 4112, LZW, bits reversed",
         .width = 4096,
         .height = 4112,
         .bits = 8,
         .samples = 1,
         .photometric = PHOTOMETRIC_MINISBLACK,
         .compression = COMPRESSION_LZW,
         .fillOrder = FILLORDER_LSB2MSB},
        {"grey 16-bit 3000 x 3000, big-endian LZW with a predictor", 3000, 3000, 16, 1, PHOTOMETRIC_MINISBLACK,
         COMPRESSION_LZW, true, PREDICTOR_HORIZONTAL, true},
        {"RGB 2368 x 2368, JPEG", 2368, 2368, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_JPEG},
        {"RGB 2360 x 2368, PackBits", 2360, 2368, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_PACKBITS},
        {"YCbCr 4 x 4 3508 x 4961 in one strip, Deflate", 3508, 4961, 8, 3, PHOTOMETRIC_YCBCR,
         COMPRESSION_ADOBE_DEFLATE, false, PREDICTOR_NONE, false, false, 4},
    };
    for (const testing::BlockPage& p : pages) {
        SCOPED_TRACE(p.name);
        const std::string bytes = testing::writeBlockPage(p, vantor::testing::prefix() / "page.tif");
        const HIGEAR image = load(bytes);
        if (image == 0)
            continue;
        const HDIB dib = dibOf(image, p.width, p.height);
        ASSERT_TRUE(dib);
        // Beside the DIB: rows, colours and a few buffers, or for a block decoded whole that block.
        const bool streamed =
            p.compression != COMPRESSION_JPEG && p.compression != COMPRESSION_PACKBITS && p.subsampling == 1;
        if (streamed) {
            EXPECT_LT(imageKitLastDecodeBytes(), dib->size() + (std::uint64_t(8) << 20));
        }
        const bool byLibtiff = p.compression == COMPRESSION_JPEG || p.samples == 4;
        std::uint32_t w = 0, h = 0;
        const std::vector<std::uint32_t> reference =
            byLibtiff ? libtiffRgba(bytes, w, h) : std::vector<std::uint32_t>{};
        int wrong = 0;
        for (std::uint32_t y = 0; y < p.height; ++y) {
            const BYTE* row = dibRow(*dib, y);
            for (std::uint32_t x = 0; x < p.width; ++x) {
                std::uint32_t expected = 0;
                if (byLibtiff) {
                    const std::uint32_t abgr = reference[std::size_t(y) * p.width + x];
                    const std::uint32_t alpha = TIFFGetA(abgr);
                    auto over = [&](std::uint32_t c) { return std::min<std::uint32_t>(255, c + 255 - alpha); };
                    expected = over(TIFFGetR(abgr)) | over(TIFFGetG(abgr)) << 8 | over(TIFFGetB(abgr)) << 16;
                } else {
                    expected = patternColour(p, x, y);
                }
                wrong += dibColour(*dib, row, x) == expected ? 0 : 1;
            }
        }
        EXPECT_EQ(wrong, 0);
        IG_image_delete(image);
    }
}

// A page in one tile larger than the 16 MB read at once, whose tile's byte count runs 4096 bytes past
// the file's end, is refused naming the tile and its bytes (its reader of its own takes only bytes
// the file holds).
TEST(ImageKitPagesTest, ALargeTilePastTheFilesEndIsRefusedNamingItsBytes)
{
    const testing::BlockPage page = {"grey 4096 x 4112, LZW", 4096,           4112, 8, 1,
                                     PHOTOMETRIC_MINISBLACK,  COMPRESSION_LZW};
    const std::string whole = testing::writeBlockPage(page, vantor::testing::prefix() / "page.tif");
    TIFF* tif = TIFFOpen((vantor::testing::prefix() / "page.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    const std::uint64_t offset = TIFFGetStrileOffset(tif, 0), coded = TIFFGetStrileByteCount(tif, 0) + 4096;
    TIFFClose(tif);
    const std::string bytes = testing::retagged(whole, {{TIFFTAG_TILEBYTECOUNTS, std::uint32_t(coded)}});
    HIGEAR image = 0;
    ASSERT_EQ(IG_load_mem(bytes.data(), bytes.size(), 1, 0, &image), kKitDecodeFailed);
    EXPECT_EQ(imageKitLastError(), "the tile at 0, 0 cannot be read: its " + std::to_string(coded) +
                                       " bytes at offset " + std::to_string(offset) + " are not all in the file of " +
                                       std::to_string(bytes.size()) + " bytes");
}

// A grey page one pixel wider than its tiles of 4096 x 4096 (16 MB each, decoded whole): each row
// of its last column of tiles shows one pixel, yet the tile's whole rows are converted. Every pixel
// comes back, and beside its DIB the kit fills no more than its bound for any page in such tiles
// (a tile, rows as stored and 1 MB of colours).
TEST(ImageKitPagesTest, ATileCutToOnePixelByThePagesEdgeKeepsToTheBound)
{
    constexpr std::uint32_t kWidth = 4097, kHeight = 4096, kTile = 4096;
    TIFF* tif = openFixture("edge.tif", kWidth, kHeight, 8, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE, kTile);
    std::vector<std::uint8_t> tile(std::size_t(kTile) * kTile);
    for (std::uint32_t left = 0; left < kWidth; left += kTile) {
        for (std::uint32_t y = 0; y < kTile; ++y)
            for (std::uint32_t x = 0; x < kTile; ++x)
                tile[std::size_t(y) * kTile + x] = std::uint8_t(testing::blockSample(left + x, y, 0));
        ASSERT_GE(TIFFWriteTile(tif, tile.data(), left, 0, 0, 0), 0);
    }
    const HIGEAR image = load(closeFixture(tif, "edge.tif"));
    ASSERT_NE(image, 0);
    const HDIB dib = dibOf(image, kWidth, kHeight);
    ASSERT_TRUE(dib);
    EXPECT_LE(imageKitLastDecodeBytes(), dib->size() + kMaxColourBufferBytes);
    int wrong = 0;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        const BYTE* row = dibRow(*dib, y);
        for (std::uint32_t x = 0; x < kWidth; ++x)
            wrong += dibColour(*dib, row, x) == testing::blockSample(x, y, 0) * 0x010101u ? 0 : 1;
    }
    EXPECT_EQ(wrong, 0);
    IG_image_delete(image);
}

// --- Palette pages ---

// A palette page of 16383 x 16385 (2^28 - 1 pixels) in strips of 64 rows: pixel (x, y) is entry
// (x + y) % 255, but for the last pixel, which is `last`. Entries 0 to 254 are greys, entry 255 red.
std::string writePalettePage(std::uint8_t last)
{
    constexpr std::uint32_t kWidth = 16383, kHeight = 16385;
    TIFF* tif = openFixture("palette.tif", kWidth, kHeight, 8, PHOTOMETRIC_PALETTE, COMPRESSION_ZSTD);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64);
    std::vector<std::uint16_t> red(256), green(256), blue(256);
    for (std::uint32_t i = 0; i < 255; ++i)
        red[i] = green[i] = blue[i] = std::uint16_t(i * 257);
    red[255] = 65535;
    TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    std::vector<std::uint8_t> row(kWidth);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x)
            row[x] = std::uint8_t((x + y) % 255);
        if (y == kHeight - 1)
            row[kWidth - 1] = last;
        EXPECT_GE(TIFFWriteScanline(tif, row.data(), y, 0), 0);
    }
    return closeFixture(tif, "palette.tif");
}

// A palette page is held to the bitmap it makes: 16383 x 16385 pixels take 268 MB at 8 bits (805 MB
// at 24, more than the 768 MB a picture may take). Its pixels all grey, it opens at 8 bits; its last
// pixel red, it is refused at that pixel, naming the claim.
TEST(ImageKitPagesTest, APalettePageIsHeldToTheBitmapItMakes)
{
    {
        SCOPED_TRACE("grey pixels");
        const HIGEAR image = load(writePalettePage(254));
        ASSERT_NE(image, 0);
        std::uint32_t bits = 0;
        IG_image_dimensions_get(image, nullptr, nullptr, &bits);
        EXPECT_EQ(bits, 8u);
        HDIB dib;
        ASSERT_EQ(IG_image_DIB_pntr_get(image, &dib), 0);
        int wrong = 0;
        for (std::uint32_t y = 0; y < 16385; y += 7) {
            const BYTE* row = dibRow(*dib, y);
            for (std::uint32_t x = 0; x < 16383; ++x)
                wrong += dibColour(*dib, row, x) == (x + y) % 255 * 0x010101u ? 0 : 1;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(dibColour(*dib, dibRow(*dib, 16384), 16382), 254u * 0x010101u);
        IG_image_delete(image);
    }
    {
        SCOPED_TRACE("the last pixel red");
        const std::string bytes = writePalettePage(255);
        HIGEAR image = 0;
        ASSERT_EQ(IG_load_mem(bytes.data(), bytes.size(), 1, 0, &image), kKitTooLarge);
        EXPECT_EQ(imageKitLastError(), "the header claims 16383 x 16385 pixels, 805355520 bytes as a 24-bit bitmap "
                                       "from its first coloured pixel (row 16384), more than 768 MB");
    }
}

// A 1-bit palette page of 5800 x 5800 in one LZW tile of 11600 x 11600 (16.8 MB, more than is read
// at once for any page) is read a few rows at a time like a grey page's tile: its indices come back
// through the page's own table, entry 0 a light grey (224) and entry 1 a dark one (32), so that the
// picture stays 8 bits a pixel. Pixel (x, y) is entry (x / 3 + y / 5) % 2.
TEST(ImageKitPagesTest, A1BitPalettePageInOneLargeTileOpens)
{
    constexpr std::uint32_t kSide = 5800, kTile = 11600;
    auto entry = [](std::uint32_t x, std::uint32_t y) { return (x / 3 + y / 5) % 2; };
    TIFF* tif = openFixture("palette1.tif", kSide, kSide, 1, PHOTOMETRIC_PALETTE, COMPRESSION_LZW, kTile);
    std::uint16_t grey[2] = {224 * 257, 32 * 257};
    TIFFSetField(tif, TIFFTAG_COLORMAP, grey, grey, grey);
    std::vector<std::uint8_t> tile(std::size_t(kTile / 8) * kTile, 0);
    for (std::uint32_t y = 0; y < kSide; ++y)
        for (std::uint32_t x = 0; x < kSide; ++x)
            if (entry(x, y))
                tile[std::size_t(y) * (kTile / 8) + x / 8] |= std::uint8_t(0x80 >> (x % 8));
    ASSERT_GE(TIFFWriteEncodedTile(tif, 0, tile.data(), tmsize_t(tile.size())), 0);
    const HIGEAR image = load(closeFixture(tif, "palette1.tif"));
    ASSERT_NE(image, 0);
    std::uint32_t bits = 0;
    IG_image_dimensions_get(image, nullptr, nullptr, &bits);
    EXPECT_EQ(bits, 8u);
    const HDIB dib = dibOf(image, kSide, kSide);
    ASSERT_TRUE(dib);
    int wrong = 0;
    for (std::uint32_t y = 0; y < kSide; ++y) {
        const BYTE* row = dibRow(*dib, y);
        for (std::uint32_t x = 0; x < kSide; ++x)
            wrong += dibColour(*dib, row, x) == (entry(x, y) ? 32u : 224u) * 0x010101u ? 0 : 1;
    }
    EXPECT_EQ(wrong, 0);
    IG_image_delete(image);
}

} // namespace
} // namespace vantor::viewer
