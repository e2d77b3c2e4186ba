// The compiled-module reader: header results, the code area, symbols and frames, and a module as
// Trevane's own writer makes it.
#include "viewer/module_file.h"

#include "testing/test_prefix.h"
#include "trevane/qzm.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace vantor::viewer {
namespace {

// Writes v big-endian over the four bytes starting at at. It assigns by index rather than
// appending, so the string must already reach at+4. For example, 25 at offset 4 gives the bytes 00
// 00 00 19.
void be32(std::string& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + std::size_t(i)] = char(v >> (24 - 8 * i));
}

// Returns the two bytes of v, high byte first. Casting to uint16 before the shift keeps a negative
// value from sign-extending, so -2 gives FF FE.
std::string be16(std::int16_t v)
{
    return {char(std::uint16_t(v) >> 8), char(v)};
}

// One symbol-table entry as moduleImage encodes it: a four-byte value, a two-byte shortValue, an
// entry-length byte, the kind byte, and then the name with a terminating zero.
struct Symbol {
    std::uint32_t value;
    std::uint16_t shortValue;
    std::int8_t kind;
    std::string name;
};

// One frame record: the name padded to 32 bytes, then the four values as big-endian 16-bit
// numbers. values[3] also says how many 70-byte items follow the record.
struct Frame {
    std::string name;
    std::int16_t values[4];
};

// A module image: the 162-byte header, the code, the symbol entries, then the frame records (each
// followed by as many 70-byte items as its fourth value says).
struct ModuleLayout {
    std::uint32_t version = 25;
    std::uint32_t flags = 0;
    // Only the low byte of this field places the code in the image, so 0x180 puts it at 0x80.
    std::uint32_t codeOffsetField = 162;
    std::string code = "CODE";
    std::vector<Symbol> symbols;
    std::vector<Frame> frames;
    // Built with an explicit length of 4 so the trailing zero is part of the magic; a plain
    // literal would stop at the zero.
    std::string magic = std::string("QZM\0", 4);
};

// Fills the header at fixed offsets: version at 4, flags at 78, code offset at 82, code size at
// 86, symbol table offset and count at 106 and 110, and frame table offset and count at 114 and
// 118. It then appends code, symbols and frames. Each table offset is the image size at the moment
// that table begins.
std::string moduleImage(const ModuleLayout& layout)
{
    std::string image(162, '\0');
    image.replace(0, 4, layout.magic);
    be32(image, 4, layout.version);
    be32(image, 78, layout.flags);
    be32(image, 82, layout.codeOffsetField);
    be32(image, 86, std::uint32_t(layout.code.size()));
    // A low byte under 162 inserts the code inside the header and pushes its later bytes along.
    // For 0x180, "PICTURE" goes in at 128, and the header bytes from 128 to 161 move 7 places on.
    // Offsets 106 to 121 are written afterwards and lie below 128, so they stay where the reader
    // expects them.
    image.resize(std::max<std::size_t>(image.size(), layout.codeOffsetField & 0xFF));
    image.insert(layout.codeOffsetField & 0xFF, layout.code);
    // The symbol table starts right after the code. With the defaults this is 162 + 4 = 166.
    be32(image, 106, std::uint32_t(image.size()));
    be32(image, 110, std::uint32_t(layout.symbols.size()));
    for (const Symbol& s : layout.symbols) {
        std::string entry(8, '\0');
        be32(entry, 0, s.value);
        entry[4] = char(s.shortValue >> 8);
        entry[5] = char(s.shortValue);
        // The length counts the 8-byte head, the name and its zero, so "Start" gives 14. The test
        // at 201 overwrites this byte to make an entry run past the file.
        entry[6] = char(8 + s.name.size() + 1);
        entry[7] = char(s.kind);
        image += entry + s.name + '\0';
    }
    be32(image, 114, std::uint32_t(image.size()));
    be32(image, 118, std::uint32_t(layout.frames.size()));
    for (const Frame& f : layout.frames) {
        std::string record = f.name;
        record.resize(32, '\0');
        for (const std::int16_t v : f.values)
            record += be16(v);
        // Each record is followed by values[3] filler items of 70 bytes of 0x55. A negative count
        // adds none.
        image += record + std::string(70 * std::size_t(std::max<std::int16_t>(f.values[3], 0)), '\x55');
    }
    return image;
}

