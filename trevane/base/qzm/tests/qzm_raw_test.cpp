// Building and reading images directly: buffer growth, section opening, the header check.
#include "qzm_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace qzmtest;

namespace {

// Reads a little-endian 32-bit value at byte offset `at`. In the header, capacity, length and last
// frame sit at offsets 126, 130 and 134 in that order, while the other header fields are
// big-endian.
std::uint32_t le32At(const unsigned char* image, std::size_t at)
{
    return image[at] | (image[at + 1] << 8) | (image[at + 2] << 16) | (std::uint32_t(image[at + 3]) << 24);
}

struct GrowthCase {
    std::uint32_t codeBytes;
    std::uint32_t capacity;
};

// Capacity grows in steps of 524288 and must stay strictly above the length. For example, 162 +
// 524287 - 162 gives a length of 524287, which stays below 524288, but a length of exactly 524288
// moves the capacity up to 1048576.
TEST(QzmrGrowth, CapacityStaysAboveTheLength)
{
    // 162 + 600000 needs one step of two; 524288 - 162 reaches the capacity exactly and grows;
    // 1048576 - 162 lands exactly on two steps and must grow to three, keeping a zero byte behind.
    const GrowthCase cases[] = {{100, 524288},
                                {600000, 1048576},
                                {524288 - 162 - 1, 524288},
                                {524288 - 162, 1048576},
                                {1048576 - 162, 1572864}};
    for (const GrowthCase& c : cases) {
        unsigned char* image = QZMR_NewModule("grow", 3, "v1", 1234);
        std::vector<unsigned char> code(c.codeBytes, 0xAB);
        // The first chunk of code always starts at code offset 0.
        EXPECT_EQ(QZMR_PutCode(&image, code.data(), c.codeBytes), 0u);
        EXPECT_EQ(le32At(image, 126), c.capacity) << c.codeBytes;
        // The stored length is the 162-byte header plus the code.
        EXPECT_EQ(le32At(image, 130), 162 + c.codeBytes);
        EXPECT_STREQ(QZMR_Name(image), "grow");
        EXPECT_EQ(QZMR_Tool(image), 3);
        EXPECT_EQ(QZMR_Timestamp(image), 1234u);
        EXPECT_EQ(image[162 + c.codeBytes - 1], 0xAB);
        EXPECT_EQ(image[162 + c.codeBytes], 0); // inside the buffer: ASan would catch the overrun
        QZMR_DeleteModule(image);
    }
}

// Six hundred 1000-byte chunks end at a length of 600162. Each append returns its starting offset,
// i * 1000, and the capacity rises only once, from 524288 to 1048576.
TEST(QzmrGrowth, ManySmallAppendsGrowOnce)
{
    unsigned char* image = QZMR_NewModule("steps", 0, "", 0);
    std::vector<unsigned char> chunk(1000, 1);
    for (int i = 0; i < 600; ++i)
        EXPECT_EQ(QZMR_PutCode(&image, chunk.data(), 1000), std::uint32_t(i) * 1000);
    EXPECT_EQ(le32At(image, 126), 1048576u);
    EXPECT_EQ(QZMR_CodeSize(image), 600000u);
    QZMR_DeleteModule(image);
}

TEST(QzmrSections, PutEntryCountsInTheLastFrameAndSizesAddUp)
{
    unsigned char* image = QZMR_NewModule("m", 0, "", 0);
    QZMR_PutCode(&image, "abc", 3);
    unsigned char* symbol = QZMR_NewSymbol("s", QZM_GLOBAL, 0, 5);
    QZMR_PutSymbol(&image, symbol);
    QZMR_DeleteSymbol(symbol);
    unsigned char* first = QZMR_NewFrame("first", 0, 1, 2);
    unsigned char* second = QZMR_NewFrame("second", 1, 3, 4);
    unsigned char* entry = QZMR_NewEntry("e", "INT", 0, 1, 0);
    QZMR_PutFrame(&image, first);
    QZMR_PutFrame(&image, second);
    // QZMR_PutEntry adds the entry to the frame put last, so "second" has one entry and "first"
    // has none.
    QZMR_PutEntry(&image, entry);
    EXPECT_EQ(QZMR_CodeSize(image), 4u); // odd code rounded when the symbol table opened
    EXPECT_EQ(QZMR_SymbolTableStart(image) - image, 165);
    // A symbol record takes 8 bytes plus the name and its terminator: 8 + 1 + 1 = 10 for "s".
    EXPECT_EQ(QZMR_SymbolTableSize(image), 10u);
    std::vector<std::string> frames;
    QZMR_AllFrames(
        image,
        [](void* context, const unsigned char* frame, const unsigned char*) {
            static_cast<std::vector<std::string>*>(context)->push_back(QZMR_FrameName(frame));
            return 1;
        },
        &frames);
    EXPECT_EQ(frames, (std::vector<std::string>{"first", "second"}));
    // The first frame lies right after the symbol table, at 165 + 10 = 175. Each frame record
    // takes 40 bytes (a 32-byte name plus four 16-bit fields), so the second frame starts at 215.
    const unsigned char* f1 = image + 175;
    const unsigned char* f2 = f1 + 40;
    EXPECT_STREQ(QZMR_FrameName(f1), "first");
    EXPECT_EQ(QZMR_AllEntries(
                  f1, [](void*, const unsigned char*, const unsigned char*) { return 7; }, nullptr),
              0);
    EXPECT_STREQ(QZMR_FrameName(f2), "second");
    // QZMR_AllEntries returns what the callback returned, 7 here for the one entry, and 0 when the
    // frame has no entries.
    EXPECT_EQ(QZMR_AllEntries(
                  f2, [](void*, const unsigned char*, const unsigned char*) { return 7; }, nullptr),
              7);
    // The last-frame field holds the offset of "second", 215.
    EXPECT_EQ(le32At(image, 134), 215u);
    // 162 + 4 + 10 + 40 + 40 + 70
    EXPECT_EQ(QZMR_ModuleSize(image), 326u);
    unsigned char* buffer = nullptr;
    std::uint32_t size = 0;
    // QZMR_CompleteModule returns the total size and hands back the image buffer itself, not a
    // copy, and it stores flags 0x81 in the header.
    EXPECT_EQ(QZMR_CompleteModule(image, 0x81, &buffer, &size), 326u);
    EXPECT_EQ(buffer, image);
    EXPECT_EQ(size, 326u);
    EXPECT_EQ(QZMR_Flags(image), 0x81u);
    for (unsigned char* block : {first, second, entry})
        QZMR_DeleteFrame(block);
    QZMR_DeleteModule(image);
}

TEST(QzmrSections, FindSymbolReturnsTheFirstOfEqualNames)
{
    unsigned char* image = QZMR_NewModule("m", 0, "", 0);
    for (int value : {1, 2}) {
        unsigned char* s = QZMR_NewSymbol("twin", QZM_GLOBAL, 0, value);
        QZMR_PutSymbol(&image, s);
        QZMR_DeleteSymbol(s);
    }
    EXPECT_EQ(QZMR_SymbolValue(QZMR_FindSymbol(image, "twin")), 1);
    // Lookup needs the whole name: the prefix "twi" finds nothing.
    EXPECT_EQ(QZMR_FindSymbol(image, "twi"), nullptr);
    QZMR_DeleteModule(image);
}

TEST(QzmrSections, ResetKeepsIdentityAndStartsAgain)
{
    unsigned char* image = QZMR_NewModule("again", 2, "4.5", 99);
    QZMR_PutCode(&image, "xyz", 3);
    unsigned char* s = QZMR_NewSymbol("s", QZM_GLOBAL, 0, 5);
    QZMR_PutSymbol(&image, s);
    QZMR_DeleteSymbol(s);
    QZMR_SetStaticSize(image, 40);
    // The returned pointer is assigned back because the reset hands back the image to use from
    // then on. Name, tool, version and timestamp are kept, while the code, static and symbol sizes
    // return to zero and the capacity returns to 524288.
    image = QZMR_ResetModule(image);
    EXPECT_EQ(QZMR_CodeSize(image), 0u);
    EXPECT_EQ(QZMR_StaticSize(image), 0u);
    EXPECT_EQ(QZMR_SymbolTableSize(image), 0u);
    QZMR_PutCode(&image, "pq", 2);
    EXPECT_EQ(QZMR_CodeStart(image) - image, 162);
    EXPECT_EQ(std::memcmp(QZMR_CodeStart(image), "pq", 2), 0);
    EXPECT_STREQ(QZMR_Name(image), "again");
    EXPECT_EQ(QZMR_Tool(image), 2);
    EXPECT_STREQ(QZMR_ToolVersion(image), "4.5");
    EXPECT_EQ(QZMR_Timestamp(image), 99u);
    EXPECT_EQ(le32At(image, 126), 524288u);
    QZMR_DeleteModule(image);
}

TEST(QzmrRecords, LongNamesAreCutToFitTheirFields)
{
    std::string longName(40, 'n');
    unsigned char* s = QZMR_NewSymbol(longName.c_str(), QZM_LOCAL, 3, 1);
    // The record-length byte is 8 + 31 + 1 = 40 because the name is cut to 31 characters.
    EXPECT_EQ(s[6], 40); // 8 + 31 + 1
    EXPECT_EQ(std::string(QZMR_SymbolName(s)), std::string(31, 'n'));
    EXPECT_EQ(QZMR_SymbolType(s), 3u);
    QZMR_DeleteSymbol(s);
    unsigned char* e = QZMR_NewEntry(longName.c_str(), longName.c_str(), -1, -2, -3);
    EXPECT_EQ(std::string(QZMR_EntryName(e)), std::string(31, 'n'));
    EXPECT_EQ(std::string(QZMR_EntryType(e)), std::string(31, 'n'));
    // Flags, dimension and offset keep their negative values when read back.
    EXPECT_EQ(QZMR_EntryFlags(e), -1);
    EXPECT_EQ(QZMR_EntryDimension(e), -2);
    EXPECT_EQ(QZMR_EntryOffset(e), -3);
    QZMR_DeleteEntry(e);
}

// The magic must be exactly 'Q','Z','M',0 in that case, or the check returns 1. The version is
// read from bytes 4 to 7 in big-endian order: 24 is older and returns 2, while both 26 and
// 0x01000019 are newer and return 9.
TEST(QzmrCheck, MagicAndVersion)
{
    struct Case {
        std::vector<std::uint8_t> start;
        int status;
    } cases[] = {
        {{'Q', 'Z', 'M', 0, 0, 0, 0, 25}, 0}, {{'Q', 'Z', 'M', 'X', 0, 0, 0, 25}, 1},
        {{'q', 'z', 'm', 0, 0, 0, 0, 25}, 1}, {{'Q', 'Z', 'M', 0, 0, 0, 0, 24}, 2},
        {{'Q', 'Z', 'M', 0, 0, 0, 0, 26}, 9}, {{'Q', 'Z', 'M', 0, 1, 0, 0, 25}, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QZMR_CheckModule(c.start.data()), c.status);
    EXPECT_EQ(QZMR_GetQZMVersion(), 25);
    EXPECT_EQ(QZMR_HeaderSize(), 162);
}

} // namespace
