// Packed DIBs: reading bitmap files of each kind, the measuring functions, palettes, and writing.
#include "viewer/dib.h"

#include "dib_fixtures.h"

#include "messages/testing/fake_message_service.h"
#include "testing/hostile_files.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>

namespace vantor::viewer {
namespace {

using messages::Answer;
using messages::FakeMessageService;
using messages::Icon;
using messages::ScopedMessageService;

using testing::bmpFile;
using testing::coreHeader;
using testing::infoHeader;
using testing::le32;

std::span<const BYTE> bytes(const std::string& s)
{
    return {reinterpret_cast<const BYTE*>(s.data()), s.size()};
}

class DibTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeMessageService> m_messages = std::make_shared<FakeMessageService>();
    ScopedMessageService m_scope{m_messages};

    std::string fixture(const std::string& name, const std::string& content)
    {
        const auto path = vantor::testing::prefix() / name;
        vantor::testing::writeFile(path, content);
        return path.string();
    }
};

struct BitmapCase {
    const char* name;
    std::string dib;
    LONG width;
    LONG height;
    DWORD colours;
    std::size_t paletteBytes;
    std::size_t bitsOffset;
    std::size_t paletteEntries; // from CreateDIBPalette; 256 for the halftone palette
};

// Header kinds and colour tables as the measuring functions see them; the bits of each fixture are
// zero and only sized.
TEST_F(DibTest, MeasuresEveryAcceptedHeaderKind)
{
    const std::vector<BitmapCase> cases = {
        {"1 bit", infoHeader(3, 2, 1) + std::string(8 + 8, '\0'), 3, 2, 2, 8, 48, 2},
        {"4 bits", infoHeader(3, 2, 4) + std::string(64 + 8, '\0'), 3, 2, 16, 64, 104, 16},
        {"8 bits, biClrUsed 0", infoHeader(3, 2, 8) + std::string(1024 + 8, '\0'), 3, 2, 256, 1024, 1064, 256},
        {"8 bits, biClrUsed 5", infoHeader(3, 2, 8, 0, 5) + std::string(20 + 8, '\0'), 3, 2, 5, 20, 60, 5},
        {"24 bits", infoHeader(3, 2, 24) + std::string(24, '\0'), 3, 2, 0, 0, 40, 256},
        {"RLE8", infoHeader(3, 2, 8, 1, 2) + std::string(8, '\0') + std::string("\x03\x01\x00\x00\x03\x01\x00\x01", 8),
         3, 2, 2, 8, 48, 2},
        {"4-bit core header", coreHeader(300, 2, 4) + std::string(48 + 300, '\0'), 300, 2, 16, 48, 60, 16},
    };
    for (const BitmapCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HDIB block = CDIB::ReadDIBFile(fixture("f.bmp", bmpFile(c.dib)));
        ASSERT_TRUE(block);
        EXPECT_TRUE(CDIB::IsBitmap(block));
        EXPECT_EQ(CDIB::DIBWidth(*block), c.width);
        EXPECT_EQ(CDIB::DIBHeight(*block), c.height);
        EXPECT_EQ(CDIB::DIBNumColors(*block), c.colours);
        EXPECT_EQ(CDIB::PaletteSize(*block), c.paletteBytes);
        EXPECT_EQ(CDIB::FindDIBBits(*block), block->data() + c.bitsOffset);
        CPalette palette;
        EXPECT_TRUE(CDIB::CreateDIBPalette(block, palette));
        EXPECT_EQ(palette.entries().size(), c.paletteEntries);
    }
    EXPECT_TRUE(m_messages->records().empty());
}

TEST_F(DibTest, PaletteTakesTheColoursOfEitherTableKind)
{
    // Info header: blue, green, red, reserved; core header: blue, green, red.
    const std::string info = infoHeader(1, 1, 1) + std::string("\x10\x20\x30\x00\xff\xee\xdd\x00", 8) + le32(0);
    const std::string core = coreHeader(1, 1, 1) + std::string("\x10\x20\x30\xff\xee\xdd", 6) + le32(0);
    for (const std::string& dib : {info, core}) {
        const auto block = std::make_shared<DibBlock>(dib.begin(), dib.end());
        CPalette palette;
        ASSERT_TRUE(CDIB::CreateDIBPalette(block, palette));
        EXPECT_EQ(palette.entries(), (std::vector<PaletteEntry>{{0x30, 0x20, 0x10, 0}, {0xdd, 0xee, 0xff, 0}}));
    }
}

// The catalogue passes paths from its data: drive letters and any case, as on Windows.
TEST_F(DibTest, ReadsWindowsPathsFromData)
{
    vantor::testing::writeFile(vantor::testing::prefix() / "drive_c" / "Pics" / "part.bmp",
                               bmpFile(infoHeader(5, 4, 24) + std::string(4 * 16, '\0')));
    const HDIB block = CDIB::ReadDIBFile("C:\\PICS\\PART.BMP");
    ASSERT_TRUE(block);
    EXPECT_EQ(CDIB::DIBWidth(*block), 5);
}

TEST_F(DibTest, RefusesFilesThatAreNoBitmap)
{
    // "BA" instead of "BM".
    m_messages->answer(Answer::Ok);
    EXPECT_FALSE(CDIB::ReadDIBFile(fixture("ba.bmp", bmpFile(infoHeader(1, 1, 24) + le32(0), "BA"))));
    // A missing file.
    m_messages->answer(Answer::Ok);
    const std::string missing = (vantor::testing::prefix() / "none.bmp").string();
    EXPECT_FALSE(CDIB::ReadDIBFile(missing));
    // A folder is not a file: it is refused where it is opened.
    m_messages->answer(Answer::Ok);
    EXPECT_FALSE(CDIB::ReadDIBFile(vantor::testing::prefix().string()));
    // Shorter than the file header: nothing to say.
    EXPECT_FALSE(CDIB::ReadDIBFile(fixture("short.bmp", "BM\x10")));

    const auto records = m_messages->records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].text, "WID-DIB-8");
    EXPECT_EQ(records[1].text, "WID-DIB-7 " + missing + " ");
    EXPECT_EQ(records[2].text, "WID-DIB-7 " + vantor::testing::prefix().string() + " ");
    for (const auto& r : records) {
        EXPECT_EQ(r.icon, Icon::Warning);
        EXPECT_EQ(r.caption, "");
        EXPECT_EQ(r.buttons, messages::Buttons::Ok);
    }
}

