// The real image files of the shared test-data folder (written by other software; provenance in
// its README): each TIFF and BMP loads and paints like Pillow's decoding of the same file, or is
// refused with its documented message, never a crash. Dark pixels are counted against the
// reference's dark pixels, so that a blank page fails even where the drawing covers 0.01 %.
#include "viewer/dib.h"
#include "viewer/dib_image.h"
#include "viewer/image_kit.h"

#include "gdi/dc.h"
#include "messages/testing/fake_message_service.h"
#include "process/process.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

namespace vantor::viewer {
namespace {

using messages::Answer;
using messages::FakeMessageService;
using messages::ScopedMessageService;

std::filesystem::path testData()
{
    return VANTOR_VIEWER_TESTDATA;
}

struct Reference {
    bool decoded = false;
    int width = 0;
    int height = 0;
    QImage image;
};

// Pillow's decoding of the first page, through the reference script; nullopt when Pillow is not
// there to ask.
std::optional<Reference> pillowReference(const std::filesystem::path& file)
{
    const auto png = vantor::testing::prefix() / "reference.png";
    const auto size = vantor::testing::prefix() / "reference.size";
    const process::Command command("/usr/bin/python3",
                                   {VANTOR_PILLOW_SCRIPT, file.string(), png.string(), size.string()});
    const auto run = process::runAndWait(command, std::chrono::seconds(120));
    if (run.outcome != process::Outcome::Exited || run.exitCode == 3 || (run.exitCode != 0 && run.exitCode != 2))
        return std::nullopt;
    Reference reference;
    if (run.exitCode == 0) {
        reference.decoded = true;
        std::ifstream in(size);
        in >> reference.width >> reference.height;
        reference.image = QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
    }
    return reference;
}

bool dark(QRgb c)
{
    return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c) < 128;
}

// The picture of a loaded block painted 1:1 into an image through a memory context.
QImage paintBlock(const HDIB& block)
{
    const LONG width = CDIB::DIBWidth(*block), height = std::abs(CDIB::DIBHeight(*block));
    QImage out(width, height, QImage::Format_RGB32);
    out.fill(qRgb(255, 255, 255));
    {
        gdi::Dc dc(out);
        EXPECT_GT(CDIB::PaintDIB(dc, block, nullptr, {0, 0, width, height}, {0, 0, width, height}), 0);
    }
    return out;
}

struct Expectation {
    const char* file;
    int width;
    int height;
    bool colour;
    // The largest share of the reference's dark pixels that may be light in ours.
    double maxMissing;
    // The kit's bits per pixel: 1 for bilevel, 8 for a picture all of greys, else 24.
    std::uint32_t kitBits = 0;
};

// Compares our painting with Pillow's: the dark pixel counts within 5 % of the reference's (and at
// most `maxMissing` of its dark pixels light in ours); colour images also by mean colour per 8 x 8
// cell.
void compareWithReference(const QImage& ours, const Reference& reference, const Expectation& e)
{
    ASSERT_TRUE(reference.decoded);
    ASSERT_EQ(reference.width, e.width);
    ASSERT_EQ(reference.height, e.height);
    ASSERT_EQ(ours.size(), reference.image.size());
    std::uint64_t oursDark = 0, refDark = 0, missing = 0;
    for (int y = 0; y < ours.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(ours.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(reference.image.constScanLine(y));
        for (int x = 0; x < ours.width(); ++x) {
            const bool da = dark(a[x]), db = dark(b[x]);
            oursDark += da;
            refDark += db;
            missing += db && !da;
        }
    }
    ASSERT_GT(refDark, 0u) << "the reference has no dark pixel to compare";
    EXPECT_LE(std::fabs(double(oursDark) - double(refDark)), 0.05 * double(refDark))
        << "dark pixels: ours " << oursDark << ", reference " << refDark;
    EXPECT_LE(double(missing), e.maxMissing * double(refDark)) << missing << " of " << refDark << " missing";
    if (!e.colour)
        return;
    int worst = 0;
    for (int cy = 0; cy + 8 <= ours.height(); cy += 8) {
        for (int cx = 0; cx + 8 <= ours.width(); cx += 8) {
            int sum[2][3] = {};
            for (int y = cy; y < cy + 8; ++y)
                for (int x = cx; x < cx + 8; ++x) {
                    const QRgb p[2] = {ours.pixel(x, y), reference.image.pixel(x, y)};
                    for (int i = 0; i < 2; ++i) {
                        sum[i][0] += qRed(p[i]);
                        sum[i][1] += qGreen(p[i]);
                        sum[i][2] += qBlue(p[i]);
                    }
                }
            for (int ch = 0; ch < 3; ++ch)
                worst = std::max(worst, std::abs(sum[0][ch] - sum[1][ch]) / 64);
        }
    }
    EXPECT_LE(worst, 4) << "largest difference of a cell's mean colour";
}

class RealFilesTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeMessageService> m_messages = std::make_shared<FakeMessageService>();
    ScopedMessageService m_scope{m_messages};

    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::is_directory(testData())) << "no test images at " << testData();
        ASSERT_TRUE(pillowReference(testData() / "bmp" / "pal1.bmp")) << "Pillow (python3-pil) is not installed";
    }
};

