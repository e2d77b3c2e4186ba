// .reg files: export then import gives the same registry, the written text is regedit's, the
// features regedit files use are read, and a file with a bad line names it and changes nothing.
#include "base/atomic_file.h"
#include "base/error.h"
#include "reg_file.h"
#include "registry/registry.h"
#include "run_vreg.h"
#include "testing/test_prefix.h"

#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vantor {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::expectOneLineError;
using testing::vreg;

// Reads the registry of another prefix in this process (the registry re-opens its files when
// VANTOR_PREFIX changes).
class OtherPrefix {
public:
    explicit OtherPrefix(const fs::path& prefix) { ::setenv("VANTOR_PREFIX", prefix.c_str(), 1); }
    ~OtherPrefix() { ::setenv("VANTOR_PREFIX", testing::prefix().c_str(), 1); }
};

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

void seedRoundTripTree()
{
    const char* k = "Software\\Vantor\\RT";
    std::string binary;
    for (int i = 0; i < 200; ++i)
        binary += static_cast<char>(i);
    registry::writeString(HKEY_LOCAL_MACHINE, k, "", "say \"hi\" \\ there");
    registry::writeString(HKEY_LOCAL_MACHINE, k, "quote\"and\\back", "C:\\TOVI\\");
    registry::writeString(HKEY_LOCAL_MACHINE, k,
                          "Gr\xc3\xbc\xc3\x9f"
                          "e",
                          "na\xc3\xafve \xe2\x80\x94 \xc3\xbc \xf0\x9f\x9a\x97");
    registry::writeString(HKEY_LOCAL_MACHINE, k, "Expand", "%PATH%;\xc3\xbc", REG_EXPAND_SZ);
    registry::writeValue(HKEY_LOCAL_MACHINE, k, "Multi", REG_MULTI_SZ,
                         registry::joinMultiString({"a", "\xc3\x9f", "c d"}));
    registry::writeDword(HKEY_LOCAL_MACHINE, k, "Dword", 0xdeadbeef);
    registry::writeValue(HKEY_LOCAL_MACHINE, k, "Qword", REG_QWORD, "\x01\x02\x03\x04\x05\x06\x07\x08"s);
    registry::writeValue(HKEY_LOCAL_MACHINE, k, "Binary", REG_BINARY, binary);
    registry::writeValue(HKEY_LOCAL_MACHINE, k, "None", REG_NONE, "");
    registry::writeValue(HKEY_LOCAL_MACHINE, k, "Embedded NUL", REG_SZ, "a\0b\0"s);
    registry::writeValue(HKEY_LOCAL_MACHINE, k, "No NUL", REG_SZ, "abc");
    registry::writeValue(HKEY_LOCAL_MACHINE, k, "Lines", REG_SZ, "line1\r\nline2\0"s);
    registry::writeValue(HKEY_LOCAL_MACHINE, k, "Short dword", REG_DWORD, "\x01\x02\x03"s);
    registry::writeString(HKEY_LOCAL_MACHINE, "Software\\Vantor\\RT\\About/Left", "", "1200");
    registry::writeString(HKEY_LOCAL_MACHINE,
                          "Software\\Vantor\\RT\\\xc3\x9cn\xc3\xaf"
                          "code [x]",
                          "v", "1");
    registry::createKey(HKEY_LOCAL_MACHINE, "Software\\Vantor\\RT\\Empty");
}

std::vector<std::pair<std::string, std::vector<registry::NamedValue>>> snapshot(HKEY root, const std::string& path)
{
    std::vector<std::pair<std::string, std::vector<registry::NamedValue>>> all{{path, registry::values(root, path)}};
    for (const auto& child : registry::subkeys(root, path)) {
        auto below = snapshot(root, path + "\\" + child);
        all.insert(all.end(), below.begin(), below.end());
    }
    return all;
}

