// Version records: what the CMake function writes reads back exactly, and anything else, damaged
// or foreign, gives "no version information" without reading outside the file.
#include "version/version.h"
#include "base/atomic_file.h"
#include "testing/test_prefix.h"

#include <cstring>
#include <sys/stat.h>
#include <elf.h>
#include <functional>
#include <gtest/gtest.h>

extern "C" const void* versionFixtureAddress();

namespace fs = std::filesystem;

namespace vantor::version {
namespace {

using Strings = std::vector<std::pair<std::string, std::string>>;

TEST(VersionRecord, ReadsBackTheNumbersAndStringsOfTheCMakeFunction)
{
    std::optional<VersionRecord> r = readVersionRecord(VERSION_FIXTURE_PROGRAM);
    ASSERT_TRUE(r);
    // 5.2.0.11 and 65535.0.1.65534 as major<<16|minor, build<<16|revision.
    EXPECT_EQ(r->fixed, (FixedFileInfo{0x00050002, 0x0000000B, 0xFFFF0000, 0x0001FFFE}));
    const Strings expected = {
        {"FileDescription", "KAPLO Module"},
        {"InternalName", "KAPLO"},
        {"OriginalFilename", "KAPLO.EXE"},
        {"Comments", "Asyncronous ValueStore"},
        {"LegalCopyright", "(c) Vantor \"quoted\" back\\slash = equals"},
        {"Unicode", "Gr\xC3\xB6\xC3\x9F"
                    "e \xC2\xBD"},
        {"OLESelfRegister", ""},
        {"FileVersion", "5.2.0.11"},
        {"ProductVersion", "65535.0.1.65534"},
    };
    EXPECT_EQ(r->strings, expected);
    ASSERT_NE(r->findString("fileversion"), nullptr);
    EXPECT_EQ(*r->findString("fileversion"), "5.2.0.11");
    EXPECT_EQ(r->findString("CompanyName"), nullptr);
    EXPECT_EQ(formatVersion(r->fixed.productVersionMS, r->fixed.productVersionLS), "65535.0.1.65534");
}

TEST(VersionRecord, ALibraryReadsItsOwnRecordByAddress)
{
    std::optional<VersionRecord> r = readVersionRecordOfModule(versionFixtureAddress());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->fixed, (FixedFileInfo{0x00020002, 0x00000001, 0x00020002, 0x00000001}));
    // A FileVersion string given by the caller stays as given.
    const Strings expected = {{"FileVersion", "2, 2, 0, 1"}, {"ProductName", "Trevane"}, {"ProductVersion", "2.2.0.1"}};
    EXPECT_EQ(r->strings, expected);
    std::optional<VersionRecord> byPath = readVersionRecord(VERSION_FIXTURE_LIBRARY);
    ASSERT_TRUE(byPath);
    EXPECT_EQ(byPath->strings, expected);
}

TEST(VersionRecord, AnEmbeddedIconReadsBackByteForByteBesideTheRecord)
{
    // The library's record and the icon (of odd length, so padding follows it) share the section.
    const std::optional<std::string> icon = readIcon(VERSION_FIXTURE_LIBRARY);
    ASSERT_TRUE(icon);
    EXPECT_EQ(*icon, readWholeFile(VERSION_FIXTURE_ICON));
    ASSERT_TRUE(readVersionRecord(VERSION_FIXTURE_LIBRARY));
    EXPECT_EQ(*readVersionRecord(VERSION_FIXTURE_LIBRARY)->findString("ProductName"), "Trevane");
    // A record without an icon, a program without either, and no file at all.
    EXPECT_FALSE(readIcon(VERSION_FIXTURE_PROGRAM));
    EXPECT_FALSE(readIcon(VERSION_PLAIN_PROGRAM));
    EXPECT_FALSE(readIcon(testing::prefix() / "missing"));
}

TEST(VersionRecord, TheRunningProgramReadsItsOwnRecord)
{
    for (auto r : {readOwnVersionRecord(), readVersionRecordOfModule(reinterpret_cast<const void*>(&formatVersion))}) {
        ASSERT_TRUE(r);
        EXPECT_EQ(r->fixed.fileVersionMS, 0x00010000u);
        EXPECT_EQ(r->fixed.fileVersionLS, 0x00000007u);
    }
    int onTheStack = 0;
    EXPECT_FALSE(readVersionRecordOfModule(&onTheStack));
}

std::string fileBytes(const fs::path& file)
{
    return readWholeFile(file);
}

fs::path writeCase(const std::string& name, const std::string& bytes)
{
    fs::path file = vantor::testing::prefix() / name;
    writeFileAtomically(file, bytes);
    return file;
}

TEST(VersionRecord, FilesThatAreNotRecordsGiveNoVersionInformation)
{
    const std::string program = fileBytes(VERSION_FIXTURE_PROGRAM);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"text", "MZ this is not an executable\r\n"},
        {"magic only", "\x7f"
                       "ELF"},
        {"bad class", "\x7f"
                      "ELF\x03\x01\x01" +
                          std::string(60, '\0')},
        {"header cut", program.substr(0, 40)},
        {"header only", program.substr(0, 64)},
        {"first kilobyte", program.substr(0, 1024)},
        {"half", program.substr(0, program.size() / 2)},
        {"no note", fileBytes(VERSION_PLAIN_PROGRAM)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(readVersionRecord(writeCase("case", c.bytes)));
    }
    EXPECT_FALSE(readVersionRecord(vantor::testing::prefix() / "missing"));
    EXPECT_FALSE(readVersionRecord(vantor::testing::prefix()));
    EXPECT_FALSE(readVersionRecord("/dev/zero"));
    // A FIFO without a writer: opening it must not wait.
    fs::path fifo = vantor::testing::prefix() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(readVersionRecord(fifo));
}

