// Text: the reference point TextOut's alignment flags choose, DrawText's centring and measuring,
// fonts that scale with the mapping, and point fonts on a printer. Text widths are never fixed in
// pixels: only relations between measured and drawn text.
#include "gdi/dc.h"
#include "gdi/testing/gdi_test_support.h"

#include <QFontMetricsF>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace vantor::gdi {
namespace {

using testing::inkedBox;
using testing::whiteImage;

LogFont arial(int height)
{
    LogFont f;
    f.height = height;
    f.faceName = "Arial";
    return f;
}

QRect drawnText(unsigned align, const QString& text = QStringLiteral("Hxg"))
{
    QImage image = whiteImage(200, 100);
    {
        Dc dc(image);
        dc.selectFont(arial(-20));
        dc.setBkMode(TRANSPARENT);
        dc.setTextAlign(align);
        dc.textOut(100, 50, text);
    }
    return inkedBox(image);
}

TEST(DcTextTest, AlignmentChoosesTheReferencePoint)
{
    const QRect leftTop = drawnText(TA_LEFT | TA_TOP);
    ASSERT_FALSE(leftTop.isNull());
    EXPECT_GE(leftTop.left(), 100);
    EXPECT_GE(leftTop.top(), 50);

    const QRect right = drawnText(TA_RIGHT | TA_TOP);
    EXPECT_LE(right.right(), 100);
    EXPECT_GT(right.right(), 90);

    const QRect centre = drawnText(TA_CENTER | TA_TOP);
    EXPECT_LT(centre.left(), 100);
    EXPECT_GT(centre.right(), 100);
    EXPECT_NEAR((centre.left() + centre.right()) / 2.0, 100, 3);

    const QRect bottom = drawnText(TA_LEFT | TA_BOTTOM);
    EXPECT_LE(bottom.bottom(), 50);

    // On the baseline: capitals end at the reference line, the descender of g goes below it.
    const QRect baseline = drawnText(TA_LEFT | TA_BASELINE);
    EXPECT_LT(baseline.top(), 50);
    EXPECT_GT(baseline.bottom(), 50);
    EXPECT_LT(baseline.bottom(), 50 + 10);
}

// Advance widths (as EMR_EXTTEXTOUTW carries them) narrower than the face: each glyph starts at
// its advance and the glyphs are narrowed to fit, so the run inks no wider than the advances' sum.
TEST(DcTextTest, AdvanceWidthsNarrowerThanTheFaceNarrowTheGlyphs)
{
    const QRect one = drawnText(TA_LEFT | TA_TOP, QStringLiteral("W"));
    ASSERT_GT(one.width(), 8);
    const int step = one.width() / 2;
    const std::vector<int> dx(4, step);
    QImage image = whiteImage(200, 100);
    {
        Dc dc(image);
        dc.selectFont(arial(-20));
        dc.setBkMode(TRANSPARENT);
        dc.setTextAlign(TA_LEFT | TA_TOP);
        dc.extTextOut(20, 50, 0, nullptr, QStringLiteral("WWWW"), dx);
    }
    const QRect run = inkedBox(image);
    ASSERT_FALSE(run.isNull());
    EXPECT_GE(run.left(), 19);
    EXPECT_LE(run.width(), 4 * step + 2);
    EXPECT_GE(run.width(), 3 * step); // the glyphs are still there, one after the other
}

TEST(DcTextTest, UpdateCurrentPositionDrawsThereAndMovesOn)
{
    QImage image = whiteImage(300, 60);
    Dc dc(image);
    dc.selectFont(arial(-20));
    dc.setTextAlign(TA_UPDATECP);
    dc.moveTo(10, 10);
    dc.textOut(999, 999, QStringLiteral("abc"));
    const Size extent = dc.getTextExtent(QStringLiteral("abc"));
    EXPECT_EQ(dc.currentPosition(), (Point{10 + extent.cx, 10}));
}

TEST(DcTextTest, OpaqueBackgroundFillsTheTextBox)
{
    QImage image = whiteImage(200, 60);
    {
        Dc dc(image);
        dc.selectFont(arial(-20));
        dc.setBkColor(rgb(0, 255, 0));
        dc.textOut(10, 10, QStringLiteral("a b"));
    }
    EXPECT_EQ(testing::pixel(image, 11, 11), QColor(0, 255, 0));
}

TEST(DcTextTest, DrawTextCentresAndCalcRectMeasures)
{
    QImage image = whiteImage(200, 80);
    Dc dc(image);
    dc.selectFont(arial(-20));
    dc.setBkMode(TRANSPARENT);
    Rect box{0, 0, 200, 80};
    const int height = dc.drawText(QStringLiteral("Centre"), box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    const QRect ink = inkedBox(image);
    EXPECT_NEAR((ink.left() + ink.right()) / 2.0, 100, 3);
    EXPECT_NEAR((ink.top() + ink.bottom()) / 2.0, 40, 4);

    Rect calc{5, 7, 5, 7};
    const int calcHeight = dc.drawText(QStringLiteral("Centre"), calc, DT_CALCRECT | DT_SINGLELINE);
    const Size extent = dc.getTextExtent(QStringLiteral("Centre"));
    EXPECT_NEAR(calc.width(), extent.cx, 1);
    EXPECT_EQ(calc.height(), calcHeight);
    EXPECT_EQ(calc.left, 5);
    EXPECT_EQ(calcHeight, height);
    EXPECT_GE(calc.width(), ink.width());
}

TEST(DcTextTest, WordBreakCalcRectWrapsToTheGivenWidth)
{
    Dc dc;
    dc.selectFont(arial(-20));
    Rect one{0, 0, 1000, 0};
    const int single = dc.drawText(QStringLiteral("alpha beta gamma"), one, DT_CALCRECT | DT_WORDBREAK);
    Rect narrow{0, 0, dc.getTextExtent(QStringLiteral("gamma")).cx + 2, 0};
    const int wrapped = dc.drawText(QStringLiteral("alpha beta gamma"), narrow, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GE(wrapped, 3 * single - 2);
}

TEST(DcTextTest, FontHeightsAreLogicalUnits)
{
    Dc dc;
    dc.selectFont(arial(-20));
    const TextMetrics plain = dc.getTextMetrics();
    QImage image = whiteImage(10, 10);
    Dc zoomed(image);
    zoomed.setMapMode(MM_ANISOTROPIC);
    zoomed.setWindowExt(1, 1);
    zoomed.setViewportExt(3, 3);
    zoomed.selectFont(arial(-20));
    EXPECT_NEAR(QFontMetricsF(zoomed.deviceFont()).height(), 3 * QFontMetricsF(dc.deviceFont()).height(), 3);
    // Measured back in logical units the text is the same size.
    EXPECT_NEAR(zoomed.getTextMetrics().height, plain.height, 1);
}

TEST(DcTextTest, PointFontOnAThreeHundredDpiPrinter)
{
    QTemporaryDir dir;
    QPdfWriter pdf(dir.filePath(QStringLiteral("page.pdf")));
    pdf.setResolution(300);
    Dc dc(pdf);
    EXPECT_EQ(dc.getDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(dc.getDeviceCaps(LOGPIXELSY), 300);
    EXPECT_TRUE(dc.isPrinter());
    const LogFont twelve = dc.pointFont(120, "Arial"); // 12 pt = 50 pixels at 300 dpi
    EXPECT_EQ(twelve.height, -50);
    dc.selectFont(twelve);
    EXPECT_EQ(dc.deviceFont().pixelSize(), 50);
    // On the screen (96 dpi) the same font is 16 pixels.
    Dc screen;
    EXPECT_EQ(screen.pointFont(120, "Arial").height, -16);
}

} // namespace
} // namespace vantor::gdi
