// The module interface: finding and opening modules, what an opened module gives back, symbol
// declaration rules, and how closing writes, discards and frees.
#include "qzm_test_support.h"
#include "registry/registry.h"
#include "testing/hostile_files.h"
#include "testing/scoped_env.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <unistd.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace qzmtest;

namespace {

using vantor::testing::inPrefix;
using vantor::testing::ScopedEnv;

// Writes a small module with code at `path` (QZM_NewModule adds ".qzm" when there is no extension).
void writeSmallModule(const std::string& path, const std::string& codeText = "CODE")
{
    // Tool QZM_TOOL_PQZM and version "1" are fixed here, so callers choose only the path and the
    // code bytes.
    QzmModule* m = nullptr;
    ASSERT_EQ(QZM_NewModule(&m, path.c_str(), QZM_TOOL_PQZM, "1", 1), 0);
    QZM_Code(m, codeText.data(), std::uint32_t(codeText.size()));
    // Flags 0 asks for a normal write. As KeptShellOfAnOpenedModuleFindsNothing shows, a third
    // argument of 1 also frees the handle, while 0 leaves an empty shell that must be closed
    // again.
    ASSERT_EQ(QZM_CloseModule(m, 0, 1), 0);
}

// Opens `name` with the library's own search rules and returns its whole code as text. When the
// open fails it returns the marker "<not opened>" instead, so table-driven tests can compare plain
// strings. Trailing zero bytes are stripped, so code that really ends in zeros cannot be told
// apart from padding.
std::string codeOf(const std::string& name)
{
    QzmModule* m = nullptr;
    if (QZM_OpenModule(&m, name.c_str()) != 0)
        return "<not opened>";
    // QZM_CodeSize includes the padding byte, so the buffer can be larger than what was written;
    // GivesBackWhatWasWritten reads 8 bytes after writing 7.
    std::string code(QZM_CodeSize(m), '\0');
    EXPECT_EQ(QZM_ReadCode(m, code.data(), 0, std::uint32_t(code.size())), 0);
    EXPECT_EQ(QZM_CloseModule(m, 0, 1), 0);
    // An odd code size is rounded up when tables follow; the extra byte is zero.
    while (!code.empty() && code.back() == '\0')
        code.pop_back();
    return code;
}

// Opening a module tolerates a missing or wrong extension and a different case in every path
// component, but fails when no file matches at all.
TEST(QzmOpen, FallsBackToTheQzmExtensionAndToOtherCase)
{
    fs::create_directories(inPrefix("mods"));
    writeSmallModule(inPrefix("mods/pic"), "pic");
    writeSmallModule(inPrefix("mods/Other.QZM"), "other");
    // The module is written first and then renamed, so the only file on disk has an upper-case
    // stem and extension and a lower-case lookup must match it without case.
    fs::rename(inPrefix("mods/Other.QZM"), inPrefix("mods/OTHER.QZM"));

    struct Case {
        const char* name;
        const char* code;
    } cases[] = {
        {"mods/pic", "pic"},     // no extension: "pic.qzm"
        {"mods/pic.bad", "pic"}, // missing file: its extension is replaced
        {"mods/pic.qzm", "pic"},
        {"MODS/PIC.QZM", "pic"}, // every component matched without case
        {"mods/other", "other"}, // "other.qzm" found as "OTHER.QZM"
        {"mods/missing", "<not opened>"},
    };
    // The case name is streamed into each failure so the table row that failed can be seen.
    for (const Case& c : cases)
        EXPECT_EQ(codeOf(inPrefix(c.name)), c.code) << c.name;
}

// QzmInclude lists three directories separated by ';'. "a" holds nothing and must be skipped, and
// "b" must win over "c" even though both hold lib.qzm.
TEST(QzmOpen, SearchesTheModulePathForTheFileName)
{
    fs::create_directories(inPrefix("a"));
    fs::create_directories(inPrefix("b"));
    fs::create_directories(inPrefix("c"));
    writeSmallModule(inPrefix("b/lib"), "in b");
    writeSmallModule(inPrefix("c/lib"), "in c");
    ScopedEnv env("QzmInclude", inPrefix("a") + ";" + inPrefix("b") + ";" + inPrefix("c"));
    // The directory of the name is dropped; the first listed directory that holds the file wins.
    EXPECT_EQ(codeOf(inPrefix("old/place/lib.qzm")), "in b");
    // A bare name gets ".qzm" added and is then looked up along the search path.
    EXPECT_EQ(codeOf("lib"), "in b");
    EXPECT_EQ(codeOf("nowhere"), "<not opened>");
}

// QzmInclude is unset so that only the registry value can supply the search directory.
TEST(QzmOpen, ModulePathFromTheToolsRegistryKey)
{
    fs::create_directories(inPrefix("reg"));
    writeSmallModule(inPrefix("reg/lib"), "from the registry");
    ::unsetenv("QzmInclude");
    vantor::registry::writeString(vantor::HKEY_CURRENT_USER, "Software\\Vantor\\Ostrel", "QzmInclude", inPrefix("reg"));
    // "lib" does not exist in the working directory, so finding it proves the path came from the
    // registry string written just above.
    EXPECT_EQ(codeOf("lib"), "from the registry");
}

// Each bad file makes QZM_OpenModule return 7 and set the handle to null, and no open descriptor
// is left behind.
TEST(QzmOpen, FailuresReturnSevenAndLeaveNothingOpen)
{
    writeSmallModule(inPrefix("good"));
    ByteVector good = readFile(inPrefix("good.qzm"));
    ByteVector badMagic = good;
    // Byte 3 is the last of the four magic bytes 'Q','Z','M',0.
    badMagic[3] = 'X';
    ByteVector oldVersion = good;
    // Bytes 4 to 7 hold the format version, 25, in big-endian order, so byte 7 alone makes it 24
    // (older) or 26 (newer). QZMR_CheckModule tells these two cases apart, but opening reports
    // both as 7.
    oldVersion[7] = 24;
    ByteVector newVersion = good;
    newVersion[7] = 26;
    // The image is cut three bytes short of what the writer produced.
    ByteVector truncated(good.begin(), good.end() - 3);
    writeFile(inPrefix("magic.qzm"), badMagic);
    writeFile(inPrefix("old.qzm"), oldVersion);
    writeFile(inPrefix("new.qzm"), newVersion);
    writeFile(inPrefix("short.qzm"), truncated);
    writeFile(inPrefix("empty.qzm"), {});
    // A directory that carries the module's name must also fail to open.
    fs::create_directories(inPrefix("folder.qzm"));

    // The search path's look-up opens the registry once per process: do it before counting.
    codeOf("none.qzm");
    // The baseline is taken only after the warm-up open, so the one-time registry descriptor is
    // already counted.
    int descriptors = openDescriptorCount();
    for (const char* name : {"magic.qzm", "old.qzm", "new.qzm", "short.qzm", "empty.qzm", "folder.qzm", "none.qzm"}) {
        // The handle starts out non-null, so the check below proves that a failed open writes
        // nullptr rather than leaving the handle untouched.
        QzmModule* m = reinterpret_cast<QzmModule*>(1);
        EXPECT_EQ(QZM_OpenModule(&m, inPrefix(name).c_str()), 7) << name;
        EXPECT_EQ(m, nullptr) << name;
    }
    EXPECT_EQ(openDescriptorCount(), descriptors);
}

// Open, direct code access and close are repeated 200 times with no setup call, so even one leaked
// descriptor per open would change the count.
TEST(QzmOpen, ViewerPathWorksWithoutInitialiseAndLeaksNothing)
{
    writeSmallModule(inPrefix("picture"), "records");
    int descriptors = openDescriptorCount();
    for (int i = 0; i < 200; ++i) {
        QzmModule* m = nullptr;
        ASSERT_EQ(QZM_OpenModule(&m, inPrefix("picture").c_str()), 0);
        // QZM_CodeAddress points straight at the loaded code, and the first 7 bytes are the text
        // that was written.
        const unsigned char* code = QZM_CodeAddress(m);
        ASSERT_NE(code, nullptr);
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(code), 7), "records");
        ASSERT_EQ(QZM_CloseModule(m, 0, 1), 0);
    }
    EXPECT_EQ(openDescriptorCount(), descriptors);
}

