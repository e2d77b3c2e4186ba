// Wildcard look-up of files: case-insensitive matching, names as they are on disk, sorted.
#include "base/error.h"
#include "path/path.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;
using vantor::testing::prefix;
using vantor::testing::writeFile;

namespace {

TEST(GlobTest, DatabasePatternMatchesBothCasesAndKeepsDiskNames)
{
    const fs::path data = prefix() / "drive_c" / "TOVI" / "KVO" / "Data";
    // Only the first two names match "KVO-*.MDB": ".LDB" ends differently, "KVONOTES" lacks the
    // "-", and "xKVO-1" does not start with "KVO".
    for (const char* name : {"kvo-0401.mdb", "KVO-0312.MDB", "KVO-0312.LDB", "KVONOTES.MDB", "notes.txt", "xKVO-1.MDB"})
        writeFile(data / name, "x");
    // A folder whose name has the right start but ends in ".d", so only "*" lists it.
    fs::create_directories(data / "KVO-OLD.MDB.d");

    // Byte order puts "K" (0x4B) before "k" (0x6B).
    const std::vector<fs::path> expected = {data / "KVO-0312.MDB", data / "kvo-0401.mdb"};
    EXPECT_EQ(vantor::globPath("C:\\TOVI\\KVO\\Data\\KVO-*.MDB"), expected);
    // The folder part is also looked up without case, through nativePath.
    EXPECT_EQ(vantor::globPath("c:/tovi/kvo/DATA/kvo-*.mdb"), expected);
    EXPECT_EQ(vantor::globPath("C:\\TOVI\\KVO\\Data\\KVONOTES*.MDB"), std::vector<fs::path>{data / "KVONOTES.MDB"});

    // "*" lists folders too, never "." or "..", sorted byte by byte (upper case before lower).
    const std::vector<fs::path> all = vantor::globPath("C:\\TOVI\\KVO\\Data\\*");
    // "0" (0x30) sorts before "O" (0x4F), and "-" (0x2D) before "N" (0x4E).
    const std::vector<fs::path> allExpected = {data / "KVO-0312.LDB", data / "KVO-0312.MDB", data / "KVO-OLD.MDB.d",
                                               data / "KVONOTES.MDB", data / "kvo-0401.mdb", data / "notes.txt",
                                               data / "xKVO-1.MDB"};
    EXPECT_EQ(all, allExpected);
}

TEST(GlobTest, MissingFolderOrEmptyNameGivesNothingAndNulIsAnError)
{
    writeFile(prefix() / "drive_c" / "a" / "b.txt", "x");
    EXPECT_TRUE(vantor::globPath("C:\\nowhere\\*.MDB").empty());
    EXPECT_TRUE(vantor::globPath("C:\\a\\b.txt\\*").empty()); // the "folder" is a file
    EXPECT_TRUE(vantor::globPath("C:\\a\\").empty());
    // Without wildcards the name still matches without case and comes back as written on disk.
    EXPECT_EQ(vantor::globPath("C:\\A\\B.TXT"), std::vector<fs::path>{prefix() / "drive_c" / "a" / "b.txt"});
    // The length argument keeps the NUL and the "x" after it; a plain literal would stop at the
    // NUL.
    EXPECT_THROW(vantor::globPath(std::string("C:\\a\\*\0x", 8)), vantor::Error);
    // Climbing above the drive's root fails while the folder part is mapped.
    EXPECT_THROW(vantor::globPath("C:\\..\\..\\*"), vantor::Error);
}

TEST(GlobTest, PatternMatching)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // "?" needs exactly one character, so it fails on ""; a star may match nothing, as in
    // "KVO-.MDB"; "é" is two bytes but one character.
    const Case cases[] = {
        {"*", "anything", true},
        {"*", "", true},
        {"?", "", false},
        {"?", "ab", false},
        {"a?c", "ABC", true},
        {"KVO-*.MDB", "kvo-0101.mdb", true},
        {"KVO-*.MDB", "KVO-.MDB", true},
        {"KVO-*.MDB", "KVO-0312.MDBX", false},
        {"KVO-*.MDB", "KVO0312.MDB", false},
        {"*NOTES*.MDB", "kvonotes.mdb", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"*.*", "README", true}, // Windows: a trailing ".*" also matches names without a dot
        {"*.*", "a.b", true},
        {"x.*", "x", true},
        {"x.*", "xy", false},
        {"?.txt", "é.txt", true}, // "?" takes a character, not a byte
        {"É*", "éditions", true},
        {"Ж*", "жук", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " vs " + c.name);
        EXPECT_EQ(vantor::matchesPattern(c.pattern, c.name), c.matches);
    }
}

} // namespace
