// Mapping paths from data to native paths: drive folders, separators, "..", case-insensitive
// look-up, and the way back to Windows form.
#include "base/error.h"
#include "path/path.h"
#include "testing/scoped_env.h"
#include "testing/test_prefix.h"

#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;
using vantor::testing::prefix;
using vantor::testing::ScopedEnv;
using vantor::testing::writeFile;

namespace {

class PathTest : public ::testing::Test {
protected:
    // The expectations assume that C: maps to prefix()/drive_c; names are created with mixed case,
    // so look-ups on a case-sensitive disk have to fold.
    void SetUp() override
    {
        m_driveC = prefix() / "drive_c";
        writeFile(m_driveC / "TOVI" / "KVO" / "Data" / "KVO-0312.MDB", "x");
        writeFile(m_driveC / "TOVI" / "KVO" / "models.ini", "x");
    }
    fs::path m_driveC;
};

TEST_F(PathTest, FindsReleaseFileWhoseCaseDiffersInEveryComponent)
{
    // Only the prefix up to "TOVI" exists exactly; each later component is found by a
    // case-insensitive scan of its folder.
    EXPECT_EQ(vantor::nativePath("C:\\TOVI\\kvo\\DATA\\kvo-0312.mdb"),
              m_driveC / "TOVI" / "KVO" / "Data" / "KVO-0312.MDB");
}

TEST_F(PathTest, MapsEachFormOfPath)
{
    const fs::path kvo = m_driveC / "TOVI" / "KVO";
    struct Case {
        const char* input;
        fs::path base; // empty: no base given
        fs::path expected;
    };
    // Drive-relative "C:TOVI" counts from the drive root. After "Missing" misses, "data" is kept
    // as written without a look-up. Relative inputs go through the base's Windows form:
    // "..\kvo\MODELS.INI" from KVO becomes C:\TOVI\kvo\MODELS.INI.
    const Case cases[] = {
        {"C:\\TOVI\\KVO\\", {}, kvo},                                           // trailing separator
        {"c:/tovi/kvo/data", {}, kvo / "Data"},                                 // "/" and lower-case drive
        {"C:\\TOVI/kvo\\Data/KVO-0312.MDB", {}, kvo / "Data" / "KVO-0312.MDB"}, // mixed separators
        {"C:\\\\TOVI\\\\\\KVO//Data", {}, kvo / "Data"},                        // doubled separators
        {"C:TOVI\\KVO", {}, kvo},                                               // drive-relative: from the root
        {"C:", {}, m_driveC},
        {"C:\\", {}, m_driveC},
        {"C:\\TOVI\\.\\KVO\\..\\KVO\\Data\\.", {}, kvo / "Data"},                // "." and ".." lexically
        {"\\tovi\\kvo", {}, kvo},                                                // rooted on drive C
        {"C:\\TOVI\\KVO\\New\\File.TXT", {}, kvo / "New" / "File.TXT"},          // missing: kept as written
        {"C:\\tovi\\Missing\\data", {}, m_driveC / "TOVI" / "Missing" / "data"}, // nothing matched after a miss
        {"data\\kvo-0312.mdb", kvo, kvo / "Data" / "KVO-0312.MDB"},              // relative to the base
        {"..\\kvo\\MODELS.INI", kvo, kvo / "models.ini"},
        {"./Data", kvo, kvo / "Data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // An empty base selects the one-argument overload, which counts from the current folder.
        const fs::path got = c.base.empty() ? vantor::nativePath(c.input) : vantor::nativePath(c.input, c.base);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(PathTest, NativeAbsolutePathsResolveCaseInsensitivelyToo)
{
    const std::string native = (m_driveC / "tovi" / "kvo" / "MODELS.INI").string();
    EXPECT_EQ(vantor::nativePath(native), m_driveC / "TOVI" / "KVO" / "models.ini");
    // A native path may climb, but not above "/".
    EXPECT_EQ(vantor::nativePath("/../../" + (m_driveC / "TOVI").string()), m_driveC / "TOVI");
}

TEST_F(PathTest, RefusesMalformedPathsWithClearErrors)
{
    const std::string nul("C:\\TOVI\0\\x", 10);
    struct Case {
        std::string input;
        fs::path base;
    };
    // Each climb is checked lexically before any look-up. The relative case fails because the base
    // lies under drive C, so the joined text C:\TOVI\KVO\..\..\..\etc climbs above C's root.
    const Case cases[] = {
        {"C:\\..\\..\\etc\\passwd", {}},
        {"C:\\TOVI\\..\\..\\x", {}},
        {"C:..\\x", {}},
        {"\\..\\etc", {}},
        {"..\\..\\..\\etc", m_driveC / "TOVI" / "KVO"}, // a relative path may not leave the base's drive
        {nul, {}},
        {"\\\\server\\share\\x.ini", {}},
        {"//server/share/x.ini", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        try {
            if (c.base.empty())
                vantor::nativePath(c.input);
            else
                vantor::nativePath(c.input, c.base);
            ADD_FAILURE() << "expected an error";
        } catch (const vantor::Error& e) {
            EXPECT_EQ(e.code(), EINVAL);
            EXPECT_FALSE(e.message().empty());
        }
        // pathExists swallows the same errors and answers false.
        EXPECT_FALSE(vantor::pathExists(c.input));
    }
}

TEST_F(PathTest, ExactNamePreferredElseSmallestCaseInsensitiveMatch)
{
    // Three folders that differ only in case can sit side by side only on a case-sensitive disk.
    for (const char* name : {"data", "Data", "DATA"})
        fs::create_directories(m_driveC / "dup" / name);
    EXPECT_EQ(vantor::nativePath("C:\\dup\\data"), m_driveC / "dup" / "data");
    EXPECT_EQ(vantor::nativePath("C:\\dup\\Data"), m_driveC / "dup" / "Data");
    // No exact match: "DATA" < "Data" < "data" byte by byte.
    EXPECT_EQ(vantor::nativePath("C:\\dup\\dAtA"), m_driveC / "dup" / "DATA");
}

TEST_F(PathTest, NonAsciiNamesMatchWithoutCase)
{
    // Ü and É are Latin-1 letters, which foldCase lowers.
    writeFile(m_driveC / "Überblick" / "Éditions.TXT", "x");
    EXPECT_EQ(vantor::nativePath("C:\\überblick\\éditions.txt"), m_driveC / "Überblick" / "Éditions.TXT");
}

TEST_F(PathTest, OtherDrivesFollowTheirVariableOrThePrefix)
{
    const fs::path cdrom = prefix() / "media" / "cdrom";
    writeFile(cdrom / "SETUP" / "Setup.exe", "x");
    ScopedEnv drive("VANTOR_DRIVE_D", cdrom.string());
    // The letter is upper-cased before VANTOR_DRIVE_ is read, and the absolute value is used after
    // lexical normalisation.
    EXPECT_EQ(vantor::driveFolder('d'), cdrom);
    EXPECT_EQ(vantor::nativePath("D:\\setup\\SETUP.EXE"), cdrom / "SETUP" / "Setup.exe");
    EXPECT_EQ(vantor::nativePath("E:\\x"), prefix() / "drive_e" / "x");
    // Every drive letter is tried, and D's folder is the one that holds this path.
    EXPECT_EQ(vantor::windowsPath(cdrom / "SETUP"), "D:\\SETUP");
    EXPECT_THROW(vantor::driveFolder('1'), vantor::Error);
    // D's folder has a real parent on disk, but ".." is refused lexically at the drive's floor.
    EXPECT_THROW(vantor::nativePath("D:\\..\\cdrom"), vantor::Error);
}

TEST_F(PathTest, WindowsFormOfNativePaths)
{
    struct Case {
        fs::path native;
        std::string expected;
    };
    // A trailing empty component still gives "C:\". "drive_cx" is relative to drive_c as
    // "../drive_cx/y", so it is not under C and comes back unchanged.
    const Case cases[] = {
        {m_driveC, "C:\\"},
        {m_driveC / "", "C:\\"},
        {m_driveC / "TOVI" / "KVO" / "Data", "C:\\TOVI\\KVO\\Data"},
        {m_driveC / "TOVI" / "x" / ".." / "KVO", "C:\\TOVI\\KVO"},
        {prefix() / "drive_cx" / "y", (prefix() / "drive_cx" / "y").string()}, // a sibling, not the drive
        {"/opt/vantor/bin", "/opt/vantor/bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.native.string());
        EXPECT_EQ(vantor::windowsPath(c.native), c.expected);
    }
    const fs::path file = m_driveC / "TOVI" / "KVO" / "Data" / "KVO-0312.MDB";
    // A file's Windows form maps back to the same native path.
    EXPECT_EQ(vantor::nativePath(vantor::windowsPath(file)), file);
}

TEST(PathTextTest, SplitsAndJoinsWithEitherSeparator)
{
    struct Case {
        std::string path, parent, name;
    };
    // pathParent drops the separator, so "C:\BuildID.ini" gives "C:"; joined again, it gives the
    // drive-relative "C:BuildID.ini", which nativePath still counts from the root.
    const Case cases[] = {
        {"C:\\TOVI\\KVO\\KVO.EXE", "C:\\TOVI\\KVO", "KVO.EXE"},
        {"C:\\TOVI/KVO/", "C:\\TOVI/KVO", ""},
        {"C:\\BuildID.ini", "C:", "BuildID.ini"},
        {"KVO.EXE", "", "KVO.EXE"},
        {"/opt/x", "/opt", "x"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(vantor::pathParent(c.path), c.parent);
        EXPECT_EQ(vantor::pathFileName(c.path), c.name);
    }
    EXPECT_EQ(vantor::pathJoin("C:\\TOVI\\KVO", "BuildID.ini"), "C:\\TOVI\\KVO\\BuildID.ini");
    EXPECT_EQ(vantor::pathJoin("C:\\TOVI\\KVO\\", "BuildID.ini"), "C:\\TOVI\\KVO\\BuildID.ini");
    EXPECT_EQ(vantor::pathJoin("C:/x/", "y"), "C:/x/y");
    EXPECT_EQ(vantor::pathJoin("C:", "x.qzm"), "C:x.qzm");
    EXPECT_EQ(vantor::pathJoin("", "x"), "x");
    EXPECT_EQ(vantor::pathJoin("/opt", "x", '/'), "/opt/x");
    // The source text is C:\\a/b\, so the empty runs between separators are dropped.
    EXPECT_EQ(vantor::pathComponents("C:\\\\a/b\\"), (std::vector<std::string>{"C:", "a", "b"}));
    EXPECT_TRUE(vantor::pathComponents("\\/").empty());
}

} // namespace