TEST(RegFile, ExportThenImportIntoAnEmptyPrefixGivesTheSameRegistry)
{
    seedRoundTripTree();
    const fs::path file = testing::prefix() / "rt.reg";
    ASSERT_EQ(0, vreg({"export", "hklm\\software\\vantor\\rt", file.string()}).exit);
    const auto before = vreg({"query", "HKLM\\Software\\Vantor\\RT", "/s"});
    ASSERT_EQ(0, before.exit);

    const fs::path other = testing::prefix() / "other";
    fs::create_directories(other);
    const auto import = vreg({"import", file.string()}, other);
    ASSERT_EQ(0, import.exit) << import.err;
    const auto after = vreg({"query", "HKLM\\Software\\Vantor\\RT", "/s"}, other);
    EXPECT_EQ(before.out, after.out);

    const auto original = snapshot(HKEY_LOCAL_MACHINE, "Software\\Vantor\\RT");
    OtherPrefix switched(other);
    EXPECT_EQ(original, snapshot(HKEY_LOCAL_MACHINE, "Software\\Vantor\\RT")) << "every byte and type";
}

// The registry takes any bytes as a name; a .reg file holds UTF-8 text, which import refuses
// where it is not. A name that is not UTF-8 (a Windows-1252 name another program wrote) is
// exported as the Windows-1252 text it stands for, as a text value's bytes are, name by name of a
// key path: the file imports, giving the names and text as UTF-8.
TEST(RegFile, NamesThatAreNotUtf8ExportAsWindows1252AndImportBack)
{
    const std::string parent = "Software\\Gr\xc3\xbc\xc3\x9f"
                               "e";
    registry::writeString(HKEY_CURRENT_USER, parent + "\\K\xe4se", "M\xfcller",
                          "Stra\xdf"
                          "e \x80");
    registry::writeString(HKEY_CURRENT_USER, parent, "caf\xc3\xa9", "ok");
    const fs::path file = testing::prefix() / "latin.reg";
    ASSERT_EQ(0, vreg({"export", "HKCU\\Software", file.string()}).exit);

    const fs::path other = testing::prefix() / "other";
    fs::create_directories(other);
    const auto import = vreg({"import", file.string()}, other);
    ASSERT_EQ(0, import.exit) << import.err;
    OtherPrefix switched(other);
    EXPECT_EQ(std::optional<std::string>("Stra\xc3\x9f"
                                         "e \xe2\x82\xac"),
              registry::readString(HKEY_CURRENT_USER, parent + "\\K\xc3\xa4se", "M\xc3\xbcller"));
    EXPECT_EQ(std::optional<std::string>("ok"), registry::readString(HKEY_CURRENT_USER, parent, "caf\xc3\xa9"));
}

TEST(RegFile, ExportWritesRegeditText)
{
    registry::writeString(HKEY_CURRENT_USER, "Software\\Vantor\\Small", "", "C:\\TOVI\\");
    registry::writeDword(HKEY_CURRENT_USER, "Software\\Vantor\\Small", "Count", 42);
    registry::writeString(HKEY_CURRENT_USER, "Software\\Vantor\\Small", "Expand", "%A%", REG_EXPAND_SZ);
    registry::writeValue(HKEY_CURRENT_USER, "Software\\Vantor\\Small", "List", REG_MULTI_SZ, "a\0b\0\0"s);
    registry::writeValue(HKEY_CURRENT_USER, "Software\\Vantor\\Small", "Bin", REG_BINARY, "\x01\xab"s);
    registry::createKey(HKEY_CURRENT_USER, "Software\\Vantor\\Small\\About/Left");
    const fs::path file = testing::prefix() / "small.reg";
    ASSERT_EQ(0, vreg({"export", "HKCU\\Software\\Vantor\\Small", file.string(), "/y"}).exit);
    EXPECT_EQ("Windows Registry Editor Version 5.00\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Vantor\\Small]\r\n"
              "@=\"C:\\\\TOVI\\\\\"\r\n"
              "\"Bin\"=hex:01,ab\r\n"
              "\"Count\"=dword:0000002a\r\n"
              "\"Expand\"=hex(2):25,00,41,00,25,00,00,00\r\n"
              "\"List\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Vantor\\Small\\About/Left]\r\n"
              "\r\n",
              readWholeFile(file));
}

