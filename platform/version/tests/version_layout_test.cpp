// The reader against hand-built ELF files of both classes and byte orders, with the record
// reachable through section headers only or note segments only, behind another owner's note.
#include "version/version.h"
#include "base/atomic_file.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

namespace vantor::version {
namespace {

class ElfBuilder {
public:
    ElfBuilder(bool is64, bool bigEndian) : m_is64(is64), m_big(bigEndian), m_bytes(0x400, '\0') {}

    void put(std::size_t at, std::uint64_t value, std::size_t width)
    {
        for (std::size_t i = 0; i < width; ++i) {
            std::size_t shift = 8 * (m_big ? width - 1 - i : i);
            m_bytes[at + i] = static_cast<char>((value >> shift) & 0xFF);
        }
    }
    void putBytes(std::size_t at, std::string_view bytes) { m_bytes.replace(at, bytes.size(), bytes); }

    // Header, a note region at 0x100, section headers at 0x200 (null + note) when `sections`,
    // one PT_NOTE program header at 0x300 when `segments`.
    std::string build(std::string_view notes, bool sections, bool segments)
    {
        putBytes(0, "\x7f"
                    "ELF");
        m_bytes[4] = m_is64 ? 2 : 1;
        m_bytes[5] = m_big ? 2 : 1;
        m_bytes[6] = 1;
        put(16, 2, 2); // ET_EXEC
        putBytes(0x100, notes);
        const std::size_t w = m_is64 ? 8 : 4;
        const std::size_t phoff = m_is64 ? 32 : 28, shoff = m_is64 ? 40 : 32;
        const std::size_t counts = m_is64 ? 54 : 42; // phentsize, phnum, shentsize, shnum follow
        if (segments) {
            put(phoff, 0x300, w);
            put(counts, m_is64 ? 56 : 32, 2);
            put(counts + 2, 1, 2);
            put(0x300, 4, 4); // PT_NOTE
            put(0x300 + (m_is64 ? 8 : 4), 0x100, w);
            put(0x300 + (m_is64 ? 32 : 16), notes.size(), w);
            put(0x300 + (m_is64 ? 48 : 28), 4, w);
        }
        if (sections) {
            put(shoff, 0x200, w);
            put(counts + 4, m_is64 ? 64 : 40, 2);
            put(counts + 6, 2, 2);
            const std::size_t note = 0x200 + (m_is64 ? 64 : 40);
            put(note + 4, 7, 4); // SHT_NOTE
            put(note + (m_is64 ? 24 : 16), 0x100, w);
            put(note + (m_is64 ? 32 : 20), notes.size(), w);
            put(note + (m_is64 ? 48 : 32), 4, w);
        }
        return m_bytes;
    }

    // One note: name padded to 4, description padded to 4.
    std::string note(std::string_view name, std::uint32_t type, std::string_view desc) const
    {
        std::string out =
            words({static_cast<std::uint32_t>(name.size()), static_cast<std::uint32_t>(desc.size()), type});
        out += name;
        out.append((4 - name.size() % 4) % 4, '\0');
        out += desc;
        out.append((4 - desc.size() % 4) % 4, '\0');
        return out;
    }

    std::string words(std::initializer_list<std::uint32_t> values) const
    {
        std::string out;
        for (std::uint32_t v : values)
            for (int i = 0; i < 4; ++i)
                out += static_cast<char>((v >> (8 * (m_big ? 3 - i : i))) & 0xFF);
        return out;
    }

private:
    bool m_is64, m_big;
    std::string m_bytes;
};

TEST(VersionRecordLayout, ReadsBothClassesAndByteOrdersThroughEitherTable)
{
    static const char tableBytes[] = "FileVersion\0"
                                     "1.2.3.4\0"
                                     "InternalName\0"
                                     "YRN";
    const std::string table(tableBytes, sizeof tableBytes);
    for (bool is64 : {false, true}) {
        for (bool big : {false, true}) {
            for (bool viaSections : {false, true}) {
                SCOPED_TRACE(std::string(is64 ? "ELF64 " : "ELF32 ") + (big ? "big-endian " : "little-endian ") +
                             (viaSections ? "sections" : "segments"));
                ElfBuilder elf(is64, big);
                std::string desc = elf.words({1, 0x00010002, 0x00030004, 0x00050006, 0x00070008,
                                              static_cast<std::uint32_t>(table.size())}) +
                                   table;
                std::string notes = elf.note(std::string("GNU\0", 4), 3, std::string(20, '\x11')) +
                                    elf.note(std::string("VANTOR\0", 7), 2, "other type") +
                                    elf.note(std::string("VANTOR\0", 7), 1, desc);
                std::filesystem::path file = vantor::testing::prefix() / "synthetic";
                writeFileAtomically(file, elf.build(notes, viaSections, !viaSections));

                std::optional<VersionRecord> r = readVersionRecord(file);
                if (!r) {
                    ADD_FAILURE() << "no record";
                    continue;
                }
                EXPECT_EQ(r->fixed, (FixedFileInfo{0x00010002, 0x00030004, 0x00050006, 0x00070008}));
                const std::vector<std::pair<std::string, std::string>> strings = {{"FileVersion", "1.2.3.4"},
                                                                                  {"InternalName", "YRN"}};
                EXPECT_EQ(r->strings, strings);
            }
        }
    }
}

} // namespace
} // namespace vantor::version