const std::vector<Expectation> kTiffs = {
    {"testfax4.tiff", 2453, 3369, false, 0.01},         {"g4-multi.tiff", 3307, 4677, false, 0.01},
    {"lzw-single-strip.tiff", 7795, 3122, false, 0.01}, {"miniswhite-1c-1b.tiff", 157, 151, false, 0.01},
    {"palette-1c-4b.tiff", 157, 151, true, 0.01},       {"hopper_lzw.tif", 128, 128, true, 0.02},
    {"copyleft.tiff", 220, 220, true, 0.01, 8},         {"tiff_tiled_planar_lzw.tiff", 278, 374, true, 0.02},
};

TEST_F(RealFilesTest, TiffImagesLoadAndPaintLikePillows)
{
    for (const Expectation& e : kTiffs) {
        SCOPED_TRACE(e.file);
        const auto path = testData() / "tiff" / e.file;
        HIGEAR image = 0;
        ASSERT_EQ(ImageKitLoadFile(path.string(), &image), 0);
        long width = 0, height = 0;
        std::uint32_t bits = 0;
        ASSERT_EQ(IG_image_dimensions_get(image, &width, &height, &bits), 0);
        EXPECT_EQ(width, e.width);
        EXPECT_EQ(height, e.height);
        EXPECT_EQ(bits, e.kitBits ? e.kitBits : e.colour ? 24u : 1u);
        HDIB dib;
        ASSERT_EQ(IG_image_DIB_pntr_get(image, &dib), 0);
        if (!e.colour) { // still 1 bit per pixel: header, two colours, padded rows
            EXPECT_EQ(dib->size(), 48u + std::size_t((width + 31) / 32 * 4) * std::size_t(height));
        }
        const QImage ours = paintBlock(dib);
        EXPECT_EQ(IG_image_delete(image), 0);
        const auto reference = pillowReference(path);
        ASSERT_TRUE(reference);
        compareWithReference(ours, *reference, e);
    }
    EXPECT_TRUE(m_messages->records().empty());
}

TEST_F(RealFilesTest, TiffImagesPillowCannotDecodeAreRefused)
{
    const std::string second = "\n cannot be found or loaded.  Please check that this file exists and its file type is "
                               "supported by this product.\nAccusoft error code = ";
    for (const char* name : {"crash-74d2a78403a5a59db1fb0a2b8735ac068a75f6e3.tif", "testfax3_bug54_1dnoEOL.tif"}) {
        SCOPED_TRACE(name);
        const auto path = (testData() / "tiff" / name).string();
        const auto reference = pillowReference(path);
        ASSERT_TRUE(reference);
        EXPECT_FALSE(reference->decoded);
        HIGEAR image = 0;
        if (IG_load_file(path.c_str(), &image) == 0) {
            // Only a libtiff with the later fix reads this one, and then whole.
            ASSERT_TRUE(std::string(name).starts_with("testfax3"));
            long width = 0, height = 0;
            IG_image_dimensions_get(image, &width, &height, nullptr);
            EXPECT_EQ(width, 1728);
            EXPECT_EQ(height, 2320);
            IG_image_delete(image);
            continue;
        }
        m_messages->answer(Answer::Ok);
        const int result = ImageKitLoadFile(path, &image);
        EXPECT_LT(result, 0);
        ASSERT_FALSE(m_messages->boxTexts().empty());
        EXPECT_EQ(m_messages->boxTexts().back(), "File " + path + second + std::to_string(result) + ".");
    }
}