// Gives each image its own numbered file under the test prefix, so several cases in one test never
// overwrite one another.
class ModuleFileTest : public ::testing::Test {
protected:
    std::string file(const std::string& bytes)
    {
        const auto path = vantor::testing::prefix() / ("m" + std::to_string(m_count++) + ".qzm");
        vantor::testing::writeFile(path, bytes);
        return path.string();
    }

    // Opens read-only with existing-file semantics. The result is 0 on success, a header-check
    // code, or an errno value, as the tests below expect.
    static int open(CModuleFile& module, const std::string& path)
    {
        return module.Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr, nullptr,
                           0, 0, nullptr, 0, 0, 0);
    }

    int m_count = 0;
};

// For each image, Open and CheckHeader on the raw bytes must return the same code, and base must
// be set only on success. Version 24 gives 2 and version 26 gives 9. A wrong magic, a short file
// or code past the end gives 1. Flag 0x10000000 gives 100, while 0x08000000 is accepted.
TEST_F(ModuleFileTest, HeaderCheckResults)
{
    struct Case {
        const char* name;
        std::string image;
        int expected;
    };
    ModuleLayout v24, v26, other, refused, allowed;
    v24.version = 24;
    v26.version = 26;
    other.magic = "QZX";
    other.magic += '\0';
    refused.flags = 0x10000000;
    allowed.flags = 0x08000000;
    ModuleLayout codePastEnd;
    std::string pastEnd = moduleImage(codePastEnd);
    // A code size of 5000 points the code area far past the 166-byte file.
    be32(pastEnd, 86, 5000);
    // A 161-byte image is one byte short of the header, and that alone already fails with 1.
    const std::vector<Case> cases = {
        {"version 25", moduleImage({}), 0},
        {"version 24", moduleImage(v24), 2},
        {"version 26", moduleImage(v26), 9},
        {"other magic", moduleImage(other), 1},
        {"flags 0x10000000", moduleImage(refused), 100},
        {"flags 0x08000000", moduleImage(allowed), 0},
        {"100 bytes", moduleImage({}).substr(0, 100), 1},
        {"161 bytes", moduleImage({}).substr(0, 161), 1},
        {"code past the end", pastEnd, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CModuleFile module;
        EXPECT_EQ(open(module, file(c.image)), c.expected);
        EXPECT_EQ(module.base() != nullptr, c.expected == 0);
        EXPECT_EQ(CModuleFile::CheckHeader({reinterpret_cast<const BYTE*>(c.image.data()), c.image.size()}),
                  c.expected);
    }
}

// 0x180 has the low byte 0x80, so the code starts at base+128 rather than at 384. After Close,
// CodeStart returns null.
TEST_F(ModuleFileTest, CodeStartUsesTheLowByteOfTheOffset)
{
    ModuleLayout layout;
    layout.codeOffsetField = 0x180;
    layout.code = "PICTURE";
    CModuleFile module;
    ASSERT_EQ(open(module, file(moduleImage(layout))), 0);
    EXPECT_EQ(module.CodeStart(), module.base() + 0x80);
    const auto code = module.CodeArea();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(code.data()), code.size()), "PICTURE");
    EXPECT_EQ(module.Close(0), 0);
    EXPECT_EQ(module.CodeStart(), nullptr);
}