// A module closed without any code has no code address, and any read of its code returns status 8,
// the same status as reading past the end.
TEST(QzmOpen, ModuleWithoutCodeHasNoCodeAddress)
{
    QzmModule* m = nullptr;
    ASSERT_EQ(QZM_NewModule(&m, inPrefix("nocode").c_str(), 0, "1", 1), 0);
    ASSERT_EQ(QZM_CloseModule(m, 0, 1), 0);
    ASSERT_EQ(QZM_OpenModule(&m, inPrefix("nocode").c_str()), 0);
    EXPECT_EQ(QZM_CodeAddress(m), nullptr);
    char byte = 0;
    EXPECT_EQ(QZM_ReadCode(m, &byte, 0, 1), 8);
    EXPECT_EQ(QZM_CloseModule(m, 0, 1), 0);
}

// Callback for QZM_AllSymbols that formats each symbol as "CLASS name:type=value", writing "-"
// when the symbol has no type. It returns 1 for every symbol.
int collectSymbol(void* context, QzmSymbol* symbol, const char* name)
{
    auto* out = static_cast<std::vector<std::string>*>(context);
    const char* type = QZM_SymbolType(symbol);
    out->push_back(std::string(QZM_ClassName(QZM_SymbolClass(symbol))) + " " + name + ":" + (type ? type : "-") + "=" +
                   std::to_string(QZM_SymbolValue(symbol)));
    return 1;
}

