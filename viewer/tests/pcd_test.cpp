// The picture holder: which picture each source gives, the vector flag and source id, the
// fail-draw painting (icon and texts at their places), zipped images, and painting a module
// picture with its sub-pictures and hotspots.
#include "viewer/archive_extract.h"
#include "viewer/pcd.h"
#include "viewer/qzm_picture.h"

#include "picture_fixtures.h"

#include "gdi/dc.h"
#include "gdi/testing/gdi_test_support.h"
#include "messages/testing/fake_message_service.h"
#include "path/path.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QWidget>

namespace vantor::viewer {
namespace {

using records::StreamWriter;
using namespace vantor::viewer::testing;
using gdi::testing::pixel;

// Records what a painting draws: texts with their reference points, images with their places.
class Capture : public gdi::DcRecorder {
public:
    // One drawn text. align is the alignment last set through textAlign when the text was drawn.
    struct Text {
        gdi::Point at;
        std::string text;
        unsigned align;
        bool operator==(const Text&) const = default;
    };
    std::vector<Text> texts;
    std::vector<gdi::Rect> images;
    unsigned align = 0;

    // Every state and shape call is ignored, so tests compare only texts and image destination
    // rectangles.
    void mapMode(int) override {}
    void windowExt(gdi::Size) override {}
    void windowOrg(gdi::Point) override {}
    void viewportExt(gdi::Size) override {}
    void viewportOrg(gdi::Point) override {}
    void saveDC() override {}
    void restoreDC(int) override {}
    void worldTransform(const QTransform&, int) override {}
    void pen(const gdi::Pen&) override {}
    void brush(const gdi::Brush&) override {}
    void font(const gdi::LogFont&) override {}
    void textColor(gdi::ColorRef) override {}
    void bkColor(gdi::ColorRef) override {}
    void bkMode(int) override {}
    void textAlign(unsigned a) override { align = a; }
    void polyFillMode(int) override {}
    void moveTo(gdi::Point) override {}
    void lineTo(gdi::Point) override {}
    void rectangle(const gdi::Rect&) override {}
    void ellipse(const gdi::Rect&) override {}
    void roundRect(const gdi::Rect&, gdi::Size) override {}
    void patBlt(const gdi::Rect&) override {}
    void polygon(std::span<const gdi::Point>) override {}
    void polyline(std::span<const gdi::Point>) override {}
    void polyBezier(std::span<const gdi::Point>) override {}
    void extTextOut(gdi::Point p, unsigned, const gdi::Rect*, const QString& text, std::span<const int>) override
    {
        texts.push_back({p, text.toStdString(), align});
    }
    // Only the destination rectangle is kept, since the tests check where the icon lands and not
    // its pixels.
    void stretchDIBits(const gdi::Rect& dest, const QImage&, const QRect&) override { images.push_back(dest); }
    void intersectClipRect(const gdi::Rect&) override {}
    void addBounds(const QRect&) override {}
};

// The alignment expected for each fail-draw text: centred horizontally, with the point at the top
// of the text.
constexpr unsigned kCentred = gdi::TA_CENTER | gdi::TA_TOP;

// Installs a fake message service for the lifetime of each test. paint draws into a 100 by 100
// area given as both rectangles.
class PcdTest : public ::testing::Test {
protected:
    std::shared_ptr<messages::FakeMessageService> m_messages = std::make_shared<messages::FakeMessageService>();
    messages::ScopedMessageService m_scope{m_messages};