TEST(RegFile, ExportRefusesNamesThatWouldBreakTheirLine)
{
    for (const auto& [path, name] : {std::pair{"Software\\Line\nBreak", "v"}, std::pair{"Software\\Ok", "v\r\nw"}}) {
        registry::writeString(HKEY_CURRENT_USER, path, name, "x");
        const fs::path file = testing::prefix() / "broken.reg";
        expectOneLineError(vreg({"export", "HKCU\\Software", file.string()}), "line break");
        EXPECT_FALSE(fs::exists(file));
        registry::deleteTree(HKEY_CURRENT_USER, path);
    }
}

TEST(RegFile, ImportReadsWhatRegeditWrites)
{
    registry::writeString(HKEY_LOCAL_MACHINE, "Software\\Old\\Sub", "x", "1");
    registry::writeString(HKEY_LOCAL_MACHINE, "Software\\Keep", "gone", "1");
    registry::writeString(HKEY_LOCAL_MACHINE, "Software\\Keep", "", "1");
    const std::string text = "Windows Registry Editor Version 5.00\r\n"
                             "\r\n"
                             "; a comment\r\n"
                             "[-HKEY_LOCAL_MACHINE\\Software\\Old]\r\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Keep]\r\n"
                             "\"gone\"=-\r\n"
                             "@=-\r\n"
                             "\"Long\"=hex:00,01,02,\\\r\n"
                             "  03,04\r\n"
                             "\"Expand\"=hex(2):25,00,fc,00,00,00\r\n"
                             "\"Multi\"=hex(7):61,00,00,00,00,00\r\n"
                             "\"Dword\"=dword:2A\r\n"
                             "\"S\" = \"a \\\"b\\\" \\\\c\"\r\n"
                             "[hkcr\\.kvo]\n"
                             "@=\"KVO.Document\"\n";
    // regedit writes UTF-16LE with a byte-order mark.
    std::string utf16 = "\xff\xfe";
    for (unsigned char c : text) {
        utf16 += static_cast<char>(c);
        utf16 += '\0';
    }
    const fs::path file = testing::prefix() / "in.reg";
    writeFileAtomically(file, utf16);
    const auto run = vreg({"import", file.string()});
    ASSERT_EQ(0, run.exit) << run.err;

    EXPECT_FALSE(registry::keyExists(HKEY_LOCAL_MACHINE, "Software\\Old"));
    const std::vector<registry::NamedValue> expected = {
        {"Dword", REG_DWORD, "\x2a\0\0\0"s},
        {"Expand", REG_EXPAND_SZ, "%\xc3\xbc\0"s},
        {"Long", REG_BINARY, "\x00\x01\x02\x03\x04"s},
        {"Multi", REG_MULTI_SZ, "a\0\0"s},
        {"S", REG_SZ, "a \"b\" \\c\0"s},
    };
    EXPECT_EQ(expected, registry::values(HKEY_LOCAL_MACHINE, "Software\\Keep"));
    EXPECT_EQ(std::optional<std::string>("KVO.Document"),
              registry::readString(HKEY_LOCAL_MACHINE, "Software\\Classes\\.KVO", ""));

    // The older format keeps hex(2) and hex(7) text in the ANSI code page.
    writeFileAtomically(file, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Env]\r\n\"P\"=hex(2):25,fc,00\r\n");
    ASSERT_EQ(0, vreg({"import", file.string()}).exit);
    EXPECT_EQ(std::optional<std::string>("%\xc3\xbc"), registry::readString(HKEY_CURRENT_USER, "Env", "P"));
}

