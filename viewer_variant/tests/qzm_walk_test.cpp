// The lumendax module picture: the walks' record sizes, sizes, errors, annotations, hotspots, the
// drawing of a missing external image, the control's use of it, and damaged streams.
#include "lumen_fixture.h"
#include "picture_fixtures.h"

#include "viewer/pcd.h"
#include "viewer/picture_records.h"
#include "viewer/qzm_walk_picture.h"
#include "viewer/widgets/viewer_widget.h"

#include "gdi/dc.h"
#include "gdi/testing/gdi_test_support.h"
#include "qtui/testing/test_application.h"

#include <QImage>

#include <filesystem>
#include <fstream>
#include <random>

namespace vantor::viewer::testing {
namespace {

using records::StreamWriter;

struct WalkCase {
    const char* name;
    records::Bytes stream;
    gdi::Rect size;
    int error;
};

records::Bytes build(void (*write)(StreamWriter&))
{
    StreamWriter w;
    write(w);
    return w.bytes();
}

TEST(QzmWalkTest, SizeWalkTable)
{
    qtui::testApplication();
    const std::vector<std::uint8_t> emf = redSquareEmf();
    const WalkCase cases[] = {
        {"end first: empty", {0x0B}, {0, 0, 0, 0}, 0},
        {"0x16 first", {0x16, 0, 0, 0}, {0, 0, 0, 0}, 4},
        {"call without target",
         build([](StreamWriter& w) {
             w.nop();
             w.call(0, 0, 0);
             w.end();
         }),
         {0, 0, 0, 0},
         13},
        {"call of its own start",
         build([](StreamWriter& w) {
             w.callTo(0, 0, 0);
             w.end();
         }),
         {0, 0, 0, 0},
         14},
        {"block version 3",
         build([](StreamWriter& w) {
             w.beginBlock(3);
             w.endBlock();
             w.end();
         }),
         {0, 0, 0, 0},
         8},
        // The starting rectangle counts as the point (0, 0) when spanned.
        {"one parameter box",
         build([](StreamWriter& w) {
             w.nop();
             w.parameter(1, 0, 10, 20, 30, 40);
             w.end();
         }),
         {0, 0, 40, 60},
         0},
        // Primitives are 4 bytes each: the parameter after them is found only when stepped so.
        {"primitives of each opcode",
         [] {
             records::Bytes b{0x00, 0x00};
             for (std::uint8_t op :
                  {0x01, 0x02, 0x03, 0x04, 0x06, 0x07, 0x09, 0x0A, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12})
                 b.insert(b.end(), {op, 0xEE, 0xEE, 0xEE});
             StreamWriter w;
             w.parameter(1, 0, 10, 20, 30, 40);
             w.end();
             b.insert(b.end(), w.bytes().begin(), w.bytes().end());
             return b;
         }(),
         {0, 0, 40, 60},
         0},
        // A record running past the code area is the walk's unknown opcode.
        {"truncated parameter", {0x08, 0, 0, 1}, {0, 0, 0, 0}, 4},
        {"no end record", {0x00, 0x00}, {0, 0, 0, 0}, 4},
    };
    for (const WalkCase& c : cases) {
        CQZMWalkPicture picture(c.stream, 1.0f);
        EXPECT_EQ(picture.GetPosition(), c.size) << c.name;
        EXPECT_EQ(picture.ImageHasErrors(), c.error) << c.name;
    }
    // One embedded metafile with the box (10, 20, 30, 40) is united into the empty start.
    StreamWriter w;
    w.nop();
    w.embedded(records::kEmf, 10, 20, 30, 40, emf);
    w.end();
    CQZMWalkPicture picture(w.bytes(), 1.0f);
    EXPECT_EQ(picture.GetPosition(), (gdi::Rect{10, 20, 40, 60}));
    EXPECT_EQ(picture.ImageHasErrors(), 0);
    // At 3 units per pixel: 10 / 3 + 0.5 = 3.83 -> 3; 40 / 3 + 0.5 = 13.8 -> 13; 60 / 3 + 0.5 = 20.5 -> 20.
    CQZMWalkPicture scaled(w.bytes(), 3.0f);
    EXPECT_EQ(scaled.GetPosition(), (gdi::Rect{3, 7, 13, 20}));
}

TEST(QzmWalkTest, CallsAreSpannedInMovedByTheirOffsetsAndCyclesStop)
{
    qtui::testApplication();
    // main: call (+5, +6) to a sub-stream holding the parameter box (10, 20, 30, 40), then end.
    StreamWriter w;
    w.nop();
    const std::size_t call = w.size();
    w.call(5, 6, 0);
    w.end();
    const std::size_t sub = w.size();
    w.nop();
    w.parameter(1, 0, 10, 20, 30, 40);
    w.end();
    records::Bytes bytes = w.bytes();
    const std::uint32_t relative = std::uint32_t(sub - (call + 6));
    for (int i = 0; i < 4; ++i)
        bytes[call + 6 + std::size_t(i)] = std::uint8_t(relative >> (24 - 8 * i));
    CQZMWalkPicture picture(bytes, 1.0f);
    EXPECT_EQ(picture.ImageHasErrors(), 0);
    EXPECT_EQ(picture.GetPosition(), (gdi::Rect{0, 0, 45, 66}));

    // A sub-stream calling back the main stream: a cycle, stopped as a call of its own start.
    StreamWriter c;
    c.nop();
    const std::size_t first = c.size();
    c.call(0, 0, 0);
    c.end();
    const std::size_t back = c.size();
    c.callTo(0, 0, 0);
    c.end();
    records::Bytes cyclic = c.bytes();
    const std::uint32_t toBack = std::uint32_t(back - (first + 6));
    for (int i = 0; i < 4; ++i)
        cyclic[first + 6 + std::size_t(i)] = std::uint8_t(toBack >> (24 - 8 * i));
    CQZMWalkPicture looped(cyclic, 1.0f);
    EXPECT_EQ(looped.ImageHasErrors(), 14);
}

TEST(QzmWalkTest, AnnotationsAreTheBoxesAndHotspotsComeFromTheirRecords)
{
    qtui::testApplication();
    StreamWriter w;
    w.nop();
    w.parameter(1, 0, 10, 20, 30, 40);
    w.parameter(2, 0, 50, 60, 0, 0); // a point: no annotation
    w.beginBlock();
    w.hotspot(hotspotRecord("A7", 100, 200, 40, 20));
    w.endBlock();
    w.end();
    CQZMWalkPicture picture(w.bytes(), 1.0f);
    ASSERT_EQ(picture.ImageHasErrors(), 0);
    std::vector<CAnnotation> list;
    picture.GetAnnotationObjs(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].left, 10);
    EXPECT_EQ(list[0].top, 20);
    EXPECT_EQ(list[0].width, 30);
    EXPECT_EQ(list[0].height, 40);
    EXPECT_EQ(list[0].centreX, 25);
    EXPECT_EQ(list[0].centreY, 40);
    ASSERT_EQ(picture.hotspots().size(), 1u);
    EXPECT_EQ(picture.hotspots()[0]->id, "A7");
    EXPECT_EQ(picture.hotspots()[0]->rect, (gdi::Rect{100, 200, 140, 220}));

