// Reading INI files with the Windows profile rules: names without case, first match, trimming,
// quotes, defaults, buffer truncation, integers, name lists, and damaged or odd files.
#include "base/error.h"
#include "ini/ini.h"
#include "testing/test_prefix.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;
using vantor::testing::prefix;
using vantor::testing::writeFile;

namespace {

// A file with the quirks the readers must cope with: a key before any section, a section named
// twice, a key named twice, quotes, comments, blanks, mixed line ends.
const char* const kSample = "orphan=1\r\n"
                            "; comment=1\r\n"
                            "[Version]\r\n"
                            "CDBuildID = 312 \r\n"
                            "[version]\r\n"
                            "CDBuildID=999\r\n"
                            "  [ Models ]  \n"
                            "name = \"  Quoted Value  \"\n"
                            "single='x'\n"
                            "mismatched=\"abc'\n"
                            "NAME=second\n"
                            "  ;name=comment\n"
                            "empty=\n"
                            "novalue\n"
                            "long=abcdefghij\n"
                            "utf8=\xC3\xA9\xC3\xA9\xC3\xA9\n"
                            "num1=  -42abc\n"
                            "num2=+7\n"
                            "num3=abc\n"
                            "num4=4294967297\n"
                            "num5=\"15\"\r"
                            "last=no line end";

// Each test starts from a fresh copy of kSample under prefix()/drive_c and reads it through the
// Windows path C:\TOVI\KVO\sample.ini, so drive C must map to that folder.
class IniReadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_file = prefix() / "drive_c" / "TOVI" / "KVO" / "sample.ini";
        writeFile(m_file, kSample);
    }
    // Reads through the C++ form; def comes back when the file, section or key is not found.
    std::string read(const char* section, const char* key, const char* def)
    {
        return vantor::ini::readString("C:\\TOVI\\KVO\\sample.ini", section, key, def);
    }
    fs::path m_file;
};

TEST_F(IniReadTest, LooksUpValuesWithTheWindowsRules)
{
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // The first rows hit the first of the two sections spelled Version and version, so 312 comes
    // back rather than 999, with its trailing blank trimmed; Models is found from a header with
    // blanks inside and around the brackets.
    const Case cases[] = {
        {"VERSION", "cdbuildid", "312"},        // case, blanks around names and value
        {"Models", "NAME", "  Quoted Value  "}, // first key wins; quotes keep inner blanks
        {"models", "single", "x"},
        {"models", "mismatched", "\"abc'"}, // quotes only come off as a matching pair
        {"models", "empty", ""},
        {"models", "novalue", ""}, // a line without "=" is a key with no value
        {"models", "last", "no line end"},
        {"models", ";name", "<default>"}, // comments are not keys
        {"models", "missing", "<default>"},
        {"Nope", "name", "<default>"},
        {"", "orphan", "<default>"}, // keys before any section belong to none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(read(c.section, c.key, "<default>"), c.expected);
    }
    // A missing file and a missing folder are not errors here: both give the default.
    EXPECT_EQ(vantor::ini::readString("C:\\TOVI\\KVO\\missing.ini", "Version", "CDBuildID", "d"), "d");
    EXPECT_EQ(vantor::ini::readString("C:\\no\\folder\\x.ini", "Version", "CDBuildID", "d"), "d");
    // File names match without case as well (SAMPLE.INI finds sample.ini); findString has no
    // default and gives nullopt for an absent key.
    EXPECT_EQ(vantor::ini::findString("C:\\TOVI\\KVO\\SAMPLE.INI", "version", "CDBUILDID"), "312");
    EXPECT_EQ(vantor::ini::findString("C:\\TOVI\\KVO\\sample.ini", "models", "nothing"), std::nullopt);
}