// A line is at most 4 MiB (4194304 bytes, its CR counted): room for a 1 MB value as regedit writes
// it, quoted in UTF-16LE, is read; an export keeps every line within the limit, writing a longer
// text as hex(1), which reads back as the same value.
TEST(RegFile, LinesUpToTheLimitAreReadAndAnExportKeepsWithinIt)
{
    // 1048576 bytes of UTF-16 data: 524287 characters and the NUL, quoted, in UTF-16LE.
    const std::string big(524287, 'b');
    const std::string text =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Big]\r\n\"Big\"=\"" + big + "\"\r\n";
    std::string utf16 = "\xff\xfe";
    for (unsigned char c : text) {
        utf16 += static_cast<char>(c);
        utf16 += '\0';
    }
    const fs::path file = testing::prefix() / "big.reg";
    writeFileAtomically(file, utf16);
    const auto run = vreg({"import", file.string()});
    ASSERT_EQ(0, run.exit) << run.err;
    EXPECT_EQ(std::optional<std::string>(big), registry::readString(HKEY_CURRENT_USER, "Big", "Big"));

    // Quoted, "Near" takes 4194304 bytes with its name, quotes and CR (7 + 1 + 4194294 + 1 + 1), the
    // limit itself; "Over", whose backslashes double, would take 4194314 (7 + 1 + 4194304 + 1 + 1).
    const std::string near(4194294, 'n');
    const std::string over(2097152, '\\');
    registry::writeString(HKEY_CURRENT_USER, "Software\\Long", "Near", near);
    registry::writeString(HKEY_CURRENT_USER, "Software\\Long", "Over", over);
    const fs::path exported = testing::prefix() / "long.reg";
    ASSERT_EQ(0, vreg({"export", "HKCU\\Software\\Long", exported.string()}).exit);
    const std::string written = readWholeFile(exported);
    std::size_t longest = 0;
    for (std::size_t start = 0, end; start < written.size(); start = end + 1) {
        end = written.find('\n', start);
        if (end == std::string::npos)
            end = written.size();
        longest = std::max(longest, end - start);
    }
    EXPECT_EQ(longest, 4194304u);
    EXPECT_NE(written.find("\r\n\"Near\"=\"nnn"), std::string::npos);
    EXPECT_NE(written.find("\r\n\"Over\"=hex(1):5c,00,5c,00,"), std::string::npos);

    const fs::path other = testing::prefix() / "other";
    fs::create_directories(other);
    const auto import = vreg({"import", exported.string()}, other);
    ASSERT_EQ(0, import.exit) << import.err;
    const auto original = snapshot(HKEY_CURRENT_USER, "Software\\Long");
    OtherPrefix switched(other);
    EXPECT_EQ(original, snapshot(HKEY_CURRENT_USER, "Software\\Long"));
}

