// The real metafiles of the viewer test set (testdata/viewer), each
// rendered by lumenview: every file opens or is refused as documented, never crashes or hangs, and
// every good file's rendering agrees with a reference converter's (emf2svg-conv rasterised with Qt
// SVG for EMF, wmf2gd for WMF): inked bounding box proportions and an 8 x 8 grid of inked cells.
// Also: bitmaps of a few hundred bytes whose headers claim huge pictures are painted reduced, and
// pictures of 4096 rows whose clips hold a band a row are drawn under glibc's malloc checking.
#include "gdi/metafile/emf_writer.h"
#include "gdi/testing/gdi_test_support.h"
#include "testing/test_prefix.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using vantor::gdi::testing::inkedBox;

constexpr int kSide = 200;
// Tolerances against the reference: the inked box's aspect within 25 %, and at least 70 % of the
// 8 x 8 cells over the inked box inked alike. Fonts and text measuring differ between the renderers.
constexpr double kAspectTolerance = 0.25;
constexpr double kGridAgreement = 0.70;
// Files whose reference rendering is known to be unusable, with the reason; their own rendering is
// still required to open and ink pixels.
const std::map<std::string, std::string> kUnusableReference = {
    {"EA-test-file-003.emf", "emf2svg-conv maps its window extent of 1 unit to zero-sized coordinates"},
};

fs::path testSet()
{
    return vantor::testing::sourceDir() / "testdata" / "viewer";
}

struct ProcessRun {
    int exitCode = -1;
    bool crashed = false;
    QString errors;
};

ProcessRun run(const QString& program, const QStringList& args,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(program, args);
    ProcessRun r;
    if (!p.waitForStarted(10000))
        return r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.crashed = true;
        r.errors = QStringLiteral("timed out");
        return r;
    }
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.errors = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Files the test set's README marks DAMAGED.
std::vector<std::string> damagedFiles()
{
    std::ifstream in(testSet() / "README.md");
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("DAMAGED") == std::string::npos || line.rfind("| ", 0) != 0)
            continue;
        const auto end = line.find(" |", 2);
        names.push_back(fs::path(line.substr(2, end - 2)).filename().string());
    }
    return names;
}