TEST_F(RealFilesTest, BitmapsLoadAndPaintLikePillows)
{
    // Pillow 9.4 decodes RLE4 wrongly; pal4rle.bmp is pal4.bmp's picture, so that is its reference.
    // badrle.bmp is damaged (its runs overrun the picture): decoders disagree, it only has to paint.
    const std::vector<std::pair<const char*, const char*>> files = {
        {"pal1.bmp", "pal1.bmp"},       {"pal4.bmp", "pal4.bmp"},   {"pal4rle.bmp", "pal4.bmp"},
        {"pal8os2.bmp", "pal8os2.bmp"}, {"rgb24.bmp", "rgb24.bmp"}, {"badrle.bmp", nullptr}};
    for (const auto& [name, referenceName] : files) {
        SCOPED_TRACE(name);
        const auto path = testData() / "bmp" / name;
        const HDIB block = CDIB::ReadDIBFile(path.string());
        ASSERT_TRUE(block);
        ASSERT_TRUE(CDIB::IsBitmap(block));
        const QImage ours = paintBlock(block);
        EXPECT_EQ(ours.size(), QSize(127, 64));
        if (!referenceName)
            continue;
        const auto reference = pillowReference(testData() / "bmp" / referenceName);
        ASSERT_TRUE(reference);
        compareWithReference(ours, *reference, {name, 127, 64, true, 0.02});
    }
    EXPECT_TRUE(m_messages->records().empty());
}

TEST_F(RealFilesTest, BitmapsOfOtherKindsAreRefusedWithTheirWarnings)
{
    const HDIB v5 = CDIB::ReadDIBFile((testData() / "bmp" / "pal8v5.bmp").string());
    ASSERT_TRUE(v5);
    m_messages->answer(Answer::Ok);
    EXPECT_FALSE(CDIB::IsBitmap(v5));
    m_messages->answer(Answer::Ok);
    EXPECT_FALSE(CDIB::ReadDIBFile((testData() / "bmp" / "clipboard.dib").string()));
    EXPECT_EQ(m_messages->boxTexts(), (std::vector<std::string>{"WID-dib-1", "WID-DIB-8"}));
}

// The bilevel test images at fit size in an 800 x 600 window ink about as many pixels as Qt's
// area-averaging reduction of the same picture: thin strokes and small text survive instead of
// vanishing with the rows and columns a plain stretch drops (a few per cent of the inked pixels).
TEST_F(RealFilesTest, BilevelImagesAtFitSizeKeepTheirStrokes)
{
    auto inked = [](const QImage& image, QSize size) {
        int count = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                count += qGray(image.pixel(x, y)) < 240 ? 1 : 0;
        return count;
    };
    for (const char* name : {"testfax4.tiff", "g4-multi.tiff", "lzw-single-strip.tiff", "miniswhite-1c-1b.tiff"}) {
        SCOPED_TRACE(name);
        HIGEAR image = 0;
        ASSERT_EQ(ImageKitLoadFile((testData() / "tiff" / name).string(), &image), 0);
        HDIB dib;
        IG_image_DIB_pntr_get(image, &dib);
        IG_image_delete(image);
        const QImage picture = dibToImage(dib);
        ASSERT_FALSE(picture.isNull());
        const double scale = std::min(800.0 / picture.width(), 600.0 / picture.height());
        const QSize fit(int(picture.width() * scale), int(picture.height() * scale));
        QImage window(800, 600, QImage::Format_RGB32);
        window.fill(qRgb(255, 255, 255));
        {
            gdi::Dc dc(window);
            CDIB::PaintDIB(dc, dib, nullptr, {0, 0, fit.width(), fit.height()},
                           {0, 0, picture.width(), picture.height()});
        }
        const QImage reference =
            picture.convertToFormat(QImage::Format_RGB32).scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const int ours = inked(window, fit), theirs = inked(reference, fit);
        ASSERT_GT(theirs, 0);
        EXPECT_LE(std::abs(ours - theirs), theirs * 3 / 10) << "inked: ours " << ours << ", reference " << theirs;
    }
}