// Callback for QZM_AllStaticOffsets that records the offsets in the order they are reported.
int collectOffset(void* context, std::uint32_t offset)
{
    static_cast<std::vector<std::uint32_t>*>(context)->push_back(offset);
    return 1;
}

// Writes one module with every kind of content, then reopens it and checks each field, table and
// lookup.
TEST(QzmOpen, GivesBackWhatWasWritten)
{
    QzmModule* w = nullptr;
    ASSERT_EQ(QZM_NewModule(&w, inPrefix("round").c_str(), QZM_TOOL_BQZM, "3.2a", 1), 0);
    // QZM_Code returns the offset at which each chunk starts: 0 for "abc", then 3 for "defg".
    EXPECT_EQ(QZM_Code(w, "abc", 3), 0u);
    EXPECT_EQ(QZM_Code(w, "defg", 4), 3u);
    QZM_SetStaticSize(w, 64);
    // The static offsets are read back in call order, 10 then 2, not sorted.
    QZM_StaticData(w, 10);
    QZM_StaticData(w, 2);
    EXPECT_EQ(QZM_Symbol(w, QZM_SOURCE, "round.j7", "CODE", 0), 0);
    EXPECT_EQ(QZM_Symbol(w, QZM_ENTRY_POINT, "main", "CODE", 1), 0);
    EXPECT_EQ(QZM_Symbol(w, QZM_GLOBAL, "dup", "INT", 1), 0);
    EXPECT_EQ(QZM_Symbol(w, QZM_GLOBAL, "dup", "INT", 2), 0); // both written, the first is found
    EXPECT_EQ(QZM_Symbol(w, QZM_CODE_VAR_END, "i", "INT", 6), 0);
    EXPECT_EQ(QZM_Symbol(w, QZM_CODE_VAR_START, "i", "INT", 1), 0);
    // Asking a second time returns the same country symbol, and the country read back stays "DE",
    // so "FR" does not replace it.
    QzmSymbol* country = QZM_SetCountry(w, "DE");
    ASSERT_NE(country, nullptr);
    EXPECT_EQ(QZM_SetCountry(w, "FR"), country);
    EXPECT_EQ(QZM_FindGlobal(w, "dup", "INT"), QZM_FindGlobal(w, "dup", "INT"));
    EXPECT_EQ(QZM_SymbolValue(QZM_FindGlobal(w, "dup", "INT")), 1);
    // The flags passed at close are stored in the file and returned by QZM_Flags after reopening.
    ASSERT_EQ(QZM_CloseModule(w, 0x40, 1), 0);

    QzmModule* m = nullptr;
    ASSERT_EQ(QZM_OpenModule(&m, inPrefix("round").c_str()), 0);
    // The stored name is the path's last component, without the test prefix or the ".qzm"
    // extension.
    EXPECT_STREQ(QZM_Name(m), "round");
    EXPECT_EQ(QZM_Tool(m), QZM_TOOL_BQZM);
    EXPECT_STREQ(QZM_ToolName(m), "BQZM");
    EXPECT_STREQ(QZM_ToolVersion(m), "3.2a");
    EXPECT_EQ(QZM_Flags(m), 0x40u);
    EXPECT_EQ(QZM_CodeSize(m), 8u); // 7 bytes of code, rounded because tables follow
    EXPECT_EQ(QZM_StaticSize(m), 64u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(QZM_CodeAddress(m)), 7), "abcdefg");
    char part[3] = {};
    EXPECT_EQ(QZM_ReadCode(m, part, 2, 3), 0);
    EXPECT_EQ(std::string(part, 3), "cde");
    // Offset 6 plus 3 bytes reaches past the 8-byte code, so the read fails with status 8.
    EXPECT_EQ(QZM_ReadCode(m, part, 6, 3), 8);

    std::vector<std::uint32_t> offsets;
    // Two offsets were recorded, and QZM_StaticOffsetSize reports 8 bytes for them.
    EXPECT_EQ(QZM_AllStaticOffsets(m, collectOffset, &offsets), 2);
    EXPECT_EQ(offsets, (std::vector<std::uint32_t>{10, 2}));
    EXPECT_EQ(QZM_StaticOffsetSize(m), 8u);

    std::vector<std::string> symbols;
    // The list begins with a "$round" START global that the writer adds by itself. It is not in
    // declaration order: the country comes before the code variables, and START comes before END
    // although END was declared first.
    QZM_AllSymbols(m, collectSymbol, &symbols);
    EXPECT_EQ(symbols,
              (std::vector<std::string>{"GLOBAL $round:START=0", "SOURCE round.j7:CODE=0", "ENTRY_POINT main:CODE=1",
                                        "GLOBAL dup:INT=1", "GLOBAL dup:INT=2", "COUNTRY DE:COUNTRY_DEF=0",
                                        "CODE_VAR_START i:INT=1", "CODE_VAR_END i:INT=6"}));
    EXPECT_EQ(QZM_SymbolValue(QZM_FindGlobal(m, "dup", "INT")), 1);
    EXPECT_EQ(QZM_FindGlobal(m, "dup", "REAL"), nullptr);
    EXPECT_NE(QZM_FindGlobal(m, "main", "CODE"), nullptr);
    EXPECT_EQ(QZM_FindGlobal(m, "i", "INT"), nullptr); // code variables are not global
    // COUNTRY_DEF exists only because QZM_SetCountry declared it, while BYTE was never used as a
    // type.
    EXPECT_EQ(QZM_TypeExists(m, "COUNTRY_DEF"), 1);
    EXPECT_EQ(QZM_TypeExists(m, "BYTE"), 0);
    EXPECT_STREQ(QZM_Country(m), "DE");
    // The source file is looked up by module name, so any other name yields null.
    EXPECT_STREQ(QZM_GetSourceFile(m, "round"), "round.j7");
    EXPECT_EQ(QZM_GetSourceFile(m, "other"), nullptr);
    // The module size reported in memory equals the size of the file on disk.
    EXPECT_EQ(QZM_ModuleSize(m), std::uint32_t(fs::file_size(inPrefix("round.qzm"))));
    EXPECT_EQ(QZM_CloseModule(m, 0, 1), 0);
}