TEST(RegFile, BadLineNamesFileAndLineAndChangesNothing)
{
    const std::string head = "Windows Registry Editor Version 5.00\r\n"
                             "\r\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Vantor]\r\n" // line 3
                             "\"Keep\"=\"changed\"\r\n"                   // line 4
                             "[HKEY_LOCAL_MACHINE\\Software\\New]\r\n";   // line 5
    struct Case {
        std::string text;
        int line;
        std::string problem = {};
    } cases[] = {
        {"Windows Registry Editor Version 4.00\r\n", 1, "not a registry file"},
        {"", 1, "empty file, not a registry file"},
        // No line end at all: refused on its first kilobyte, whatever its size (4 MB here).
        {std::string(std::size_t(4) << 20, '\0'), 1, "not a registry file"},
        {"\xff\xfe" + std::string(std::size_t(4) << 20, '\0'), 1, "not a registry file"},
        {"\r\n \r\n" + std::string(std::size_t(1) << 20, ' ') + "Windows Registry Editor Version 5.00\r\n", 3,
         "not a registry file"},
        {head + "\"Dword\"=dword:1234567890\r\n", 6},
        {head + "\"Dword\"=dword:xyz\r\n", 6},
        {head + "\"Open\"=\"no end\r\n", 6},
        {head + "\"Escape\"=\"C:\\TOVI\"\r\n", 6},
        {head + "\"NoEquals\" \"x\"\r\n", 6},
        {head + "\"Hex\"=hex:00,01,\\\r\n  02,zz\r\n", 7},
        {head + "\"Hex\"=hex:00,01,\\\r\n", 6},
        {head + "\"Hex\"=hex:00,01,\\\r\n  0\0,02\r\n"s, 7, "bad hex byte \"0\\0\""}, // shown whole, its NUL as \0
        {head + "\"Odd\"=hex(2):41,00,42\r\n", 6},
        {head + "\"Type\"=hex(q):00\r\n", 6},
        {head + "\"Data\"=what\r\n", 6},
        {head + "[HKEY_NOWHERE\\Software]\r\n", 6},
        {head + "[HKEY_LOCAL_MACHINE\\Software\r\n", 6},
        {head + "[HKEY_LOCAL_MACHINE\\Software\\\\Twice]\r\n", 6},
        {head + "[HKEY_LOCAL_MACHINE\\" + std::string(256, 'k') + "]\r\n", 6},
        {head + "[HKEY_LOCAL_MACHINE" + repeated("\\k", 600) + "]\r\n", 6}, // deeper than 512 levels
        {head + "\"" + std::string(16384, 'v') + "\"=\"x\"\r\n", 6},
        {head + "[-HKEY_LOCAL_MACHINE]\r\n", 6},
        {head + "[-HKEY_LOCAL_MACHINE\\Software\\New]\r\n\"after\"=\"delete\"\r\n", 7},
        {head + "stray text\r\n", 6},
        // A line is refused once 4 MiB of it are read, not read whole (5 MiB here).
        {head + std::string(std::size_t(5) << 20, 'x'), 6, "line longer than 4194304 bytes"},
        {head + "\"Long\"=\"" + std::string(std::size_t(5) << 20, 'x') + "\"\r\n", 6, "line longer than 4194304 bytes"},
        {head + "\"Hex\"=hex:00,\\\r\n" + std::string(std::size_t(5) << 20, '0'), 7, "line longer than 4194304 bytes"},
    };
    registry::writeString(HKEY_LOCAL_MACHINE, "Software\\Vantor", "Keep", "original");
    const fs::path file = testing::prefix() / "bad.reg";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(c.text.size() > 60 ? c.text.size() - 60 : 0));
        writeFileAtomically(file, c.text);
        expectOneLineError(vreg({"import", file.string()}), file.string() + ":" + std::to_string(c.line) + ":" +
                                                                (c.problem.empty() ? "" : " " + c.problem));
        EXPECT_EQ(std::optional<std::string>("original"),
                  registry::readString(HKEY_LOCAL_MACHINE, "Software\\Vantor", "Keep"));
        EXPECT_FALSE(registry::keyExists(HKEY_LOCAL_MACHINE, "Software\\New"));
    }
}

