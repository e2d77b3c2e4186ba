/*
 * Checks readCgm and readCgmFile on the shared fixture drawing and on byte streams built with
 * CgmWriter or by hand. The tests cover pictures, nested groups with names and boxes, primitive
 * styles, skipped elements, real precisions, non-finite reals, partitioned elements, truncated or
 * malformed input, other encodings, files that are not regular, and the limits on group count and
 * nesting depth. Problems show up as text in Drawing::notes, which hasNote matches by substring,
 * and often also in refused or in an empty pictures list.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <bit>
#include <filesystem>
#include <limits>
#include <string>

#include "viewer/cgm/cgm_reader.h"
#include "viewer/cgm/tests/cgm_fixture.h"
#include "testing/test_prefix.h"

namespace vantor::viewer::cgm {
namespace {

using testing::fixtureDrawing;

// True when any note contains part, so tests can match a fragment without the byte offsets or
// paths around it.
bool hasNote(const Drawing& d, const std::string& part)
{
    for (const std::string& n : d.notes)
        if (n.find(part) != std::string::npos)
            return true;
    return false;
}

TEST(CgmReader, ReadsPicturesGroupsNamesAndBoxes)
{
    const Drawing d = readCgm(fixtureDrawing());
    ASSERT_FALSE(d.refused);
    ASSERT_EQ(d.pictures.size(), 2u);
    const Picture& a = d.pictures[0];
    EXPECT_EQ(a.name, "Sheet A");
    // Trailing spaces in a picture name are kept as written.
    EXPECT_EQ(d.pictures[1].name, "Sheet B ");
    EXPECT_EQ(a.extent.x2, 200);
    EXPECT_EQ(a.extent.y2, 100);
    ASSERT_EQ(a.groups.size(), 5u);
    struct Expected {
        const char* id;
        int depth;
        int parent;
        std::optional<std::string> name;
        double x1, y1, x2, y2;
    };
    // Groups come in file order, so IsoO2, nested in IsoO0 (parent index 0, depth 1), sits between
    // IsoO0 and IsoO1. IsoO2 has an empty name while IsoO4 has no name attribute at all (nullopt),
    // and the two must stay distinct.
    const Expected expected[] = {
        {"IsoO0", 0, -1, "12", 10, 20, 110, 70},          {"IsoO2", 1, 0, "", 20, 30, 40, 50},
        {"IsoO1", 0, -1, "12x", 100, 10, 150, 40},        {"IsoO3", 0, -1, "neg", -10, -20, 30, 40},
        {"IsoO4", 0, -1, std::nullopt, 175, 75, 185, 85},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].id);
        const Group& g = a.groups[i];
        EXPECT_EQ(g.id, expected[i].id);
        EXPECT_EQ(g.depth, expected[i].depth);
        EXPECT_EQ(g.parent, expected[i].parent);
        EXPECT_EQ(g.name, expected[i].name);
        const Box b = g.box();
        EXPECT_EQ(b.x1, expected[i].x1);
        EXPECT_EQ(b.y1, expected[i].y1);
        EXPECT_EQ(b.x2, expected[i].x2);
        EXPECT_EQ(b.y2, expected[i].y2);
    }
    EXPECT_EQ(a.groups[4].type, "para");
    // Primitives keep their innermost group and the colours in force.
    ASSERT_EQ(a.primitives.size(), 5u);
    // A primitive's group is an index into groups: 1 is IsoO2, the innermost group open when it
    // was drawn.
    EXPECT_EQ(a.primitives[1].group, 1);
    EXPECT_EQ(a.primitives[1].style.fill, (Rgb{255, 0, 0}));
    EXPECT_EQ(a.primitives[1].style.interior, InteriorStyle::Solid);
    EXPECT_EQ(a.primitives[0].style.line, (Rgb{0, 0, 0}));
}

TEST(CgmReader, SkipsUnknownElementsByLengthWithANote)
{
    CgmWriter w;
    w.beginPicture("P", 0, 0, 10, 10);
    // The same unknown element twice makes a single note with a count ("2 times") rather than two
    // notes.
    w.element(8, 1, {0, 1, 0, 2}); // COPY SEGMENT: not drawn
    w.element(8, 1, {0, 1, 0, 2});
    // Forty bytes exceed what a short-form length can hold, so this takes the long-form length
    // path, and must be skipped by that length.
    w.element(7, 2, std::vector<std::uint8_t>(40, 0xFF)); // escape, long form
    w.rectangle({1, 1}, {2, 2});
    w.endPicture();
    const Drawing d = readCgm(w.finish());
    ASSERT_EQ(d.pictures.size(), 1u);
    // Only the rectangle becomes a primitive; the skipped elements draw nothing.
    EXPECT_EQ(d.pictures[0].primitives.size(), 1u);
    EXPECT_TRUE(hasNote(d, "skipped class 8 element 1 (2 times)"));
    EXPECT_TRUE(hasNote(d, "skipped class 7 element 2 (1 time)"));
}

TEST(CgmReader, ReadsRealsByThePrecisionInForce)
{
    // VDC type real; the extent before any VDC real precision is 32-bit fixed point, later ones
    // follow VDC REAL PRECISION (floating point, 32 bits).
    CgmWriter w;
    w.element(1, 3, {0, 1});
    std::vector<std::uint8_t> name;
    CgmWriter::putString(name, "R");
    w.element(0, 3, name);
    w.element(2, 6,
              {0x00, 0x01, 0x80, 0x00, 0x00, 0x02, 0x40, 0x00,   // 1.5, 2.25
               0x00, 0x0A, 0x00, 0x00, 0xFF, 0xFF, 0x80, 0x00}); // 10, -0.5
    w.element(3, 2, {0, 0, 0, 9, 0, 23});
    w.element(4, 11, {0x3F, 0xC0, 0, 0, 0x40, 0x20, 0, 0, 0x41, 0x20, 0, 0, 0x41, 0x30, 0, 0}); // 1.5 2.5 10 11
    w.element(0, 5, {});
    const Drawing d = readCgm(w.finish());
    ASSERT_EQ(d.pictures.size(), 1u);
    const Picture& p = d.pictures[0];
    EXPECT_EQ(p.extentFirst.x, 1.5);
    EXPECT_EQ(p.extentFirst.y, 2.25);
    EXPECT_EQ(p.extentSecond.x, 10);
    EXPECT_EQ(p.extentSecond.y, -0.5);
    ASSERT_EQ(p.primitives.size(), 1u);
    // The rectangle's bounds must come back exactly, which only works if its reals were read with
    // the 32-bit floating-point precision set just before.
    const Box b = p.primitives[0].bounds();
    EXPECT_EQ(b.x1, 1.5);
    EXPECT_EQ(b.y1, 2.5);
    EXPECT_EQ(b.x2, 10);
    EXPECT_EQ(b.y2, 11);
}

// With 64-bit floating-point VDC, a NaN or an infinity refuses the three-point arc that holds it and
// the rectangle after it is read. An arc through (1e300, 0), (0, 1e300) and (-1e300, 0), whose
// centre overflows, is kept without points; one through (-1, 0), (0, 1) and (1, 0) runs clockwise
// over half the circle, 32 of the 64 segments of a whole one: 33 points.
TEST(CgmReader, NonFiniteRealsRefuseTheirElement)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<double> arc; // x and y of its three points
        bool refused;
        std::size_t points = 0;
    };
    const Case cases[] = {
        {"NaN", {nan, 0, 0, 1, 1, 0}, true},
        {"infinity", {-1, 0, 0, inf, 1, 0}, true},
        {"minus infinity", {-1, 0, 0, 1, -inf, 0}, true},
        {"overflowing centre", {1e300, 0, 0, 1e300, -1e300, 0}, false, 0},
        {"half circle", {-1, 0, 0, 1, 1, 0}, false, 33},
    };
    // Writes each double as its 8 IEEE bytes, most significant first.
    auto reals = [](std::vector<double> values) {
        std::vector<std::uint8_t> out;
        for (const double v : values)
            for (int shift = 56; shift >= 0; shift -= 8)
                out.push_back(std::uint8_t(std::bit_cast<std::uint64_t>(v) >> shift));
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CgmWriter w;
        w.element(1, 3, {0, 1}); // VDC TYPE real
        std::vector<std::uint8_t> name;
        CgmWriter::putString(name, "R");
        w.element(0, 3, name);
        w.element(3, 2, {0, 0, 0, 12, 0, 52}); // VDC REAL PRECISION: 64-bit floating point
        w.element(4, 13, reals(c.arc));
        w.element(4, 11, reals({1, 2, 3, 4}));
        w.element(0, 5, {});
        const Drawing d = readCgm(w.finish());
        ASSERT_EQ(d.pictures.size(), 1u);
        const std::vector<Primitive>& primitives = d.pictures[0].primitives;
        // A refused arc drops only that element: reading goes on, so the rectangle after it is
        // still read and the count of primitives is 1 or 2.
        EXPECT_EQ(hasNote(d, "malformed class 4 element 13 at byte "), c.refused);
        EXPECT_EQ(hasNote(d, ": a real that is not a finite number"), c.refused);
        ASSERT_EQ(primitives.size(), c.refused ? 1u : 2u);
        EXPECT_EQ(primitives.back().kind, PrimitiveKind::Rectangle);
        if (!c.refused) {
            EXPECT_EQ(primitives[0].kind, PrimitiveKind::Arc);
            EXPECT_EQ(primitives[0].points.size(), c.points);
        }
    }
}

TEST(CgmReader, LongStringsAndPartitionedElementsReadWhole)
{
    // Forty thousand characters are far beyond a one-byte string count, so both the string and its
    // element must be put together from several parts.
    const std::string longName(40000, 'n');
    CgmWriter w;
    w.beginPicture("P", 0, 0, 10, 10);
    w.beginGroup("G");
    w.groupName(longName); // a 255-escaped string in two parts, in a partitioned element
    w.endGroup();
    w.endPicture();
    const Drawing d = readCgm(w.finish());
    ASSERT_EQ(d.pictures.size(), 1u);
    ASSERT_EQ(d.pictures[0].groups.size(), 1u);
    EXPECT_EQ(d.pictures[0].groups[0].name, longName);
}

// A minimal BEGIN METAFILE element that each bad input below is appended to.
std::vector<std::uint8_t> beginMetafile()
{
    return {0x00, 0x22, 0x01, 'x'};
}

TEST(CgmReader, BadInputIsRefusedOrBounded)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> tail;
        const char* note;
    };
    // Each tail is cut off or malformed in its own way; the reader must stop at the end of the
    // bytes, write the matching note and keep no picture.
    const Case cases[] = {
        {"element data past the end", {0x00, 0x6A, 0x05, 'a'}, "element data past the end"},
        {"long-form length past the end", {0x00, 0x7F, 0x7F, 0xFF, 0x00}, "element data past the end"},
        {"partition flags to the end",
         {0x00, 0x7F, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00},
         "long-form length past the end"},
        {"255 escape past the end", {0x00, 0x64, 0xFF, 0x7F, 0xFF, 0x00}, "malformed class 0 element 3"},
        {"header cut in half", {0x00}, "no END METAFILE"},
        {"unsupported precision", {0x10, 0x82, 0x00, 0x07}, "malformed class 1 element 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = beginMetafile();
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        const Drawing d = readCgm(bytes);
        EXPECT_TRUE(hasNote(d, c.note));
        EXPECT_TRUE(d.pictures.empty());
    }
}

TEST(CgmReader, RefusesOtherEncodings)
{
    // Three inputs, clear text, text in a character encoding and an empty buffer, must all be
    // refused with the same note.
    const std::string clearText = "BEGMF 'drawing';\nMFVERSION 1;\n";
    const std::string character = std::string("0 ") + "\x01\x02";
    for (const std::string& text : {clearText, character, std::string()}) {
        const Drawing d = readCgm(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        EXPECT_TRUE(d.refused);
        EXPECT_TRUE(d.pictures.empty());
        EXPECT_TRUE(hasNote(d, "not a binary CGM"));
    }
    // Only clear text is also named as clear-text in a note.
    EXPECT_TRUE(hasNote(readCgm(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(clearText.data()),
                                                              clearText.size())),
                        "clear-text"));
}

// Only regular files are read: a FIFO would block the open for ever; a folder is no drawing.
TEST(CgmReader, RefusesFilesThatAreNotRegular)
{
    const std::filesystem::path folder = vantor::testing::prefix() / "cgm_not_regular";
    // Removed first so that a FIFO left by an earlier run cannot make mkfifo fail.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path fifo = folder / "pipe.CGM";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Each case's kind must appear word for word in its note, after the path.
    for (const auto& [path, kind] : {std::pair{fifo, "a FIFO"}, std::pair{folder, "a folder"}}) {
        const Drawing d = readCgmFile(path.string());
        EXPECT_TRUE(d.refused);
        EXPECT_TRUE(d.pictures.empty());
        EXPECT_TRUE(hasNote(d, path.string() + ": not a regular file: it is " + kind));
    }
    std::filesystem::remove_all(folder);
}

TEST(CgmReader, AMillionGroupsAreCutAtTheLimit)
{
    CgmWriter w;
    w.beginPicture("P", 0, 0, 10, 10);
    // One million empty groups; only the first 100000 are kept, and a note records where reading
    // stopped.
    for (int i = 0; i < 1000000; ++i) {
        w.beginGroup("g", "");
        w.endGroup();
    }
    w.endPicture();
    const Drawing d = readCgm(w.finish());
    ASSERT_EQ(d.pictures.size(), 1u);
    EXPECT_EQ(d.pictures[0].groups.size(), 100000u);
    EXPECT_TRUE(hasNote(d, "stopped: more than 100000 application structures"));
}

TEST(CgmReader, DeepNestingIsRefusedPerElement)
{
    CgmWriter w;
    w.beginPicture("P", 0, 0, 10, 10);
    // A hundred groups are opened and never closed; only 64 levels are kept, and the picture
    // itself is still read.
    for (int i = 0; i < 100; ++i)
        w.beginGroup("g");
    w.endPicture();
    const Drawing d = readCgm(w.finish());
    ASSERT_EQ(d.pictures.size(), 1u);
    EXPECT_EQ(d.pictures[0].groups.size(), 64u);
    EXPECT_TRUE(hasNote(d, "nested too deep"));
}

} // namespace
} // namespace vantor::viewer::cgm