// Names may be at most 31 characters (32 gives status 4) and may not start with a digit or contain
// a space or '+' (status 5). Letters, digits, '$', '_', '.', '/' and '-' are accepted, and an
// empty name passes.
TEST(QzmSymbol, NameRules)
{
    QzmModule* m = nullptr;
    ASSERT_EQ(QZM_NewModule(&m, inPrefix("names").c_str(), 0, "1", 0), 0);
    struct Case {
        std::string name;
        std::string type;
        int status;
    } cases[] = {
        {std::string(31, 'a'), "INT", 0},
        {std::string(32, 'a'), "INT", 4},
        {"ok", std::string(32, 'T'), 4}, // a type name becomes a TYPE symbol's name
        {"9abc", "INT", 5},
        {"x.9", "INT", 0},
        {"$a_b./-z", "INT", 0},
        {"a b", "INT", 5},
        {"a+b", "INT", 5},
        {"", "INT", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QZM_Symbol(m, QZM_LOCAL, c.name.c_str(), c.type.c_str(), 0), c.status) << c.name;
    // Class 25 lies past the last class, since QZM_ClassName(25) is empty, and is refused with
    // status 3.
    EXPECT_EQ(QZM_Symbol(m, 25, "ok", "INT", 0), 3);
    EXPECT_EQ(QZM_SetCountry(m, "not valid"), nullptr);
    EXPECT_EQ(QZM_CloseModule(m, 0, 1), 0);
}

// Declaring 257 distinct type names in one module ends the process with "QZM : Too many types".
// Both exit calls end the child, and neither the exit code 0 nor 3 with no message matches the
// death expectation.
TEST(QzmSymbol, TooManyTypesEndsTheProcess)
{
    auto declareTypes = [] {
        ::dup2(2, 1); // the exception text goes to standard output
        QzmModule* m = nullptr;
        if (QZM_NewModule(&m, inPrefix("types").c_str(), 0, "1", 0) != 0)
            std::exit(3);
        for (int i = 0; i < 257; ++i)
            QZM_Symbol(m, QZM_LOCAL, "v", ("T" + std::to_string(i)).c_str(), 0);
        std::exit(0);
    };
    // EXPECT_DEATH matches the child's standard error; the dup2 in the lambda is what lets it see
    // text printed on standard output.
    EXPECT_DEATH(declareTypes(), "QZM : Too many types");
}

TEST(QzmClose, WritesThroughATemporaryAndKeepsTheCallersPath)
{
    // A long name is kept whole for the file; the header holds its first 31 characters.
    std::string longName = "a_module_name_well_beyond_thirty_seven_characters";
    std::string target = inPrefix(longName + ".qzm");
    // An existing file already sits at the target, so the test can show it is left alone until
    // close and then replaced.
    writeFile(target, {'o', 'l', 'd'});
    QzmModule* m = nullptr;
    ASSERT_EQ(QZM_NewModule(&m, inPrefix(longName).c_str(), 0, "1", 0), 0);
    QZM_Code(m, "new", 3);
    // Until the module is closed the old file stays as it was.
    EXPECT_EQ(readFile(target), (ByteVector{'o', 'l', 'd'}));
    ASSERT_EQ(QZM_CloseModule(m, 0, 1), 0);
    std::vector<std::string> files;
    for (auto& entry : fs::directory_iterator(vantor::testing::prefix()))
        files.push_back(entry.path().filename().string());
    // After close, the prefix holds only the final file, so no temporary is left beside it.
    EXPECT_EQ(files, std::vector<std::string>{longName + ".qzm"});

    ASSERT_EQ(QZM_OpenModule(&m, target.c_str()), 0);
    EXPECT_EQ(std::string(QZM_Name(m)), longName.substr(0, 31));
    // A module created with tool 0 reports the tool name "JEXA7".
    EXPECT_STREQ(QZM_ToolName(m), "JEXA7");
    EXPECT_EQ(QZM_CloseModule(m, 0, 1), 0);
}

TEST(QzmClose, DiscardRemovesOnlyWhatTheRunWrote)
{
    // Without an older module: nothing is left. With one: it stays as it was.
    QzmModule* m = nullptr;
    ASSERT_EQ(QZM_NewModule(&m, inPrefix("gone").c_str(), 0, "1", 1), 0);
    QZM_Code(m, "x", 1);
    // With QZM_FLAG_DISCARD the module is not written, and the empty prefix shows no temporary was
    // left either.
    EXPECT_EQ(QZM_CloseModule(m, QZM_FLAG_DISCARD, 1), 0);
    EXPECT_TRUE(fs::is_empty(vantor::testing::prefix()));

    writeFile(inPrefix("gone.qzm"), {'o', 'l', 'd'});
    const vantor::testing::PathSnapshot before = vantor::testing::snapshot(inPrefix("gone.qzm"));
    ASSERT_EQ(QZM_NewModule(&m, inPrefix("gone").c_str(), 0, "1", 1), 0);
    QZM_Code(m, "x", 1);
    EXPECT_EQ(QZM_CloseModule(m, QZM_FLAG_DISCARD, 1), 0);
    // The snapshot compares the old file as it was before the writer ran, and the folder listing
    // shows nothing was added beside it.
    EXPECT_EQ(vantor::testing::snapshot(inPrefix("gone.qzm")), before);
    EXPECT_EQ(vantor::testing::listFolder(vantor::testing::prefix()), std::vector<std::string>{"gone.qzm"});
}

// The writer refuses, before writing, a target that is not absent or a regular file it may
// replace; the target (and a link's target) stays inode for inode as it was.
TEST(QzmNew, RefusesATargetThatIsNotItsOwn)
{
    using namespace vantor::testing;
    // Each kind of hostile target gets a freshly rebuilt folder, so files from one pass cannot
    // affect the next.
    for (HostileTarget kind : allHostileTargets()) {
        SCOPED_TRACE(describe(kind));
        const fs::path folder = prefix() / "out";
        fs::remove_all(folder);
        const fs::path target = makeHostileTarget(kind, folder, "pic.qzm");
        const PathSnapshot before = snapshot(target);
        QzmModule* m = nullptr;
        // The refusal happens in QZM_NewModule itself, before any module exists, and the handle is
        // set to null.
        EXPECT_EQ(QZM_NewModule(&m, target.c_str(), 0, "1", 1), QZM_OPEN_FAILED);
        EXPECT_EQ(m, nullptr);
        EXPECT_EQ(snapshot(target), before);
        EXPECT_EQ(listFolder(folder), std::vector<std::string>{"pic.qzm"});
    }
}

// The directory is created only after QZM_NewModule has succeeded, so creation works and only the
// close step meets the obstacle.
TEST(QzmClose, FailedWriteReturnsThreeAndKeepsTheTarget)
{
    // A folder in the target's place makes the final rename fail.
    std::string target = inPrefix("blocked.qzm");
    QzmModule* m = nullptr;
    ASSERT_EQ(QZM_NewModule(&m, target.c_str(), 0, "1", 0), 0);
    fs::create_directories(target + "/inside");
    // Close returns 3, and the blocking directory with its contents stays as it was, with no
    // temporary left in the prefix.
    EXPECT_EQ(QZM_CloseModule(m, 0, 1), 3);
    EXPECT_TRUE(fs::is_directory(target + "/inside"));
    std::vector<std::string> files;
    for (auto& entry : fs::directory_iterator(vantor::testing::prefix()))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"blocked.qzm"});
}