QImage fitted(const QImage& picture)
{
    QImage out(kSide, kSide, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    const QSize s = picture.size().scaled(kSide, kSide, Qt::KeepAspectRatio);
    p.drawImage(QRect(QPoint((kSide - s.width()) / 2, (kSide - s.height()) / 2), s), picture);
    return out;
}

QImage reference(const fs::path& file, const fs::path& work, QString& why)
{
    const bool emf = file.extension() == ".emf";
    const QString tool =
        QStandardPaths::findExecutable(emf ? QStringLiteral("emf2svg-conv") : QStringLiteral("wmf2gd"));
    if (tool.isEmpty()) {
        why = QStringLiteral("reference converter missing (scripts/install-deps installs it)");
        return {};
    }
    const QString out = QString::fromStdString((work / (file.stem().string() + (emf ? ".svg" : ".png"))).string());
    const QString in = QString::fromStdString(file.string());
    const ProcessRun r =
        emf ? run(tool, {QStringLiteral("-i"), in, QStringLiteral("-o"), out})
            : run(tool, {QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("-o"), out,
                         QStringLiteral("--maxwidth=%1").arg(kSide), QStringLiteral("--maxheight=%1").arg(kSide),
                         QStringLiteral("--maxpect"), in});
    if (r.crashed || !QFile::exists(out)) {
        why = QStringLiteral("reference converter failed: ") + r.errors.left(200);
        return {};
    }
    if (!emf) {
        QImage png(out);
        QImage flat(png.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, png);
        return fitted(flat);
    }
    QSvgRenderer svg(out);
    if (!svg.isValid()) {
        why = QStringLiteral("reference SVG unreadable");
        return {};
    }
    QImage image(kSide, kSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    const QSizeF s = svg.defaultSize().scaled(kSide, kSide, Qt::KeepAspectRatio);
    svg.render(&p, QRectF(QPointF((kSide - s.width()) / 2, (kSide - s.height()) / 2), s));
    return image;
}

// Near-white counts as paper: anti-aliased references fade their edges.
bool inked(QRgb c)
{
    return qRed(c) < 235 || qGreen(c) < 235 || qBlue(c) < 235;
}

QRect inkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (inked(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

std::vector<bool> grid(const QImage& image, const QRect& box)
{
    std::vector<bool> cells(64, false);
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (inked(image.pixel(x, y))) {
                const int cx = std::min(7, (x - box.left()) * 8 / box.width());
                const int cy = std::min(7, (y - box.top()) * 8 / box.height());
                cells[std::size_t(cy * 8 + cx)] = true;
            }
    return cells;
}

class RealFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fs::is_directory(testSet())) << "test set not found at " << testSet(); }
};

TEST_F(RealFilesTest, EveryMetafileRendersOrIsRefusedAndMatchesItsReference)
{
    const auto damaged = damagedFiles();
    const fs::path work = vantor::testing::prefix();
    const QString lumenview = QString::fromStdString(vantor::testing::program("lumenview").string());
    int files = 0;
    for (const char* folder : {"emf", "wmf"}) {
        std::vector<fs::path> paths;
        for (const auto& entry : fs::directory_iterator(testSet() / folder))
            paths.push_back(entry.path());
        std::sort(paths.begin(), paths.end());
        for (const fs::path& file : paths) {
            SCOPED_TRACE(file.filename().string());
            ++files;
            const fs::path png = work / (file.filename().string() + ".png");
            const ProcessRun r = run(lumenview, {QString::fromStdString(file.string()), QStringLiteral("--size"),
                                                 QStringLiteral("%1x%1").arg(kSide), QStringLiteral("-o"),
                                                 QString::fromStdString(png.string())});
            ASSERT_FALSE(r.crashed) << r.errors.toStdString();
            // Notes: only "FILE: ..." lines about the picture (and Qt's own start-up remarks).
            for (const QString& line : r.errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                if (line.startsWith(QStringLiteral("QStandardPaths:")))
                    continue;
                EXPECT_TRUE(line.startsWith(QString::fromStdString(file.string()) + QStringLiteral(": ")) ||
                            line.startsWith(QStringLiteral("lumenview: ")))
                    << line.toStdString();
            }
            const bool isDamaged = std::find(damaged.begin(), damaged.end(), file.filename().string()) != damaged.end();
            if (isDamaged) {
                EXPECT_EQ(r.exitCode, 1);
                EXPECT_FALSE(fs::exists(png));
                continue;
            }
            ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
            const QImage mine(QString::fromStdString(png.string()));
            ASSERT_EQ(mine.size(), QSize(kSide, kSide));
            const QRect myBox = inkBox(mine);
            ASSERT_FALSE(myBox.isNull()) << "nothing inked";

            if (const auto it = kUnusableReference.find(file.filename().string()); it != kUnusableReference.end()) {
                std::printf("%s: reference not compared: %s\n", it->first.c_str(), it->second.c_str());
                continue;
            }
            QString why;
            const QImage ref = reference(file, work, why);
            if (ref.isNull()) {
                ADD_FAILURE() << why.toStdString();
                continue;
            }
            const QRect refBox = inkBox(ref);
            ASSERT_FALSE(refBox.isNull()) << "reference inked nothing";
            const double myAspect = double(myBox.width()) / myBox.height();
            const double refAspect = double(refBox.width()) / refBox.height();
            EXPECT_NEAR(myAspect / refAspect, 1.0, kAspectTolerance)
                << "inked boxes " << myBox.width() << "x" << myBox.height() << " and " << refBox.width() << "x"
                << refBox.height();
            const auto a = grid(mine, myBox), b = grid(ref, refBox);
            int same = 0;
            for (std::size_t i = 0; i < a.size(); ++i)
                same += a[i] == b[i];
            EXPECT_GE(same / 64.0, kGridAgreement) << same << " of 64 cells agree";
        }
    }
    EXPECT_GE(files, 10);
}

// drawing.emf and drawing.wmf hold the same drawing: a red disc with a black outline.
TEST_F(RealFilesTest, DrawingIsARedDiscFillingAQuarterPiOfItsSquare)
{
    const QString lumenview = QString::fromStdString(vantor::testing::program("lumenview").string());
    for (const char* name : {"emf/drawing.emf", "wmf/drawing.wmf"}) {
        SCOPED_TRACE(name);
        const fs::path png = vantor::testing::prefix() / "drawing.png";
        const ProcessRun r =
            run(lumenview, {QString::fromStdString((testSet() / name).string()), QStringLiteral("--size"),
                            QStringLiteral("200x200"), QStringLiteral("-o"), QString::fromStdString(png.string())});
        ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
        const QImage image(QString::fromStdString(png.string()));
        std::map<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y) | 0xFF000000u];
        const auto top = std::max_element(counts.begin(), counts.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; });
        EXPECT_EQ(top->first, qRgb(255, 0, 0));
        const double share = top->second / double(image.width() * image.height());
        EXPECT_GE(share, 0.65);
        EXPECT_LE(share, 0.85);
        EXPECT_EQ(image.pixel(100, 100) | 0xFF000000u, qRgb(255, 0, 0));
        for (auto [x, y] : {std::pair{0, 0}, {199, 0}, {0, 199}, {199, 199}})
            EXPECT_EQ(image.pixel(x, y) | 0xFF000000u, qRgb(255, 255, 255)) << x << "," << y;
    }
}

