// Writing INI files: every other line kept byte for byte, new lines in CR LF, keys and sections
// placed as Windows places them, deletions, encodings, refused input and failed writes.
#include "base/atomic_file.h"
#include "base/error.h"
#include "ini/ini.h"
#include "testing/permissions_apply.h"
#include "testing/test_prefix.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using vantor::testing::prefix;
using vantor::testing::writeFile;

namespace {

// Reads raw bytes, so the expected strings below check every line end exactly.
std::string readBytes(const fs::path& file)
{
    return vantor::readWholeFile(file);
}

// Mixed line ends (LF, CR LF, lone CR) and spacing, all of which must survive other writes.
const std::string kToolbar = "; Toolbar settings\n"
                             "[Crash]\r\n"
                             "Time = 12\r\n"
                             "Count=3\n"
                             "\r\n"
                             "[Translations]\r"
                             "Cancel=Abbrechen\r\n";

TEST(IniWriteTest, ChangesOnlyTheLinesItWrites)
{
    struct Case {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
        std::string expected;
    };
    // A replaced line keeps the key's spelling from the file but not its blanks (Time = 12 becomes
    // Time=13) and gets CR LF even where the old line ended in LF. A new key goes after Count=3,
    // the last non-blank line, so the blank line stays before the next header. Deleting a section
    // takes its header and every line up to the next header.
    const Case cases[] = {
        {"replace a key, keeping its spelling", "CRASH", "time", "13",
         "; Toolbar settings\n[Crash]\r\nTime=13\r\nCount=3\n\r\n[Translations]\rCancel=Abbrechen\r\n"},
        {"replace a key whose line ends in LF", "Crash", "Count", "4",
         "; Toolbar settings\n[Crash]\r\nTime = 12\r\nCount=4\r\n\r\n[Translations]\rCancel=Abbrechen\r\n"},
        {"new key after the section's last non-blank line", "crash", "Last", "x",
         "; Toolbar settings\n[Crash]\r\nTime = 12\r\nCount=3\nLast=x\r\n\r\n[Translations]\rCancel=Abbrechen\r\n"},
        {"new key in the last section", "Translations", "About", "Info",
         "; Toolbar settings\n[Crash]\r\nTime = 12\r\nCount=3\n\r\n[Translations]\rCancel=Abbrechen\r\nAbout=Info\r\n"},
        {"new section at the end", "New", "k", "v",
         "; Toolbar settings\n[Crash]\r\nTime = "
         "12\r\nCount=3\n\r\n[Translations]\rCancel=Abbrechen\r\n[New]\r\nk=v\r\n"},
        {"delete a key", "Crash", "TIME", nullptr,
         "; Toolbar settings\n[Crash]\r\nCount=3\n\r\n[Translations]\rCancel=Abbrechen\r\n"},
        {"delete a section with its lines", "crash", nullptr, nullptr,
         "; Toolbar settings\n[Translations]\rCancel=Abbrechen\r\n"},
        {"delete a missing key", "Crash", "none", nullptr, kToolbar},
        {"delete a missing section", "none", nullptr, nullptr, kToolbar},
        {"empty value", "Crash", "Count", "",
         "; Toolbar settings\n[Crash]\r\nTime = 12\r\nCount=\r\n\r\n[Translations]\rCancel=Abbrechen\r\n"},
    };
    const fs::path file = prefix() / "drive_c" / "WEXOBAR" / "WexoBar.INI";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file, kToolbar);
        // The path is all lower case while the folder and file on disk are WEXOBAR and
        // WexoBar.INI, so names must match without case. Deleting what is absent still returns
        // true.
        EXPECT_TRUE(vantor::WritePrivateProfileString(c.section, c.key, c.value, "c:\\wexobar\\wexobar.ini"));
        EXPECT_EQ(readBytes(file), c.expected);
    }
}

TEST(IniWriteTest, LastLineWithoutLineEndGetsOneBeforeNewText)
{
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        const char* expected;
    };
    // The file ends in x=1 with no line end. Adding after it first gives that line a CR LF;
    // replacing it writes x=5 with the file's spelling and CR LF; deleting it leaves only the
    // header.
    const Case cases[] = {
        {"A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
        {"B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        {"A", "X", "5", "[A]\r\nx=5\r\n"},
        {"A", "x", nullptr, "[A]\r\n"},
    };
    const fs::path file = prefix() / "end.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        writeFile(file, "[A]\r\nx=1");
        ASSERT_TRUE(vantor::WritePrivateProfileString(c.section, c.key, c.value, file.c_str()));
        EXPECT_EQ(readBytes(file), c.expected);
    }
}

