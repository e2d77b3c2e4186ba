// LoadImageFile: the source by extension, the sizes in host units, the boxes and results, the
// fail-draw message, and names that are no picture.
#include "lumen_fixture.h"

#include "viewer/image_kit.h"
#include "viewer/tests/tiff_writer.h"
#include "viewer/pcd.h"
#include "viewer/widgets/viewer_widget.h"

#include "gdi/dc.h"
#include "gdi/metafile/emf_writer.h"
#include "gdi/metrics.h"
#include "gdi/testing/gdi_test_support.h"
#include "testing/test_prefix.h"

#include <QImage>

#include <tiffio.h>

#include <sys/stat.h>

namespace vantor::viewer::testing {
namespace {

TEST_F(LumenTest, EachKindLoadsWithItsSizeInHostUnits)
{
    m_control->CreateViewer();
    struct Case {
        std::string file;
        int width, height;
        float factor;
        int pictureType;
    };
    const Case cases[] = {
        {bmpFile(), 30, 20, 1.0f, PIC_FILEBMP},
        {bmpFile("red.dib"), 30, 20, 1.0f, PIC_FILEBMP},
        {tiffFile(), 20, 10, 1.0f, PIC_TIFF},
        {tiffFile("lower.tif"), 20, 10, 1.0f, PIC_TIFF}, // the extension test ignores case
        // 100 x 40 screen pixels at 31.25 hundredths of a millimetre each.
        {emfFile(), 3125, 1250, 31.25f, PIC_EMF},
        // A plain metafile's window of 200 x 100 twips becomes a frame of 353 x 176 hundredths of a
        // millimetre, 11 x 5 screen pixels, reported as 11 x 31.25 and 5 x 31.25.
        {wmfFile(), 343, 156, 31.25f, PIC_EMF},
        // 1000 x 400 pixels.
        {moduleFile(), 31250, 12500, 31.25f, PIC_QZM},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_control->LoadImageFile(c.file, "no picture"), 0) << c.file;
        const CPCD* holder = m_control->viewer()->holder();
        ASSERT_NE(holder->GetPictureObj(), nullptr) << c.file;
        EXPECT_EQ(holder->GetPicType(), c.pictureType) << c.file;
        EXPECT_EQ(m_control->GetImageWidth(), c.width) << c.file;
        EXPECT_EQ(m_control->GetImageHeight(), c.height) << c.file;
        EXPECT_EQ(m_control->horizontalFactor(), c.factor) << c.file;
        EXPECT_EQ(m_control->verticalFactor(), c.factor) << c.file;
        EXPECT_EQ(holder->GetFailDrawMessage(), "no picture");
    }
    EXPECT_TRUE(m_boxes->boxTexts().empty());

