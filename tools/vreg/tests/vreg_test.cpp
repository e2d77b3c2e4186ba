// vreg from outside: values of every type added and queried back, reg.exe's output, export and
// import round trips, .reg files with bad lines, and failures that must give one error line.
#include "base/atomic_file.h"
#include "run_vreg.h"
#include "registry/registry.h"
#include "testing/test_prefix.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vantor {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::expectOneLineError;
using testing::Outcome;
using testing::vreg;

// Written with the HKLM short form, while queries print the long HKEY_LOCAL_MACHINE name, as the
// expected outputs below show.
const char* const kSettings = "HKLM\\Software\\Vantor\\KVO\\Settings";

TEST(Vreg, EveryTypeAddedComesBackByteExactAndShownAsRegExeDoes)
{
    // One row per add: the /t spelling, the /d text, then the type and raw bytes readValue must
    // find, and the text a query must print.
    struct Case {
        const char* type;
        std::string input;
        DWORD storedType;
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"REG_SZ", "C:\\TOVI\\KVO\\DATA", REG_SZ, "C:\\TOVI\\KVO\\DATA\0"s, "C:\\TOVI\\KVO\\DATA"},
        {"reg_expand_sz", "%SystemRoot%\\x", REG_EXPAND_SZ, "%SystemRoot%\\x\0"s, "%SystemRoot%\\x"},
        {"REG_DWORD", "42", REG_DWORD, "\x2a\0\0\0"s, "0x2a"},
        {"REG_DWORD", "0x2A", REG_DWORD, "\x2a\0\0\0"s, "0x2a"},
        {"REG_DWORD", "4294967295", REG_DWORD, "\xff\xff\xff\xff"s, "0xffffffff"},
        {"REG_QWORD", "0x100000000", REG_QWORD, "\0\0\0\0\x01\0\0\0"s, "0x100000000"},
        {"REG_BINARY", "00ff10", REG_BINARY, "\x00\xff\x10"s, "00FF10"},
        {"REG_MULTI_SZ", "one\\0two words", REG_MULTI_SZ, "one\0two words\0\0"s, "one\\0two words"},
        {"REG_NONE", "", REG_NONE, ""s, ""},
        {"REG_SZ", "gr\xc3\xbc\xc3\x9f \"q\"", REG_SZ, "gr\xc3\xbc\xc3\x9f \"q\"\0"s, "gr\xc3\xbc\xc3\x9f \"q\""},
    };
    // Every case writes the same value name with /f, so each add overwrites the one before and the
    // checked type and bytes come from this case alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.input);
        const Outcome add = vreg({"add", kSettings, "/v", "Value", "/t", c.type, "/d", c.input, "/f"});
        ASSERT_EQ(0, add.exit) << add.err;
        // Reads through the registry library rather than vreg, so the byte check does not rest on
        // vreg's query output; strings keep their NUL, and REG_MULTI_SZ ends in two.
        const auto stored = registry::readValue(HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings", "Value");
        ASSERT_TRUE(stored);
        EXPECT_EQ(c.storedType, stored->type);
        EXPECT_EQ(c.bytes, stored->data);
        // Asked for as lower-case "value": names match regardless of case, yet the output must
        // show the stored spelling "Value".
        const Outcome query = vreg({"query", kSettings, "/v", "value"});
        EXPECT_EQ(0, query.exit);
        // Only the lower-case "reg_expand_sz" row has 'e' at index 4 (the others have an
        // upper-case letter there), so only that row expects the type name upper-cased in the
        // output.
        const std::string typeName = c.type[4] == 'e' ? "REG_EXPAND_SZ" : c.type;
        // reg.exe layout: the long key name, each value indented four spaces with four-space gaps
        // between name, type and data, then a blank line.
        EXPECT_EQ("HKEY_LOCAL_MACHINE\\Software\\Vantor\\KVO\\Settings\n    Value    " + typeName + "    " + c.shown +
                      "\n\n",
                  query.out);
    }
}