// Leaves freed blocks of many sizes filled with `fill` on the heap, so that a decoder that paints
// from memory it never wrote shows `fill` instead of the zeros a fresh page would give.
void soilHeap(char fill)
{
    for (std::size_t size = 1024; size <= (std::size_t(1) << 20); size *= 2)
        for (int i = 0; i < 4; ++i) {
            std::vector<char> block(size + std::size_t(i) * 512, fill);
            volatile char keep = block[size / 2];
            (void)keep;
        }
}

// A damaged bitmap paints the same every time: the rows a short file lacks, and the pixels bad
// run-length data leaves unset, are colour-table entry 0, never whatever the heap held.
TEST_F(RealFilesTest, DamagedBitmapsPaintTheSameEveryTime)
{
    std::ifstream in(testData() / "bmp" / "pal4.bmp", std::ios::binary);
    std::string pal4(4198, '\0');
    in.read(pal4.data(), std::streamsize(pal4.size()));
    pal4.resize(std::size_t(in.gcount()));
    ASSERT_EQ(pal4.size(), 4198u);
    // Bits at 102 (12 colours), rows of 64 bytes stored bottom row first: 32 rows kept.
    const auto shortFile = vantor::testing::prefix() / "short-pal4.bmp";
    vantor::testing::writeFile(shortFile, pal4.substr(0, 102 + 32 * 64));
    for (const auto& path : {testData() / "bmp" / "badrle.bmp", shortFile}) {
        SCOPED_TRACE(path.filename().string());
        const HDIB block = CDIB::ReadDIBFile(path.string());
        ASSERT_TRUE(block);
        soilHeap(char(0xA5));
        const QImage first = paintBlock(block);
        soilHeap(char(0x5A));
        const QImage second = paintBlock(block);
        EXPECT_EQ(first, second);
    }
    // pal4.bmp's entry 0 is black; its picture's lower half is the file's.
    const HDIB block = CDIB::ReadDIBFile(shortFile.string());
    soilHeap(char(0xA5));
    const QImage cut = paintBlock(block);
    const HDIB whole = CDIB::ReadDIBFile((testData() / "bmp" / "pal4.bmp").string());
    const QImage full = paintBlock(whole);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 127; ++x)
            ASSERT_EQ(cut.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
    EXPECT_EQ(cut.copy(0, 32, 127, 32), full.copy(0, 32, 127, 32));
    EXPECT_TRUE(m_messages->records().empty());
}

// Every file of the folders, whatever it is, goes through both readers without a crash.
TEST_F(RealFilesTest, EveryFileGoesThroughBothReadersSafely)
{
    std::set<std::filesystem::path> files;
    for (const char* folder : {"bmp", "tiff", "pcx"})
        if (std::filesystem::is_directory(testData() / folder))
            for (const auto& entry : std::filesystem::directory_iterator(testData() / folder))
                files.insert(entry.path());
    ASSERT_FALSE(files.empty());
    messages::ScopedMessageService quiet(nullptr); // the headless service: boxes go to stderr
    for (const auto& file : files) {
        HIGEAR image = 0;
        if (IG_load_file(file.c_str(), &image) == 0) {
            HDIB dib;
            IG_image_DIB_pntr_get(image, &dib);
            EXPECT_FALSE(dibToImage(dib).isNull()) << file;
            IG_image_delete(image);
        }
        if (const HDIB block = CDIB::ReadDIBFile(file.string()); block && dibHeaderSize(*block) == 40)
            dibToImage(block);
    }
}

} // namespace
} // namespace vantor::viewer