// The registry takes a name up to its first NUL: a key or value name holding one would write,
// or delete, another key or value. Such a line is refused, naming it, and the file writes nothing,
// in UTF-8 as in UTF-16LE.
TEST(RegFile, ANulInAKeyOrValueNameIsRefusedAndTheFileWritesNothing)
{
    const std::string head = "Windows Registry Editor Version 5.00\r\n"
                             "\r\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Vantor]\r\n" // line 3
                             "\"Keep\"=\"changed\"\r\n"                   // line 4
                             "[HKEY_LOCAL_MACHINE\\Software\\New]\r\n";   // line 5
    const std::string keyName = "a key name cannot hold a NUL character";
    const std::string valueName = "a value name cannot hold a NUL character";
    struct Case {
        std::string line; // line 6
        std::string problem;
    } cases[] = {
        {"[HKEY_LOCAL_MACHINE\\Software\\Ho\0stile]\r\n\"a\"=\"c\""s, keyName},
        {"[-HKEY_LOCAL_MACHINE\\Software\\Vantor\0\\Other]"s, keyName},
        {"[HKEY_LOCAL\0_MACHINE\\Software]"s, keyName},
        {"\"a\0b\"=\"c\""s, valueName},
        {"\"Keep\0\"=\"overwritten\""s, valueName},
        {"\"Keep\0x\"=-"s, valueName},
        {"@\0=\"c\""s, "\"=\" expected after the value name"},
    };
    registry::writeString(HKEY_LOCAL_MACHINE, "Software\\Vantor", "Keep", "original");
    const fs::path file = testing::prefix() / "nul.reg";
    for (const auto& c : cases) {
        const std::string text = head + c.line + "\r\n";
        std::string utf16 = "\xff\xfe";
        for (unsigned char b : text) {
            utf16 += static_cast<char>(b);
            utf16 += '\0';
        }
        for (const std::string& bytes : {text, utf16}) {
            SCOPED_TRACE((bytes == text ? "UTF-8: " : "UTF-16LE: ") + c.line);
            writeFileAtomically(file, bytes);
            expectOneLineError(vreg({"import", file.string()}), file.string() + ":6: " + c.problem);
            EXPECT_EQ(std::optional<std::string>("original"),
                      registry::readString(HKEY_LOCAL_MACHINE, "Software\\Vantor", "Keep"));
            EXPECT_FALSE(registry::keyExists(HKEY_LOCAL_MACHINE, "Software\\New"));
            EXPECT_FALSE(registry::keyExists(HKEY_LOCAL_MACHINE, "Software\\Ho"));
            EXPECT_EQ(registry::values(HKEY_LOCAL_MACHINE, "Software\\Vantor").size(), 1u);
        }
    }

    // Into a prefix with no registry yet, a refused file makes none.
    const fs::path fresh = testing::prefix() / "fresh";
    writeFileAtomically(file, head + cases[0].line + "\r\n");
    expectOneLineError(vreg({"import", file.string()}, fresh), file.string() + ":6: " + keyName);
    EXPECT_FALSE(fs::exists(fresh / "registry"));
}