TEST(Vreg, KeyNamesIgnoreCaseKeepTheFirstSpellingAndMayHoldSlashes)
{
    ASSERT_EQ(0, vreg({"add", kSettings, "/v", "Data Path", "/d", "C:\\TOVI"}).exit);
    // Every name here is in another case, so this add overwrites the same value: the query shows
    // "Settings" and "Data Path" as first spelled but holds D:\X.
    ASSERT_EQ(0, vreg({"add", "hklm\\software\\vantor\\kvo\\SETTINGS", "/v", "DATA PATH", "/d", "D:\\X"}).exit);
    ASSERT_EQ(0, vreg({"add", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantor\\KVO\\Settings", "/ve", "/d", "d"}).exit);
    // '/' is an ordinary key-name character, so About/Left is one key under Toolbar, not a key
    // About with a subkey.
    ASSERT_EQ(0, vreg({"add", "HKLM\\Software\\Wexo\\Toolbar\\About/Left", "/ve", "/d", "1200"}).exit);
    ASSERT_EQ(0, vreg({"add", "HKLM\\Software\\Wexo\\Toolbar\\About/Top", "/ve", "/d", "0"}).exit);

    EXPECT_EQ("HKEY_LOCAL_MACHINE\\Software\\Vantor\\KVO\\Settings\n"
              "    (Default)    REG_SZ    d\n"
              "    Data Path    REG_SZ    D:\\X\n"
              "\n",
              vreg({"query", "hkLM\\SOFTWARE\\VANTOR\\KVO\\SETTINGS"}).out);
    // Without /s, a query prints the key, its values (none, so just a blank line), then the full
    // names of its direct subkeys, one per line.
    EXPECT_EQ("HKEY_LOCAL_MACHINE\\Software\\Wexo\\Toolbar\n"
              "\n"
              "HKEY_LOCAL_MACHINE\\Software\\Wexo\\Toolbar\\About/Left\n"
              "HKEY_LOCAL_MACHINE\\Software\\Wexo\\Toolbar\\About/Top\n",
              vreg({"query", "HKLM\\Software\\Wexo\\Toolbar"}).out);
    // With /s, every key in the tree is printed with its values, each followed by a blank line.
    EXPECT_EQ("HKEY_LOCAL_MACHINE\\Software\\Wexo\n"
              "\n"
              "HKEY_LOCAL_MACHINE\\Software\\Wexo\\Toolbar\n"
              "\n"
              "HKEY_LOCAL_MACHINE\\Software\\Wexo\\Toolbar\\About/Left\n"
              "    (Default)    REG_SZ    1200\n"
              "\n"
              "HKEY_LOCAL_MACHINE\\Software\\Wexo\\Toolbar\\About/Top\n"
              "    (Default)    REG_SZ    0\n"
              "\n",
              vreg({"query", "HKLM\\Software\\Wexo", "/s"}).out);
    // HKCR is stored under HKLM\Software\Classes, so the key added through hkcr is queried back
    // through the HKLM path.
    ASSERT_EQ(0, vreg({"add", "hkcr\\KAPLO.StoreManager\\CLSID", "/ve", "/d", "{C32B8B02}"}).exit);
    EXPECT_EQ("HKEY_LOCAL_MACHINE\\Software\\Classes\\KAPLO.StoreManager\\CLSID\n"
              "    (Default)    REG_SZ    {C32B8B02}\n"
              "\n",
              vreg({"query", "HKLM\\Software\\Classes\\KAPLO.StoreManager\\CLSID"}).out);
}

TEST(Vreg, DeleteValuesAndKeys)
{
    ASSERT_EQ(0, vreg({"add", kSettings, "/v", "a", "/d", "1"}).exit);
    ASSERT_EQ(0, vreg({"add", kSettings, "/v", "b", "/d", "2"}).exit);
    ASSERT_EQ(0, vreg({"add", kSettings, "/ve", "/d", "3"}).exit);
    ASSERT_EQ(0, vreg({"add", std::string(kSettings) + "\\Sub", "/v", "c", "/d", "4"}).exit);

    // Value name "A" deletes value "a": deletion also matches names regardless of case.
    EXPECT_EQ(0, vreg({"delete", kSettings, "/v", "A", "/f"}).exit);
    EXPECT_FALSE(registry::readValue(HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings", "a"));
    // Deleting a value that is already gone is an error, not a quiet success.
    expectOneLineError(vreg({"delete", kSettings, "/v", "a", "/f"}), "unable to find");
    // /ve deletes the default value and succeeds here without /f.
    EXPECT_EQ(0, vreg({"delete", kSettings, "/ve"}).exit);
    EXPECT_FALSE(registry::readValue(HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings", ""));
    ASSERT_EQ(0, vreg({"add", kSettings, "/v", "a", "/d", "1"}).exit);
    // /va removes every value of the key, while the key and its subkey Sub remain.
    EXPECT_EQ(0, vreg({"delete", kSettings, "/va", "/f"}).exit);
    EXPECT_TRUE(registry::values(HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings").empty());
    EXPECT_TRUE(registry::readValue(HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings\\Sub", "c"))
        << "/va keeps subkeys";

    // Deleting a key removes its whole subtree, Settings and Sub included, but leaves the parent
    // Software.
    EXPECT_EQ(0, vreg({"delete", "HKLM\\Software\\Vantor", "/f"}).exit);
    EXPECT_FALSE(registry::keyExists(HKEY_LOCAL_MACHINE, "Software\\Vantor"));
    EXPECT_TRUE(registry::keyExists(HKEY_LOCAL_MACHINE, "Software"));
    expectOneLineError(vreg({"delete", "HKLM\\Software\\Vantor", "/f"}), "unable to find");
    // A root key itself cannot be deleted; the error must mention the root.
    expectOneLineError(vreg({"delete", "HKLM", "/f"}), "root");
}

TEST(Vreg, BadArgumentsGiveOneErrorLine)
{
    // Each list must fail: bad or missing root, bad DWORD text (stray character, over 32 bits,
    // negative), odd hex digit count, unknown type, /v with /ve, /v without a name, overlong key
    // or value name, no key, a missing key and a missing file.
    const std::vector<std::vector<std::string>> cases = {
        {"add", "HKXX\\Software", "/v", "a"},
        {"add", "Software\\X", "/v", "a"},
        {"add", kSettings, "/v", "a", "/t", "REG_DWORD", "/d", "12x"},
        {"add", kSettings, "/v", "a", "/t", "REG_DWORD", "/d", "4294967296"},
        {"add", kSettings, "/v", "a", "/t", "REG_DWORD", "/d", "-1"},
        {"add", kSettings, "/v", "a", "/t", "REG_BINARY", "/d", "0F1"},
        {"add", kSettings, "/v", "a", "/t", "REG_WHATEVER"},
        {"add", kSettings, "/v", "a", "/ve"},
        {"add", kSettings, "/v"},
        {"add", "HKLM\\Software\\" + std::string(256, 'k')},
        {"add", kSettings, "/v", std::string(16384, 'v'), "/d", "x"},
        {"query"},
        {"query", "HKLM\\Software\\Nothing"},
        {"import", "/nonexistent/file.reg"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1].substr(0, 40) : ""));
        const Outcome run = vreg(args);
        // An empty `part` matches any message, so only the shape is checked: exit 1 and a single
        // "ERROR: " line, with nothing on stdout.
        expectOneLineError(run, "");
        EXPECT_EQ("", run.out);
    }
    // An unknown command or switch is a usage error: status 2, the reason and the usage on stderr.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"add", kSettings, "/x"}, std::vector<std::string>{"frobnicate", kSettings}}) {
        SCOPED_TRACE(args[0]);
        const Outcome run = vreg(args);
        // Usage errors take status 2 and the "vreg: unknown" prefix, unlike the status 1 "ERROR: "
        // form above.
        EXPECT_EQ(2, run.exit);
        EXPECT_THAT(run.err, ::testing::StartsWith("vreg: unknown "));
        EXPECT_THAT(run.err, ::testing::HasSubstr("usage: vreg"));
        EXPECT_EQ("", run.out);
    }
    // None of the failed adds above, several of them aimed at kSettings, may leave Software\Vantor
    // behind.
    EXPECT_FALSE(registry::keyExists(HKEY_LOCAL_MACHINE, "Software\\Vantor")) << "no failed add made the key";
    // The lengths just below the refused ones are accepted: 255 characters for a key name and
    // 16383 for a value name.
    EXPECT_EQ(0, vreg({"add", "HKLM\\Software\\" + std::string(255, 'k')}).exit);
    EXPECT_EQ(0, vreg({"add", kSettings, "/v", std::string(16383, 'v'), "/d", "x"}).exit);
}

// Windows' registry goes 512 levels deep: a deeper key path is refused before anything is written.
TEST(Vreg, AddRefusesAKeyPathDeeperThan512Levels)
{
    // Software is level 1 and each of the 511 "\k" added below adds one, so the path is exactly
    // 512 levels below the root.
    std::string path = "HKCU\\Software";
    for (int level = 1; level < 512; ++level)
        path += "\\k";
    EXPECT_EQ(vreg({"add", path, "/v", "deepest", "/d", "x"}).exit, 0);
    expectOneLineError(vreg({"add", path + "\\k", "/v", "deeper", "/d", "x"}), "deeper than 512 levels");
    // Exit 1 on the query confirms the refused add made no key at level 513.
    EXPECT_EQ(vreg({"query", path + "\\k"}).exit, 1);
}

// A key of HKCR is stored two levels deeper, under HKLM\Software\Classes: its depth is counted
// there, so that an export of HKLM never writes a file that import refuses.
TEST(Vreg, TheDepthOfAClassesKeyIsCountedWhereItIsStored)
{
    std::string path = "HKCR";
    // Classes is level 2 where the key is stored, so 510 "\k" reach 512 and one more is refused,
    // although the HKCR path names only 511 levels.
    for (int level = 0; level < 510; ++level)
        path += "\\k";
    EXPECT_EQ(vreg({"add", path, "/v", "deepest", "/d", "x"}).exit, 0);
    expectOneLineError(vreg({"add", path + "\\k", "/v", "deeper", "/d", "x"}), "deeper than 512 levels");
    const fs::path file = testing::prefix() / "machine.reg";
    // Exports all of HKLM, the 512-level Classes key included, and imports it back; success shows
    // export and import count depth the same way.
    ASSERT_EQ(vreg({"export", "HKLM", file.string()}).exit, 0);
    EXPECT_EQ(vreg({"import", file.string()}).exit, 0);
    // The same limit in a file to import.
    std::string deep = "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT";
    // 511 levels under HKEY_CLASSES_ROOT become 513 once stored under HKLM\Software\Classes, one
    // past the limit.
    for (int level = 0; level < 511; ++level)
        deep += "\\k";
    testing::writeFile(testing::prefix() / "deep.reg", deep + "]\r\n");
    EXPECT_NE(vreg({"import", (testing::prefix() / "deep.reg").string()}).exit, 0);
}

TEST(Vreg, GarbageRegistryFileGivesAnErrorNamingIt)
{
    fs::create_directories(testing::prefix() / "registry");
    std::string garbage;
    // Filler bytes from a fixed formula, the same on every run and not a readable registry
    // database.
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 7919) % 251);
    // machine.db in the prefix's registry folder holds HKLM, so a query and an add on HKLM must
    // both fail with that file's path in the message.
    writeFileAtomically(testing::prefix() / "registry" / "machine.db", garbage);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"query", "HKLM\\Software"}, {"add", kSettings, "/v", "a", "/d", "1"}}) {
        const Outcome run = vreg(args);
        expectOneLineError(run, (testing::prefix() / "registry" / "machine.db").string());
    }
    EXPECT_EQ(0, vreg({"add", "HKCU\\Software", "/v", "a", "/d", "1"}).exit) << "user.db is not affected";
}

// A prefix not made yet is an empty registry; one that cannot be made is an error, not an empty
// registry (the query once printed an empty HKLM with status 0).
TEST(Vreg, QueryOnAPrefixThatCannotBeMadeFailsNamingIt)
{
    // A regular file where the prefix, or a folder above it, should be makes that prefix unusable.
    writeFileAtomically(testing::prefix() / "file", "not a folder");
    // Three prefixes that cannot be made: a file, a path under that file, and a path under /proc.
    for (const fs::path& unusable : {testing::prefix() / "file", testing::prefix() / "file" / "prefix",
                                     fs::path("/proc/vantor-no-such-folder/prefix")}) {
        SCOPED_TRACE(unusable.string());
        for (const char* key : {"HKLM", "HKLM\\Software\\Vantor"}) {
            const Outcome run = vreg({"query", key, "/s"}, unusable);
            // Both the root and a subkey, with /s, must fail naming the prefix and VANTOR_PREFIX
            // instead of printing an empty tree.
            expectOneLineError(run, unusable.string() + " (VANTOR_PREFIX) cannot be read");
            EXPECT_EQ(run.out, "");
        }
    }
    // A missing prefix that could be made reads as an empty registry: HKLM with no values or
    // subkeys.
    const Outcome fresh = vreg({"query", "HKLM"}, testing::prefix() / "not-made-yet");
    EXPECT_EQ(fresh.exit, 0) << fresh.err;
    EXPECT_EQ(fresh.out, "HKEY_LOCAL_MACHINE\n\n");
    // Only reading must leave the missing prefix uncreated.
    EXPECT_FALSE(fs::exists(testing::prefix() / "not-made-yet")) << "a query makes no prefix";
}

} // namespace
} // namespace vantor
