// The module picture record stream: each record kind and its rectangle at 3.125 tenths of a
// millimetre per pixel (the test screen of 320 x 240 mm at 1024 x 768), the error codes and which
// one stays, calls with their offsets, placeholders, and hostile streams and metafile frames that
// must stay bounded.
// Expected descriptions are worked out by hand from the record fields.
#include "viewer/picture.h"
#include "viewer/picture_info.h"
#include "viewer/qzm_picture.h"

#include "picture_fixtures.h"

#include "gdi/dc.h"
#include "gdi/metafile/emf_writer.h"
#include "gdi/metrics.h"
#include "gdi/testing/gdi_test_support.h"
#include "messages/testing/fake_message_service.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace vantor::viewer {
namespace {

using records::StreamWriter;
using namespace vantor::viewer::testing;

// One table row: build writes the records into a fresh writer, and expected is the text
// describePicture gives for the decoded stream.
struct StreamCase {
    const char* name;
    std::function<void(StreamWriter&)> build;
    std::string expected;
};

// The text is the item count, the position rectangle and the error code, then one line per
// annotation, sub-picture or hotspot, as the expected strings show.
std::string decode(const records::Bytes& bytes)
{
    const CQZM_picture picture(bytes);
    return describePicture(picture);
}

// Header of a stream that counts no items; each row appends its error line.
const std::string kEmpty = "items\t0\nposition\t0 0 0 0\n";

class PictureStreamTest : public ::testing::Test {
protected:
    std::shared_ptr<messages::FakeMessageService> m_messages = std::make_shared<messages::FakeMessageService>();
    messages::ScopedMessageService m_scope{m_messages};
};

TEST_F(PictureStreamTest, DecodesEachRecordKind)
{
    const std::vector<std::uint8_t> emf = redSquareEmf(), tiff = twoColourTiff();
    const StreamCase cases[] = {
        {"end record alone", [](StreamWriter& w) { w.end(); }, kEmpty + "error\t0\n"},
        {"skipped records count by the table",
         [](StreamWriter& w) {
             // Fourteen fixed-size records are written but only six count as items; which ones
             // count is settled by the decoder's table, not by their order here.
             for (std::uint8_t op :
                  {0x00, 0x01, 0x02, 0x03, 0x04, 0x06, 0x07, 0x09, 0x0A, 0x0D, 0x0E, 0x0F, 0x10, 0x11})
                 w.fixed(op);
             w.end();
         },
         "items\t6\nposition\t0 0 0 0\nerror\t0\n"},
        {"parameter box",
         [](StreamWriter& w) {
             // At 3.125 tenths a pixel: left 100 is 32, top 200 is 64, width 300 is 96 so the
             // right is 128, height 400 is 128 so the bottom is 192; a non-zero width or height
             // makes it a box.
             w.parameter(1, 2, 100, 200, 300, 400);
             w.end();
         },
         "items\t1\nposition\t0 0 128 192\nerror\t0\nannotation\tbox\t32 64 128 192\n"},
        {"two point parameters",
         [](StreamWriter& w) {
             // Zero width and height make each a point; the position grows to hold both, reaching
             // (96, 128) from (300, 400).
             w.parameter(0, 0, 100, 200, 0, 0);
             w.parameter(0, 0, 300, 400, 0, 0);
             w.end();
         },
         "items\t2\nposition\t0 0 96 128\nerror\t0\nannotation\tpoint\t32 64 32 64\nannotation\tpoint\t96 128 96 "
         "128\n"},
        {"embedded metafile",
         [&emf](StreamWriter& w) {
             w.embedded(records::kEmf, 100, 200, 300, 400, emf);
             w.end();
         },
         "items\t1\nposition\t32 64 128 192\nerror\t0\nsub\temf\t32 64 128 192\n"},
        {"embedded TIFF without II or MM",
         [](StreamWriter& w) {
             const std::uint8_t junk[] = {'X', 'X', 42, 0, 8, 0, 0, 0};
             // The data starts with "XX" where a byte order mark belongs; a TIFF sub-picture is
             // still made, with an empty rectangle and no error.
             w.embedded(records::kTiff, 100, 200, 300, 400, junk);
             w.end();
         },
         "items\t1\nposition\t32 64 128 192\nerror\t0\nsub\ttiff\t0 0 0 0\n"},
        {"block metafile and TIFF",
         [&emf, &tiff](StreamWriter& w) {
             w.beginBlock();
             w.blockImage(records::kBlockEmf, 100, 200, 300, 400, emf);
             // 625 tenths is 200 pixels and 312 is 99.84, cut to 99; the position is the union of
             // both images, 0 0 200 192.
             w.blockImage(records::kBlockTiff, 0, 0, 625, 312, tiff);
             w.endBlock();
             w.end();
         },
         "items\t2\nposition\t0 0 200 192\nerror\t0\nsub\temf\t32 64 128 192\nsub\ttiff\t0 0 200 99\n"},
        {"block end of 0x64 and seven zeros, then the main stream goes on",
         [](StreamWriter& w) {
             w.beginBlock();
             // An empty block is only its header and end record; the fixed record after it is
             // still decoded and counted.
             w.endBlock();
             w.fixed(0x01);
             w.end();
         },
         "items\t1\nposition\t0 0 0 0\nerror\t0\n"},
        {"hotspot record",
         [](StreamWriter& w) {
             w.beginBlock();
             // The hotspot line gives the ID, the SubID 3, the rectangle worked as for the
             // parameter box, and a last field of 1.
             w.hotspot(hotspotRecord("12", 100, 200, 300, 400, 3));
             w.endBlock();
             w.end();
         },
         "items\t1\nposition\t0 0 0 0\nerror\t0\nhotspot\t12\t3\t32 64 128 192\t1\n"},
        {"external image missing: far edges from the truncated near edge",
         [](StreamWriter& w) {
             w.beginBlock();
             // No file of that name is found, so a placeholder keeps the name and the box 0 0 2 2.
             w.externalImage(5, 5, 5, 5, "missing.tif", "");
             w.endBlock();
             w.end();
         },
         "items\t1\nposition\t0 0 2 2\nerror\t0\nsub\tplaceholder\t0 0 2 2\tmissing.tif\n"},
        {"call target 0 advances 10 bytes",
         [](StreamWriter& w) {
             // Target 0 is not decoded: the call's 10 bytes are stepped over, the fixed record
             // after them still counts, and a 100 x 100 WID_PIC_13 placeholder sits at the call's
             // offset (32, 64).
             w.call(100, 200, 0);
             w.fixed(0x01);
             w.end();
         },
         "items\t1\nposition\t0 0 0 0\nerror\t0\nsub\tplaceholder\t32 64 132 164\tWID_PIC_13\n"},
        {"call of the picture's own start, decoding goes on",
         [](StreamWriter& w) {
             // A call of the stream's own start gives a WID_PIC_14 placeholder at (0, 0) instead,
             // and decoding goes on.
             w.callTo(0, 0, 0);
             w.fixed(0x01);
             w.end();
         },
         "items\t1\nposition\t0 0 0 0\nerror\t0\nsub\tplaceholder\t0 0 100 100\tWID_PIC_14\n"},
        {"call decodes its target at the call's offset",
         [](StreamWriter& w) {
             // The parameter at (0, 0) behind the first end record lands at (32, 64), the call's
             // (100, 200) in pixels.
             w.callTo(100, 200, 11); // main: call (10) and end (1); the target follows
             w.end();
             w.parameter(0, 0, 0, 0, 0, 0);
             w.end();
         },
         "items\t1\nposition\t0 0 32 64\nerror\t0\nannotation\tpoint\t32 64 32 64\n"},
        {"call from inside a block",
         [](StreamWriter& w) {
             w.beginBlock();
             // Inside a block the call still makes its placeholder, but the item count stays 0.
             w.call(0, 0, 0);
             w.endBlock();
             w.end();
         },
         kEmpty + "error\t0\nsub\tplaceholder\t0 0 100 100\tWID_PIC_13\n"},
    };
    // Every row decodes its own new writer, so nothing carries over between rows.
    for (const StreamCase& c : cases) {
        StreamWriter w;
        c.build(w);
        EXPECT_EQ(decode(w.bytes()), c.expected) << c.name;
    }
}

TEST_F(PictureStreamTest, ErrorCodesAndTheFirstOneStays)
{
    const StreamCase cases[] = {
        {"0x12 after a counted record",
         [](StreamWriter& w) {
             // 0x12 is not a known record: the item before it is counted, then decoding stops with
             // error 4.
             w.fixed(0x01);
             w.raw(std::vector<std::uint8_t>{0x12});
             w.end();
         },
         "items\t1\nposition\t0 0 0 0\nerror\t4\n"},
        {"0x0C",
         [](StreamWriter& w) {
             // 0x0B closes the stream, so only the leading byte is at fault.
             w.raw(std::vector<std::uint8_t>{0x0C, 0x0B});
         },
         kEmpty + "error\t4\n"},
        {"0x16",
         [](StreamWriter& w) {
             w.raw(std::vector<std::uint8_t>{0x16, 0x0B});
         },
         kEmpty + "error\t4\n"},
        {"extended header of version 1",
         [](StreamWriter& w) {
             // A block header of version 1 is refused with error 8 instead of being decoded.
             w.beginBlock(1);
             w.endBlock();
             w.end();
         },
         kEmpty + "error\t8\n"},
        {"0x69 in a block stays 7",
         [](StreamWriter& w) {
             w.beginBlock();
             // 0x69 inside a block gives error 7, and no later error takes its place.
             w.raw(std::vector<std::uint8_t>{0x69, 0, 0, 0});
             w.endBlock();
             w.end();
         },
         kEmpty + "error\t7\n"},
        {"nested header of version 1",
         [](StreamWriter& w) {
             w.beginBlock();
             // A nested header of version 1 inside a valid block gives the same error 8 as an
             // outer one.
             w.nestedHeader(1);
             w.endBlock();
             w.end();
         },
         kEmpty + "error\t8\n"},
        {"records before the failure stay",
         [](StreamWriter& w) {
             // The box before the bad byte keeps its annotation while the point after it is never
             // decoded: decoding stops at the first error, and that error's code is the one
             // reported.
             w.parameter(0, 0, 100, 200, 300, 400);
             w.raw(std::vector<std::uint8_t>{0x12});
             w.parameter(0, 0, 0, 0, 0, 0);
             w.end();
         },
         "items\t1\nposition\t0 0 128 192\nerror\t4\nannotation\tbox\t32 64 128 192\n"},
    };
    for (const StreamCase& c : cases) {
        StreamWriter w;
        c.build(w);
        EXPECT_EQ(decode(w.bytes()), c.expected) << c.name;
    }
}

TEST_F(PictureStreamTest, DamagedStreamsStayInsideTheirBytes)
{
    const StreamCase cases[] = {
        {"no end record", [](StreamWriter& w) { w.fixed(0x01); }, "items\t1\nposition\t0 0 0 0\nerror\t4\n"},
        {"empty code", [](StreamWriter&) {}, kEmpty + "error\t0\n"},
        {"parameter cut short",
         [](StreamWriter& w) {
             // A parameter record (0x08) that ends after 9 bytes: error 4, with nothing read
             // beyond the given bytes.
             w.raw(std::vector<std::uint8_t>{0x08, 0, 0, 1, 0, 2, 0, 3, 0, 4});
         },
         kEmpty + "error\t4\n"},
        {"embedded length 0xFFFFFFFF",
         [](StreamWriter& w) {
             // An embedded record claiming 0xFFFFFFFF bytes of data when only a few follow: error
             // 4 and no sub-picture.
             w.raw(std::vector<std::uint8_t>{0x13, 0, 0, 0, 0, 0, 1, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 'I', 'I', 0x0B});
         },
         kEmpty + "error\t4\n"},
        {"block length past the code",
         [](StreamWriter& w) {
             // A block claiming 1000 bytes, more than the code holds, gives error 9; the next row
             // claims the largest length and gets the same.
             w.beginBlock(2, 1000);
             w.endBlock();
             w.end();
         },
         kEmpty + "error\t9\n"},
        {"block length 0xFFFFFFFF",
         [](StreamWriter& w) {
             w.beginBlock(2, 0xFFFFFFFF);
             w.endBlock();
             w.end();
         },
         kEmpty + "error\t9\n"},
        {"hotspot longer than its block",
         [](StreamWriter& w) {
             // A block length of 30 is shorter than the hotspot written into it, which gives error
             // 7.
             w.beginBlock(2, 30);
             w.hotspot(hotspotRecord("1", 0, 0, 10, 10));
             w.endBlock();
             w.end();
         },
         kEmpty + "error\t7\n"},
        {"hotspot text length past the block",
         [](StreamWriter& w) {
             StreamWriter h;
             h.hotspot(hotspotRecord("1", 0, 0, 10, 10));
             records::Bytes bytes = h.bytes();
             // Overwrites the four bytes at offset 100 of the hotspot record with 0xFF, the text
             // length the row's name speaks of, so it reaches far past the block.
             bytes[100] = bytes[101] = bytes[102] = bytes[103] = 0xFF;
             w.beginBlock();
             w.raw(bytes);
             w.endBlock();
             w.end();
         },
         kEmpty + "error\t7\n"},
        {"block without its end record",
         [](StreamWriter& w) {
             // A block of length 0 followed straight by the stream's end record, with no block
             // end: error 7.
             w.beginBlock(2, 0);
             w.end();
         },
         kEmpty + "error\t7\n"},
        {"10,000 nested extended headers are stepped over",
         [](StreamWriter& w) {
             w.beginBlock();
             // Each nested header claims 0xFFFFFFFF bytes; all 10,000 are stepped over with error
             // 0 and nothing counted.
             for (int i = 0; i < 10000; ++i)
                 w.nestedHeader(2, 0xFFFFFFFF);
             w.endBlock();
             w.end();
         },
         kEmpty + "error\t0\n"},
        {"call target before the code",
         [](StreamWriter& w) {
             // -100 wraps to a huge unsigned target; it is refused like target 0, with a
             // WID_PIC_13 placeholder and no error.
             w.call(0, 0, std::uint32_t(-100));
             w.end();
         },
         kEmpty + "error\t0\nsub\tplaceholder\t0 0 100 100\tWID_PIC_13\n"},
        {"call target with fewer than 10 bytes left",
         [](StreamWriter& w) {
             // Fewer than the 10 bytes of a record remain there, so the target is refused the same
             // way.
             w.call(0, 0, 5); // record start + 11: the end record, one byte
             w.end();
         },
         kEmpty + "error\t0\nsub\tplaceholder\t0 0 100 100\tWID_PIC_13\n"},
        {"cycle between two stretches",
         [](StreamWriter& w) {
             // Stretch B at 21 calls C at 32, which calls B again; the loop ends with one
             // WID_PIC_14 placeholder and no error, and the fixed record at 0 is the only item.
             w.fixed(0x01);      // 0
             w.callTo(0, 0, 21); // 10: B
             w.end();            // 20
             w.callTo(0, 0, 32); // 21: B calls C
             w.end();            // 31
             w.callTo(0, 0, 21); // 32: C calls B again
             w.end();
         },
         "items\t1\nposition\t0 0 0 0\nerror\t0\nsub\tplaceholder\t0 0 100 100\tWID_PIC_14\n"},
        {"calls nested deeper than 32",
         [](StreamWriter& w) {
             // Each call and end pair is 11 bytes, so call i targets the next pair, a chain 40
             // deep; going deeper than 32 gives one WID_PIC_14 placeholder.
             for (std::size_t i = 0; i < 40; ++i) {
                 w.callTo(0, 0, (i + 1) * 11);
                 w.end();
             }
             w.end();
         },
         kEmpty + "error\t0\nsub\tplaceholder\t0 0 100 100\tWID_PIC_14\n"},
        {"absolute external name refused",
         [](StreamWriter& w) {
             w.beginBlock();
             // An absolute name is not looked up: a placeholder keeps it, with 100 tenths giving a
             // 32-pixel box.
             w.externalImage(0, 0, 100, 100, "/etc/passwd", "");
             w.endBlock();
             w.end();
         },
         "items\t1\nposition\t0 0 32 32\nerror\t0\nsub\tplaceholder\t0 0 32 32\t/etc/passwd\n"},
        {"climbing external name refused",
         [](StreamWriter& w) {
             w.beginBlock();
             // A relative name that climbs out of its folder is refused the same way.
             w.externalImage(0, 0, 100, 100, "../../x.emf", "");
             w.endBlock();
             w.end();
         },
         "items\t1\nposition\t0 0 32 32\nerror\t0\nsub\tplaceholder\t0 0 32 32\t../../x.emf\n"},
        {"climbing sub-folder refused",
         [](StreamWriter& w) {
             w.beginBlock();
             // A sub-folder that climbs is refused too, and the placeholder shows only the file
             // name.
             w.externalImage(0, 0, 100, 100, "passwd", "..\\..\\..\\..\\etc");
             w.endBlock();
             w.end();
         },
         "items\t1\nposition\t0 0 32 32\nerror\t0\nsub\tplaceholder\t0 0 32 32\tpasswd\n"},
        {"external name without terminator",
         [](StreamWriter& w) {
             w.beginBlock();
             // The name bytes 'a' 'b' have no terminating zero; the name is read only up to the
             // record's end and gives "ab".
             w.blockImage(records::kExternalImage, 0, 0, 100, 100, std::vector<std::uint8_t>{'a', 'b'});
             w.endBlock();
             w.end();
         },
         "items\t1\nposition\t0 0 32 32\nerror\t0\nsub\tplaceholder\t0 0 32 32\tab\n"},
    };
    for (const StreamCase& c : cases) {
        StreamWriter w;
        c.build(w);
        EXPECT_EQ(decode(w.bytes()), c.expected) << c.name;
    }
}

TEST_F(PictureStreamTest, ExtremeCoordinatesStayBounded)
{
    StreamWriter w;
    w.beginBlock();
    // Extreme values at every edge; the checks are only no error, three items and a position
    // within 2^26 pixels either way.
    w.blockImage(records::kBlockEmf, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, redSquareEmf());
    w.hotspot(hotspotRecord("x", INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN));
    w.externalImage(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, "none.emf", "");
    w.endBlock();
    w.end();
    const CQZM_picture picture(w.bytes());
    EXPECT_EQ(picture.ImageHasErrors(), 0);
    EXPECT_EQ(picture.itemCount(), 3);
    const gdi::Rect p = picture.GetPosition();
    EXPECT_LE(p.right, 1 << 26);
    EXPECT_GE(p.left, -(1 << 26));
}

// Metafile pictures take their size from the header's frame (hundredths of a millimetre), which a
// file may claim beyond an int: from -2^31 + 1 to 2^31 - 1 across and +-2e9 down. Each coordinate
// is held within 2^26 pixels; a frame of (0, 0, 3125, 1250) shows the usual sizes.
TEST_F(PictureStreamTest, MetafileFramesBeyondAnIntGiveBoundedPictures)
{
    // 2^26 pixels, the bound each coordinate is held within.
    constexpr int kLimit = 1 << 26;
    // Records one 10 x 10 red fill; only the frame written into the header differs between cases.
    const auto metafile = [](const gdi::Rect& frame) {
        gdi::EmfRecorder recorder;
        {
            gdi::Dc dc(recorder);
            dc.fillRect({0, 0, 10, 10}, gdi::Brush::solid(gdi::rgb(255, 0, 0)));
        }
        return recorder.writer().finish(gdi::screenMetrics(), frame, {});
    };
    struct Case {
        gdi::Rect frame;
        gdi::Rect fromMetafile;  // 31.25 hundredths a pixel
        gdi::Rect withRectangle; // 3.125 (tenths a pixel), moved to (0, 0)
        gdi::Rect fromFile;      // 3.125, not moved
    };
    const Case cases[] = {
        {{0, 0, 3125, 1250}, {0, 0, 100, 40}, {0, 0, 1000, 400}, {0, 0, 1000, 400}},
        {{-2147483647, -2000000000, 2147483647, 2000000000},
         {0, 0, kLimit, kLimit},
         {0, 0, 2 * kLimit, 2 * kLimit},
         {-kLimit, -kLimit, kLimit, kLimit}},
    };
    // First row: the metafile gives 3125 / 31.25 = 100 and 1250 / 31.25 = 40, the other two give
    // 3125 / 3.125 = 1000 and 1250 / 3.125 = 400. Second row: each coordinate is held at kLimit,
    // so the moved span is 2 * kLimit while the file keeps -kLimit to kLimit.
    for (const Case& c : cases) {
        const gdi::Metafile m = metafile(c.frame);
        EXPECT_EQ(CEMF_picture(m).GetPosition(), c.fromMetafile) << c.frame.right;
        // With an empty rectangle the frame is used, moved so its corner sits at (0, 0), and
        // frameWidth must agree with the position.
        const CEMF_picture withRectangle(m, gdi::Rect{});
        EXPECT_EQ(withRectangle.GetPosition(), c.withRectangle) << c.frame.right;
        EXPECT_EQ(withRectangle.frameWidth(), c.withRectangle.width()) << c.frame.right;
        // The same bytes go through a file under the test prefix to check the path that loads by
        // file name.
        const std::filesystem::path path = vantor::testing::prefix() / "frame.emf";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(m.bytes().data()), std::streamsize(m.bytes().size()));
        const CEMF_picture fromFile(path.string());
        EXPECT_EQ(fromFile.GetPosition(), c.fromFile) << c.frame.right;
        EXPECT_EQ(fromFile.frameHeight(), c.fromFile.height()) << c.frame.right;
    }
}