TEST_F(DibTest, IsBitmapWarnsForOtherHeaderSizes)
{
    // A V5 header (124 bytes) is read as a block but is no bitmap here.
    const HDIB v5 =
        CDIB::ReadDIBFile(fixture("v5.bmp", bmpFile(infoHeader(2, 2, 24, 0, 0, 124) + std::string(16, '\0'))));
    ASSERT_TRUE(v5);
    m_messages->answer(Answer::Ok);
    EXPECT_FALSE(CDIB::IsBitmap(v5));
    EXPECT_EQ(CDIB::DIBWidth(*v5), 0);
    EXPECT_EQ(CDIB::DIBHeight(*v5), 0);
    EXPECT_FALSE(CDIB::IsBitmap(nullptr)); // silently
    EXPECT_EQ(m_messages->boxTexts(), std::vector<std::string>{"WID-dib-1"});
}

TEST_F(DibTest, MeasuringNeverReadsPastTheBlock)
{
    // A colour table of 2^30 entries claimed by a 41-byte block; a header cut short.
    const std::string huge = infoHeader(1, 1, 8, 0, 0x40000000) + "x";
    EXPECT_EQ(CDIB::FindDIBBits(bytes(huge)), nullptr);
    EXPECT_EQ(CDIB::PaletteSize(bytes(huge)), std::size_t(0x40000000) * 4);
    const auto block = std::make_shared<DibBlock>(huge.begin(), huge.end());
    CPalette palette;
    EXPECT_FALSE(CDIB::CreateDIBPalette(block, palette));
    EXPECT_FALSE(palette.attached());
    const std::string cut = infoHeader(7, 9, 8).substr(0, 20);
    EXPECT_EQ(CDIB::DIBWidth(bytes(cut)), 0);
    EXPECT_EQ(CDIB::DIBNumColors(bytes(cut)), 0u);
    EXPECT_EQ(CDIB::FindDIBBits(bytes(std::string("\x28", 1))), nullptr);
}