TEST(IniWriteTest, CreatesMissingFileButNotForDeletionsNorMissingFolders)
{
    const fs::path file = prefix() / "drive_c" / "TOVI" / "KVO" / "BuildID.ini";
    fs::create_directories(file.parent_path());
    // Deletions against a file that does not exist return true and create nothing.
    EXPECT_TRUE(vantor::WritePrivateProfileString("Version", nullptr, nullptr, "C:\\TOVI\\KVO\\BuildID.ini"));
    EXPECT_TRUE(vantor::WritePrivateProfileString("Version", "CDBuildID", nullptr, "C:\\TOVI\\KVO\\BuildID.ini"));
    EXPECT_FALSE(fs::exists(file));

    // The first value written creates the file with its section and key; the lower-case tovi\kvo
    // still finds the TOVI/KVO folder.
    ASSERT_TRUE(
        vantor::WritePrivateProfileString("STATUS", "ClientUpdateActivated", "1", "C:\\tovi\\kvo\\BuildID.ini"));
    EXPECT_EQ(readBytes(file), "[STATUS]\r\nClientUpdateActivated=1\r\n");
    EXPECT_EQ(vantor::GetPrivateProfileInt("status", "clientupdateactivated", 0, "C:\\TOVI\\KVO\\BUILDID.INI"), 1u);

    // A missing folder is not created: the Windows form returns false and the C++ form throws.
    EXPECT_FALSE(vantor::WritePrivateProfileString("S", "k", "v", "C:\\no\\such\\folder\\x.ini"));
    EXPECT_FALSE(fs::exists(prefix() / "drive_c" / "no"));
    EXPECT_THROW(vantor::ini::write("C:\\no\\such\\folder\\x.ini", "S", "k", "v"), vantor::Error);
}

TEST(IniWriteTest, QuotedValueReadsBackWithoutQuotes)
{
    const fs::path file = prefix() / "q.ini";
    // The quotes are written as given; reading strips the matching pair and keeps the blanks
    // inside.
    vantor::ini::write(file.string(), "Paths", "DATABASE", "\" C:\\TOVI\\DAX\\ \"");
    EXPECT_EQ(readBytes(file), "[Paths]\r\nDATABASE=\" C:\\TOVI\\DAX\\ \"\r\n");
    EXPECT_EQ(vantor::ini::readString(file.string(), "paths", "database"), " C:\\TOVI\\DAX\\ ");
}

TEST(IniWriteTest, WindowsCodePageFileStaysInItsEncoding)
{
    const fs::path file = prefix() / "legacy.ini";
    const std::string original = "[G\xC9N\xC9RAL]\r\nNom=Caf\xE9\r\n";
    writeFile(file, original);
    // The file is not valid UTF-8, so it is treated as Windows-1252: the section is found from a
    // lower-case UTF-8 spelling, the new line goes in as Windows-1252 bytes (ü as 0xFC, € as
    // 0x80), and reading converts back.
    vantor::ini::write(file.string(), "g\xC3\xA9n\xC3\xA9ral", "Ville", "Z\xC3\xBCrich \xE2\x82\xAC");
    EXPECT_EQ(readBytes(file), original + "Ville=Z\xFCrich \x80\r\n");
    EXPECT_EQ(vantor::ini::readString(file.string(), "G\xC3\x89N\xC3\x89RAL", "ville"), "Z\xC3\xBCrich \xE2\x82\xAC");

    // A character Windows-1252 has no byte for is refused rather than written in another encoding.
    try {
        vantor::ini::write(file.string(), "G\xC3\xA9n\xC3\xA9ral", "Name", "\xE6\x97\xA5\xE6\x9C\xAC");
        FAIL() << "expected an error";
    } catch (const vantor::Error& e) {
        EXPECT_EQ(e.code(), EILSEQ);
    }
    // The refused write leaves the file exactly as it was.
    EXPECT_EQ(readBytes(file), original + "Ville=Z\xFCrich \x80\r\n");
}

