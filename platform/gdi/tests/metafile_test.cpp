// Enhanced metafiles written, read back and played; Windows metafile conversion and sizes; the
// loader's failure texts; the run-time recorder; bounded reading of damaged records.
#include "gdi/dc.h"
#include "gdi/metafile/diagnostics.h"
#include "gdi/metafile/emf_player.h"
#include "gdi/metafile/emf_writer.h"
#include "gdi/metafile/load_metafile.h"
#include "gdi/metafile/rtemf.h"
#include "gdi/metafile/wmf.h"
#include "gdi/testing/gdi_test_support.h"
#include "messages/testing/fake_message_service.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <fstream>
#include <sys/stat.h>

namespace vantor::gdi {
namespace {

using testing::pixel;
using testing::whiteImage;

const QColor kWhiteColour(255, 255, 255), kRedColour(255, 0, 0), kBlueColour(0, 0, 255);

std::string asString(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> bytesOf(const Metafile& m)
{
    return {m.bytes().begin(), m.bytes().end()};
}

// A 100 x 100 pixel picture: blue everywhere, a red box at (20, 30)-(60, 50).
Metafile blueWithRedBox()
{
    EmfRecorder recorder;
    {
        Dc dc(recorder);
        dc.fillRect({0, 0, 100, 100}, Brush::solid(rgb(0, 0, 255)));
        dc.fillRect({20, 30, 60, 50}, Brush::solid(rgb(255, 0, 0)));
    }
    return recorder.writer().finish(screenMetrics(), std::nullopt, u"test\0\0");
}

QImage played(const Metafile& m, int width, int height, const Rect& dest)
{
    QImage image = whiteImage(width, height);
    Dc dc(image);
    EXPECT_TRUE(playEnhMetaFile(dc, m, dest));
    return image;
}

TEST(EmfTest, WrittenMetafilePlaysItsBoxOnTheExpectedPixels)
{
    const Metafile m = blueWithRedBox();
    ASSERT_TRUE(m);
    const QImage same = played(m, 120, 120, {0, 0, 100, 100});
    for (auto [x, y, c] : {std::tuple{20, 30, kRedColour},
                           {59, 49, kRedColour},
                           {60, 50, kBlueColour},
                           {19, 29, kBlueColour},
                           {0, 0, kBlueColour},
                           {99, 99, kBlueColour},
                           {100, 100, kWhiteColour}})
        EXPECT_EQ(pixel(same, x, y), c) << x << "," << y;
    // Twice the size: the frame maps onto the destination.
    const QImage doubled = played(m, 220, 220, {10, 10, 210, 210});
    for (auto [x, y, c] : {std::tuple{50, 70, kRedColour},
                           {129, 109, kRedColour},
                           {130, 110, kBlueColour},
                           {49, 69, kBlueColour},
                           {9, 9, kWhiteColour},
                           {210, 210, kWhiteColour}})
        EXPECT_EQ(pixel(doubled, x, y), c) << x << "," << y;
}

TEST(EmfTest, FrameGivesThePixelPositionAtTheScreenScale)
{
    EmfRecorder recorder;
    {
        Dc dc(recorder);
        dc.fillRect({0, 0, 100, 200}, Brush::solid(rgb(255, 0, 0)));
    }
    const Metafile m = recorder.writer().finish(screenMetrics(), std::nullopt, {});
    EXPECT_EQ(m.header().frame, (Rect{0, 0, 3125, 6250}));
    EXPECT_EQ(m.pixelSize(31.25f, 31.25f), (Size{100, 200}));
}

TEST(EmfTest, FileWithTheSignatureOpensDirectlyAndPlaysTheSame)
{
    const Metafile m = blueWithRedBox();
    const auto file = vantor::testing::prefix() / "box.emf";
    vantor::testing::writeFile(file, asString(bytesOf(m)));
    auto fake = std::make_shared<messages::FakeMessageService>();
    messages::ScopedMessageService scoped(fake);
    const Metafile loaded = LoadMetaFileAsEnh(file.string());
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(fake->records().empty());
    EXPECT_EQ(loaded.header().frame, m.header().frame);
    EXPECT_EQ(played(loaded, 100, 100, {0, 0, 100, 100}), played(m, 100, 100, {0, 0, 100, 100}));
}

// Records: type, size, payload.
std::vector<std::uint8_t> withRecords(const std::vector<std::uint8_t>& emf, const std::vector<std::uint8_t>& extra)
{
    // Inserted before the end record (the last 20 bytes).
    std::vector<std::uint8_t> out(emf.begin(), emf.end() - 20);
    out.insert(out.end(), extra.begin(), extra.end());
    out.insert(out.end(), emf.end() - 20, emf.end());
    return out;
}

std::vector<std::uint8_t> rawRecord(std::uint32_t type, std::uint32_t size, std::initializer_list<std::uint32_t> words)
{
    emf::ByteWriter w;
    w.u32(type);
    w.u32(size);
    for (std::uint32_t v : words)
        w.u32(v);
    return w.data();
}

TEST(EmfTest, DamagedRecordSizesCutTheRestOff)
{
    const auto good = bytesOf(blueWithRedBox());
    const std::size_t records = Metafile::fromBytes(good).recordCount();
    const struct {
        const char* name;
        std::vector<std::uint8_t> extra;
    } cases[] = {
        {"size 0", rawRecord(emf::EMR_SAVEDC, 0, {})},
        {"size 4", rawRecord(emf::EMR_SAVEDC, 4, {})},
        {"size not a multiple of 4", rawRecord(emf::EMR_SETMAPMODE, 10, {1, 0})},
        {"size past the end", rawRecord(emf::EMR_SETMAPMODE, 4000, {1})},
        {"size near 4 GiB", rawRecord(emf::EMR_SETMAPMODE, 0xFFFFFFF0u, {1})},
    };
    for (const auto& c : cases) {
        const Metafile m = Metafile::fromBytes(withRecords(good, c.extra));
        ASSERT_TRUE(m) << c.name;
        EXPECT_TRUE(m.truncated()) << c.name;
        EXPECT_EQ(m.recordCount(), records - 1) << c.name; // everything before the bad one, no end record
        QImage image = whiteImage(100, 100);
        Dc dc(image);
        EXPECT_TRUE(playEnhMetaFile(dc, m, {0, 0, 100, 100})) << c.name;
        EXPECT_EQ(pixel(image, 30, 40), kRedColour) << c.name;
    }
}

TEST(EmfTest, HeadersThatAreNoEnhancedMetafileGiveNone)
{
    auto good = bytesOf(blueWithRedBox());
    const auto patched = [&](std::size_t offset, std::uint32_t value) {
        auto b = good;
        for (int i = 0; i < 4; ++i)
            b.at(offset + std::size_t(i)) = std::uint8_t(value >> (8 * i));
        return b;
    };
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"40 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 40)},
        {"first record not a header", patched(0, 115)},
        {"header shorter than 88", patched(4, 84)},
        {"no signature", patched(40, 0x20202020)},
        {"zero reference device", patched(72, 0)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(Metafile::fromBytes(c.bytes)) << c.name;
}

// Under the sanitizer build this also shows that no record's box or point overflows an int.
TEST(EmfTest, OverflowingCountsAndOffsetsDrawNothingAndReadNothingOutside)
{
    const auto good = bytesOf(blueWithRedBox());
    std::vector<std::uint8_t> bad;
    const auto add = [&](const std::vector<std::uint8_t>& r) { bad.insert(bad.end(), r.begin(), r.end()); };
    add(rawRecord(emf::EMR_POLYGON, 36, {0, 0, 0, 0, 0x40000000u, 1, 1})); // count * 8 wraps in 32 bits
    add(rawRecord(emf::EMR_POLYPOLYGON16, 40, {0, 0, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 1}));
    add(rawRecord(emf::EMR_EXTTEXTOUTW, 76, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0x7FFFFFFFu, 0xFFFFFFF0u, 0, 0, 0, 0, 0, 0}));
    add(rawRecord(emf::EMR_STRETCHDIBITS, 80,
                  {0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 0xFFFFFFF0u, 40, 80, 0xFFFFFFFFu, 0, SRCCOPY, 10, 10}));
    add(rawRecord(emf::EMR_EXTSELECTCLIPRGN, 48, {0xFFFFFFF0u, RGN_COPY, 32, 1, 0x7FFFFFFFu, 16, 0, 0, 10, 10}));
    add(rawRecord(emf::EMR_SELECTOBJECT, 12, {0x7FFFFFFFu}));
    add(rawRecord(emf::EMR_CREATEPEN, 28, {0xFFFFFFFFu, 0, 5, 0, 0}));
    add(rawRecord(emf::EMR_RESTOREDC, 12, {0xFFFFF000u}));
    add(rawRecord(emf::EMR_SETWINDOWEXTEX, 16, {0, 0}));
    add(rawRecord(emf::EMR_SETMAPMODE, 12, {0x7FFFFFFFu}));
    // Boxes and points at the ends of the 32-bit range, whose sums and differences overflow an int,
    // drawn with the null pen and brush (stock objects 8 and 5) so that they leave the picture as it is.
    constexpr std::uint32_t kMin = 0x80000000u, kMax = 0x7FFFFFFFu;
    add(rawRecord(emf::EMR_SELECTOBJECT, 12, {emf::kStockObject | 8}));
    add(rawRecord(emf::EMR_SELECTOBJECT, 12, {emf::kStockObject | 5}));
    add(rawRecord(emf::EMR_MOVETOEX, 16, {kMax, kMax}));
    add(rawRecord(emf::EMR_ARCTO, 40, {kMin, kMin, kMax, kMax, kMax, 0, 0, kMin}));
    add(rawRecord(emf::EMR_ARCTO, 40, {kMax, kMax, kMin, kMin, kMin, kMax, kMax, kMin}));
    for (const std::uint32_t type : {emf::EMR_ARC, emf::EMR_CHORD, emf::EMR_PIE})
        add(rawRecord(type, 40, {kMin, kMin, kMax, kMax, kMax, 0, 0, kMin}));
    for (const std::uint32_t type : {emf::EMR_ELLIPSE, emf::EMR_RECTANGLE})
        add(rawRecord(type, 24, {kMax, kMax, kMin, kMin}));
    add(rawRecord(emf::EMR_ROUNDRECT, 32, {kMin, kMin, kMax, kMax, kMax, kMax}));
    // A font turned by the smallest int, and text that moves the current position on from the
    // largest x by advances of 2^31 - 1 (76 bytes of record, "WW" at 76, the advances at 80).
    add(rawRecord(emf::EMR_EXTCREATEFONTINDIRECTW, 104,
                  {1, 20, 0, kMin, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    add(rawRecord(emf::EMR_SELECTOBJECT, 12, {1}));
    add(rawRecord(emf::EMR_SETTEXTALIGN, 12, {TA_UPDATECP}));
    add(rawRecord(emf::EMR_MOVETOEX, 16, {kMax, 50}));
    add(rawRecord(emf::EMR_EXTTEXTOUTW, 88,
                  {0, 0, 0, 0, 1, 0, 0, 0, 50, 2, 76, 0, 0, 0, 0, 0, 80, 0x00570057u, kMax, kMax}));
    // A 2 x 2 bitmap whose source rectangle reaches 2^26 pixels to the left of it, into a 5 x 5
    // target at (90, 90): a copy of the whole rectangle would take 512 MB.
    add(rawRecord(emf::EMR_STRETCHDIBITS, 136,
                  {0,  0,   0,  0, 90,      90, 0xFC000001u, 0,           0x04000000u, 2,          80,
                   40, 120, 16, 0, SRCCOPY, 5,  5,           40,          2,           2,          1 | 24u << 16,
                   0,  0,   0,  0, 0,       0,  0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}));
    const Metafile m = Metafile::fromBytes(withRecords(good, bad));
    ASSERT_TRUE(m);
    EXPECT_FALSE(m.truncated());
    QImage image = whiteImage(100, 100);
    Dc dc(image);
    EXPECT_TRUE(playEnhMetaFile(dc, m, {0, 0, 100, 100}));
    EXPECT_EQ(pixel(image, 30, 40), kRedColour);
    EXPECT_EQ(dc.saveLevel(), 0);
    EXPECT_EQ(dc.getMapMode(), MM_TEXT);
}

// --- Clip paths and clip regions ---

// One record of 32-bit values, its size counted.
std::vector<std::uint8_t> intsRecord(std::uint32_t type, std::initializer_list<std::int32_t> values)
{
    emf::ByteWriter w;
    w.u32(type);
    w.u32(std::uint32_t(8 + 4 * values.size()));
    for (const std::int32_t v : values)
        w.i32(v);
    return w.data();
}

void append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& records)
{
    to.insert(to.end(), records.begin(), records.end());
}

// A path of one shape (EMR_ELLIPSE or EMR_RECTANGLE) selected as the clip with `mode`.
std::vector<std::uint8_t> clipPath(std::uint32_t shape, const Rect& box, int mode)
{
    std::vector<std::uint8_t> records = intsRecord(emf::EMR_BEGINPATH, {});
    append(records, intsRecord(shape, {box.left, box.top, box.right, box.bottom}));
    append(records, intsRecord(emf::EMR_ENDPATH, {}));
    append(records, intsRecord(emf::EMR_SELECTCLIPPATH, {mode}));
    return records;
}

// The blue picture with its red box, the records, then a black rectangle over the whole picture
// (the stock black brush and pen), played 1:1 into 100 x 100 pixels: black wherever the clip
// lets it through.
QImage filledThroughTheClip(const std::vector<std::uint8_t>& records)
{
    std::vector<std::uint8_t> extra = records;
    append(extra, intsRecord(emf::EMR_SELECTOBJECT, {std::int32_t(emf::kStockObject | 4)}));
    append(extra, intsRecord(emf::EMR_RECTANGLE, {0, 0, 100, 100}));
    return played(Metafile::fromBytes(withRecords(bytesOf(blueWithRedBox()), extra)), 100, 100, {0, 0, 100, 100});
}

const QColor kBlackColour(0, 0, 0);

// EXTSELECTCLIPRGN of the rectangles (reference-device pixels) with `mode`.
std::vector<std::uint8_t> clipRegionRecord(const std::vector<Rect>& rects, int mode)
{
    emf::ByteWriter region;
    region.u32(emf::EMR_EXTSELECTCLIPRGN);
    region.u32(std::uint32_t(16 + 32 + 16 * rects.size()));
    region.u32(std::uint32_t(32 + 16 * rects.size()));
    region.u32(std::uint32_t(mode));
    for (const std::uint32_t v :
         {32u, 1u, std::uint32_t(rects.size()), std::uint32_t(16 * rects.size()), 0u, 0u, 0u, 0u})
        region.u32(v);
    for (const Rect& r : rects)
        for (const int v : {r.left, r.top, r.right, r.bottom})
            region.i32(v);
    return region.data();
}

// SETWORLDTRANSFORM of (m11, m12, m21, m22, dx, dy).
std::vector<std::uint8_t> worldTransformRecord(std::initializer_list<float> values)
{
    emf::ByteWriter turn;
    turn.u32(emf::EMR_SETWORLDTRANSFORM);
    turn.u32(32);
    for (const float v : values)
        turn.f32(v);
    return turn.data();
}

struct ColourAt {
    int x, y;
    QColor colour;
};

// Points worked out from the circles: the circle in (20, 20)-(80, 80) has its centre at (50, 50)
// and radius 30; the one in (-131022, -65486)-(50, 65586) has its centre at (-65486, 50) and
// radius 65536, so over the picture its edge runs down x = 50 (within 0.1, and about a pixel for
// the flattened curve). Outside the clip the picture stays blue, or red in its box (20, 30)-(60, 50).
TEST(EmfTest, ClipPathsClipWhatFollows)
{
    const Rect inside{20, 20, 80, 80}, larger{-131022, -65486, 50, 65586};
    const struct {
        const char* name;
        std::vector<std::uint8_t> records;
        std::vector<ColourAt> spots;
    } cases[] = {
        {"a circle inside the picture",
         clipPath(emf::EMR_ELLIPSE, inside, RGN_COPY),
         {{50, 50, kBlackColour}, // the centre
          {50, 22, kBlackColour}, // 28 from it
          {22, 50, kBlackColour},
          {30, 40, kBlackColour}, // 22.4 from it, in the red box
          {50, 18, kBlueColour},  // 32 from it
          {25, 25, kBlueColour},  // 35.4
          {78, 78, kBlueColour},  // 39.6
          {59, 49, kBlackColour}, // 13.5, the box's last pixel
          {5, 95, kBlueColour}}},
        {"a circle far larger than the picture, across it",
         clipPath(emf::EMR_ELLIPSE, larger, RGN_COPY),
         {{45, 10, kBlackColour},
          {45, 90, kBlackColour},
          {0, 0, kBlackColour},
          {30, 40, kBlackColour},
          {55, 10, kBlueColour},
          {55, 45, kRedColour},
          {99, 99, kBlueColour}}},
        {"both, the second joined with RGN_AND",
         [&] {
             auto records = clipPath(emf::EMR_ELLIPSE, inside, RGN_COPY);
             append(records, clipPath(emf::EMR_ELLIPSE, larger, RGN_AND));
             return records;
         }(),
         {{30, 40, kBlackColour},
          {45, 70, kBlackColour},
          {55, 45, kRedColour},
          {60, 50, kBlueColour}, // in the first circle, right of the second's edge
          {25, 25, kBlueColour},
          {45, 5, kBlueColour}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = filledThroughTheClip(c.records);
        for (const ColourAt& spot : c.spots)
            EXPECT_EQ(pixel(image, spot.x, spot.y), spot.colour) << spot.x << "," << spot.y;
    }
}

// Clip shapes far larger than any device, once and a thousand times over (each further one joined
// with RGN_AND, which leaves the clip as it is), are built within the picture: in bounded time and
// memory, without Qt's leak of the edge table of a polygon over 100,000 rows (the sanitizer build
// checks for leaks). Each case's clip is worked out from its shape: the circle in (0, 0)-(2^16,
// 2^16) leaves out the picture at its corner (the pixel (99, 99) lies 46,200 from its centre,
// beyond its radius 32,768), one of the same size around the picture takes all of it, and so do
// shapes from INT_MIN to INT_MAX (kept within 2^26 pixels of the origin).
TEST(EmfTest, HugeClipShapesAreBuiltWithinThePicture)
{
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min(),
                           kMax = std::numeric_limits<std::int32_t>::max();
    const Rect everything{kMin, kMin, kMax, kMax};
    const std::vector<ColourAt> untouched = {{5, 5, kBlueColour}, {30, 40, kRedColour}, {75, 50, kBlueColour}};
    const std::vector<ColourAt> black = {{5, 5, kBlackColour}, {30, 40, kBlackColour}, {75, 50, kBlackColour}};
    const auto around = [](std::int32_t side) {
        return Rect{50 - side / 2, 50 - side / 2, 50 + side / 2, 50 + side / 2};
    };
    const struct {
        const char* name;
        std::uint32_t shape;
        Rect box;
        const std::vector<ColourAt>& spots;
    } paths[] = {
        {"circle in (0, 0)-(2^16, 2^16)", emf::EMR_ELLIPSE, {0, 0, 1 << 16, 1 << 16}, untouched},
        {"circle in (0, 0)-(2^17, 2^17)", emf::EMR_ELLIPSE, {0, 0, 1 << 17, 1 << 17}, untouched},
        {"circle of 2^16 around the picture", emf::EMR_ELLIPSE, around(1 << 16), black},
        {"circle of 2^17 around the picture", emf::EMR_ELLIPSE, around(1 << 17), black},
        {"ellipse from INT_MIN to INT_MAX", emf::EMR_ELLIPSE, everything, black},
        {"rectangle from INT_MIN to INT_MAX", emf::EMR_RECTANGLE, everything, black},
    };
    for (const auto& p : paths) {
        for (const int count : {1, 1000}) {
            SCOPED_TRACE(std::string(p.name) + " x " + std::to_string(count));
            std::vector<std::uint8_t> records;
            for (int i = 0; i < count; ++i)
                append(records, clipPath(p.shape, p.box, RGN_AND));
            const QImage image = filledThroughTheClip(records);
            for (const ColourAt& spot : p.spots)
                EXPECT_EQ(pixel(image, spot.x, spot.y), spot.colour) << spot.x << "," << spot.y;
        }
    }

    // A clip rectangle from INT_MIN to INT_MAX turned by 45 degrees: a square whose corners are
    // kept within 2^26 pixels, around the picture.
    {
        SCOPED_TRACE("turned clip rectangle");
        std::vector<std::uint8_t> records =
            worldTransformRecord({0.70710678f, 0.70710678f, -0.70710678f, 0.70710678f, 0.0f, 0.0f});
        append(records, intsRecord(emf::EMR_INTERSECTCLIPRECT, {kMin, kMin, kMax, kMax}));
        append(records, intsRecord(emf::EMR_MODIFYWORLDTRANSFORM, {0, 0, 0, 0, 0, 0, MWT_IDENTITY}));
        const QImage image = filledThroughTheClip(records);
        for (const ColourAt& spot : black)
            EXPECT_EQ(pixel(image, spot.x, spot.y), spot.colour) << spot.x << "," << spot.y;
    }

    // A region of 60,100 rectangles: one a row over the picture's left half (x 0 .. 49), the rest
    // scattered far outside it, in no order.
    {
        SCOPED_TRACE("region of 60,100 rectangles");
        std::vector<Rect> rects;
        for (int i = 0; i < 60000; ++i)
            rects.push_back({1000 + (i * 7919) % 60000, -5000 - (i * 3571) % 60000, 1003 + (i * 7919) % 60000,
                             -4998 - (i * 3571) % 60000});
        for (int y = 99; y >= 0; --y)
            rects.push_back({0, y, 50, y + 1});
        const QImage image = filledThroughTheClip(clipRegionRecord(rects, RGN_COPY));
        for (const ColourAt& spot : std::vector<ColourAt>{{5, 5, kBlackColour},
                                                          {30, 40, kBlackColour},
                                                          {49, 99, kBlackColour},
                                                          {50, 0, kBlueColour},
                                                          {75, 50, kBlueColour},
                                                          {55, 45, kRedColour}})
            EXPECT_EQ(pixel(image, spot.x, spot.y), spot.colour) << spot.x << "," << spot.y;
    }
}

// A clip moved after it was made keeps what lay outside the picture: the move brings it in. Worked
// by hand on the 100 x 100 picture (blue, the red box (20, 30)-(60, 50)), each clip then filled
// black; "all" is every pixel black.
// - the region (-100, 0)-(50, 100) moved by (50, 0) is (-50, 0)-(100, 100): all;
// - (-300, 20)-(-200, 60), wholly outside, moved by (250, 0) is (-50, 20)-(50, 60): x 0 .. 49 of
//   rows 20 .. 59;
// - the same as a clip path, and a clip path of the triangle (-150000, -150000), (150000,
//   -150000), (0, 150000) around the picture, moved by (50, 0): all;
// - INTERSECTCLIPRECT (0, 0)-(100, 150) under the turn (x, y) -> (100 - y, x) is the device's
//   (-50, 0)-(100, 100); turned back and moved by (50, 0): all;
// - a region moved out by 1000 (or 2^26) and back is itself: (0, 0)-(50, 100);
// - SAVEDC, a move off the picture, RESTOREDC: the region as saved, whose move by (50, 0) then
//   takes all; a move inside a saved level is undone by RESTOREDC: the region then moved by
//   (25, 0) is (-75, 0)-(75, 100), black x 0 .. 74;
// - a clip path of (-100, 0)-(50, 100) with 100 rectangles added one by one (2 x 2 at x 60 .. 96),
//   moved by (50, 0): all;
// - a clip path of (-100, 0)-(100, 100) less 100 pixels taken one by one at x = -40 + 3i, rows 0,
//   10, .. 90, moved by (50, 0): all but the pixels at x = 10 + 3i on those rows;
// - the first clip path with 100 clip paths of the same rectangles added one by one, moved: all;
// - a clip path of (-400, 0)-(50, 100), five times the picture's area, with 65 triangles added one
//   by one as clip paths, moved by (50, 0): (-350, 0)-(100, 100), all.
TEST(EmfTest, MovedClipsBringInWhatLayOutsideThePicture)
{
    const std::vector<ColourAt> all = {{0, 0, kBlackColour},   {49, 99, kBlackColour}, {50, 0, kBlackColour},
                                       {99, 99, kBlackColour}, {30, 40, kBlackColour}, {75, 50, kBlackColour}};
    const std::vector<ColourAt> leftHalf = {{0, 0, kBlackColour}, {49, 99, kBlackColour}, {30, 40, kBlackColour},
                                            {50, 0, kBlueColour}, {55, 45, kRedColour},   {99, 99, kBlueColour}};
    const std::vector<ColourAt> band = {{0, 20, kBlackColour}, {49, 59, kBlackColour}, {30, 40, kBlackColour},
                                        {0, 19, kBlueColour},  {0, 60, kBlueColour},   {50, 20, kBlueColour},
                                        {55, 45, kRedColour}};
    const std::vector<ColourAt> threeQuarters = {{0, 0, kBlackColour},
                                                 {74, 99, kBlackColour},
                                                 {55, 45, kBlackColour},
                                                 {75, 0, kBlueColour},
                                                 {99, 50, kBlueColour}};
    const auto offset = [](int dx, int dy) { return intsRecord(emf::EMR_OFFSETCLIPRGN, {dx, dy}); };
    const auto join = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
        std::vector<std::uint8_t> records;
        for (const auto& part : parts)
            append(records, part);
        return records;
    };
    const auto triangle = [] {
        std::vector<std::uint8_t> records = intsRecord(emf::EMR_BEGINPATH, {});
        append(records, intsRecord(emf::EMR_POLYGON, {0, 0, 0, 0, 3, -150000, -150000, 150000, -150000, 0, 150000}));
        append(records, intsRecord(emf::EMR_ENDPATH, {}));
        append(records, intsRecord(emf::EMR_SELECTCLIPPATH, {RGN_COPY}));
        return records;
    };
    const auto left = clipRegionRecord({{-100, 0, 50, 100}}, RGN_COPY);
    std::vector<std::uint8_t> added = clipPath(emf::EMR_RECTANGLE, {-100, 0, 50, 100}, RGN_COPY);
    std::vector<std::uint8_t> taken = clipPath(emf::EMR_RECTANGLE, {-100, 0, 100, 100}, RGN_COPY);
    std::vector<std::uint8_t> paths = clipPath(emf::EMR_RECTANGLE, {-100, 0, 50, 100}, RGN_COPY);
    for (int i = 0; i < 100; ++i) {
        const int x = i % 10, y = i / 10 * 10;
        append(added, clipRegionRecord({{60 + 4 * x, y, 62 + 4 * x, y + 2}}, RGN_OR));
        append(paths, clipPath(emf::EMR_RECTANGLE, {60 + 4 * x, y, 62 + 4 * x, y + 2}, RGN_OR));
        append(taken, clipRegionRecord({{-40 + 3 * x, y, -39 + 3 * x, y + 1}}, RGN_DIFF));
    }
    std::vector<std::uint8_t> farTriangles = clipPath(emf::EMR_RECTANGLE, {-400, 0, 50, 100}, RGN_COPY);
    for (int i = 0; i < 65; ++i) {
        const int x = 60 + i % 8 * 5, y = i / 8 * 10;
        append(farTriangles, intsRecord(emf::EMR_BEGINPATH, {}));
        append(farTriangles, intsRecord(emf::EMR_POLYGON, {0, 0, 0, 0, 3, x, y, x + 4, y, x + 2, y + 4}));
        append(farTriangles, intsRecord(emf::EMR_ENDPATH, {}));
        append(farTriangles, intsRecord(emf::EMR_SELECTCLIPPATH, {RGN_OR}));
    }
    const std::vector<ColourAt> holes = {{0, 0, kBlackColour},  {10, 0, kBlueColour},   {11, 0, kBlackColour},
                                         {37, 90, kBlueColour}, {37, 91, kBlackColour}, {99, 99, kBlackColour}};
    const struct {
        const char* name;
        std::vector<std::uint8_t> records;
        const std::vector<ColourAt>& spots;
    } cases[] = {
        {"region half outside", join({left, offset(50, 0)}), all},
        {"region wholly outside", join({clipRegionRecord({{-300, 20, -200, 60}}, RGN_COPY), offset(250, 0)}), band},
        {"clip path half outside", join({clipPath(emf::EMR_RECTANGLE, {-100, 0, 50, 100}, RGN_COPY), offset(50, 0)}),
         all},
        {"clip path around the picture", join({triangle(), offset(50, 0)}), all},
        {"turned clip rectangle",
         join({worldTransformRecord({0, 1, -1, 0, 100, 0}), intsRecord(emf::EMR_INTERSECTCLIPRECT, {0, 0, 100, 150}),
               intsRecord(emf::EMR_MODIFYWORLDTRANSFORM, {0, 0, 0, 0, 0, 0, MWT_IDENTITY}), offset(50, 0)}),
         all},
        {"out by 1000 and back",
         join({clipRegionRecord({{0, 0, 50, 100}}, RGN_COPY), offset(-1000, 0), offset(1000, 0)}), leftHalf},
        {"out by 2^26 and back",
         join({clipRegionRecord({{0, 0, 50, 100}}, RGN_COPY), offset(0, 1 << 26), offset(0, -(1 << 26))}), leftHalf},
        {"saved, moved off, restored",
         join({left, intsRecord(emf::EMR_SAVEDC, {}), offset(-200, 0), intsRecord(emf::EMR_RESTOREDC, {-1}),
               offset(50, 0)}),
         all},
        {"moved in a saved level, restored and moved",
         join({left, intsRecord(emf::EMR_SAVEDC, {}), offset(50, 0), intsRecord(emf::EMR_RESTOREDC, {-1}),
               offset(25, 0)}),
         threeQuarters},
        {"clip path and 100 rectangles added, moved", join({added, offset(50, 0)}), all},
        {"clip path less 100 pixels, moved", join({taken, offset(50, 0)}), holes},
        {"clip path and 100 clip paths added, moved", join({paths, offset(50, 0)}), all},
        {"clip path far out and 65 triangles added, moved", join({farTriangles, offset(50, 0)}), all},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = filledThroughTheClip(c.records);
        for (const ColourAt& spot : c.spots)
            EXPECT_EQ(pixel(image, spot.x, spot.y), spot.colour) << spot.x << "," << spot.y;
    }
}

// A square picture of `side` pixels at the tests' screen (one reference-device unit a pixel),
// drawn by `draw`, then the stock black brush and pen filling it through the clip.
Metafile squareFilledThroughTheClip(int side, const std::function<void(EmfWriter&)>& draw)
{
    EmfWriter w;
    draw(w);
    w.selectObject(emf::kStockObject | 4);
    w.rectangle({0, 0, side, side});
    return w.finish(screenMetrics(), Rect{0, 0, side * 3125 / 100, side * 3125 / 100}, {});
}

// How many pixels of a square picture played 1:1 differ from `black` (black where it holds,
// white elsewhere).
int wrongPixels(const Metafile& m, int side, const std::function<bool(int x, int y)>& black)
{
    QImage image = whiteImage(side, side);
    {
        Dc dc(image);
        EXPECT_TRUE(playEnhMetaFile(dc, m, {0, 0, side, side}));
    }
    int wrong = 0;
    for (int y = 0; y < side; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < side; ++x)
            wrong += (row[x] & 0xFFFFFF) != (black(x, y) ? 0u : 0xFFFFFFu);
    }
    return wrong;
}

// Clips whose regions hold a band a row over a picture of 4096 rows. Qt's raster engine sizes its
// span table as rows times rectangles in an int: 2048 x 1,200,128 overflows it, 4096 x 409,600 asks
// for 27 GB, and the engine wrote past what it got. Every pixel comes out as the clip says:
// - a region of 2 x 1 rectangles at x = 3k (k < 586) on each of the first 2048 rows: black where
//   x < 1758 and x mod 3 is 0 or 1 on those rows;
// - a clip path of 130 parallelograms (4i, 0), (4i + 2, 0), (4i + 2 + 4096, 4096), (4i + 4096, 4096),
//   slanted a pixel a row: row y holds x = 4i + y and 4i + y + 1, so black where d = x - y lies in
//   0 .. 519 with d mod 4 < 2;
// - a clip path of one zigzag of 200 points between the top and bottom rows, closed from the last
//   point at the bottom right back to the top left: its pixels are those of Qt's own polygon region.
TEST(EmfTest, ClipsTooComplexForQtToHoldWholeClipEveryPixel)
{
    constexpr int kSide = 4096;
    {
        SCOPED_TRACE("region of 1,200,128 rectangles");
        std::vector<Rect> rects;
        for (int y = 0; y < 2048; ++y)
            for (int k = 0; k < 586; ++k)
                rects.push_back({3 * k, y, 3 * k + 2, y + 1});
        const Metafile m = squareFilledThroughTheClip(kSide, [&](EmfWriter& w) { w.selectClipRects(rects, RGN_COPY); });
        EXPECT_EQ(wrongPixels(m, kSide, [](int x, int y) { return y < 2048 && x < 1758 && x % 3 != 2; }), 0);
    }
    {
        SCOPED_TRACE("clip path of 130 slanted strips");
        const Metafile m = squareFilledThroughTheClip(kSide, [&](EmfWriter& w) {
            w.recordInts(emf::EMR_BEGINPATH, {});
            for (int i = 0; i < 130; ++i) {
                const Point strip[] = {{4 * i, 0}, {4 * i + 2, 0}, {4 * i + 2 + kSide, kSide}, {4 * i + kSide, kSide}};
                w.poly(emf::EMR_POLYGON, strip);
            }
            w.recordInts(emf::EMR_ENDPATH, {});
            w.recordInts(emf::EMR_SELECTCLIPPATH, {RGN_COPY});
        });
        EXPECT_EQ(wrongPixels(m, kSide,
                              [](int x, int y) {
                                  const int d = x - y;
                                  return d >= 0 && d < 520 && d % 4 < 2;
                              }),
                  0);
    }
    {
        SCOPED_TRACE("clip path of a zigzag of 200 points");
        std::vector<Point> zigzag;
        QPolygon polygon;
        for (int i = 0; i < 200; ++i) {
            zigzag.push_back({i * (kSide - 1) / 199, i % 2 ? kSide - 1 : 0});
            polygon << QPoint(zigzag.back().x, zigzag.back().y);
        }
        const QRegion qtRegion(polygon, Qt::OddEvenFill);
        const Metafile m = squareFilledThroughTheClip(kSide, [&](EmfWriter& w) {
            w.recordInts(emf::EMR_BEGINPATH, {});
            w.poly(emf::EMR_POLYGON, zigzag);
            w.recordInts(emf::EMR_ENDPATH, {});
            w.recordInts(emf::EMR_SELECTCLIPPATH, {RGN_COPY});
        });
        EXPECT_GT(qtRegion.rectCount(), 400000);
        std::vector<bool> inside(std::size_t(kSide) * kSide);
        for (const QRect& r : qtRegion)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    inside[std::size_t(y) * kSide + std::size_t(x)] = true;
        EXPECT_EQ(
            wrongPixels(m, kSide, [&](int x, int y) { return bool(inside[std::size_t(y) * kSide + std::size_t(x)]); }),
            0);
    }
}

// A 16 x 16 8-bit bitmap whose colour table holds two colours (red, green) and whose pixels are
// the indexes 0 to 255 row by row (bottom row first), stretched 1:1 to (60, 20): indexes past the
// table are black, never colours read from the memory after it.
TEST(EmfTest, IndexesPastABitmapsColourTableAreBlack)
{
    const auto good = bytesOf(blueWithRedBox());
    auto record = rawRecord(emf::EMR_STRETCHDIBITS, 384, {0,           0,          0,  0,
                                                          60,          20,         0,  0,
                                                          16,          16,         80, 48,
                                                          128,         256,        0,  SRCCOPY,
                                                          16,          16, // the record
                                                          40,          16,         16, 1 | 8u << 16,
                                                          0,           0,          0,  0,
                                                          2,           0,             // the header
                                                          0x00FF0000u, 0x0000FF00u}); // red, green
    for (int index = 0; index < 256; ++index)
        record.push_back(std::uint8_t(index));
    const QImage image = played(Metafile::fromBytes(withRecords(good, record)), 100, 100, {0, 0, 100, 100});
    int wrong = 0;
    for (int index = 0; index < 256; ++index) {
        const QColor expected = index == 0 ? kRedColour : index == 1 ? QColor(0, 255, 0) : QColor(0, 0, 0);
        wrong += pixel(image, 60 + index % 16, 20 + 15 - index / 16) != expected;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(EmfTest, NestedSavesAndManyObjectsAreBoundedAndLeaveTheCallerAsItWas)
{
    const auto good = bytesOf(blueWithRedBox());
    std::vector<std::uint8_t> many;
    const auto add = [&](const std::vector<std::uint8_t>& r) { many.insert(many.end(), r.begin(), r.end()); };
    for (int i = 0; i < 1000; ++i)
        add(rawRecord(emf::EMR_SAVEDC, 8, {}));
    add(rawRecord(emf::EMR_SETMAPMODE, 12, {MM_LOMETRIC}));
    for (std::uint32_t i = 0; i < 1000000; ++i)
        add(rawRecord(emf::EMR_CREATEBRUSHINDIRECT, 24, {1 + i % 70000, BS_SOLID, 0x00FF00, 0}));
    add(rawRecord(emf::EMR_RESTOREDC, 12, {std::uint32_t(-1000)}));
    const Metafile m = Metafile::fromBytes(withRecords(good, many));
    ASSERT_TRUE(m);
    QImage image = whiteImage(100, 100);
    Dc dc(image);
    dc.setWindowOrg(3, 4);
    EXPECT_TRUE(playEnhMetaFile(dc, m, {3, 4, 103, 104}));
    EXPECT_EQ(dc.saveLevel(), 0);
    EXPECT_EQ(dc.getWindowOrg(), (Point{3, 4}));
    EXPECT_EQ(pixel(image, 30, 40), kRedColour);
}

TEST(EmfTest, SkippedRecordTypesGetOneNoteEach)
{
    const auto good = bytesOf(blueWithRedBox());
    std::vector<std::uint8_t> extra;
    for (int i = 0; i < 3; ++i) {
        const auto r = rawRecord(emf::EMR_POLYDRAW, 12, {0});
        extra.insert(extra.end(), r.begin(), r.end());
    }
    const Metafile m = Metafile::fromBytes(withRecords(good, extra));
    std::vector<std::string> notes;
    const DiagnosticSink previous = setDiagnosticSink([&](std::string_view line) { notes.emplace_back(line); });
    Dc dc;
    PlayReport report;
    playEnhMetaFile(dc, m, {0, 0, 100, 100}, &report, "pic.emf");
    setDiagnosticSink(previous);
    EXPECT_EQ(report.skipped, (std::map<std::uint32_t, int>{{emf::EMR_POLYDRAW, 3}}));
    EXPECT_EQ(notes, (std::vector<std::string>{"pic.emf: EMF record type 56 skipped (3 records)"}));
}

// A pie, a chord and an arc from the east (90, 50) to the north (50, 10) of the circle in
// (10, 10)-(90, 90), after SetArcDirection: counter-clockwise (the default) is the upper-right
// quarter, clockwise the other three quarters. The shapes fill with the white stock brush over the
// blue picture; the arc (and ArcTo) is a black line through the west (10, 50) only when clockwise.
TEST(EmfTest, ArcsFollowTheArcDirection)
{
    const auto good = bytesOf(blueWithRedBox());
    const std::uint32_t box[] = {10, 10, 90, 90}, east[] = {90, 50}, north[] = {50, 10};
    auto shape = [&](std::uint32_t type) {
        return rawRecord(type, 40, {box[0], box[1], box[2], box[3], east[0], east[1], north[0], north[1]});
    };
    // The darkest channel's brightest value near (x, y): below 40 only where the black pen drew.
    auto darkest = [](const QImage& image, int x, int y) {
        int value = 255;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QRgb c = image.pixel(x + dx, y + dy);
                value = std::min(value, std::max({qRed(c), qGreen(c), qBlue(c)}));
            }
        return value;
    };
    for (const std::uint32_t direction : {0u, 1u, 2u}) {
        SCOPED_TRACE(direction);
        const bool clockwise = direction == 2;
        std::vector<std::uint8_t> prefix;
        if (direction != 0)
            prefix = rawRecord(emf::EMR_SETARCDIRECTION, 12, {direction});
        for (const std::uint32_t type : {std::uint32_t(emf::EMR_PIE), std::uint32_t(emf::EMR_CHORD)}) {
            auto extra = prefix;
            const auto record = shape(type);
            extra.insert(extra.end(), record.begin(), record.end());
            const QImage image = played(Metafile::fromBytes(withRecords(good, extra)), 100, 100, {0, 0, 100, 100});
            // Inside the upper-right quarter (beyond the chord from east to north), and in the lower left.
            EXPECT_EQ(image.pixel(80, 25) == qRgb(255, 255, 255), !clockwise) << type;
            EXPECT_EQ(image.pixel(30, 70) == qRgb(255, 255, 255), clockwise) << type;
        }
        auto arc = prefix;
        const auto record = shape(emf::EMR_ARC);
        arc.insert(arc.end(), record.begin(), record.end());
        const QImage arcImage = played(Metafile::fromBytes(withRecords(good, arc)), 100, 100, {0, 0, 100, 100});
        EXPECT_EQ(darkest(arcImage, 10, 50) < 40, clockwise);
        EXPECT_EQ(darkest(arcImage, 78, 22) < 40, !clockwise); // on the upper-right quarter

        // ArcTo from (50, 50): a line to the east point, the arc, and the position left at the north
        // point, from which a line goes to (50, 50) again.
        auto arcTo = prefix;
        for (const auto& r : {rawRecord(emf::EMR_MOVETOEX, 16, {50, 50}), shape(emf::EMR_ARCTO),
                              rawRecord(emf::EMR_LINETO, 16, {50, 50})})
            arcTo.insert(arcTo.end(), r.begin(), r.end());
        PlayReport report;
        QImage arcToImage = whiteImage(100, 100);
        {
            Dc dc(arcToImage);
            playEnhMetaFile(dc, Metafile::fromBytes(withRecords(good, arcTo)), {0, 0, 100, 100}, &report);
        }
        EXPECT_TRUE(report.skipped.empty());
        EXPECT_LT(darkest(arcToImage, 70, 50), 40); // the line to the start
        EXPECT_LT(darkest(arcToImage, 50, 30), 40); // the line back from the end
        EXPECT_EQ(darkest(arcToImage, 10, 50) < 40, clockwise);
    }
}

// ArcTo on the ellipse in (10, 30)-(90, 70), from (50, 50) with radials through (90, 10) and
// (10, 10), 45 and 135 degrees up. Worked out by hand: the radial (dx, dy) meets the ellipse of
// half-axes 40 and 20 at k = 1 / sqrt(dx^2 / 40^2 + dy^2 / 20^2), here (67.9, 32.1) and (32.1,
// 32.1). The line runs there, the arc over the top to the other end, and the line from the
// position left there back to (50, 50); the ellipse's point at 30 degrees, (76.2, 34.9), lies
// beyond the arc's start, though the arc of parameters 45 to 135 degrees would pass it.
TEST(EmfTest, ArcToJoinsItsLinesWhereTheRadialsMeetAnEllipse)
{
    const auto good = bytesOf(blueWithRedBox());
    std::vector<std::uint8_t> records;
    for (const auto& r :
         {rawRecord(emf::EMR_MOVETOEX, 16, {50, 50}), rawRecord(emf::EMR_ARCTO, 40, {10, 30, 90, 70, 90, 10, 10, 10}),
          rawRecord(emf::EMR_LINETO, 16, {50, 50})})
        records.insert(records.end(), r.begin(), r.end());
    const QImage image = played(Metafile::fromBytes(withRecords(good, records)), 100, 100, {0, 0, 100, 100});
    // Black within one pixel of (x, y): every channel below 40 (the picture is blue and red).
    auto black = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QRgb c = image.pixel(x + dx, y + dy);
                if (std::max({qRed(c), qGreen(c), qBlue(c)}) < 40)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(black(59, 41));  // the line to the start
    EXPECT_TRUE(black(68, 32));  // where it meets the arc
    EXPECT_TRUE(black(50, 30));  // the arc's top
    EXPECT_TRUE(black(32, 32));  // the arc's end
    EXPECT_TRUE(black(41, 41));  // the line back
    EXPECT_FALSE(black(76, 35)); // the ellipse beyond the start
    EXPECT_FALSE(black(24, 35)); // and beyond the end
    EXPECT_FALSE(black(50, 70)); // its bottom
}

// A pen mix mode other than copy (here R2_XORPEN) is drawn as copy, with one note.
TEST(EmfTest, PenModesDrawnAsCopyGetANote)
{
    const auto good = bytesOf(blueWithRedBox());
    auto extra = rawRecord(emf::EMR_SETROP2, 12, {7});
    const auto copy = rawRecord(emf::EMR_SETROP2, 12, {13});
    extra.insert(extra.end(), copy.begin(), copy.end());
    const Metafile m = Metafile::fromBytes(withRecords(good, extra));
    std::vector<std::string> notes;
    const DiagnosticSink previous = setDiagnosticSink([&](std::string_view line) { notes.emplace_back(line); });
    Dc dc;
    PlayReport report;
    playEnhMetaFile(dc, m, {0, 0, 100, 100}, &report, "pic.emf");
    setDiagnosticSink(previous);
    EXPECT_EQ(notes, (std::vector<std::string>{"pic.emf: pen mix mode 7 drawn as copy (1 record)"}));
}

// --- Windows metafiles ---

// Builds a Windows metafile: 16-bit parameter words per record.
class WmfBuilder {
public:
    void rec(std::uint16_t function, std::initializer_list<int> params)
    {
        m_body.u32(std::uint32_t(3 + params.size()));
        m_body.u16(function);
        for (int p : params)
            m_body.u16(std::uint16_t(p));
        ++m_records;
    }
    std::vector<std::uint8_t> plain(std::uint32_t sizeWords = 0)
    {
        emf::ByteWriter w;
        const std::uint32_t words = std::uint32_t(9 + m_body.size() / 2 + 3);
        w.u16(1), w.u16(9), w.u16(0x300);
        w.u32(sizeWords ? sizeWords : words);
        w.u16(4), w.u32(16), w.u16(0);
        w.bytes(m_body.data());
        w.u32(3), w.u16(0);
        return w.data();
    }
    std::vector<std::uint8_t> placeable(Rect box, int unitsPerInch)
    {
        const auto bits = plain();
        emf::ByteWriter w;
        w.u32(kPlaceableKey), w.u16(0);
        w.u16(std::uint16_t(box.left)), w.u16(std::uint16_t(box.top)), w.u16(std::uint16_t(box.right)),
            w.u16(std::uint16_t(box.bottom));
        w.u16(std::uint16_t(unitsPerInch)), w.u32(0), w.u16(0);
        w.bytes(bits);
        return w.data();
    }

private:
    emf::ByteWriter m_body;
    int m_records = 0;
};

constexpr std::uint16_t META_SETMAPMODE = 0x0103, META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C,
                        META_RECTANGLE = 0x041B, META_CREATEPENINDIRECT = 0x02FA, META_CREATEBRUSHINDIRECT = 0x02FC,
                        META_SELECTOBJECT = 0x012D, META_DELETEOBJECT = 0x01F0;

Rect loadedFrame(const std::vector<std::uint8_t>& bytes, const char* name)
{
    const auto file = vantor::testing::prefix() / name;
    vantor::testing::writeFile(file, asString(bytes));
    const LoadedMetafile loaded = loadMetafileFile(file.string());
    EXPECT_TRUE(loaded.metafile) << name;
    return loaded.metafile ? loaded.metafile.header().frame : Rect{};
}

TEST(WmfTest, SizesComeFromTheFileNeverFromTheScreen)
{
    for (const char* screen : {"320x240mm@1024x768", "500x300mm@1920x1080"}) {
        ::setenv("VANTOR_SCREEN", screen, 1);
        WmfBuilder placeable;
        placeable.rec(META_RECTANGLE, {1440, 2880, 0, 0});
        EXPECT_EQ(loadedFrame(placeable.placeable({0, 0, 2880, 1440}, 1440), "p.wmf"), (Rect{0, 0, 5080, 2540}));

        WmfBuilder anisotropic;
        anisotropic.rec(META_SETMAPMODE, {MM_ANISOTROPIC});
        anisotropic.rec(META_SETWINDOWORG, {0, 0});
        anisotropic.rec(META_SETWINDOWEXT, {720, 1440});
        anisotropic.rec(META_RECTANGLE, {700, 1400, 10, 10});
        EXPECT_EQ(loadedFrame(anisotropic.plain(), "a.wmf"), (Rect{0, 0, 2540, 1270}));

        WmfBuilder metric; // tenths of a millimetre, y up; no window extent: the drawing's bounds
        metric.rec(META_SETMAPMODE, {MM_LOMETRIC});
        metric.rec(META_RECTANGLE, {-500, 1000, 0, 0});
        EXPECT_EQ(loadedFrame(metric.plain(), "m.wmf"), (Rect{0, 0, 10000, 5000}));

        WmfBuilder bounds; // no window extent, no mapping mode: the bounds at 1440 units per inch
        bounds.rec(META_RECTANGLE, {1540, 1540, 100, 100});
        EXPECT_EQ(loadedFrame(bounds.plain(), "b.wmf"), (Rect{0, 0, 2540, 2540}));
    }
    ::setenv("VANTOR_SCREEN", "320x240mm@1024x768", 1);
}

TEST(WmfTest, ObjectsTakeTheLowestFreeSlotAndBadIndexesAreIgnored)
{
    WmfBuilder b;
    b.rec(META_SETMAPMODE, {MM_ANISOTROPIC});
    b.rec(META_SETWINDOWEXT, {100, 100});
    b.rec(META_CREATEPENINDIRECT, {PS_NULL, 0, 0, 0, 0});         // slot 0
    b.rec(META_CREATEBRUSHINDIRECT, {BS_SOLID, 0xFF00, 0x00, 0}); // slot 1: green
    b.rec(META_DELETEOBJECT, {0});
    b.rec(META_CREATEBRUSHINDIRECT, {BS_SOLID, 0x00FF, 0x00, 0}); // slot 0 again: red
    b.rec(META_CREATEPENINDIRECT, {PS_NULL, 0, 0, 0, 0});         // slot 2
    b.rec(META_SELECTOBJECT, {2});
    b.rec(META_SELECTOBJECT, {0});
    b.rec(META_SELECTOBJECT, {99}); // beyond the table
    b.rec(META_SELECTOBJECT, {0x7FFF});
    b.rec(META_DELETEOBJECT, {5000});
    b.rec(META_RECTANGLE, {100, 100, 0, 0});
    const WmfConversion c = convertWmf(b.plain(), std::nullopt);
    ASSERT_TRUE(c.metafile);
    const QImage image = played(c.metafile, 50, 50, {0, 0, 50, 50});
    EXPECT_EQ(pixel(image, 25, 25), kRedColour);
}

// Window origin offsets add up over the records: 70000 of 32767 units pass 2^31 on each axis,
// which the conversion keeps within an int (the sanitizer build shows it). What was drawn before
// them stays; a box drawn after them lies far outside the picture.
TEST(WmfTest, WindowOriginOffsetsAddingUpPastAnIntStayBounded)
{
    constexpr std::uint16_t META_OFFSETWINDOWORG = 0x020F;
    WmfBuilder b;
    b.rec(META_SETMAPMODE, {MM_ANISOTROPIC});
    b.rec(META_SETWINDOWEXT, {100, 100});
    b.rec(META_CREATEBRUSHINDIRECT, {BS_SOLID, 0x00FF, 0x00, 0}); // red
    b.rec(META_SELECTOBJECT, {0});
    b.rec(META_RECTANGLE, {50, 50, 0, 0});
    for (int i = 0; i < 70000; ++i)
        b.rec(META_OFFSETWINDOWORG, {32767, 32767});
    b.rec(META_CREATEBRUSHINDIRECT, {BS_SOLID, 0xFF00, 0x00, 0}); // green
    b.rec(META_SELECTOBJECT, {1});
    b.rec(META_RECTANGLE, {100, 100, 0, 0});
    const WmfConversion c = convertWmf(b.plain(), std::nullopt);
    ASSERT_TRUE(c.metafile);
    const QImage image = played(c.metafile, 100, 100, {0, 0, 100, 100});
    EXPECT_EQ(pixel(image, 25, 25), kRedColour);
    EXPECT_EQ(pixel(image, 75, 75), kWhiteColour);
}

// An arc, a chord and a pie in the box (100, 50)-(500, 150), whose radials run from its centre
// (300, 100) through (473, 0) and (127, 0), 30 and 150 degrees up from the x axis. Worked out by
// hand: a radial (dx, dy) meets the ellipse of half-axes 200 and 50 at k = 1 / sqrt(dx^2 / 200^2 +
// dy^2 / 50^2) times its length, here (379.4, 54.1) and (220.6, 54.1), so the shapes keep to the
// top of the ellipse between them; the point at parameter 30 degrees, (473.2, 75), is not an end.
// Played 1:1 onto 600 x 200 pixels with a black pen and brush.
TEST(WmfTest, EllipticArcsEndWhereTheirRadialsMeetTheEllipse)
{
    constexpr std::uint16_t META_ARC = 0x0817, META_PIE = 0x081A, META_CHORD = 0x0830;
    struct Spot {
        int x, y;
        bool inked;
    };
    struct ShapeCase {
        const char* name;
        std::uint16_t function;
        std::vector<Spot> spots;
    };
    const ShapeCase cases[] = {
        // The wedge above both radials: at x = 360 the 30-degree radial is at y 65.4, the ellipse
        // at 52.3; (400, 62) lies at 20.8 degrees, inside the ellipse and below the wedge.
        {"pie",
         META_PIE,
         {{300, 70, true},
          {360, 60, true},
          {240, 60, true},
          {360, 72, false},
          {240, 72, false},
          {400, 62, false},
          {200, 62, false},
          {300, 120, false}}},
        // The cap above the chord y = 54.1, up to the ellipse's top at y 50.
        {"chord", META_CHORD, {{300, 52, true}, {300, 60, false}, {400, 62, false}, {200, 62, false}}},
        // The line on the ellipse over its top; at 20 degrees, (413.2, 58.8), and at 160 degrees,
        // (186.8, 58.8), and at the bottom it draws nothing.
        {"arc",
         META_ARC,
         {{300, 50, true}, {350, 52, true}, {250, 52, true}, {413, 59, false}, {187, 59, false}, {300, 150, false}}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        WmfBuilder b;
        b.rec(META_SETMAPMODE, {MM_ANISOTROPIC});
        b.rec(META_SETWINDOWORG, {0, 0});
        b.rec(META_SETWINDOWEXT, {200, 600});
        b.rec(META_CREATEBRUSHINDIRECT, {BS_SOLID, 0, 0, 0}); // black
        b.rec(META_SELECTOBJECT, {0});
        // Parameters last to first: the end radial's point, the start's, then the box.
        b.rec(c.function, {0, 127, 0, 473, 150, 500, 50, 100});
        const WmfConversion conversion = convertWmf(b.plain(), std::nullopt);
        ASSERT_TRUE(conversion.metafile);
        const QImage image = played(conversion.metafile, 600, 200, {0, 0, 600, 200});
        for (const Spot& spot : c.spots) {
            // The darkest pixel within one of the spot: a one-pixel pen may fall beside it.
            int darkest = 255;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    darkest = std::min(darkest, qGray(image.pixel(spot.x + dx, spot.y + dy)));
            EXPECT_EQ(darkest < 64, spot.inked) << spot.x << "," << spot.y;
        }
    }
}

TEST(WmfTest, PlaceableLengthIsClampedToTheFile)
{
    WmfBuilder b;
    b.rec(META_CREATEBRUSHINDIRECT, {BS_SOLID, 0x00FF, 0x00, 0});
    b.rec(META_SELECTOBJECT, {0});
    b.rec(META_RECTANGLE, {100, 100, 0, 0});
    auto bytes = b.placeable({0, 0, 100, 100}, 1000);
    bytes[28] = 0xFF; // claims far more words than the file holds
    bytes[29] = 0x7F;
    const auto bits = placeableBits(bytes);
    EXPECT_EQ(bits.size(), bytes.size() - 22);
    const WmfConversion c = convertWmf(bits, readPlaceableHeader(bytes));
    ASSERT_TRUE(c.metafile);
    EXPECT_EQ(pixel(played(c.metafile, 40, 40, {0, 0, 40, 40}), 20, 20), kRedColour);
}

// --- LoadMetaFileAsEnh failures ---

TEST(LoadMetaFileTest, EachFailureShowsItsTextTitledError)
{
    const auto dir = vantor::testing::prefix();
    const auto file = [&](const char* name, const std::string& bytes) {
        vantor::testing::writeFile(dir / name, bytes);
        return (dir / name).string();
    };
    WmfBuilder small;
    small.rec(META_RECTANGLE, {10, 10, 0, 0});
    const auto wmfWithSize = [&](std::uint32_t words) { return asString(small.plain(words)); };
    std::filesystem::create_directories(dir / "folder.wmf");
    const struct {
        std::string path;
        std::string text;
    } cases[] = {
        {(dir / "missing.emf").string(), "Fail in load EMF file! 2\n"},
        {file("empty.emf", ""), "Fail in creating map file! Error 22\\n"},
        {(dir / "folder.wmf").string(), "Fail in mapping view of the Map File object! Error 19\\n"},
        {file("placeable.wmf", std::string("\xD7\xCD\xC6\x9A", 4) + std::string(60, 'x')),
         "SetWinMetaFileBits failed, d"},
        {file("text.wmf", std::string(80, 't')), "GetMetaFile failed, d"},
        {file("size.wmf", wmfWithSize(4)), "Fail in 1st GetMetaFileBitsEx!"},
        {file("memory.wmf", wmfWithSize(0x7FFFFFFF)), "Fail in Memory Allocation!"},
        {file("bits.wmf", wmfWithSize(100000)), "Fail in 2nd GetMetaFileBitsEx!"},
    };
    for (const auto& c : cases) {
        auto fake = std::make_shared<messages::FakeMessageService>();
        fake->answer(messages::Answer::Ok);
        messages::ScopedMessageService scoped(fake);
        EXPECT_FALSE(LoadMetaFileAsEnh(c.path)) << c.path;
        const auto records = fake->records();
        ASSERT_EQ(records.size(), 1u) << c.path;
        EXPECT_EQ(records[0].text, c.text);
        EXPECT_EQ(records[0].caption, "ERROR!");
    }
}

TEST(LoadMetaFileTest, SignatureWithoutAHeaderRecordGivesNoneWithoutABox)
{
    auto bytes = bytesOf(blueWithRedBox());
    bytes[0] = 115; // the damaged file of the test set: " EMF" at 40, first record type 115
    const auto path = vantor::testing::prefix() / "damaged.emf";
    vantor::testing::writeFile(path, asString(bytes));
    auto fake = std::make_shared<messages::FakeMessageService>();
    messages::ScopedMessageService scoped(fake);
    EXPECT_FALSE(LoadMetaFileAsEnh(path.string()));
    EXPECT_TRUE(fake->records().empty());
}

// An illustration's external picture that is a FIFO with no writer or a device is refused at the
// open, never waited on (a folder fails at the mapping, above).
TEST(LoadMetaFileTest, WhatIsNotARegularFileIsRefusedAtTheOpen)
{
    const auto fifo = vantor::testing::prefix() / "PLACE.WMF";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo.string(), std::string("/dev/zero")}) {
        const LoadedMetafile loaded = loadMetafileFile(path);
        EXPECT_FALSE(loaded.metafile) << path;
        EXPECT_EQ(loaded.failure, LoadFailure::Open) << path;
    }
}

// --- CRTEMF ---

TEST(CrtEmfTest, PictureIsTakenOnceAndSharedByCopies)
{
    CRTEMF recorder;
    ASSERT_NE(recorder.dc(), nullptr);
    recorder.dc()->fillRect({0, 0, 10, 10}, Brush::solid(rgb(255, 0, 0)));
    CRTEMF copy = recorder;
    const Metafile first = copy.GetPicture();
    ASSERT_TRUE(first);
    EXPECT_EQ(recorder.dc(), nullptr);
    EXPECT_EQ(recorder.GetPicture().identity(), first.identity());
    EXPECT_EQ(QString::fromStdU16String(first.header().description).section(QChar(0), 0, 0), "Vantor Ltd.");
    EXPECT_EQ(first.header().device, (Size{1024, 768}));
}

TEST(CrtEmfTest, ReplayedPlaceholderShowsTheErrorIconAndItsText)
{
    CRTEMF recorder;
    Dc& dc = *recorder.dc();
    dc.drawErrorIcon(0, 0);
    dc.setBkMode(TRANSPARENT);
    dc.textOut(32, 0, QStringLiteral("WID_PIC_13"));
    const Metafile m = recorder.GetPicture();
    const Size size = m.pixelSize(31.25f, 31.25f);
    ASSERT_GT(size.cx, 32);
    const QImage image = played(m, size.cx, size.cy, {0, 0, size.cx, size.cy});
    EXPECT_EQ(pixel(image, 16, 6), kRedColour);    // the icon's disc
    EXPECT_EQ(pixel(image, 15, 15), kWhiteColour); // its cross
    const QRect text = testing::inkedBox(image.copy(33, 0, image.width() - 33, image.height()));
    ASSERT_FALSE(text.isNull());
    EXPECT_GT(text.width(), 40); // ten characters of text beside the icon
    EXPECT_EQ(testing::pixel(image, 33 + text.left() + text.width() / 2, text.top() + text.height() / 2).red(),
              testing::pixel(image, 33 + text.left() + text.width() / 2, text.top() + text.height() / 2).blue());
}

} // namespace
} // namespace vantor::gdi