TEST_F(IniReadTest, WindowsBufferContractTruncatesToSizeMinusOne)
{
    const char* file = "C:\\TOVI\\KVO\\sample.ini";
    struct Case {
        const char* key;
        const char* def;
        std::uint32_t size;
        const char* expected;
        std::uint32_t count;
    };
    // The long value is 10 bytes: size 11 holds all ten plus the NUL, size 10 keeps nine, and the
    // count never includes the NUL. The utf8 value is three two-byte characters, so size 4 leaves
    // room for 3 bytes but only 2 are kept.
    const Case cases[] = {
        {"long", nullptr, 11, "abcdefghij", 10},
        {"long", nullptr, 10, "abcdefghi", 9},
        {"long", nullptr, 5, "abcd", 4},
        {"long", nullptr, 1, "", 0},
        {"missing", "Not Found!!!", 100, "Not Found!!!", 12},
        {"missing", "Not Found!!!", 5, "Not ", 4},
        {"missing", "abc  ", 100, "abc", 3}, // trailing blanks of the default go
        {"missing", nullptr, 100, "", 0},
        {"utf8", nullptr, 4, "\xC3\xA9", 2}, // never cut inside a character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " size " + std::to_string(c.size));
        char buffer[128];
        // The '#' fill shows whether anything landed at buffer[size], one byte past what the call
        // may use; 128 bytes keep that check inside the array for every size in the table.
        std::fill(std::begin(buffer), std::end(buffer), '#');
        EXPECT_EQ(vantor::GetPrivateProfileString("Models", c.key, c.def, buffer, c.size, file), c.count);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(buffer[c.size], '#'); // nothing written past the buffer
    }
    // With size zero nothing at all is written, not even a NUL, and the result is 0.
    char untouched = '#';
    EXPECT_EQ(vantor::GetPrivateProfileString("Models", "long", "", &untouched, 0, file), 0u);
    EXPECT_EQ(untouched, '#');
}

TEST_F(IniReadTest, IntegersReadTheLeadingDecimalNumber)
{
    struct Case {
        const char* section;
        const char* key;
        int expected;
    };
    // num1 shows leading blanks skipped and the number ending at the first non-digit; num4 is
    // 4294967297, which is 2^32 + 1, so it reads as 1.
    const Case cases[] = {
        {"Version", "CDBuildID", 312}, {"Models", "num1", -42},   {"Models", "num2", 7},
        {"Models", "num3", -1}, // no number: the default
        {"Models", "num4", 1},  // wraps at 32 bits
        {"Models", "num5", 15}, // quotes come off first
        {"Models", "empty", -1},       {"Models", "missing", -1}, {"Missing", "CDBuildID", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // GetPrivateProfileInt gives an unsigned result, so it is cast to int to compare with the
        // -1 default; both forms must agree on every row.
        EXPECT_EQ(static_cast<int>(vantor::GetPrivateProfileInt(c.section, c.key, -1, "C:\\TOVI\\KVO\\sample.ini")),
                  c.expected);
        EXPECT_EQ(vantor::ini::readInt("C:\\TOVI\\KVO\\sample.ini", c.section, c.key, -1), c.expected);
    }
    EXPECT_EQ(static_cast<int>(vantor::GetPrivateProfileInt("Version", "CDBuildID", -1, "C:\\nothing.ini")), -1);
}

TEST_F(IniReadTest, ListsSectionAndKeyNames)
{
    const char* file = "C:\\TOVI\\KVO\\sample.ini";
    // Names keep the file's spelling and order: Version and version are listed apart, and Models
    // comes without the blanks of its header line.
    EXPECT_EQ(vantor::ini::sectionNames(file), (std::vector<std::string>{"Version", "version", "Models"}));
    EXPECT_EQ(vantor::ini::keyNames(file, "VERSION"), std::vector<std::string>{"CDBuildID"});
    EXPECT_TRUE(vantor::ini::keyNames(file, "none").empty());

    char buffer[64];
    // Each name ends in a NUL and the list in one more: 8 + 8 + 7 + 1 = 24 bytes, and the result
    // 23 counts all but the last NUL. The default "x" does not appear in a list.
    const std::string all("Version\0version\0Models\0\0", 24);
    EXPECT_EQ(vantor::GetPrivateProfileString(nullptr, nullptr, "x", buffer, sizeof buffer, file), 23u);
    EXPECT_EQ(std::string(buffer, 24), all);
    // A list that does not fit is cut and ends in two NULs; the result is size - 2.
    EXPECT_EQ(vantor::GetPrivateProfileString(nullptr, nullptr, "x", buffer, 10, file), 8u);
    // All ten bytes are compared, so no part of the second name may follow Version.
    EXPECT_EQ(std::string(buffer, 10), std::string("Version\0\0\0", 10));
    // A section with no key lists its key names the same way: CDBuildID is 9 bytes, plus its NUL
    // gives 10, then the closing NUL.
    EXPECT_EQ(vantor::GetPrivateProfileString("version", nullptr, "x", buffer, sizeof buffer, file), 10u);
    EXPECT_EQ(std::string(buffer, 11), std::string("CDBuildID\0\0", 11));
}

TEST(IniOddFileTest, DamagedOrUnusualFilesReadWhatTheyCan)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* section;
        const char* key;
        const char* expected;
    };
    // Byte strings holding NULs are built with an explicit length so the NULs stay in. The "no
    // line ends" row shows that text after a header on the same line is not a key; the
    // Windows-1252 row is matched and returned in UTF-8.
    const Case cases[] = {
        {"binary garbage", std::string("\x00\xff\xfe[Bin]\x01=\x02\x00\x7f", 12), "Bin", "k", "<default>"},
        {"garbage then text", std::string("\x00\x01\xff\x80\n[S]\nk=v\n", 14), "S", "k", "v"},
        {"no line ends", "[Sec] k=v", "Sec", "k", "<default>"},
        {"lone CR line ends", "[S]\rk=v\rj=w", "S", "j", "w"},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF[Version]\r\nCDBuildID=5\r\n", "version", "cdbuildid", "5"},
        {"Windows-1252", "[G\xC9N\xC9RAL]\r\nNom=Caf\xE9\r\n", "g\xC3\xA9n\xC3\xA9ral", "nom", "Caf\xC3\xA9"},
        {"empty file", "", "S", "k", "<default>"},
        {"unclosed header", "[Open\r\nk=v\r\n", "Open", "k", "v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = prefix() / "odd.ini";
        writeFile(file, c.bytes);
        EXPECT_EQ(vantor::ini::readString(file.string(), c.section, c.key, "<default>"), c.expected);
        char buffer[32];
        vantor::GetPrivateProfileString(c.section, c.key, "<default>", buffer, sizeof buffer, file.c_str());
        EXPECT_STREQ(buffer, c.expected);
    }
}

