// Opening checks every field that the reader follows or indexes by: each damaged copy of a known
// module must be refused with 7, and random damage must never make the reader step outside the
// file (run under AddressSanitizer in the sanitizer build).
#include "qzm_internal.h"
#include "qzm_test_support.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>

using namespace qzmtest;

namespace {

using vantor::testing::inPrefix;

// The module of the first layout case: code at 162 (5 bytes, size 6), a static offset at 167,
// symbols at 171 (START 171, $demo 185, CODE 199, main 213, ext 227), frame F1 at 239 with its
// entry at 279, and the rounding byte at 349.
ByteVector knownModule()
{
    // The header gives code size 6 for 5 code bytes, yet the static table starts right after the
    // fifth byte, at 167. The length field, 349, counts up to the end of the one entry (279 + 70),
    // so the 350-byte image ends with the single rounding byte.
    Bytes b = header({.name = "demo",
                      .toolVersion = "1.0",
                      .flags = 0x11,
                      .codeOffset = 162,
                      .codeSize = 6,
                      .staticOffset = 167,
                      .staticCount = 1,
                      .staticSize = 8,
                      .symbolOffset = 171,
                      .symbolCount = 5,
                      .frameOffset = 239,
                      .frameCount = 1,
                      .length = 349,
                      .lastFrame = 239});
    // Five code bytes, then the one static offset as a big-endian 32-bit value.
    b.raw({1, 2, 3, 4, 5}).be32(2);
    // Record arguments are value, type index, record length, class and name. A record is 8 bytes
    // plus the name and its terminator, rounded to even: "CODE" 8 + 4 + 1 = 13 becomes 14. START
    // and CODE carry class 2 and values 0 and 1, the numbers that $demo and main give as their
    // type index.
    b.symbol(0, 0, 14, 2, "START").symbol(0, 0, 14, 0, "$demo").symbol(1, 0, 14, 2, "CODE");
    b.symbol(0, 1, 14, 4, "main").symbol(3, 1, 12, 1, "ext");
    // The frame record is 40 bytes (239 to 278) and keeps its 16-bit entry count at frame offset
    // 38. The one entry takes 70 bytes, 279 to 348.
    b.frame("F1", 0, 4, 10, 1).entry("x", "INT", 0x1000, 1, 0);
    b.zeros(1);
    return b.bytes();
}

// Writes big-endian, the order of the header fields patched below; there is no bounds check, so at
// + 3 must lie inside v.
void put32(ByteVector& v, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        v[at + i] = std::uint8_t(value >> (24 - 8 * i));
}
void put16(ByteVector& v, std::size_t at, std::uint32_t value)
{
    v[at] = std::uint8_t(value >> 8);
    v[at + 1] = std::uint8_t(value);
}
void fill(ByteVector& v, std::size_t at, std::size_t n, std::uint8_t c)
{
    for (std::size_t i = 0; i < n; ++i)
        v[at + i] = c;
}

// Goes through a real file, so the path-based opener is tested besides checkImage; the module is
// closed only on status 0.
int openBytes(const ByteVector& bytes, const std::string& name)
{
    writeFile(inPrefix(name), bytes);
    QzmModule* m = nullptr;
    int status = QZM_OpenModule(&m, inPrefix(name).c_str());
    if (status == 0)
        QZM_CloseModule(m, 0, 1);
    return status;
}

// what labels each failure, so a refused or accepted damage can be told apart in the output.
struct Damage {
    const char* what;
    std::function<void(ByteVector&)> apply;
};

TEST(QzmCheck, RefusesEachDamagedField)
{
    // The undamaged module must open, so each refusal below comes from its one damage alone.
    ASSERT_EQ(openBytes(knownModule(), "intact.qzm"), 0);
    // Header offsets patched: module name 8 and tool version 46 (32 bytes each), code offset 82
    // and size 86, static offset 94 and count 98, symbol offset 106 and count 110, frame offset
    // 114 and count 118. Several values wrap in 32-bit sums: 162 + 0xFFFFFFFF gives 161,
    // 0x40000000 four-byte static entries come to 2^32, which is 0, and 0xFFFFFFF0 plus any table
    // size passes 2^32.
    const Damage damages[] = {
        {"shorter than the header", [](ByteVector& v) { v.resize(161); }},
        {"last byte missing", [](ByteVector& v) { v.resize(349); }},
        {"module name unterminated", [](ByteVector& v) { fill(v, 8, 32, 'a'); }},
        {"tool version unterminated", [](ByteVector& v) { fill(v, 46, 32, 'b'); }},
        {"code offset inside the header", [](ByteVector& v) { put32(v, 82, 100); }},
        {"code area past the end", [](ByteVector& v) { put32(v, 82, 345); }},
        {"code size huge", [](ByteVector& v) { put32(v, 86, 0xFFFFFFFF); }},
        {"code size without code", [](ByteVector& v) { put32(v, 82, 0); }},
        {"static count huge", [](ByteVector& v) { put32(v, 98, 0x40000000); }},
        {"static table past the end", [](ByteVector& v) { put32(v, 94, 348); }},
        {"symbol table offset past the end", [](ByteVector& v) { put32(v, 106, 0xFFFFFFF0); }},
        {"symbol count too large", [](ByteVector& v) { put32(v, 110, 1000); }},
        {"record length zero", [](ByteVector& v) { v[171 + 6] = 0; }},
        {"record length past the end", [](ByteVector& v) { v[171 + 6] = 250; }},
        {"record name unterminated", [](ByteVector& v) { fill(v, 179, 6, 'X'); }},
        {"class beyond the table", [](ByteVector& v) { v[213 + 7] = 25; }},
        {"type index never defined", [](ByteVector& v) { put16(v, 213 + 4, 5); }},
        {"type index defined only later", [](ByteVector& v) { put16(v, 185 + 4, 1); }},
        {"type index above the table", [](ByteVector& v) { put16(v, 213 + 4, 0xFFFF); }},
        {"TYPE value beyond 255", [](ByteVector& v) { put32(v, 199, 256); }},
        {"frame count too large", [](ByteVector& v) { put32(v, 118, 2); }},
        {"frame table past the end", [](ByteVector& v) { put32(v, 114, 345); }},
        {"frame name unterminated", [](ByteVector& v) { fill(v, 239, 32, 'F'); }},
        {"entry count too large", [](ByteVector& v) { put16(v, 239 + 38, 2); }},
        {"entry count negative", [](ByteVector& v) { put16(v, 239 + 38, 0xFFFF); }},
        {"entry name unterminated", [](ByteVector& v) { fill(v, 279, 32, 'e'); }},
        {"entry type unterminated", [](ByteVector& v) { fill(v, 279 + 32, 32, 't'); }},
    };
    // Record damages hit the type index at +4 (16-bit), the length at +6, the class at +7 and the
    // name at +8. "Defined only later" points $demo at type 1, CODE, which comes after it in the
    // table. "Negative" is the entry count 0xFFFF, -1 when read as signed 16-bit.
    for (const Damage& d : damages) {
        // Each damage starts from a fresh copy, so no two damages combine.
        ByteVector bytes = knownModule();
        d.apply(bytes);
        std::string reason;
        // One zeroed byte is allocated past the image, but checkImage gets only bytes.size(). A
        // string left unterminated within the image must therefore be refused even though a zero
        // follows in memory.
        unsigned char* copy = static_cast<unsigned char*>(std::calloc(bytes.size() + 1, 1));
        std::copy(bytes.begin(), bytes.end(), copy);
        EXPECT_EQ(vantor::qzm::checkImage(copy, bytes.size(), &reason), 7) << d.what;
        EXPECT_FALSE(reason.empty()) << d.what;
        std::free(copy);
        // The same bytes through the file opener must fail with the same status 7.
        EXPECT_EQ(openBytes(bytes, "damaged.qzm"), 7) << d.what;
    }
}

TEST(QzmCheck, AcceptsWhatTheFormatAllows)
{
    // A byte after the module's last byte still opens.
    ByteVector longer = knownModule();
    longer.push_back(0xEE); // trailing bytes beyond the module
    EXPECT_EQ(openBytes(longer, "longer.qzm"), 0);
    ByteVector emptyName = knownModule();
    // An empty module name, all 32 name bytes zero, is allowed.
    fill(emptyName, 8, 32, 0);
    EXPECT_EQ(openBytes(emptyName, "empty_name.qzm"), 0);
}

// Walks everything an opened module offers, so that any field read outside the image shows.
void walk(QzmModule* m)
{
    // Skipped when no code address is returned. The volatile sum keeps every read of the code
    // bytes, so a bad code offset or size reaches outside the buffer.
    if (const unsigned char* code = QZM_CodeAddress(m)) {
        volatile unsigned sum = 0;
        for (std::uint32_t i = 0; i < QZM_CodeSize(m); ++i)
            sum = sum + code[i];
    }
    QZM_AllSymbols(
        m,
        [](void*, QzmSymbol* s, const char* name) {
            // The symbol type can be null, hence the fallback. strlen reads every name byte up to
            // its terminator, which shows any name that runs off the image.
            volatile std::size_t n = std::strlen(name) + std::strlen(QZM_SymbolType(s) ? QZM_SymbolType(s) : "");
            (void)n;
            return 1;
        },
        nullptr);
    QZM_AllStaticOffsets(
        m, [](void*, std::uint32_t) { return 1; }, nullptr);
    QZMD_AllFrames(
        m,
        [](void*, QzmFrame* f, const char*) {
            QZMD_AllEntries(
                f,
                [](void*, QzmEntry* e, const char* name) {
                    // The entry name and type are both read to their terminators, with no null
                    // check on the type.
                    volatile std::size_t n = std::strlen(name) + std::strlen(QZMD_EntryType(e));
                    (void)n;
                    return 1;
                },
                nullptr);
            return 1;
        },
        nullptr);
    volatile std::uint32_t sizes = QZM_ModuleSize(m) + QZM_SymbolTableSize(m);
    (void)sizes;
    // Name and country are fetched only for the reads they cause; the results are unused.
    QZM_Name(m);
    QZM_Country(m);
}

int openInMemory(const ByteVector& bytes)
{
    // At least one byte is allocated, so the empty image reached by truncating to length 0 still
    // gets a non-null buffer; openImage is given the real size, 0.
    auto* copy = static_cast<unsigned char*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    std::copy(bytes.begin(), bytes.end(), copy);
    QzmModule* m = nullptr;
    int status = vantor::qzm::openImage(&m, copy, bytes.size(), nullptr);
    if (status == 0) {
        walk(m);
        QZM_CloseModule(m, 0, 1);
    }
    return status;
}

TEST(QzmCheck, SurvivesDeterministicMutations)
{
    std::vector<ByteVector> seeds = {knownModule()};
    // A module with code variables, a country and two frames, written by the writer.
    QzmModule* w = nullptr;
    // The writer builds a second seed with code variables, a country and two frames, of which only
    // "one" has an entry.
    ASSERT_EQ(QZM_NewModule(&w, inPrefix("seed").c_str(), 0, "1", 1), 0);
    QZM_Code(w, "abcdefg", 7);
    QZM_StaticData(w, 3);
    QZM_Symbol(w, QZM_SOURCE, "seed.j7", "CODE", 0);
    QZM_Symbol(w, QZM_CODE_VAR_START, "v", "INT", 0);
    QZM_Symbol(w, QZM_CODE_VAR_END, "v", "INT", 4);
    QZM_SetCountry(w, "GB");
    QzmFrame* f = nullptr;
    QZMD_Frame(w, &f, "one", 0, 2, 3);
    QZMD_Entry(f, nullptr, "a", "INT", 0, 1, 0);
    QZMD_Frame(w, nullptr, "two", 1, 2, 3);
    ASSERT_EQ(QZM_CloseModule(w, 0, 1), 0);
    // NewModule was given "seed"; the written file is read back as seed.qzm.
    seeds.push_back(readFile(inPrefix("seed.qzm")));

    // A fixed seed makes the 3000 random rounds per seed the same on every run, so a failure
    // repeats.
    std::mt19937 random(20261212);
    int opened = 0, refused = 0;
    for (const ByteVector& seed : seeds) {
        ASSERT_EQ(openInMemory(seed), 0);
        // Every proper prefix of a seed must be refused, down to the empty image.
        for (std::size_t length = 0; length < seed.size(); ++length)
            EXPECT_EQ(openInMemory(ByteVector(seed.begin(), seed.begin() + long(length))), 7) << length;
        for (std::size_t at = 0; at < seed.size(); ++at)
            for (std::uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
                ByteVector bytes = seed;
                bytes[at] = value;
                int status = openInMemory(bytes);
                ASSERT_TRUE(status == 0 || status == 7) << at;
                (status == 0 ? opened : refused)++;
            }
        for (int round = 0; round < 3000; ++round) {
            ByteVector bytes = seed;
            // One to six bytes get random values, and in a quarter of rounds the result is also
            // cut to a random length from 0 to its full size.
            int changes = 1 + int(random() % 6);
            for (int c = 0; c < changes; ++c)
                bytes[random() % bytes.size()] = std::uint8_t(random());
            if (random() % 4 == 0)
                bytes.resize(random() % (bytes.size() + 1));
            int status = openInMemory(bytes);
            ASSERT_TRUE(status == 0 || status == 7);
            (status == 0 ? opened : refused)++;
        }
    }
    // Both outcomes occur, so the walk above really ran over damaged but accepted modules.
    EXPECT_GT(opened, 100);
    EXPECT_GT(refused, 100);
}

} // namespace