// Lookup is exact and case sensitive: "Start" and "start" are separate entries and "START" matches
// none. Kind 2 is skipped only by enumeration; FindSymbol still finds "Hidden". The entry
// accessors read the big-endian fields back unchanged.
TEST_F(ModuleFileTest, SymbolsAreFoundExactlyAndEnumeratedWithoutKindTwo)
{
    ModuleLayout layout;
    layout.symbols = {{0x01020304, 0x0506, 0, "Start"}, {7, 8, 2, "Hidden"}, {9, 10, -3, "start"}, {11, 12, 5, "Last"}};
    CModuleFile module;
    ASSERT_EQ(open(module, file(moduleImage(layout))), 0);

    const BYTE* start = module.FindSymbol("Start");
    ASSERT_NE(start, nullptr);
    EXPECT_STREQ(CModuleFile::EntryName(start), "Start");
    EXPECT_EQ(CModuleFile::EntryValue(start), 0x01020304u);
    EXPECT_EQ(CModuleFile::EntryShortValue(start), 0x0506);
    EXPECT_EQ(CModuleFile::EntryKind(module.FindSymbol("start")), -3);
    EXPECT_NE(module.FindSymbol("Hidden"), nullptr);
    EXPECT_EQ(module.FindSymbol("START"), nullptr);
}

// The callback gets the caller's context first and the entry name last. It is called in table
// order for every entry except kind 2, and the call returns 0.
TEST_F(ModuleFileTest, EnumerationVisitsEntriesInTableOrder)
{
    ModuleLayout layout;
    layout.symbols = {{1, 0, 0, "Start"}, {2, 0, 2, "Hidden"}, {3, 0, 5, "Last"}};
    CModuleFile module;
    ASSERT_EQ(open(module, file(moduleImage(layout))), 0);
    std::vector<std::string> seen;
    EXPECT_EQ(module.EnumSymbols(
                  &seen,
                  [](void* ctx, void*, const BYTE*, const char* name) {
                      static_cast<std::vector<std::string>*>(ctx)->push_back(name);
                  },
                  nullptr),
              0);
    EXPECT_EQ(seen, (std::vector<std::string>{"Start", "Last"}));
}

TEST_F(ModuleFileTest, AModuleWithoutSymbols)
{
    CModuleFile module;
    ASSERT_EQ(open(module, file(moduleImage({}))), 0);
    // An empty table makes EnumSymbols return -1 without ever calling the callback.
    EXPECT_EQ(module.EnumSymbols(
                  nullptr, [](void*, void*, const BYTE*, const char*) { FAIL(); }, nullptr),
              -1);
    EXPECT_EQ(module.FindSymbol("Start"), nullptr);
}

TEST_F(ModuleFileTest, MalformedSymbolTablesEndTheWalk)
{
    ModuleLayout layout;
    layout.symbols = {{1, 0, 0, "Good"}, {2, 0, 0, "Cut"}};
    std::string image = moduleImage(layout);
    // The second entry's length runs past the end of the file; a third claimed entry is absent.
    image[image.size() - 4 - 8 + 6] = char(200);
    // The table now claims three entries; together with the oversized length byte, the walk has to
    // stop before reading past the file.
    be32(image, 110, 3);
    CModuleFile module;
    ASSERT_EQ(open(module, file(image)), 0);
    EXPECT_NE(module.FindSymbol("Good"), nullptr);
    // The walk ends at the malformed entry, so that entry itself is not found while the one before
    // it still is.
    EXPECT_EQ(module.FindSymbol("Cut"), nullptr);
    // A table offset far past the end.
    be32(image, 106, 0xFFFFFFF0u);
    CModuleFile other;
    // Open still succeeds because the header is valid; only the symbol lookup finds nothing.
    ASSERT_EQ(open(other, file(image)), 0);
    EXPECT_EQ(other.FindSymbol("Good"), nullptr);
}