// A 24-bit BMP of 334 bytes whose header claims W x H: 280 bytes of white pixels at the start of
// the bottom row; the rows the file does not hold are zeros (black), as a truncated file's are.
void writeForgedBitmap(const fs::path& path, std::int32_t width, std::int32_t height)
{
    auto le = [](std::string& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += char(v >> (8 * i));
    };
    std::string file = "BM";
    le(file, 334, 4), le(file, 0, 4), le(file, 54, 4);
    le(file, 40, 4), le(file, std::uint32_t(width), 4), le(file, std::uint32_t(height), 4);
    le(file, 1, 2), le(file, 24, 2);
    for (int i = 0; i < 6; ++i)
        le(file, i == 2 || i == 3 ? 2835 : 0, 4);
    file += std::string(280, '\xff');
    std::ofstream(path, std::ios::binary) << file;
}

// Drawn whole these would take 1 GB; reduced to at most 4096 x 4096 pixels they take 64 MB.
TEST_F(RealFilesTest, AHugePictureClaimedByATinyBitmapIsPaintedReduced)
{
    const QString lumenview = QString::fromStdString(vantor::testing::program("lumenview").string());
    struct Case {
        std::int32_t width, height;
        int drawnWidth, drawnHeight;
    };
    for (const Case& c :
         {Case{16384, 16384, 4096, 4096}, Case{65536, 4096, 16384, 1024}, Case{4096, 4096, 4096, 4096}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const fs::path bmp = vantor::testing::prefix() / "forged.bmp", png = vantor::testing::prefix() / "forged.png";
        writeForgedBitmap(bmp, c.width, c.height);
        const ProcessRun r = run(lumenview, {QString::fromStdString(bmp.string()), QStringLiteral("-o"),
                                             QString::fromStdString(png.string())});
        ASSERT_FALSE(r.crashed) << r.errors.toStdString();
        ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
        const QImage image(QString::fromStdString(png.string()));
        EXPECT_EQ(image.size(), QSize(c.drawnWidth, c.drawnHeight));
        EXPECT_EQ(r.errors.contains(QStringLiteral("drawn at")), c.drawnWidth != c.width);
        // The top row lies beyond what the file holds; the bottom row starts with the file's pixels.
        // Reduced by four, white and black make line art averaged by area: the first cell of the
        // bottom row holds four white pixels and twelve black, which is three quarters black.
        EXPECT_EQ(image.pixel(0, 0) | 0xFF000000u, qRgb(0, 0, 0));
        EXPECT_EQ(image.pixel(0, image.height() - 1) | 0xFF000000u,
                  c.drawnWidth != c.width ? qRgb(64, 64, 64) : qRgb(255, 255, 255));
    }
}

// A 148-byte EMF: the header (reference device 1024 x 768 pixels over 320 x 240 mm, 31.25
// hundredths of a millimetre a pixel, as the tests' screen), one EMR_ARC and EMR_EOF. The frame is
// width x height pixels of that size; the arc's box fills it, from its east point counter-clockwise
// to its north point: the upper right quarter of the ellipse.
void writeFramedMetafile(const fs::path& path, std::int64_t width, std::int64_t height)
{
    std::string file;
    const auto words = [&file](std::initializer_list<std::int64_t> values) {
        for (const std::int64_t v : values)
            for (int i = 0; i < 4; ++i)
                file += char(std::uint64_t(v) >> (8 * i));
    };
    // Type, size, bounds (reference pixels), frame (hundredths of a millimetre), signature, version,
    // bytes, records, handles (and the reserved half word), description, palette, device, millimetres.
    words({1, 88, 0, 0, width, height, 0, 0, width * 3125 / 100, height * 3125 / 100});
    words({0x464D4520, 0x10000, 148, 3, 1, 0, 0, 0, 1024, 768, 320, 240});
    words({45, 40, 0, 0, width, height, width, height / 2, width / 2, 0}); // EMR_ARC: box, start, end
    words({14, 20, 0, 16, 20});                                            // EMR_EOF
    ASSERT_EQ(file.size(), 148u);
    std::ofstream(path, std::ios::binary) << file;
}

// A metafile larger than 4096 x 4096 pixels at its own size is painted reduced in proportion to at
// most that many pixels, and its sides to at most 65536, with a note giving both sizes; its drawing
// is mapped onto the reduced picture whole. Worked by hand: 51200 x 1600 is 81,920,000 pixels,
// reduced by sqrt(16777216 / 81920000) = 0.452548 to 23170.47 x 724.08; 80000 x 100 is within the
// pixels but not the side, reduced by 65536 / 80000 = 0.8192 to 65536 x 81.92. Painted whole, the
// first (a frame of 4.15 m) would take 700 MB.
TEST_F(RealFilesTest, AHugeMetafileFrameIsPaintedReduced)
{
    const QString lumenview = QString::fromStdString(vantor::testing::program("lumenview").string());
    struct Case {
        std::int64_t width, height;
        int drawnWidth, drawnHeight;
    };
    for (const Case& c : {Case{13280, 13280, 4096, 4096}, Case{51200, 1600, 23170, 724}, Case{80000, 100, 65536, 81},
                          Case{4096, 4096, 4096, 4096}, Case{300, 200, 300, 200}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const fs::path emf = vantor::testing::prefix() / "frame.emf", png = vantor::testing::prefix() / "frame.png";
        writeFramedMetafile(emf, c.width, c.height);
        const ProcessRun r = run(lumenview, {QString::fromStdString(emf.string()), QStringLiteral("-o"),
                                             QString::fromStdString(png.string())});
        ASSERT_FALSE(r.crashed) << r.errors.toStdString();
        ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
        const QImage image(QString::fromStdString(png.string()));
        EXPECT_EQ(image.size(), QSize(c.drawnWidth, c.drawnHeight));
        const bool reduced = c.drawnWidth != c.width;
        EXPECT_EQ(r.errors.contains(QStringLiteral("lumenview: %1: %2 x %3 pixels, drawn at %4 x %5\n")
                                        .arg(QString::fromStdString(emf.string()))
                                        .arg(c.width)
                                        .arg(c.height)
                                        .arg(c.drawnWidth)
                                        .arg(c.drawnHeight)),
                  reduced)
            << r.errors.toStdString();
        if (c.width != c.height)
            continue;
        // The arc at 45 degrees, (w / 2) (1 + cos 45, 1 - sin 45), is inked; at 225 degrees nothing is.
        const int side = c.drawnWidth, near = int(side * 0.853553), far = int(side * 0.146447);
        auto inkedNear = [&](int x, int y) {
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (inked(image.pixel(x + dx, y + dy)))
                        return true;
            return false;
        };
        EXPECT_TRUE(inkedNear(near, far));
        EXPECT_FALSE(inkedNear(far, near));
    }
}

// The metafile of the fault: a header for a picture of 100 x 100 pixels at the tests' screen, then
// `paths` times BEGINPATH, ELLIPSE in `box`, ENDPATH and SELECTCLIPPATH (the first RGN_COPY, the
// rest RGN_AND), the stock black brush and a rectangle over the picture, EOF. Built one row at a
// time, Qt's region of the ellipse took minutes for a box of 2^16 and leaked beyond 100,000 rows.
void writeClipPathMetafile(const fs::path& path, std::int64_t left, std::int64_t top, std::int64_t right,
                           std::int64_t bottom, int paths)
{
    std::string body;
    const auto words = [](std::string& to, std::initializer_list<std::int64_t> values) {
        for (const std::int64_t v : values)
            for (int i = 0; i < 4; ++i)
                to += char(std::uint64_t(v) >> (8 * i));
    };
    for (int i = 0; i < paths; ++i) {
        words(body, {59, 8, 42, 24, left, top, right, bottom, 60, 8}); // BEGINPATH, ELLIPSE, ENDPATH
        words(body, {67, 12, i == 0 ? 5 : 1});                         // SELECTCLIPPATH
    }
    words(body, {37, 12, 0x80000004, 43, 24, 0, 0, 100, 100}); // SELECTOBJECT, RECTANGLE
    words(body, {14, 20, 0, 16, 20});                          // EOF
    std::string file;
    const std::int64_t bytes = 88 + std::int64_t(body.size());
    words(file, {1, 88, 0, 0, 100, 100, 0, 0, 3125, 3125});
    words(file, {0x464D4520, 0x10000, bytes, 4 * paths + 4, 1, 0, 0, 0, 1024, 768, 320, 240});
    std::ofstream(path, std::ios::binary) << file + body;
}

// Drawn as the program draws a picture, in bounded time, with the clip's pixels: the circle in
// (0, 0)-(2^16, 2^16) leaves out the picture at its corner (its pixel (99, 99) lies 46,200 from
// the centre, beyond the radius 32,768), so the fill draws nothing; the ellipse from INT_MIN to
// INT_MAX (kept within 2^26 pixels of the origin) takes the whole picture.
TEST_F(RealFilesTest, ClipPathsFarLargerThanThePictureAreDrawnWithinIt)
{
    const QString lumenview = QString::fromStdString(vantor::testing::program("lumenview").string());
    struct Case {
        const char* name;
        std::int64_t left, top, right, bottom;
        int paths;
        QRgb colour;
    };
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min(),
                           kMax = std::numeric_limits<std::int32_t>::max();
    for (const Case& c : {Case{"2^16", 0, 0, 65536, 65536, 1, qRgb(255, 255, 255)},
                          Case{"2^16 x 1000", 0, 0, 65536, 65536, 1000, qRgb(255, 255, 255)},
                          Case{"INT_MIN..INT_MAX x 1000", kMin, kMin, kMax, kMax, 1000, qRgb(0, 0, 0)}}) {
        SCOPED_TRACE(c.name);
        const fs::path emf = vantor::testing::prefix() / "clip.emf", png = vantor::testing::prefix() / "clip.png";
        writeClipPathMetafile(emf, c.left, c.top, c.right, c.bottom, c.paths);
        const ProcessRun r = run(lumenview, {QString::fromStdString(emf.string()), QStringLiteral("-o"),
                                             QString::fromStdString(png.string())});
        ASSERT_FALSE(r.crashed) << r.errors.toStdString();
        ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
        const QImage image(QString::fromStdString(png.string()));
        ASSERT_EQ(image.size(), QSize(100, 100));
        for (auto [x, y] : {std::pair{0, 0}, {50, 50}, {99, 99}})
            EXPECT_EQ(image.pixel(x, y) | 0xFF000000u, c.colour) << x << "," << y;
    }
}

// Pictures of 4096 x 4096 pixels (the reference screen's, written by the project's EMF writer) whose
// clips hold a band a row, each filled black through its clip: Qt's raster engine sized its span
// table for them as rows x rectangles in an int and wrote past it (the program ended with SIGSEGV,
// at once under malloc checking). lumenview draws each under glibc's malloc checking
// (MALLOC_CHECK_=3, with its debugging library where installed; in the sanitizer build under
// AddressSanitizer), with as many black pixels as the clip holds, worked out by hand:
// - a region record of 2 x 1 rectangles at x = 3k (k < 586) on each of the first 2048 rows:
//   2 x 586 x 2048 = 2,400,256 pixels;
// - a clip path of 130 parallelograms (4i, 0), (4i + 2, 0), (4i + 4098, 4096), (4i + 4096, 4096): on
//   row y the pixels x = y + d with d in 0 .. 519 and d mod 4 < 2, while x < 4096;
// - a clip path of one zigzag of 200 points between the top and bottom rows: the pixels of Qt's
//   own region of that polygon.
TEST(ComplexClipTest, ClipsOfABandARowDrawUnderMallocChecking)
{
    using namespace vantor::gdi;
    constexpr int kPicture = 4096;
    const QString lumenview = QString::fromStdString(vantor::testing::program("lumenview").string());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MALLOC_CHECK_"), QStringLiteral("3"));
#ifndef __SANITIZE_ADDRESS__ // the sanitizer build checks the heap itself, and must come first
    for (const char* folder : {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu"})
        if (fs::exists(fs::path(folder) / "libc_malloc_debug.so.0"))
            environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral("libc_malloc_debug.so.0"));
#endif
    const auto clipPath = [](EmfWriter& w, const std::vector<std::vector<Point>>& polygons) {
        w.recordInts(emf::EMR_BEGINPATH, {});
        for (const auto& polygon : polygons)
            w.poly(emf::EMR_POLYGON, polygon);
        w.recordInts(emf::EMR_ENDPATH, {});
        w.recordInts(emf::EMR_SELECTCLIPPATH, {RGN_COPY});
    };

    std::vector<Rect> rects;
    for (int y = 0; y < 2048; ++y)
        for (int k = 0; k < 586; ++k)
            rects.push_back({3 * k, y, 3 * k + 2, y + 1});
    std::vector<std::vector<Point>> strips;
    for (int i = 0; i < 130; ++i)
        strips.push_back({{4 * i, 0}, {4 * i + 2, 0}, {4 * i + 2 + kPicture, kPicture}, {4 * i + kPicture, kPicture}});
    std::int64_t stripPixels = 0;
    for (int y = 0; y < kPicture; ++y)
        for (int d = 0; d < 520 && y + d < kPicture; ++d)
            stripPixels += d % 4 < 2;
    std::vector<Point> zigzag;
    QPolygon polygon;
    for (int i = 0; i < 200; ++i) {
        zigzag.push_back({i * (kPicture - 1) / 199, i % 2 ? kPicture - 1 : 0});
        polygon << QPoint(zigzag.back().x, zigzag.back().y);
    }
    std::int64_t zigzagPixels = 0;
    for (const QRect& r : QRegion(polygon, Qt::OddEvenFill))
        zigzagPixels += std::int64_t(r.width()) * r.height();

    const struct {
        const char* name;
        std::function<void(EmfWriter&)> clip;
        std::int64_t black;
    } cases[] = {
        {"region", [&](EmfWriter& w) { w.selectClipRects(rects, RGN_COPY); }, 2 * 586 * 2048},
        {"strips", [&](EmfWriter& w) { clipPath(w, strips); }, stripPixels},
        {"zigzag", [&](EmfWriter& w) { clipPath(w, {zigzag}); }, zigzagPixels},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmfWriter w;
        c.clip(w);
        w.selectObject(emf::kStockObject | 4);
        w.rectangle({0, 0, kPicture, kPicture});
        const Metafile m = w.finish(screenMetrics(), Rect{0, 0, kPicture * 3125 / 100, kPicture * 3125 / 100}, {});
        const fs::path emf = vantor::testing::prefix() / "clip.emf", png = vantor::testing::prefix() / "clip.png";
        std::ofstream(emf, std::ios::binary)
            .write(reinterpret_cast<const char*>(m.bytes().data()), std::streamsize(m.bytes().size()));
        const ProcessRun r =
            run(lumenview,
                {QString::fromStdString(emf.string()), QStringLiteral("-o"), QString::fromStdString(png.string())},
                environment);
        ASSERT_FALSE(r.crashed) << r.errors.toStdString();
        ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
        const QImage image = QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), QSize(kPicture, kPicture));
        std::int64_t black = 0;
        for (int y = 0; y < kPicture; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < kPicture; ++x)
                black += (row[x] & 0xFFFFFF) == 0;
        }
        EXPECT_EQ(black, c.black);
    }
}

} // namespace