    // The holder appends them only for a walked module picture.
    CPCD holder;
    holder.SetModuleWalker(true);
    const std::span<const std::uint8_t> code(w.bytes());
    ASSERT_EQ(holder.LoadPicture(kSourceModule, code), 0);
    std::vector<CAnnotation> fromHolder;
    holder.GetAnnotationObjs(fromHolder);
    EXPECT_EQ(fromHolder.size(), 1u);
    CPCD empty;
    empty.GetAnnotationObjs(fromHolder);
    EXPECT_EQ(fromHolder.size(), 1u);
}

TEST(QzmWalkTest, AMissingExternalImageIsABlackOutlineHoldingItsPath)
{
    qtui::testApplication();
    StreamWriter w;
    w.nop();
    w.beginBlock();
    w.externalImage(20, 10, 200, 60, "nothere.bmp", "sub");
    w.endBlock();
    w.end();
    CQZMWalkPicture picture(w.bytes(), 1.0f);
    ASSERT_EQ(picture.ImageHasErrors(), 0);
    EXPECT_EQ(picture.GetPosition(), (gdi::Rect{0, 0, 220, 70}));
    QImage image(300, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        gdi::Dc dc(image);
        picture.Paint(dc, gdi::Rect{0, 0, 220, 70}, gdi::Rect{0, 0, 220, 70});
    }
    EXPECT_EQ(picture.ImageHasErrors(), 0);
    // The outline (20, 10)-(220, 70): its edges black (the text, drawn on an opaque background from the
    // top-left corner, may cover that corner).
    for (const QPoint p : {QPoint(219, 69), QPoint(219, 10), QPoint(20, 69), QPoint(120, 10), QPoint(20, 40)})
        EXPECT_EQ(gdi::testing::pixel(image, p.x(), p.y()), QColor(Qt::black)) << p.x() << "," << p.y();
    // The text inside it, and nothing outside.
    const QRect inside = gdi::testing::inkedBox(image.copy(22, 12, 196, 56));
    EXPECT_FALSE(inside.isEmpty());
    EXPECT_TRUE(gdi::testing::inkedBox(image.copy(0, 72, 300, 28)).isEmpty());
}

// A stream that ends at once, followed by two blocks the picture's own walks never reach: one with a
// parameter box (10, 20, 30, 40) and a missing external image (20, 10, 200, 60), and one holding
// an unknown opcode. Sets the two blocks' offsets.
records::Bytes streamWithBlocks(std::size_t& good, std::size_t& bad)
{
    StreamWriter w;
    w.nop();
    w.end();
    good = w.size();
    w.beginBlock();
    w.parameter(1, 0, 10, 20, 30, 40);
    w.externalImage(20, 10, 200, 60, "nothere.bmp", "sub");
    w.endBlock();
    bad = w.size();
    w.beginBlock();
    w.raw(std::vector<std::uint8_t>{0x30, 0, 0, 0});
    w.endBlock();
    return w.bytes();
}

TEST(QzmWalkTest, ABlockIsSizedFromItsHeader)
{
    qtui::testApplication();
    std::size_t good = 0, bad = 0;
    const records::Bytes bytes = streamWithBlocks(good, bad);
    CQZMWalkPicture picture(bytes, 1.0f);
    ASSERT_EQ(picture.ImageHasErrors(), 0);
    // The picture walks its own copy of the code.
    const auto* code = reinterpret_cast<const std::uint8_t*>(picture.GetQZMImage());
    // The box spanned with the start (0, 0, 0, 0) is (0, 0, 40, 60); the image's (20, 10, 220, 70)
    // spanned in widens it to (0, 0, 220, 70).
    gdi::Rect rect{0, 0, 0, 0};
    EXPECT_EQ(picture.GetNTPictureRect(code + good, &rect), 0);
    EXPECT_EQ(rect, (gdi::Rect{0, 0, 220, 70}));
    EXPECT_EQ(picture.ImageHasErrors(), 0);

    gdi::Rect unknown{0, 0, 0, 0};
    EXPECT_EQ(picture.GetNTPictureRect(code + bad, &unknown), -1);
    EXPECT_EQ(picture.ImageHasErrors(), 7);
}

TEST(QzmWalkTest, ABlockIsDrawnFromItsHeaderAtTheDestinationPlusTheOffsets)
{
    qtui::testApplication();
    std::size_t good = 0, bad = 0;
    const records::Bytes bytes = streamWithBlocks(good, bad);
    CQZMWalkPicture picture(bytes, 1.0f);
    const auto* code = reinterpret_cast<const std::uint8_t*>(picture.GetQZMImage());
    QImage image(300, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        gdi::Dc dc(image);
        // The image's outline (20, 10)-(220, 70) moves to the corner (0, 0) plus (5, 5).
        EXPECT_EQ(picture.DisplayNTPicture(dc, code + good, gdi::Rect{0, 0, 100, 50}, 5, 5), 0);
    }
    EXPECT_EQ(picture.ImageHasErrors(), 0);
    for (const QPoint p : {QPoint(224, 74), QPoint(224, 15), QPoint(25, 74), QPoint(125, 15), QPoint(25, 45)})
        EXPECT_EQ(gdi::testing::pixel(image, p.x(), p.y()), QColor(Qt::black)) << p.x() << "," << p.y();
    EXPECT_TRUE(gdi::testing::inkedBox(image.copy(0, 0, 300, 14)).isEmpty()) << "nothing above the moved outline";

    QImage untouched(300, 100, QImage::Format_RGB32);
    untouched.fill(Qt::white);
    {
        gdi::Dc dc(untouched);
        EXPECT_EQ(picture.DisplayNTPicture(dc, code + bad, gdi::Rect{0, 0, 100, 50}, 0, 0), -1);
    }
    EXPECT_EQ(picture.ImageHasErrors(), 6);
    EXPECT_TRUE(gdi::testing::inkedBox(untouched).isEmpty());
}

TEST(QzmWalkTest, WithoutAStreamAQuestionMarkAtTheTopLeft)
{
    qtui::testApplication();
    CQZMWalkPicture picture(std::span<const std::uint8_t>{});
    EXPECT_EQ(picture.GetQZMImage(), 0);
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        gdi::Dc dc(image);
        picture.Paint(dc, gdi::Rect{0, 0, 100, 100}, gdi::Rect{0, 0, 100, 100});
    }
    const QRect ink = gdi::testing::inkedBox(image);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LT(ink.right(), 20);
    EXPECT_LT(ink.bottom(), 25);
}

