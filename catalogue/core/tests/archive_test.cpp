// The archive's byte layout: length prefixes of texts and counts at their boundaries, wide texts
// from Windows archives, and damage.
#include "core/archive.h"

#include "base/error.h"

#include <gtest/gtest.h>

using kvo::CArchive;

namespace {
// Writes one text alone into a new archive, so the returned bytes begin with that text's length
// prefix.
std::string stored(const std::string& text)
{
    CArchive ar;
    ar << text;
    return ar.GetBuffer();
}
} // namespace

TEST(Archive, TextLengthPrefixGrowsAtTheClassicBoundaries)
{
    struct Case {
        std::size_t length;
        std::string prefix;
    };
    // Each length sits just below or at a point where the prefix widens. Every case is also read
    // back and must use up all the bytes.
    const Case cases[] = {
        {0, std::string("\x00", 1)},
        {254, "\xFE"},
        {255, std::string("\xFF\xFF\x00", 3)},
        {0xFFFD, "\xFF\xFD\xFF"},
        {0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
    };
    for (const Case& c : cases) {
        const std::string text(c.length, 'a');
        const std::string bytes = stored(text);
        // The total size is the prefix plus one byte per character, so a plain ASCII text is
        // stored byte for byte after its prefix.
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length) << c.length;
        EXPECT_EQ(bytes.substr(0, c.prefix.size()), c.prefix) << c.length;
        CArchive in(bytes);
        std::string back;
        in >> back;
        EXPECT_EQ(back, text);
        EXPECT_EQ(in.Remaining(), 0u);
    }
}

TEST(Archive, IntegersAreLittleEndianInTheirWidth)
{
    CArchive ar;
    // Each value takes exactly its type's width: 2 + 4 + 1 = 7 bytes.
    ar << std::int16_t(-2) << std::int32_t(0x01020304) << std::uint8_t(7);
    EXPECT_EQ(ar.GetBuffer(), std::string("\xFE\xFF\x04\x03\x02\x01\x07", 7));
}

TEST(Archive, CountsUseTwoBytesBelowFfffAndSixFromThere)
{
    CArchive ar;
    ar.WriteCount(0xFFFE);
    ar.WriteCount(0xFFFF);
    // 0xFFFE still fits the short form of two bytes, while 0xFFFF needs the long form of six. That
    // makes eight bytes in all, and both counts read back unchanged.
    EXPECT_EQ(ar.GetBuffer(), std::string("\xFE\xFF\xFF\xFF\xFF\xFF\x00\x00", 8));
    CArchive in(ar.GetBuffer());
    EXPECT_EQ(in.ReadCount(), 0xFFFEu);
    EXPECT_EQ(in.ReadCount(), 0xFFFFu);
}

TEST(Archive, LoadsWideAndLegacyTextsAsUtf8)
{
    // 0xFF 0xFFFE marks a UTF-16 text; then the length in characters: "Ä€".
    CArchive wide(std::string("\xFF\xFE\xFF\x02\xC4\x00\xAC\x20", 8));
    std::string text;
    wide >> text;
    EXPECT_EQ(text, "\xC3\x84\xE2\x82\xAC");

    // A legacy text without the wide marker is converted from its single-byte code page. Three
    // characters come back as four UTF-8 bytes, because the vowel with the accent takes two.
    CArchive legacy(std::string("\x03K\xF6r", 4)); // "Kör" in Windows-1252
    legacy >> text;
    EXPECT_EQ(text, "K\xC3\xB6r");
}

TEST(Archive, TruncatedInputThrowsInsteadOfReadingPastTheEnd)
{
    // Each case promises more bytes than follow, either by its length or by its wide marker. Each
    // must throw the library's error rather than read past the buffer.
    const std::string cases[] = {std::string("\x05"
                                             "abc"),
                                 std::string("\xFF\x10"), std::string("\x01", 1),
                                 std::string("\xFF\xFE\xFF\x05\x41\x00", 6)};
    for (const std::string& bytes : cases) {
        CArchive in(bytes);
        std::string text;
        EXPECT_THROW(in >> text, vantor::Error) << bytes.size();
    }
    // A 32-bit integer read from a single byte also throws.
    CArchive in(std::string("\x01", 1));
    std::int32_t v;
    EXPECT_THROW(in >> v, vantor::Error);
}