TEST(IniWriteTest, RefusesTextThatWouldChangeTheFileStructure)
{
    struct Case {
        const char* what;
        std::string section;
        std::string key;
        std::string value;
    };
    // Written raw, the first row would read back as a section [Evil] holding x=1; the others would
    // split a line, turn the key into a comment or header, or split it at "=". Each must throw,
    // give false in the Windows form and leave the file unchanged.
    const Case cases[] = {
        {"line break in value", "S", "k", "a\r\n[Evil]\r\nx=1"},
        {"NUL in value", "S", "k", std::string("a\0b", 3)},
        {"line break in key", "S", "k\n", "v"},
        {"= in key", "S", "a=b", "v"},
        {"comment key", "S", " ;k", "v"},
        {"section-looking key", "S", "[k", "v"},
        {"] in section", "S]x", "k", "v"},
        {"line break in section", "S\r", "k", "v"},
        {"value not UTF-8", "S", "k", "\xFF"},
    };
    const fs::path file = prefix() / "keep.ini";
    const std::string original = "[S]\r\nk=old\r\n";
    writeFile(file, original);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(vantor::ini::write(file.string(), c.section, c.key, c.value), vantor::Error);
        if (c.value.find('\0') == std::string::npos) { // a C string ends at the NUL
            EXPECT_FALSE(
                vantor::WritePrivateProfileString(c.section.c_str(), c.key.c_str(), c.value.c_str(), file.c_str()));
        }
        EXPECT_EQ(readBytes(file), original);
    }
    // A null section is refused before the file is touched.
    EXPECT_FALSE(vantor::WritePrivateProfileString(nullptr, "k", "v", file.c_str()));
}

TEST(IniWriteTest, FailedWriteLeavesTheOldFile)
{
    const fs::path file = prefix() / "old.ini";
    const std::string original = "[S]\r\nk=old\r\n";
    writeFile(file, original);
    std::string offered;
    // The writer passed to ini::write receives the target path and the whole new contents, then
    // throws ENOSPC.
    const vantor::ini::FileWriter failing = [&](const fs::path& target, std::string_view bytes) {
        EXPECT_EQ(target, file);
        offered = bytes;
        throw vantor::Error(ENOSPC, "no space left", target.string());
    };
    // The error reaches the caller, the writer was offered the complete new file, and since it
    // replaced nothing the old bytes remain.
    EXPECT_THROW(vantor::ini::write(file.string(), "S", "k", "new", failing), vantor::Error);
    EXPECT_EQ(offered, "[S]\r\nk=new\r\n");
    EXPECT_EQ(readBytes(file), original);

    fs::create_directories(prefix() / "dir.ini");
    // A folder named dir.ini cannot be written as a file, so the Windows form returns false.
    EXPECT_FALSE(vantor::WritePrivateProfileString("S", "k", "v", (prefix() / "dir.ini").c_str()));
}

TEST(IniWriteTest, WritersAtTheSameTimeLoseNoChange)
{
    const fs::path file = prefix() / "shared.ini";
    constexpr int kKeys = 150;
    // Each write reads, changes and replaces the whole file, so overlapping writes would lose
    // keys; each ini::write opens its own descriptor on the folder and locks it, making the two
    // threads take turns.
    const auto writeKeys = [&](const std::string& section) {
        for (int i = 0; i < kKeys; ++i)
            vantor::ini::write(file.string(), section, "k" + std::to_string(i), std::to_string(i));
    };
    std::thread first(writeKeys, "A");
    std::thread second(writeKeys, "B");
    first.join();
    second.join();
    for (const char* section : {"A", "B"}) {
        SCOPED_TRACE(section);
        // All 150 keys of each section must be present, and the last one must carry its value.
        EXPECT_EQ(vantor::ini::keyNames(file.string(), section).size(), std::size_t(kKeys));
        EXPECT_EQ(vantor::ini::readInt(file.string(), section, "k149", -1), 149);
    }
}

TEST(IniWriteTest, ReadOnlyFolderRefusesTheWriteAndKeepsTheFile)
{
    const fs::path dir = prefix() / "ro";
    const fs::path file = dir / "x.ini";
    writeFile(file, "[S]\r\nk=old\r\n");
    ::chmod(dir.c_str(), 0500);
    {
        // The folder has mode 0500, with no write bit for the owner; the test requires asAnyUser
        // to be active before expecting the write to return false.
        const vantor::testing::PermissionsApply asAnyUser;
        ASSERT_TRUE(asAnyUser.active());
        EXPECT_FALSE(vantor::WritePrivateProfileString("S", "k", "new", file.c_str()));
    }
    ::chmod(dir.c_str(), 0700);
    // Owner write permission is back; the file must still hold its old bytes.
    EXPECT_EQ(readBytes(file), "[S]\r\nk=old\r\n");
}

} // namespace