    static Capture paint(CPCD& holder)
    {
        Capture capture;
        gdi::Dc dc(capture);
        holder.Paint(dc, {0, 0, 100, 100}, {0, 0, 100, 100});
        return capture;
    }
};

// Lets the caller write records into a fresh StreamWriter and returns the bytes it produced.
records::Bytes stream(const std::function<void(StreamWriter&)>& build)
{
    StreamWriter w;
    build(w);
    return w.bytes();
}

// Two bytes that form no picture still leave the type PIC_QZM and the vector flag set, but no
// picture object. Around the centre (50, 50), the 32-pixel icon spans 34 to 66 across and 8 to 40
// down, the code text sits at y 60, and a set message sits at y 85.
TEST_F(PcdTest, AFailedModulePaintsTheIconAndItsCode)
{
    const records::Bytes bad = stream([](StreamWriter& w) { w.raw(std::vector<std::uint8_t>{0x12, 0x0B}); });
    CPCD holder(nullptr, kSourceModule, std::span<const std::uint8_t>(bad));
    EXPECT_EQ(holder.GetPicType(), PIC_QZM);
    EXPECT_EQ(holder.GetPictureObj(), nullptr);
    EXPECT_EQ(holder.IsVector(), 1);
    Capture plain = paint(holder);
    EXPECT_EQ(plain.images, (std::vector<gdi::Rect>{{34, 8, 66, 40}})); // centre (50, 50)
    EXPECT_EQ(plain.texts, (std::vector<Capture::Text>{{{50, 60}, "WID-PICTURE-4", kCentred}}));

    holder.SetFailDrawMessage("No picture for this page");
    EXPECT_EQ(paint(holder).texts, (std::vector<Capture::Text>{{{50, 60}, "WID-PICTURE-4", kCentred},
                                                               {{50, 85}, "No picture for this page", kCentred}}));
}

// With neither picture nor message nothing is drawn. With a message, the centre comes from the 300
// by 200 owner, (150, 100), not from the paint area: the icon spans 134 to 166 by 58 to 90 and the
// text is at y 110. No code text appears here.
TEST_F(PcdTest, NoPictureShowsTheMessageAroundTheOwnersCentre)
{
    QWidget owner;
    owner.resize(300, 200);
    CPCD holder(&owner);
    EXPECT_TRUE(paint(holder).texts.empty()); // no message: nothing at all
    EXPECT_TRUE(paint(holder).images.empty());
    holder.SetFailDrawMessage("Missing");
    const Capture c = paint(holder);
    EXPECT_EQ(c.images, (std::vector<gdi::Rect>{{134, 58, 166, 90}}));
    EXPECT_EQ(c.texts, (std::vector<Capture::Text>{{{150, 110}, "Missing", kCentred}}));
}

// Each row gives a source type and data and expects a load result, picture type, vector flag,
// source id and position. Failed loads give PIC_NONE, id -1 and a 10 by 10 position. The second
// metafile id reports kSourceMetafile, and TIFF bytes report kSourceKitImage. A CGM name loads
// only with an upper-case extension and then reports kSourceArchivedFile.
TEST_F(PcdTest, SourcesGivePicturesOrNone)
{
    const records::Bytes good = stream([](StreamWriter& w) {
        w.parameter(0, 0, 100, 200, 300, 400);
        w.end();
    });
    const std::vector<std::uint8_t> tiff = twoColourTiff(), junk{'G', 'I', 'F', '8'};
    HIGEAR kitImage = 0;
    ASSERT_EQ(IG_load_mem(tiff.data(), tiff.size(), 1, 1, &kitImage), 0);
    const gdi::Metafile metafile = gdi::Metafile::fromBytes(redSquareEmf());
    QImage bitmap(8, 4, QImage::Format_RGB32);
    bitmap.fill(Qt::red);

    struct Case {
        const char* name;
        int type;
        PictureData data;
        int result, picType, vector, sourceId;
        gdi::Rect position;
    } cases[] = {
        {"module", kSourceModule, std::span<const std::uint8_t>(good), 0, PIC_QZM, 1, kSourceModule, {0, 0, 128, 192}},
        {"module without code", kSourceModule, std::monostate{}, 1, PIC_NONE, 1, -1, {0, 0, 10, 10}},
        {"metafile", kSourceMetafile, metafile, 0, PIC_EMF, 1, kSourceMetafile, {0, 0, 0, 0}},
        {"second metafile id", kSourceMetafileAlt, metafile, 0, PIC_EMF, 1, kSourceMetafile, {0, 0, 0, 0}},
        {"bitmap", kSourceBitmap, bitmap, 0, PIC_RESBMP, 0, kSourceBitmap, {0, 0, 8, 4}},
        {"icon", kSourceIcon, bitmap, 0, PIC_ICON, 0, kSourceIcon, {0, 0, 16, 16}},
        {"packed DIB without data", kSourceDib, std::monostate{}, 1, PIC_NONE, 0, -1, {0, 0, 10, 10}},
        {"kit image -1", kSourceKitImage, HIGEAR(-1), 1, PIC_NONE, 0, -1, {0, 0, 10, 10}},
        {"kit image", kSourceKitImage, kitImage, 0, PIC_TIFF, 0, kSourceKitImage, {0, 0, 20, 10}},
        {"TIFF bytes",
         kSourceTiffBytes,
         std::span<const std::uint8_t>(tiff),
         0,
         PIC_TIFF,
         0,
         kSourceKitImage,
         {0, 0, 20, 10}},
        {"bytes that are no TIFF",
         kSourceTiffBytes,
         std::span<const std::uint8_t>(junk),
         1,
         PIC_NONE,
         0,
         -1,
         {0, 0, 10, 10}},
        {"lower-case cgm name", kSourceCgmFile, std::string("x.cgm"), 1, PIC_NONE, 0, -1, {0, 0, 10, 10}},
        {"upper-case CGM name", kSourceCgmFile, std::string("x.CGM"), 0, PIC_CGM, 1, kSourceArchivedFile, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPCD holder;
        EXPECT_EQ(holder.LoadPicture(c.type, c.data), c.result);
        EXPECT_EQ(holder.GetPicType(), c.picType);
        EXPECT_EQ(holder.IsVector(), c.vector);
        EXPECT_EQ(holder.GetSourceId(), c.sourceId);
        // Metafile positions depend on the metafile's frame, so they are checked after the loop.
        if (c.type != kSourceMetafile && c.type != kSourceMetafileAlt) {
            EXPECT_EQ(holder.GetPosition(), c.position);
        }
        // Only empty (monostate) data counts as no source. A failed load with data still reports
        // 1.
        EXPECT_EQ(holder.SourceGiven(), std::holds_alternative<std::monostate>(c.data) ? 0 : 1);
        if (c.result == 1) {
            EXPECT_EQ(holder.GetImage(), -1);
        }
    }
    // The metafile's frame in screen pixels (hundredths of a millimetre per pixel: 31.25).
    CPCD holder(nullptr, kSourceMetafile, metafile);
    const gdi::Rect frame = metafile.header().frame.normalized();
    EXPECT_EQ(holder.GetPosition(), (gdi::Rect{0, 0, int(frame.width() / 31.25f), int(frame.height() / 31.25f)}));
    // The caller keeps its kit image.
    EXPECT_NE(IG_image_is_valid(kitImage), 0);
    IG_image_delete(kitImage);
}

// An unknown type (0x140) and a CGM name with no extension both return 0 and leave the loaded TIFF
// in place.
TEST_F(PcdTest, AnUnknownTypeKeepsThePicture)
{
    const std::vector<std::uint8_t> tiff = twoColourTiff();
    CPCD holder(nullptr, kSourceTiffBytes, std::span<const std::uint8_t>(tiff));
    EXPECT_EQ(holder.LoadPicture(0x140, std::string("x")), 0);
    EXPECT_EQ(holder.LoadPicture(kSourceCgmFile, std::string("no extension")), 0);
    EXPECT_EQ(holder.GetPicType(), PIC_TIFF);
}

// Creates the folder and a zip with one member. libzip reads the buffer only at zip_close, so
// bytes must stay alive until then. A failed ASSERT here returns only from this helper.
void writeZip(const std::filesystem::path& path, const std::string& member, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    ASSERT_GE(zip_file_add(archive, member.c_str(), source, 0), 0);
    ASSERT_EQ(zip_close(archive), 0);
}

// The member is extracted, loaded as a 20 by 10 TIFF, and its extracted copy is removed. Painting
// then shows the blue left half and the green right half.
TEST_F(PcdTest, AZippedTiffIsShownAndItsCopyIsGone)
{
    writeZip(nativePath("D:\\IMG\\01.zip"), "XYZ123.TIF", twoColourTiff()); // "XYZ123" hashes to 1
    CPCD holder;
    ASSERT_EQ(holder.LoadPicture(kSourceArchivedFile, std::string("D:\\IMG\\XYZ123.TIF")), 0);
    EXPECT_EQ(holder.GetPicType(), PIC_TIFF);
    EXPECT_EQ(holder.IsVector(), 0);
    EXPECT_EQ(holder.GetPosition(), (gdi::Rect{0, 0, 20, 10}));
    EXPECT_TRUE(std::filesystem::is_empty(extractionFolder()));
    QImage image = gdi::testing::whiteImage(20, 10);
    {
        gdi::Dc dc(image);
        holder.Paint(dc, {0, 0, 20, 10}, {0, 0, 20, 10});
    }
    EXPECT_EQ(pixel(image, 2, 5), QColor(0, 0, 255));
    EXPECT_EQ(pixel(image, 17, 5), QColor(0, 255, 0));
}

// The boxes in the comments follow from 0.32 pixels per unit, truncated. The EMF's 100, 200, 300,
// 400 gives 32, 64, 128, 192, and the TIFF's 625 width gives 200, so its right edge is 360. The
// hotspot has a null brush and a blue pen, so only its border is drawn and the inside stays white.
TEST_F(PcdTest, ModulePicturePaintsItsPartsAtTheirPlaces)
{
    const std::vector<std::uint8_t> emf = redSquareEmf(), tiff = twoColourTiff();
    const records::Bytes code = stream([&](StreamWriter& w) {
        w.embedded(records::kEmf, 100, 200, 300, 400, emf); // (32, 64, 128, 192)
        w.beginBlock();
        w.blockImage(records::kBlockTiff, 500, 0, 625, 312, tiff);          // (160, 0, 360, 99)
        records::HotspotRecord h = hotspotRecord("5", 1250, 625, 312, 312); // (400, 200, 499, 299)
        h.deselected.brushStyle = gdi::BS_NULL;
        h.deselected.penColour = gdi::rgb(0, 0, 255);
        w.hotspot(h);
        w.endBlock();
        w.end();
    });
    CPCD holder(nullptr, kSourceModule, std::span<const std::uint8_t>(code));
    ASSERT_NE(holder.GetPictureObj(), nullptr);
    QImage image = gdi::testing::whiteImage(520, 320);
    {
        gdi::Dc dc(image);
        // The paint area starts at (10, 10) and everything is drawn from there, so each expected
        // pixel adds 10.
        holder.Paint(dc, {10, 10, 520, 320}, {0, 0, 510, 310});
    }
    EXPECT_EQ(pixel(image, 10 + 80, 10 + 128), QColor(255, 0, 0)); // inside the metafile's box
    EXPECT_EQ(pixel(image, 10 + 20, 10 + 128), QColor(255, 255, 255));
    EXPECT_EQ(pixel(image, 10 + 170, 10 + 50), QColor(0, 0, 255));  // the TIFF's left half
    EXPECT_EQ(pixel(image, 10 + 350, 10 + 50), QColor(0, 255, 0));  // its right half
    EXPECT_EQ(pixel(image, 10 + 400, 10 + 250), QColor(0, 0, 255)); // hotspot border, left side
    EXPECT_EQ(pixel(image, 10 + 450, 10 + 200), QColor(0, 0, 255)); // top side
    EXPECT_EQ(pixel(image, 10 + 450, 10 + 250), QColor(255, 255, 255));
}

} // namespace
} // namespace vantor::viewer