TEST(IniOddFileTest, UnreadableFilesAreErrorsInCppAndDefaultsInWindowsForm)
{
    const fs::path folder = prefix() / "folder.ini";
    fs::create_directories(folder);
    const fs::path big = prefix() / "big.ini";
    // Ten bytes of header and key plus kMaxIniFileBytes comment bytes put the file just over the
    // size limit.
    writeFile(big, "[S]\r\nk=v\r\n" + std::string(vantor::kMaxIniFileBytes, ';'));
    struct Case {
        fs::path file;
        int code;
    };
    // The folder fails with EISDIR and the large file with EFBIG; the C++ form throws with the
    // path as context, while the Windows forms fall back to the default, "d" with count 1, and 7.
    for (const Case& c : {Case{folder, EISDIR}, Case{big, EFBIG}}) {
        SCOPED_TRACE(c.file.string());
        try {
            vantor::ini::readString(c.file.string(), "S", "k", "d");
            ADD_FAILURE() << "expected an error";
        } catch (const vantor::Error& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.context(), c.file.string());
        }
        char buffer[8];
        EXPECT_EQ(vantor::GetPrivateProfileString("S", "k", "d", buffer, sizeof buffer, c.file.c_str()), 1u);
        EXPECT_STREQ(buffer, "d");
        EXPECT_EQ(vantor::GetPrivateProfileInt("S", "k", 7, c.file.c_str()), 7u);
    }
    // A path that climbs above drive C is an error.
    EXPECT_THROW(vantor::ini::readString("C:\\..\\..\\etc\\passwd", "S", "k"), vantor::Error);
}

TEST(IniOddFileTest, BareFileNameMeansTheWindowsFolder)
{
    writeFile(prefix() / "drive_c" / "windows" / "win.ini", "[Desktop]\r\nWallpaper=none\r\n");
    // A name with no folder is looked up in drive_c/windows, with file, section and key names
    // matched without case.
    EXPECT_EQ(vantor::ini::readString("WIN.INI", "desktop", "wallpaper"), "none");
}

} // namespace