TEST_F(PictureStreamTest, HotspotRecordsBeyondTheBoundAreSteppedOver)
{
    StreamWriter w;
    w.beginBlock();
    // Five records past kMaxHotspots are stepped over without an error, and the parameter after
    // the block shows decoding went on.
    for (std::size_t i = 0; i < kMaxHotspots + 5; ++i)
        w.hotspot(hotspotRecord("h", 0, 0, 10, 10));
    w.endBlock();
    w.parameter(0, 0, 0, 0, 0, 0);
    w.end();
    const CQZM_picture picture(w.bytes());
    EXPECT_EQ(picture.ImageHasErrors(), 0);
    EXPECT_EQ(picture.hotspots().size(), kMaxHotspots);
    EXPECT_EQ(picture.annotations().size(), 1u); // decoding went on after the block
}

TEST_F(PictureStreamTest, HotspotLooksComeFromTheRecord)
{
    records::HotspotRecord r = hotspotRecord("7", 0, 0, 100, 100, 2);
    r.type = 9;
    r.shape = 2;
    // The ten look fields in record order; the checks below show where each lands, e.g. text style
    // 3, brush colour 0x112233, hatch 4, text size 50, pen width 2; the 7 is not checked.
    r.selected = {3, 0, 0x112233, 4, 50, 0, 2, 7, 0x445566, 0x778899};
    r.deselected = {5, 2, 0xAABBCC, 3, 25, 1, 1, 0, 0xDDEEFF, 0x010203};
    r.selectedFont = "Courier New";
    r.deselectedFont = "Arial";
    r.displayText = "seven";
    StreamWriter w;
    w.beginBlock();
    w.hotspot(r);
    w.endBlock();
    w.end();
    const CQZM_picture picture(w.bytes());
    ASSERT_EQ(picture.hotspots().size(), 1u);
    const CHotspot& h = *picture.hotspots()[0];
    EXPECT_EQ(h.subId, 2);
    EXPECT_EQ(h.type, 9u);
    EXPECT_EQ(h.shape, 2u);
    // A new hotspot starts deselected, whatever its looks.
    EXPECT_EQ(h.state, kHotspotDeselected);
    EXPECT_EQ(h.id, "7");
    EXPECT_EQ(h.displayText, "seven");
    EXPECT_EQ(h.selected.fontName, "Courier New");
    EXPECT_EQ(h.deselected.fontName, "Arial");
    EXPECT_EQ(h.selected.textStyle, 3);
    EXPECT_EQ(h.selected.textSize, 16); // 50 tenths / 3.125
    // 25 tenths / 3.125 = 8.
    EXPECT_EQ(h.deselected.textSize, 8);
    EXPECT_EQ(h.selected.brush.colour, 0x112233u);
    EXPECT_EQ(h.selected.brush.hatch, 4);
    EXPECT_EQ(h.selected.pen.width, 2);
    EXPECT_EQ(h.selected.pen.colour, 0x445566u);
    EXPECT_EQ(h.selected.textColour, 0x778899u);
    EXPECT_EQ(h.deselected.brush.style, 2);
    EXPECT_EQ(h.deselected.pen.style, 1);
    EXPECT_EQ(h.deselected.textColour, 0x010203u);
}