// FindFrame steps over 70 bytes per item, so "Detail" is reached only after Main's 40-byte record
// and its 2 items of 140 bytes. It returns 1 and fills only the pointers that are not null; an
// unknown name returns 0.
TEST_F(ModuleFileTest, FrameLookUpSkipsEachRecordsItems)
{
    ModuleLayout layout;
    layout.frames = {{"Main", {1, -2, 3, 2}}, {"Detail", {-100, 200, 300, 1}}, {"Last", {7, 8, 9, 0}}};
    CModuleFile module;
    ASSERT_EQ(open(module, file(moduleImage(layout))), 0);
    std::int16_t a = 0, b = 0, c = 0, d = 0;
    ASSERT_EQ(module.FindFrame("Detail", &a, &b, &c, &d), 1);
    EXPECT_EQ(a, -100);
    EXPECT_EQ(b, 200);
    EXPECT_EQ(c, 300);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(module.FindFrame("Last", nullptr, nullptr, &c, nullptr), 1);
    EXPECT_EQ(c, 9);
    EXPECT_EQ(module.FindFrame("None", &a, &b, &c, &d), 0);

    // A record whose item count runs past the end hides the records after it.
    layout.frames = {{"Main", {1, 2, 3, 30000}}, {"Detail", {1, 2, 3, 0}}};
    std::string image = moduleImage(layout);
    CModuleFile cut;
    // This drops Detail's 40-byte record and 29990 of Main's 30000 items. Main still claims 30000
    // items, so stepping over them runs past the end and Detail is never reached.
    ASSERT_EQ(open(cut, file(image.substr(0, image.size() - 40 - 70 * 29990))), 0);
    EXPECT_EQ(cut.FindFrame("Detail", &a, &b, &c, &d), 0);
}

// A module from the real writer, with two code bytes and one external symbol. It must open with
// the code at 162, a code area of 2 bytes, and the symbol findable.
TEST_F(ModuleFileTest, OpensAModuleWrittenByTrevaneWithAnExternalReference)
{
    const std::string path = (vantor::testing::prefix() / "ext.qzm").string();
    QzmModule* writer = nullptr;
    ASSERT_EQ(QZM_NewModule(&writer, path.c_str(), QZM_TOOL_JEXA7, "1.0", 0), 0);
    QZM_Code(writer, "\x0b\x00", 2);
    ASSERT_EQ(QZM_Symbol(writer, QZM_EXTERNAL, "OtherPicture", "", 0), 0);
    ASSERT_EQ(QZM_CloseModule(writer, 0, 1), 0);

    std::ifstream in(path, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    const std::string image = read.str();
    ASSERT_GE(image.size(), 162u);
    // Byte 81 is the lowest byte of the big-endian flags at 78, so this is flag bit 0x10, which
    // the reader accepts here.
    ASSERT_EQ(image[81] & 0x10, 0x10); // the writer's external-reference flag

    CModuleFile module;
    ASSERT_EQ(open(module, path), 0);
    EXPECT_EQ(module.CodeStart(), module.base() + 162);
    EXPECT_EQ(module.CodeArea().size(), 2u);
    EXPECT_NE(module.FindSymbol("OtherPicture"), nullptr);
}

// Mapping failures come back as errno values and leave base null: ENOENT for a missing file,
// EINVAL for an empty one, ENODEV for a FIFO or a device, and EISDIR for a folder.
TEST_F(ModuleFileTest, MappingErrorsAreSystemErrors)
{
    CModuleFile module;
    EXPECT_EQ(open(module, (vantor::testing::prefix() / "missing.qzm").string()), ENOENT);
    EXPECT_EQ(module.base(), nullptr);
    EXPECT_EQ(open(module, file("")), EINVAL); // nothing to map
    // A FIFO with no writer is refused at once, not waited on; so are a device and a folder.
    const auto fifo = vantor::testing::prefix() / "pipe.QZM";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(open(module, fifo.string()), ENODEV);
    EXPECT_EQ(open(module, "/dev/zero"), ENODEV);
    EXPECT_EQ(open(module, vantor::testing::prefix().string()), EISDIR);
    EXPECT_EQ(module.base(), nullptr);
}

// With write access the view is a private copy. Changing its first byte does not reach the file,
// which still starts with 'Q' after Close.
TEST_F(ModuleFileTest, AWritableViewIsAPrivateCopy)
{
    const std::string path = file(moduleImage({}));
    CMappedFile mapped;
    ASSERT_EQ(mapped.Open(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr, nullptr,
                          0, 0, nullptr, 0, 0, 0),
              0);
    const_cast<BYTE*>(mapped.ViewAddress())[0] = 'X';
    EXPECT_EQ(mapped.Close(0), 0);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(in.get(), 'Q');
}

} // namespace
} // namespace vantor::viewer