// UTF-16LE bytes with the byte-order mark: each char16_t of `units` one code unit, lone surrogates
// included.
std::string utf16leFile(std::u16string_view units)
{
    std::string bytes = "\xff\xfe";
    for (char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// The registry holds its names and texts as UTF-8. A line of a Unicode file that is not Unicode
// text (an overlong or stray UTF-8 sequence, a UTF-16 surrogate without its pair) would be stored
// as given or changed to U+FFFD: it is refused, naming it, and the file writes nothing. A pair is
// one character; a comment is passed over; an 8-bit file's bytes that are not UTF-8 are
// Windows-1252.
TEST(RegFile, TextThatIsNotUnicodeIsRefusedAndTheFileWritesNothing)
{
    const std::string head = "Windows Registry Editor Version 5.00\r\n"
                             "\r\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Vantor]\r\n" // line 3
                             "\"Keep\"=\"changed\"\r\n"                   // line 4
                             "[HKEY_LOCAL_MACHINE\\Software\\New]\r\n";   // line 5
    const std::u16string head16 = u"Windows Registry Editor Version 5.00\r\n"
                                  u"\r\n"
                                  u"[HKEY_LOCAL_MACHINE\\Software\\Vantor]\r\n"
                                  u"\"Keep\"=\"changed\"\r\n"
                                  u"[HKEY_LOCAL_MACHINE\\Software\\New]\r\n";
    const std::string notUtf8 = "not UTF-8 text";
    const std::string notUtf16 = "not UTF-16 text (a lone surrogate)";
    struct Case {
        std::string bytes;
        std::string problem; // of line 6
    } cases[] = {
        {head + "[HKEY_LOCAL_MACHINE\\Software\\A\xc0\x80]\r\n", notUtf8}, // an overlong NUL
        {head + "[-HKEY_LOCAL_MACHINE\\Software\\Vantor\xc0\x80]\r\n", notUtf8},
        {head + "\"Keep\xc0\x80\"=-\r\n", notUtf8},
        {head + "\"a\"=\"\xed\xa0\x80\"\r\n", notUtf8}, // a surrogate written as UTF-8
        {head + "\"a\"=\"\xe2\x82\"\r\n", notUtf8},     // a sequence cut short
        {utf16leFile(head16 + u"[HKEY_LOCAL_MACHINE\\Software\\A\xd800]\r\n"), notUtf16},
        {utf16leFile(head16 + u"\"Keep\xdc00\"=\"overwritten\"\r\n"), notUtf16},
        {utf16leFile(head16 + u"\"a\"=\"\xdc00\xd800\"\r\n"), notUtf16}, // the pair's halves swapped
        {head + "\"a\"=hex(1):41,00,00,d8,00,00\r\n", "UTF-16 text data with a lone surrogate"},
    };
    registry::writeString(HKEY_LOCAL_MACHINE, "Software\\Vantor", "Keep", "original");
    const std::vector<std::string> keys = registry::subkeys(HKEY_LOCAL_MACHINE, "Software");
    const fs::path file = testing::prefix() / "text.reg";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(c.bytes.size() - 40));
        writeFileAtomically(file, c.bytes);
        expectOneLineError(vreg({"import", file.string()}), file.string() + ":6: " + c.problem);
        EXPECT_EQ(std::optional<std::string>("original"),
                  registry::readString(HKEY_LOCAL_MACHINE, "Software\\Vantor", "Keep"));
        EXPECT_FALSE(registry::keyExists(HKEY_LOCAL_MACHINE, "Software\\New"));
        EXPECT_EQ(registry::subkeys(HKEY_LOCAL_MACHINE, "Software"), keys);
    }

    // A surrogate pair is the one character it stands for. A REGEDIT4 line that is not UTF-8 is
    // Windows-1252 (0xFC "\xc3\xbc", 0xC0 "\xc3\x80", 0x80 the euro sign); one that is stays.
    writeFileAtomically(file, utf16leFile(head16 + u"\"Car \xd83d\xde97\"=\"\xd83d\xde97\"\r\n"));
    const auto pair = vreg({"import", file.string()});
    ASSERT_EQ(pair.exit, 0) << pair.err;
    EXPECT_EQ(std::optional<std::string>("\xf0\x9f\x9a\x97"),
              registry::readString(HKEY_LOCAL_MACHINE, "Software\\New", "Car \xf0\x9f\x9a\x97"));
    // A comment is passed over whole: nothing of it is stored, whatever bytes it holds.
    for (const std::string& bytes : {head + "; f\xfcr M\xfcller \xe2\x82\r\n\"Comment\"=\"after\"\r\n",
                                     utf16leFile(head16 + u"; \xd800\r\n\"Comment\"=\"after\"\r\n")}) {
        registry::deleteValue(HKEY_LOCAL_MACHINE, "Software\\New", "Comment");
        writeFileAtomically(file, bytes);
        const auto commented = vreg({"import", file.string()});
        ASSERT_EQ(commented.exit, 0) << commented.err;
        EXPECT_EQ(std::optional<std::string>("after"),
                  registry::readString(HKEY_LOCAL_MACHINE, "Software\\New", "Comment"));
    }
    writeFileAtomically(file, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\M\xfcller\xc0\x80]\r\n"
                              "\"\xfc\"=\"\x80 5\"\r\n"
                              "\"utf8\"=\"\xc3\xbc\"\r\n");
    const auto legacy = vreg({"import", file.string()});
    ASSERT_EQ(legacy.exit, 0) << legacy.err;
    const std::string key = "M\xc3\xbcller\xc3\x80\xe2\x82\xac";
    EXPECT_EQ(std::optional<std::string>("\xe2\x82\xac 5"), registry::readString(HKEY_CURRENT_USER, key, "\xc3\xbc"));
    EXPECT_EQ(std::optional<std::string>("\xc3\xbc"), registry::readString(HKEY_CURRENT_USER, key, "utf8"));
}

// A file name is taken up to its first NUL by the system: the name is refused rather than another
// file read.
TEST(RegFile, AFileNameHoldingANulIsRefusedNotCut)
{
    const fs::path file = testing::prefix() / "good.reg";
    writeFileAtomically(file, "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Cut]\r\n");
    const std::string name = file.string() + "\0.other"s;
    try {
        vreg::readRegFile(name);
        ADD_FAILURE() << "the file up to the NUL was read";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), file.string() + "\\0.other: a file name cannot hold a NUL character");
    }
}

} // namespace
} // namespace vantor