// Seeds of the decoder's fuzz corpus and deterministic mutations of them, walked by every walk.
TEST(QzmWalkTest, DamagedStreamsNeverCrashOrWalkForever)
{
    qtui::testApplication();
    const std::filesystem::path seeds = std::filesystem::path(VANTOR_SOURCE_ROOT) / "viewer/fuzz/picture_seeds";
    std::vector<records::Bytes> corpus;
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        std::ifstream in(entry.path(), std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_FALSE(corpus.empty());
    std::mt19937 random(34);
    QImage image(64, 64, QImage::Format_RGB32);
    const std::size_t seedCount = corpus.size();
    for (std::size_t s = 0; s < seedCount; ++s)
        for (int round = 0; round < 200; ++round) {
            records::Bytes bytes = corpus[s];
            if (bytes.empty())
                continue;
            for (int k = 0; k < 4; ++k)
                bytes[random() % bytes.size()] = std::uint8_t(random());
            if (round % 3 == 0)
                bytes.resize(random() % bytes.size());
            corpus.push_back(std::move(bytes));
        }
    for (const records::Bytes& bytes : corpus) {
        CQZMWalkPicture picture(bytes, 1.0f);
        std::vector<CAnnotation> list;
        picture.GetAnnotationObjs(list);
        gdi::Dc dc(image);
        picture.Paint(dc, gdi::Rect{0, 0, 64, 64}, gdi::Rect{0, 0, 64, 64});
        picture.Paint(dc, gdi::Rect{0, 0, 0, 0}, gdi::Rect{0, 0, 64, 64});
    }
}

// The control made with lumendax's profile shows module pictures through the walker, with the
// same size as Lumen's decoder gives a picture without primitives.
class LumendaxWalkTest : public LumenTest {
protected:
    const ViewerProfile& profile() const override { return lumendaxProfile(); }
};

TEST_F(LumendaxWalkTest, ModulePicturesAreWalked)
{
    m_control->CreateViewer();
    EXPECT_EQ(m_control->LoadImageFile(moduleFile(), ""), 0);
    CPCD* holder = m_control->viewer()->holder();
    ASSERT_NE(holder, nullptr);
    EXPECT_NE(dynamic_cast<CQZMWalkPicture*>(holder->GetPictureObj()), nullptr);
    // 3125 x 1250 tenths at 0.3125 tenths per pixel = 1000 x 400 pixels, as Lumen.
    EXPECT_EQ(m_control->GetImageWidth(), 31250);
    EXPECT_EQ(m_control->GetImageHeight(), 12500);
    const QImage shot = grab();
    EXPECT_FALSE(gdi::testing::inkedBox(shot).isEmpty());
}

} // namespace
} // namespace vantor::viewer::testing
