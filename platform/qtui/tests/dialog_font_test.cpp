// The suite's dialog font: Windows faces reach fontconfig's metric-compatible families, window
// fonts follow Windows' height rules, and the installed font is every new window's.
#include "qtui/dialog_font.h"
#include "qtui/testing/test_application.h"

#include "gdi/face_mapping.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vantor::qtui {
namespace {

TEST(DialogFont, WindowsFacesReachTheirMetricTwins)
{
    testApplication();
    struct Case {
        const char* face;
        const char* family; // as the font system resolves it (Debian's fonts-liberation2)
    };
    for (const Case& c : {Case{"MS Sans Serif", "Liberation Sans"}, Case{"ms sans serif", "Liberation Sans"},
                          Case{"MS Shell Dlg", "Liberation Sans"}, Case{"System", "Liberation Sans"},
                          Case{"", "Liberation Sans"}, Case{"Arial", "Liberation Sans"},
                          Case{"Courier New", "Liberation Mono"}, Case{"Times New Roman", "Liberation Serif"}}) {
        SCOPED_TRACE(c.face);
        EXPECT_EQ(QFontInfo(dialogFont(c.face, 8)).family().toStdString(), c.family);
    }
    // A face that is not a Windows dialog face is asked for by its own name.
    EXPECT_EQ(vantor::gdi::metricCompatibleFace("DejaVu Sans"), "DejaVu Sans");
    EXPECT_EQ(dialogFont("MS Sans Serif", 8).pointSize(), 8);
    EXPECT_EQ(dialogFont("MS Sans Serif", 0).pointSize(), 8);
}

TEST(DialogFont, HeightsFollowWindowsRules)
{
    testApplication();
    // Negative: the em height in pixels.
    EXPECT_EQ(windowsFont("Arial", -14, 400).pixelSize(), 14);
    // Positive: the cell height; the glyphs come out smaller, the cell as asked.
    const QFont cell = windowsFont("MS Sans Serif", 16, 700);
    EXPECT_LT(cell.pixelSize(), 16);
    const QFontMetricsF metrics(cell);
    EXPECT_NEAR(metrics.ascent() + metrics.descent(), 16.0, 1.0);
    EXPECT_EQ(cell.weight(), QFont::Bold);
}

// A cell height gives the em size of the face's own proportions (measured here at 100 pixels),
// for the face the programs ask for and for faces of other proportions, light and bold.
TEST(DialogFont, ACellHeightGivesTheEmSizeOfTheFacesOwnProportions)
{
    testApplication();
    for (const char* face : {"Arial", "DejaVu Sans", "Courier New", "Times New Roman"}) {
        for (int weight : {400, 700}) {
            for (int height : {8, 13, 16, 20, 33, 64}) {
                SCOPED_TRACE(std::string(face) + " " + std::to_string(weight) + " " + std::to_string(height));
                const QFont font = windowsFont(face, height, weight);
                QFont atHundred = font;
                atHundred.setPixelSize(100);
                const QFontMetricsF hundred(atHundred);
                EXPECT_EQ(font.pixelSize(), std::lround(height * 100.0 / (hundred.ascent() + hundred.descent())));
                EXPECT_EQ(font.weight(), QFont::Weight(weight));
            }
        }
    }
}

TEST(DialogFont, TheInstalledFontIsEveryNewWindowsFont)
{
    testApplication();
    const QFont before = QApplication::font();
    installDialogFont();
    QLabel label("Filter on");
    EXPECT_EQ(QFontInfo(label.font()).family().toStdString(), "Liberation Sans");
    EXPECT_EQ(label.font().pointSize(), 8);
    QApplication::setFont(before);
}

} // namespace
} // namespace vantor::qtui