TEST(QzmCreate, FailsWithSevenWhenTheFileCannotBeCreated)
{
    QzmModule* m = reinterpret_cast<QzmModule*>(1);
    // The parent folders do not exist, so creation fails with 7 and the non-null handle is reset
    // to null.
    EXPECT_EQ(QZM_NewModule(&m, inPrefix("no/such/folder/x").c_str(), 0, "1", 1), 7);
    EXPECT_EQ(m, nullptr);
}

TEST(QzmTables, NamesMessagesAndFlags)
{
    EXPECT_STREQ(QZM_ClassName(0), "GLOBAL");
    EXPECT_STREQ(QZM_ClassName(14), "RTD_ENTRY_POINT");
    EXPECT_STREQ(QZM_ClassName(24), "RTIME_DATA_REF");
    // Class indices run from 0 to 24. Index 25 gives an empty name, and index -1 gives flags 0.
    EXPECT_STREQ(QZM_ClassName(25), "");
    EXPECT_EQ(QZM_ClassFlags(0), 0xB5);
    EXPECT_EQ(QZM_ClassFlags(15), 0x74);
    EXPECT_EQ(QZM_ClassFlags(22), 0x22);
    EXPECT_EQ(QZM_ClassFlags(-1), 0);
    EXPECT_STREQ(QZM_Message(0), "Successful");
    EXPECT_STREQ(QZM_Message(7), "Failed to open the module");
    EXPECT_STREQ(QZM_Message(9), "Using an old tool on a new QZM file");
    // Messages cover statuses 0 to 9, and 10 gives an empty text.
    EXPECT_STREQ(QZM_Message(10), "");
}

} // namespace