// Bytes given back read as zeros; those around them keep what they held, in a mapped block (1 MB
// and more, given back a page at a time, the pages' parts at either end cleared) and a small one,
// and a range that runs past the block stops at its end.
TEST_F(DibTest, DiscardedBytesReadAsZerosAndTheRestStays)
{
    struct Range {
        std::size_t size, offset, length;
    };
    constexpr std::size_t kMapped = std::size_t(3) << 20;
    const Range ranges[] = {{kMapped, 5000, (std::size_t(2) << 20) + 123},
                            {kMapped, 8192, 4096},
                            {kMapped, 100, 50},
                            {kMapped, kMapped - 10, 100},
                            {4000, 10, 100},
                            {4000, 3990, 100},
                            {4000, 5000, 10}};
    for (const Range& r : ranges) {
        SCOPED_TRACE(std::to_string(r.size) + ": " + std::to_string(r.offset) + " + " + std::to_string(r.length));
        DibBlock block(r.size, 0xAB);
        block.discard(r.offset, r.length);
        const std::size_t end = std::min(r.size, r.offset + r.length);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < r.size; ++i)
            wrong += block[i] == (i >= r.offset && i < end ? 0 : 0xAB) ? 0 : 1;
        EXPECT_EQ(wrong, 0u);
        // What is given back can be written again.
        if (r.offset < r.size) {
            block[r.offset] = 0x5A;
            EXPECT_EQ(block[r.offset], 0x5A);
        }
    }
}

// Sizes no picture can be drawn at are refused where the file is read, silently like a short
// file, before anything the size of the picture is allocated.
TEST_F(DibTest, RefusesDimensionsBeyondTheLimitsWhereTheHeaderIsRead)
{
    struct Case {
        const char* name;
        std::string dib;
        bool accepted;
    };
    const std::string row(4, '\0');
    const std::vector<Case> cases = {
        {"height -2^31", infoHeader(1, INT32_MIN, 24) + row, false},
        {"width 2^31-1", infoHeader(INT32_MAX, 1, 24) + row, false},
        {"width -1", infoHeader(-1, 1, 24) + row, false},
        {"height 0", infoHeader(1, 0, 24) + row, false},
        {"100000 x 100000", infoHeader(100000, 100000, 24) + row, false},
        {"65537 x 1", infoHeader(65537, 1, 1) + row, false},
        {"16385 x 16384 at 8 bits", infoHeader(16385, 16384, 8) + row, false},
        // 1 bit a pixel goes to 2^31 pixels (256 MB).
        {"65536 x 32769 at 1 bit", infoHeader(65536, 32769, 1) + row, false},
        {"65536 x 32768 at 1 bit, its rows missing", infoHeader(65536, 32768, 1) + row, true},
        {"core 32767 x 32767", coreHeader(32767, 32767, 8) + std::string(768, '\0') + row, false},
        // 16 bytes of a header that claims 40: the block (with the file header's 14) holds 30.
        {"a header cut short", infoHeader(1, 1, 24).substr(0, 16), false},
        {"65536 x 1", infoHeader(65536, 1, 1) + row, true},
        {"16384 x 16384, its rows missing", infoHeader(16384, 16384, 8) + std::string(8, '\0'), true},
        {"top-down 2 x -3", infoHeader(2, -3, 24) + std::string(24, '\0'), true},
        {"core 3 x 2", coreHeader(3, 2, 24) + std::string(16, '\0'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HDIB block = CDIB::ReadDIBFile(fixture("limits.bmp", bmpFile(c.dib)));
        EXPECT_EQ(block != nullptr, c.accepted);
    }
    EXPECT_TRUE(m_messages->records().empty());
}

TEST_F(DibTest, InitBitmapInfoHeaderRoundsTheBitsUp)
{
    struct Case {
        int bits;
        WORD expected;
        DWORD imageSize; // 13 x 3 pixels
    };
    for (const Case& c : {Case{0, 1, 12}, Case{1, 1, 12}, Case{2, 4, 24}, Case{4, 4, 24}, Case{5, 8, 48},
                          Case{8, 8, 48}, Case{9, 24, 120}, Case{32, 24, 120}}) {
        BITMAPINFOHEADER h;
        CDIB::InitBitmapInfoHeader(h, 13, 3, c.bits);
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, c.expected) << c.bits;
        EXPECT_EQ(h.biSizeImage, c.imageSize) << c.bits;
    }
}

// A 2 x 2 24-bit bitmap whose image-size field is 0: the file gets the recomputed 16 bytes.
TEST_F(DibTest, WriteDibWritesTheFileWorkedOutByHand)
{
    const std::string pixels("\x01\x02\x03\x04\x05\x06\x00\x00\x07\x08\x09\x0a\x0b\x0c\x00\x00", 16);
    const std::string dib = infoHeader(2, 2, 24) + pixels;
    auto block = std::make_shared<DibBlock>(dib.begin(), dib.end());
    const std::string out = (vantor::testing::prefix() / "out.bmp").string();
    std::FILE* file = std::fopen(out.c_str(), "wb");
    ASSERT_TRUE(file);
    EXPECT_EQ(CDIB::WriteDIB(block, file), 1);
    std::fclose(file);

    const std::string expected = std::string("BM\x46\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00", 14) +
                                 std::string("\x28\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\x01\x00\x18\x00"
                                             "\x00\x00\x00\x00\x10\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00"
                                             "\x00\x00\x00\x00\x00\x00\x00\x00",
                                             40) +
                                 pixels;
    std::ifstream in(out, std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), expected);
    EXPECT_EQ((*block)[20], 0x10); // the block keeps the recomputed size
}