// Edits of a copy of the fixture program, made through the ELF structures.
class ElfEdit {
public:
    explicit ElfEdit(std::string bytes) : m_bytes(std::move(bytes))
    {
        static const char owner[] = "VANTOR";
        std::string pattern("\x07\0\0\0", 4);
        for (std::size_t at = m_bytes.find(pattern); at != std::string::npos; at = m_bytes.find(pattern, at + 1)) {
            if (std::memcmp(m_bytes.data() + at + 8, "\x01\0\0\0", 4) == 0 &&
                std::memcmp(m_bytes.data() + at + 12, owner, 7) == 0) {
                m_note = at;
                break;
            }
        }
    }
    std::size_t note() const { return m_note; }
    std::size_t descAt() const { return m_note + 20; }
    Elf64_Ehdr& header() { return *reinterpret_cast<Elf64_Ehdr*>(m_bytes.data()); }
    Elf64_Shdr& section(std::size_t i)
    {
        return *reinterpret_cast<Elf64_Shdr*>(m_bytes.data() + header().e_shoff + i * sizeof(Elf64_Shdr));
    }
    Elf64_Phdr& segment(std::size_t i)
    {
        return *reinterpret_cast<Elf64_Phdr*>(m_bytes.data() + header().e_phoff + i * sizeof(Elf64_Phdr));
    }
    void putU32(std::size_t at, std::uint32_t v) { std::memcpy(m_bytes.data() + at, &v, 4); }

    // Applies f to the note section and every note segment that covers the record.
    void forNoteRegions(const std::function<void(Elf64_Off&, Elf64_Xword&)>& f)
    {
        for (std::size_t i = 0; i < header().e_shnum; ++i)
            if (section(i).sh_type == SHT_NOTE && section(i).sh_offset <= m_note &&
                m_note < section(i).sh_offset + section(i).sh_size)
                f(section(i).sh_offset, section(i).sh_size);
        for (std::size_t i = 0; i < header().e_phnum; ++i)
            if (segment(i).p_type == PT_NOTE && segment(i).p_offset <= m_note &&
                m_note < segment(i).p_offset + segment(i).p_filesz)
                f(segment(i).p_offset, segment(i).p_filesz);
    }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    std::size_t m_note = std::string::npos;
};

TEST(VersionRecord, DamagedOffsetsAndSizesGiveNoVersionInformation)
{
    const std::string program = fileBytes(VERSION_FIXTURE_PROGRAM);
    ASSERT_NE(ElfEdit(program).note(), std::string::npos);
    ASSERT_EQ(program[EI_CLASS], ELFCLASS64);
    const std::uint64_t size = program.size();

    struct Case {
        const char* name;
        std::function<void(ElfEdit&)> edit;
    };
    const Case cases[] = {
        {"tables past the end",
         [&](ElfEdit& e) {
             e.header().e_shoff = size + 8;
             e.header().e_phoff = size;
         }},
        {"tables at wrapping offsets",
         [](ElfEdit& e) {
             e.header().e_shoff = ~Elf64_Off(0) - 63;
             e.header().e_phoff = ~Elf64_Off(0) - 55;
         }},
        {"table entries too small",
         [](ElfEdit& e) {
             e.header().e_shentsize = 8;
             e.header().e_phentsize = 8;
         }},
        {"note regions straddle the end",
         [&](ElfEdit& e) {
             e.forNoteRegions([&](Elf64_Off& off, Elf64_Xword& sz) {
                 off = size - 4;
                 sz = 4096;
             });
         }},
        {"note regions huge",
         [&](ElfEdit& e) { e.forNoteRegions([](Elf64_Off&, Elf64_Xword& sz) { sz = ~Elf64_Xword(0); }); }},
        {"note regions wrap",
         [&](ElfEdit& e) {
             e.forNoteRegions([](Elf64_Off& off, Elf64_Xword& sz) {
                 off = ~Elf64_Off(0);
                 sz = 16;
             });
         }},
        {"description size past the region", [](ElfEdit& e) { e.putU32(e.note() + 4, 0xFFFFFFF0u); }},
        {"name size past the region", [](ElfEdit& e) { e.putU32(e.note(), 0xFFFFFFF8u); }},
        {"string table longer than the description", [](ElfEdit& e) { e.putU32(e.descAt() + 20, 0x7FFFFFFFu); }},
        {"unknown record format", [](ElfEdit& e) { e.putU32(e.descAt(), 2); }},
        {"string without its end",
         [](ElfEdit& e) {
             std::uint32_t table;
             std::memcpy(&table, e.bytes().data() + e.descAt() + 20, 4);
             e.putU32(e.descAt() + 20, table - 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ElfEdit edit(program);
        c.edit(edit);
        EXPECT_FALSE(readVersionRecord(writeCase("damaged", edit.bytes())));
    }
}

TEST(VersionRecord, IsFoundThroughNoteSegmentsWhenSectionHeadersAreGone)
{
    ElfEdit edit(fileBytes(VERSION_FIXTURE_PROGRAM));
    edit.header().e_shoff = 0;
    edit.header().e_shnum = 0;
    std::optional<VersionRecord> r = readVersionRecord(writeCase("stripped", edit.bytes()));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->fixed.fileVersionMS, 0x00050002u);
    ASSERT_NE(r->findString("InternalName"), nullptr);
    EXPECT_EQ(*r->findString("InternalName"), "KAPLO");
}

} // namespace
} // namespace vantor::version