namespace {

// Closing with a third argument of 0 keeps a shell of the handle. The shell has no code, finds no
// symbol or frame and lists nothing, and it is freed by a second close with 1.
TEST(QzmClose, KeptShellOfAnOpenedModuleFindsNothing)
{
    QzmModule* w = nullptr;
    ASSERT_EQ(QZM_NewModule(&w, inPrefix("shell").c_str(), 0, "1", 1), 0);
    QZM_Code(w, "ab", 2);
    // A frame named "f" is written so that the failed lookup afterward has something real to miss.
    QZMD_Frame(w, nullptr, "f", 0, 0, 0);
    ASSERT_EQ(QZM_CloseModule(w, 0, 1), 0);

    QzmModule* m = nullptr;
    ASSERT_EQ(QZM_OpenModule(&m, inPrefix("shell").c_str()), 0);
    // The writer's own "$shell" START global is shown to be found before the keep-close, so its
    // absence afterward comes from the close.
    ASSERT_NE(QZM_FindGlobal(m, "$shell", "START"), nullptr);
    ASSERT_EQ(QZM_CloseModule(m, 0, 0), 0);
    EXPECT_EQ(QZM_CodeAddress(m), nullptr);
    EXPECT_EQ(QZM_FindGlobal(m, "$shell", "START"), nullptr);
    EXPECT_EQ(QZMD_FindFrame(m, "f"), nullptr);
    int calls = 0;
    QZM_AllSymbols(
        m, [](void* c, QzmSymbol*, const char*) { return ++*static_cast<int*>(c); }, &calls);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(QZM_CloseModule(m, 0, 1), 0);
}

} // namespace