TEST_F(DibTest, WriteDibRefusesCoreHeadersAndShortBlocks)
{
    std::FILE* file = std::fopen((vantor::testing::prefix() / "x.bmp").c_str(), "wb");
    ASSERT_TRUE(file);
    const std::string core = coreHeader(1, 1, 24) + le32(0);
    EXPECT_EQ(CDIB::WriteDIB(std::make_shared<DibBlock>(core.begin(), core.end()), file), 0);
    const std::string cut = infoHeader(100, 100, 24); // no bits at all
    EXPECT_EQ(CDIB::WriteDIB(std::make_shared<DibBlock>(cut.begin(), cut.end()), file), 0);
    EXPECT_EQ(CDIB::WriteDIB(nullptr, file), 0);
    std::fclose(file);
}

TEST_F(DibTest, SaveWritesWhatReadDibFileReadsBack)
{
    const std::string dib =
        infoHeader(2, 1, 8, 0, 2) + std::string("\0\0\0\0\xff\xff\xff\0", 8) + std::string("\x01\x00\x00\x00", 4);
    const CDIB source(fixture("in.bmp", bmpFile(dib)));
    ASSERT_TRUE(source.bitmap());
    EXPECT_EQ(source.Dimensions(), (std::pair<LONG, LONG>{2, 1}));
    const std::string copy = (vantor::testing::prefix() / "copy.bmp").string();
    EXPECT_EQ(source.Save(copy), 1);
    const CDIB reread(copy);
    ASSERT_TRUE(reread.bitmap());
    // The read block is the file's length: the DIB and 14 spare zero bytes.
    EXPECT_EQ(
        std::string(reread.bitmap()->begin(), reread.bitmap()->begin() + std::ptrdiff_t(dib.size())).substr(0, 20),
        dib.substr(0, 20));
    EXPECT_EQ(std::string(reread.bitmap()->begin() + 40, reread.bitmap()->begin() + 52), dib.substr(40));
}

TEST_F(DibTest, SaveIntoAFolderThatCannotBeWrittenGivesFour)
{
    const CDIB source(fixture("in.bmp", bmpFile(infoHeader(1, 1, 24) + le32(0))));
    const std::string target = (vantor::testing::prefix() / "no-such-folder" / "x.bmp").string();
    m_messages->answer(Answer::Ok);
    EXPECT_EQ(source.Save(target), 4);
    const auto records = m_messages->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "WID-DIB-5 " + target + " ");
    EXPECT_EQ(records[0].icon, Icon::Warning);
}

TEST_F(DibTest, SaveRefusesWhatIsNotARegularFileAndLeavesItAsItWas)
{
    const CDIB source(fixture("in.bmp", bmpFile(infoHeader(1, 1, 24) + le32(0))));
    const std::filesystem::path folder = vantor::testing::prefix() / "saved";
    for (vantor::testing::HostileTarget kind : vantor::testing::allHostileTargets()) {
        SCOPED_TRACE(vantor::testing::describe(kind));
        std::filesystem::remove_all(folder);
        const std::filesystem::path target = vantor::testing::makeHostileTarget(kind, folder, "x.bmp");
        const vantor::testing::PathSnapshot before = vantor::testing::snapshot(target);
        m_messages->answer(Answer::Ok);
        EXPECT_EQ(source.Save(target.string()), 4);
        EXPECT_EQ(vantor::testing::snapshot(target), before);
        EXPECT_EQ(vantor::testing::listFolder(folder), std::vector<std::string>{"x.bmp"});
    }
    const auto records = m_messages->records();
    ASSERT_EQ(records.size(), vantor::testing::allHostileTargets().size());
    EXPECT_EQ(records[0].text, "WID-DIB-5 " + (folder / "x.bmp").string() + " ");
}

} // namespace
} // namespace vantor::viewer