    // The picture shows: red inside the viewer.
    ASSERT_EQ(m_control->LoadImageFile(bmpFile(), ""), 0);
    const QImage shot = grab();
    EXPECT_GT(shot.size().width(), 0);
    bool red = false;
    for (int y = 2; y < 298 && !red; ++y)
        for (int x = 2; x < 398 && !red; ++x)
            red = gdi::testing::pixel(shot, x, y) == QColor(255, 0, 0);
    EXPECT_TRUE(red);
}

TEST_F(LumenTest, RefusedNamesShowTheirBoxAndReturnOne)
{
    m_control->CreateViewer();
    expectBoxes(5);
    const std::string tiff = tiffFile("x.TIFF");
    EXPECT_EQ(m_control->LoadImageFile(tiff, ""), 1);
    const std::string pcx = file("pic.pcx", "not looked at");
    EXPECT_EQ(m_control->LoadImageFile(pcx, ""), 1);
    // A corrupt TIFF: the kit's negative code in the box.
    const std::string corrupt = file("crash.TIF", std::string("II*\0\x08\0\0\0garbage", 15));
    HIGEAR probe = 0;
    const int code = IG_load_file(corrupt.c_str(), &probe);
    ASSERT_LT(code, 0);
    EXPECT_EQ(m_control->LoadImageFile(corrupt, ""), 1);
    const std::string missing = (vantor::testing::prefix() / "none.TIF").string();
    EXPECT_EQ(m_control->LoadImageFile(missing, ""), 1);

    const std::vector<std::string> expected = {
        "Failed to load " + tiff + "\nImage type not supported",
        "Failed to load " + pcx + "\nImage type not supported",
        "Failed to load " + corrupt + "\nImage. Accusoft error code " + std::to_string(code),
        "Failed to load " + missing + "\nImage. Accusoft error code " + std::to_string(kKitNotFound),
    };
    EXPECT_EQ(m_boxes->boxTexts(), expected);
    // A name with a format sequence is text, never a format.
    const std::string percent = file("%s%n%d.xyz", "x");
    EXPECT_EQ(m_control->LoadImageFile(percent, ""), 1);
    EXPECT_EQ(m_boxes->boxTexts().back(), "Failed to load " + percent + "\nImage type not supported");
}

TEST_F(LumenTest, NamesThatGiveNoPictureLeaveTheFailDrawMessage)
{
    m_control->CreateViewer();
    ASSERT_EQ(m_control->LoadImageFile(bmpFile(), ""), 0);
    // An empty name clears the viewer and reports the empty sizes.
    EXPECT_EQ(m_control->LoadImageFile("", "nothing shown"), 0);
    EXPECT_EQ(m_control->viewer()->holder()->GetPictureObj(), nullptr);
    EXPECT_EQ(m_control->GetImageWidth(), 10); // the empty holder's (0, 0, 10, 10)
    EXPECT_EQ(m_control->GetImageHeight(), 10);

    // A missing module, a file that is no module, a folder and a FIFO: 0, no picture, no box.
    const std::string folder = (vantor::testing::prefix() / "folder.QZM").string();
    std::filesystem::create_directories(folder);
    const std::string fifo = (vantor::testing::prefix() / "pipe.QZM").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name :
         {(vantor::testing::prefix() / "none.QZM").string(), file("junk.QZM", "QZM junk"), folder, fifo}) {
        EXPECT_EQ(m_control->LoadImageFile(name, "Illustration not available"), 0) << name;
        EXPECT_EQ(m_control->viewer()->holder()->GetPictureObj(), nullptr) << name;
        EXPECT_EQ(m_control->viewer()->holder()->GetFailDrawMessage(), "Illustration not available");
    }
    // The FIFO under the other kinds' names does not block either.
    const std::string fifoBmp = (vantor::testing::prefix() / "pipe.BMP").string();
    const std::string fifoEmf = (vantor::testing::prefix() / "pipe.EMF").string();
    const std::string fifoTif = (vantor::testing::prefix() / "pipe.TIF").string();
    for (const std::string& name : {fifoBmp, fifoEmf, fifoTif})
        ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    expectBoxes(1);
    EXPECT_EQ(m_control->LoadImageFile(fifoBmp, ""), 0);
    EXPECT_EQ(m_control->LoadImageFile(fifoEmf, ""), 0);
    EXPECT_EQ(m_control->LoadImageFile(fifoTif, ""), 1);
    EXPECT_EQ(m_control->viewer()->holder()->GetPictureObj(), nullptr);
    EXPECT_TRUE(m_boxes->boxTexts().size() == 1u);

    // After a good picture, a refused name and a failed TIFF the viewer still paints and prints.
    ASSERT_EQ(m_control->LoadImageFile(bmpFile(), ""), 0);
    expectBoxes(2);
    EXPECT_EQ(m_control->LoadImageFile("x.PCX", ""), 1);
    EXPECT_EQ(m_control->LoadImageFile(file("bad.TIF", "II*"), ""), 1);
    grab();
    QImage page = gdi::testing::whiteImage(60, 40);
    gdi::Dc dc(page);
    m_control->viewer()->PrintRect(dc, 0, 0, 60, 40);
}