TEST_F(PictureStreamTest, ParameterHelpersAndAnnotationQueries)
{
    StreamWriter w;
    w.parameter(0x0102, 0x0304, 100, 200, 300, 400);
    const records::Bytes param = w.bytes();
    EXPECT_EQ(CQZM_picture::ParameterType(param), 0x0201); // the stored bytes read little-endian
    EXPECT_EQ(CQZM_picture::ParameterData(param), 0x0304);
    int l = 0, t = 0, wd = 0, h = 0;
    // 100, 200, 300, 400 give 32, 64, 96, 128: the width and height themselves, not the right and
    // bottom that describePicture shows.
    CQZM_picture::ParameterPosition(param, &l, &t, &wd, &h);
    EXPECT_EQ((std::vector<int>{l, t, wd, h}), (std::vector<int>{32, 64, 96, 128}));

    StreamWriter s;
    // A short parameter (0x11) of five bytes: ParameterData reads 6 from it, while
    // ParameterPosition leaves all four values zero.
    s.fixed(0x11, std::vector<std::uint8_t>{0, 5, 0, 0, 6});
    const records::Bytes shortParam = s.bytes();
    EXPECT_EQ(CQZM_picture::ParameterData(shortParam), 6);
    CQZM_picture::ParameterPosition(shortParam, &l, &t, &wd, &h);
    EXPECT_EQ((std::vector<int>{l, t, wd, h}), (std::vector<int>{0, 0, 0, 0}));
    // Opcode 0x01 is not a parameter, so its type is -1 and its data 0.
    const std::uint8_t other[] = {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(CQZM_picture::ParameterType(other), -1);
    EXPECT_EQ(CQZM_picture::ParameterData(other), 0);

    StreamWriter two;
    two.parameter(0, 0, 100, 200, 0, 0);
    two.parameter(0, 0, 300, 400, 0, 0);
    // Only this record has a size, so it is the one box; the first two are the points.
    two.parameter(0, 0, 0, 0, 300, 300);
    two.end();
    const CQZM_picture picture(two.bytes());
    std::vector<CAnnotation> points, boxes;
    picture.GetAnnotationObjs(points);
    picture.GetAnnotationBoxes(boxes);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].centreX, 32);
    EXPECT_EQ(points[1].centreY, 128);
    ASSERT_EQ(boxes.size(), 1u);
    // 96 here is the box's width in pixels (300 / 3.125).
    EXPECT_EQ(boxes[0].centreX, 48); // 0 + 96 / 2
    EXPECT_EQ(boxes[0].colour1, kAnnotationColour);
}