// A header whose frame spans more than an int (from -2^31 + 1 to 2^31 - 1 hundredths of a
// millimetre across, +-2e9 down): the picture's size is held at 2^26 screen pixels each way (the
// frame's 137,438,953 x 128,000,000 pixels are beyond it), reported as 2^26 x 31.25.
TEST_F(LumenTest, AMetafileFrameBeyondAnIntGivesABoundedPicture)
{
    m_control->CreateViewer();
    gdi::EmfRecorder recorder;
    {
        gdi::Dc dc(recorder);
        dc.fillRect({0, 0, 100, 40}, gdi::Brush::solid(gdi::rgb(255, 0, 0)));
    }
    const gdi::Metafile metafile = recorder.writer().finish(
        gdi::screenMetrics(), gdi::Rect{-2147483647, -2000000000, 2147483647, 2000000000}, u"wide\0\0");
    const std::string wide = file("wide.EMF", std::string(metafile.bytes().begin(), metafile.bytes().end()));
    ASSERT_EQ(m_control->LoadImageFile(wide, "no picture"), 0);
    ASSERT_NE(m_control->viewer()->holder()->GetPictureObj(), nullptr);
    EXPECT_EQ(m_control->GetImageWidth(), 2097152000);
    EXPECT_EQ(m_control->GetImageHeight(), 2097152000);
    EXPECT_GT(grab().width(), 0);
}

TEST_F(LumenTest, LoadingWithoutAViewerKeepsTheResultsAndSizesAreZero)
{
    EXPECT_EQ(m_control->LoadImageFile(bmpFile(), ""), 0);
    EXPECT_EQ(m_control->GetImageWidth(), 0);
    expectBoxes(1);
    EXPECT_EQ(m_control->LoadImageFile("x.TIFF", ""), 1);
    EXPECT_EQ(m_boxes->boxTexts().size(), 1u);
}

// A 1-bit page 2^31 - 1 pixels long (only its first rows written), upright and turned, in the
// control's 396 x 296 viewer. Upright, the mapping's window is (1, 214748364) and its viewport
// (39, 29), made isotropic: across the page a pixel a unit (39 would round to 0 and keeps 1), along
// it 29 pixels per 214748364 units, so the window spans 396 x 2191914336 units, more than an int
// holds. Centred: origin ((0 - 1 + 396) / 2, (0 - 2147483647 + 2191914336) / 2) = (197, 22215344).
// Turned, the window spans 396 x 214748364 / 39 = 2180521849.85, rounded 2180521850, by 296 units:
// origin ((0 - 2147483647 + 2180521850) / 2, (0 - 1 + 296) / 2) = (16519101, 147). The control
// reports the page's own size in pixels.
TEST_F(LumenTest, PagesTwoToThe31LongLoadCentredAtTheirOwnSize)
{
    struct Case {
        const char* name;
        std::uint16_t orientation;
        gdi::Point origin;
        std::int32_t width, height;
    };
    const Case cases[] = {
        {"upright", ORIENTATION_TOPLEFT, {197, 22215344}, 1, 2147483647},
        {"turned", ORIENTATION_LEFTTOP, {16519101, 147}, 2147483647, 1},
    };
    m_control->CreateViewer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string page = bilevelTiff(
            1, 2147483647, COMPRESSION_CCITTFAX4, [](std::uint32_t, std::vector<std::uint8_t>&) {}, c.orientation, 16);
        ASSERT_EQ(m_control->LoadImageFile(file("long.TIF", page), ""), 0);
        EXPECT_EQ(m_control->viewer()->scrollOrigin(), c.origin);
        EXPECT_EQ(m_control->GetImageWidth(), c.width);
        EXPECT_EQ(m_control->GetImageHeight(), c.height);
    }
}

} // namespace
} // namespace vantor::viewer::testing