TEST_F(PictureStreamTest, ParametersAndAnnotationsOnThePixels)
{
    using gdi::testing::pixel;
    const QColor red(255, 0, 0), black(0, 0, 0), white(255, 255, 255);
    StreamWriter w;
    w.parameter(0, 0, 100, 200, 300, 400); // (32, 64, 128, 192)
    w.parameter(0, 0, 31, 31, 0, 0);       // the point (9, 9)
    w.end();
    CQZM_picture picture(w.bytes());

    // DrawParameter draws only with the parameter test on, and steps over 18 bytes either way.
    QImage image = gdi::testing::whiteImage(200, 220);
    {
        gdi::Dc dc(image);
        EXPECT_EQ(picture.DrawParameter(dc, w.bytes().data(), 10, 5), w.bytes().data() + 18);
        picture.SetParamTest(1);
        // With the test on, the box is drawn moved by the offsets (10, 5).
        picture.DrawParameter(dc, w.bytes().data(), 10, 5);
        // The second record starts 18 bytes in and is drawn with no offset.
        picture.DrawParameter(dc, w.bytes().data() + 18, 0, 0);
    }
    EXPECT_EQ(pixel(image, 42, 100), red); // left edge at 32 + 10
    EXPECT_EQ(pixel(image, 80, 69), red);  // top edge at 64 + 5
    // Inside the box stays white: only its outline is drawn.
    EXPECT_EQ(pixel(image, 80, 100), white);
    EXPECT_EQ(pixel(image, 8, 8), red); // the point grown by 1: (8, 8, 10, 10)
    EXPECT_EQ(pixel(image, 9, 9), red);

    // Annotations are painted only with the annotation test on, moved by D less S.
    QImage plain = gdi::testing::whiteImage(200, 220), annotated = gdi::testing::whiteImage(200, 220);
    {
        gdi::Dc dc(plain);
        // With the annotation test off nothing is inked, as inkedBox returns an empty rectangle.
        picture.Paint(dc, {0, 0, 200, 220}, {0, 0, 200, 220});
    }
    EXPECT_TRUE(gdi::testing::inkedBox(plain).isNull());
    picture.SetAnnotationTest(1);
    {
        gdi::Dc dc(annotated);
        // D starts at x 20 and S at x 10, so annotations move 10 pixels right and not at all down.
        picture.Paint(dc, {20, 0, 220, 220}, {10, 0, 210, 220});
    }
    EXPECT_EQ(pixel(annotated, 42, 100), black); // box at 32 + 10
    // The top edge stays at 64, as D and S share their top.
    EXPECT_EQ(pixel(annotated, 80, 64), black);
    EXPECT_EQ(pixel(annotated, 80, 100), white);
    EXPECT_EQ(pixel(annotated, 19, 6), black); // point (19, 9) grown by 3 into an ellipse
    // The point's centre stays white: only the ellipse outline is drawn.
    EXPECT_EQ(pixel(annotated, 19, 9), white);
}

} // namespace
} // namespace vantor::viewer
