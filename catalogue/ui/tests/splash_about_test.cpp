// The splash window's layout on a plain picture, its life (progress, a click, the end timer, a
// disabled splash) and the about box's fields on the shipped bundle.
#include "dialogs/about_box.h"
#include "dialogs/splash_event_filter.h"
#include "dialogs/splash_window.h"
#include "splash_bundle.h"
#include "ui_test_app.h"

#include "core/language_library.h"
#include "core/language_texts.h"
#include "core/settings.h"
#include "qtui/testing/test_application.h"
#include "testing/test_prefix.h"

#include <QApplication>
#include <QImage>
#include <QProgressBar>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace kvo::ui {
namespace {

const std::string kFirstKey = "Software\\Vantor\\KVO\\Settings";

class SplashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vantor::qtui::testApplication();
        QImage picture(500, 300, QImage::Format_RGB32);
        picture.fill(Qt::white);
        ASSERT_NO_FATAL_FAILURE(testing::loadSplashBundle(
            picture, R"({"11": "Version", "1332": "Starting", "1333": "Ready", "1328": "Opening"})"));
        ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstKey, "Version", "4.1.0.0"));
        ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstKey, "MDB Date", "01/12/2026"));
    }
    void TearDown() override { testing::unloadSplashBundle(); }
};

// The first row and column in a box holding a pixel that is not white.
struct Ink {
    int top = -1, left = -1;
};
Ink inkIn(const QImage& image, QRect box)
{
    Ink ink;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (QColor(image.pixel(x, y)).lightness() < 200) {
                if (ink.top < 0)
                    ink.top = y;
                if (ink.left < 0 || x < ink.left)
                    ink.left = x;
            }
    return ink;
}

TEST_F(SplashTest, TextsHaveTheTopLeftOfTheirCellAtTheLayoutsPointsAndTheBarItsExclusiveRectangle)
{
    ShowSplash(nullptr, Edition::First);
    SplashWindow* splash = CurrentSplash();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->size(), QSize(500, 300));
    const QRect bar = splash->progressBar()->geometry();
    EXPECT_EQ(bar.topLeft(), QPoint(50, 235));
    EXPECT_EQ(bar.bottomRight(), QPoint(449, 259));
    EXPECT_EQ(splash->progressBar()->property("controlId").toInt(), 4660);

    SetSplashText(1328, 5);
    splash->progressBar()->hide(); // only the texts on the picture
    const QImage image = splash->grab().toImage();
    // Each text: no ink in the rows above its point, ink starting within a few pixels below and
    // right of it (the cell's internal leading and the glyph's side bearing).
    const struct {
        const char* name;
        QPoint at;
        int width;
        int rowsAbove;
    } texts[] = {
        {"string 11", {315, 48}, 60, 8},
        {"version", {405, 48}, 60, 8},
        {"database date", {405, 64}, 60, 2},
        {"status", {50, 213}, 60, 8},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.name);
        const Ink above = inkIn(image, QRect(t.at.x(), t.at.y() - t.rowsAbove, t.width, t.rowsAbove));
        EXPECT_EQ(above.top, -1);
        const Ink ink = inkIn(image, QRect(t.at.x(), t.at.y(), t.width, 12));
        EXPECT_GE(ink.top, t.at.y());
        EXPECT_LE(ink.top, t.at.y() + 6);
        EXPECT_GE(ink.left, t.at.x());
        EXPECT_LE(ink.left, t.at.x() + 3);
        EXPECT_EQ(inkIn(image, QRect(t.at.x() - 6, t.at.y(), 6, 12)).top, -1);
    }
    EXPECT_EQ(SplashStatusText(), "Opening");
}

// What the screen holds of the window now: the offscreen screen hands out its backing store, which
// a synchronous repaint has written and a posted update has not.
QImage onScreen(QWidget* window)
{
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The start-up runs without an event loop until the main window is up: every step must reach the
// screen as it is made, and a step of the bar must leave the texts around it as they were.
TEST_F(SplashTest, ProgressAndTextReachTheScreenAtOnceAndTheBarLeavesTheTextsAlone)
{
    ShowSplash(nullptr, Edition::First);
    SplashWindow* splash = CurrentSplash();
    ASSERT_NE(splash, nullptr);
    SetSplashText(1328, 20);
    const QImage at20 = onScreen(splash);
    const QRect bar = splash->progressBar()->geometry();
    const int row = bar.center().y();
    const auto barPixel = [&](const QImage& image, double fraction) {
        return image.pixel(bar.left() + int(fraction * bar.width()), row);
    };
    const QRect header(300, 40, 200, 40); // string 11, the version and the database date
    const QRect status(50, 213, 150, 16);

    SetSplashProgress(60);
    const QImage at60 = onScreen(splash);
    EXPECT_NE(barPixel(at60, 0.5), barPixel(at20, 0.5)); // filled now
    EXPECT_EQ(barPixel(at60, 0.1), barPixel(at20, 0.1)); // filled before
    EXPECT_EQ(barPixel(at60, 0.8), barPixel(at20, 0.8)); // still empty
    EXPECT_EQ(at60.copy(header), at20.copy(header));
    EXPECT_EQ(at60.copy(status), at20.copy(status));
    EXPECT_NE(inkIn(at60, header).top, -1);

    SetSplashText(1333, -1); // "Ready" in place of "Opening"
    const QImage ready = onScreen(splash);
    EXPECT_NE(ready.copy(status), at60.copy(status));
    EXPECT_EQ(barPixel(ready, 0.5), barPixel(at60, 0.5));
    EXPECT_EQ(barPixel(ready, 0.8), barPixel(at60, 0.8));

    EndSplash();
    const QImage full = onScreen(splash);
    EXPECT_NE(barPixel(full, 0.8), barPixel(ready, 0.8));
    EXPECT_EQ(full.copy(header), at20.copy(header));
}

// The bar (400 x 25 on this picture) is a one-pixel frame around 398 x 23 pixels of trough, of
// which the done share, rounded down, is filled from the left: 398 x 5 % = 19.9, x 60 % = 238.8.
TEST_F(SplashTest, TheBarFillsTheDoneShareOfItsInsideFromTheLeft)
{
    ShowSplash(nullptr, Edition::First);
    SplashWindow* splash = CurrentSplash();
    ASSERT_NE(splash, nullptr);
    const QRect bar = splash->progressBar()->geometry();
    ASSERT_EQ(bar.size(), QSize(400, 25));
    const QPalette colours = splash->progressBar()->palette();
    const QRgb frame = colours.color(QPalette::Dark).rgb();
    const QRgb trough = colours.color(QPalette::Window).rgb();
    const QRgb done = colours.color(QPalette::Highlight).rgb();
    ASSERT_NE(trough, done);
    const struct {
        int value;
        int filled;
    } cases[] = {{0, 0}, {5, 19}, {60, 238}, {100, 398}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        SetSplashProgress(c.value);
        const QImage image = onScreen(splash);
        const int top = bar.top() + 1, bottom = bar.bottom() - 1, middle = bar.center().y();
        EXPECT_EQ(image.pixel(bar.left(), middle), frame);
        EXPECT_EQ(image.pixel(bar.right(), middle), frame);
        EXPECT_EQ(image.pixel(bar.left() + 200, bar.top()), frame);
        EXPECT_EQ(image.pixel(bar.left() + 200, bar.bottom()), frame);
        for (const int y : {top, middle, bottom}) {
            if (c.filled > 0) {
                EXPECT_EQ(image.pixel(bar.left() + 1, y), done);
                EXPECT_EQ(image.pixel(bar.left() + c.filled, y), done);
            }
            if (c.filled < 398) {
                EXPECT_EQ(image.pixel(bar.left() + 1 + c.filled, y), trough);
            }
        }
    }
}

// The picture is read as the format its name gives; content of another format under that name is
// still found out and shown.
TEST_F(SplashTest, APictureWhoseContentIsNotItsNamesFormatStillShows)
{
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(
        picture.save(QString::fromStdString((vantor::testing::prefix() / "app" / "plain.png").string()), "BMP"));
    ShowSplash(nullptr, Edition::First);
    ASSERT_NE(CurrentSplash(), nullptr);
    EXPECT_EQ(CurrentSplash()->size(), QSize(300, 200));
    EXPECT_EQ(onScreen(CurrentSplash()).pixel(10, 10), QColor(Qt::red).rgb());
}

// A picture read ahead is shown when it is still the bundle's picture; one the program no longer
// wants (another language's, or one dropped by hiding the splash) is not.
TEST_F(SplashTest, APictureReadAheadIsShownOnlyWhileItIsStillTheOneWanted)
{
    const fs::path folder = vantor::testing::prefix() / "app";
    const auto redPicture = [&](const fs::path& file) {
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
    };
    ReadSplashPictureAhead(Edition::First);
    ShowSplash(nullptr, Edition::First);
    ASSERT_NE(CurrentSplash(), nullptr);
    EXPECT_EQ(CurrentSplash()->size(), QSize(500, 300));
    HideSplash();

    // Another language, with another picture, is loaded after the read ahead.
    redPicture(folder / "other.png");
    vantor::testing::writeFile(folder / "KVO_DEU.json",
                               R"({"format": 1, "language": "DEU", "strings": {"1332": "Starting"},
                                  "bitmaps": {"1040": "other.png"}})");
    ReadSplashPictureAhead(Edition::First);
    ASSERT_TRUE(LoadLanguageLibrary("DEU"));
    ShowSplash(nullptr, Edition::First);
    ASSERT_NE(CurrentSplash(), nullptr);
    EXPECT_EQ(CurrentSplash()->size(), QSize(300, 200));
    HideSplash();

    // Hiding drops a picture nobody took: the next splash reads the file as it is then.
    ASSERT_TRUE(LoadLanguageLibrary("xxx"));
    ReadSplashPictureAhead(Edition::First);
    HideSplash();
    redPicture(folder / "plain.png");
    ShowSplash(nullptr, Edition::First);
    ASSERT_NE(CurrentSplash(), nullptr);
    EXPECT_EQ(CurrentSplash()->size(), QSize(300, 200));
}

// The picture read as the step after the bundle's read ahead is the one shown, although the file
// changed since; a step dropped without running, or run without a bundle, or whose picture a
// disabled splash dropped, leaves the splash to read the file as it is then.
TEST_F(SplashTest, APictureReadAfterTheBundleIsShownAndAStepThatReadNoneLeavesTheFileToTheSplash)
{
    const fs::path folder = vantor::testing::prefix() / "app";
    const auto pictureOfWidth = [&](int width) {
        QImage picture(width, 200, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(QString::fromStdString((folder / "plain.png").string())));
    };
    pictureOfWidth(400);
    LanguageBundlePrefetch::Step step = ReadSplashPictureAfterBundle(Edition::First);
    ASSERT_TRUE(step);
    EXPECT_FALSE(ReadSplashPictureAfterBundle(Edition::First)); // one picture ahead at a time
    step(GetLanguageBundle());
    pictureOfWidth(300);
    ShowSplash(nullptr, Edition::First);
    ASSERT_NE(CurrentSplash(), nullptr);
    EXPECT_EQ(CurrentSplash()->size(), QSize(400, 200));
    HideSplash();

    ASSERT_TRUE(ReadSplashPictureAfterBundle(Edition::First)); // dropped at once
    ShowSplash(nullptr, Edition::First);
    ASSERT_NE(CurrentSplash(), nullptr);
    EXPECT_EQ(CurrentSplash()->size(), QSize(300, 200));
    HideSplash();

    ReadSplashPictureAfterBundle(Edition::First)(nullptr);
    pictureOfWidth(250);
    ShowSplash(nullptr, Edition::First);
    ASSERT_NE(CurrentSplash(), nullptr);
    EXPECT_EQ(CurrentSplash()->size(), QSize(250, 200));
    HideSplash();

    step = ReadSplashPictureAfterBundle(Edition::First);
    ASSERT_TRUE(step);
    EnableSplash(false);
    step(GetLanguageBundle());
    EnableSplash(true);
    pictureOfWidth(200);
    ShowSplash(nullptr, Edition::First);
    ASSERT_NE(CurrentSplash(), nullptr);
    EXPECT_EQ(CurrentSplash()->size(), QSize(200, 200));
}

TEST_F(SplashTest, AClickHidesItAndLaterCallsDoNothing)
{
    SplashEventFilter filter;
    qApp->installEventFilter(&filter);
    ShowSplash(nullptr, Edition::First);
    ASSERT_NE(CurrentSplash(), nullptr);
    SetSplashProgress(40);
    EXPECT_EQ(CurrentSplash()->progressBar()->value(), 40);
    SetSplashText(1328, -1);
    EXPECT_EQ(CurrentSplash()->progressBar()->value(), 40);

    QTest::mouseClick(CurrentSplash(), Qt::LeftButton);
    EXPECT_EQ(CurrentSplash(), nullptr);
    SetSplashProgress(75);
    SetSplashText(1333, 80);
    EndSplash();
    EXPECT_EQ(CurrentSplash(), nullptr);
    qApp->removeEventFilter(&filter);
}

TEST_F(SplashTest, EndShowsReadyAtFullAndHidesAfterItsTimer)
{
    ShowSplash(nullptr, Edition::First);
    ASSERT_NE(CurrentSplash(), nullptr);
    EndSplash();
    EXPECT_EQ(CurrentSplash()->progressBar()->value(), 100);
    EXPECT_EQ(SplashStatusText(), "Ready");
    EXPECT_TRUE(CurrentSplash()->hideTimerActive());
    EndSplash(); // restarts the timer
    EXPECT_TRUE(CurrentSplash()->hideTimerActive());
    EXPECT_TRUE(QTest::qWaitFor([] { return CurrentSplash() == nullptr; }, 10000));
}

TEST_F(SplashTest, NoWindowWhenDisabledOrWithoutAPicture)
{
    EnableSplash(false);
    ShowSplash(nullptr, Edition::First);
    EXPECT_EQ(CurrentSplash(), nullptr);
    EnableSplash(true);
    ShowSplash(nullptr, Edition::Second); // the bundle has no 1039
    EXPECT_EQ(CurrentSplash(), nullptr);
    SetSplashProgress(10);
    EndSplash();
    HideSplash();
}

TEST(AboutBox, ShowsEveryFieldOfTheShippedTemplate)
{
    vantor::qtui::testApplication();
    LanguageLibraryHooks hooks;
    hooks.folder = vantor::testing::buildDir() / "bin";
    SetLanguageLibraryHooks(hooks);
    ASSERT_TRUE(LoadLanguageLibrary("ENG"));
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstKey, "Version", "4.1.0.0"));
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstKey, "Customer Version", "4.1 Nord"));
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstKey, "MDB Date", "01/12/2026"));
    {
        AboutBox box(Edition::First, "ENG", nullptr);
        const std::string title = LoadString(32801);
        EXPECT_EQ(box.windowTitle().toStdString(), LoadString(16) + " " + title);
        EXPECT_EQ(box.controlText(415).toStdString(), title);
        EXPECT_EQ(box.controlText(416).toStdString(), LoadString(11));
        EXPECT_EQ(box.controlText(1011), "4.1 Nord");
        EXPECT_EQ(box.controlText(1014), "01/12/2026");
        EXPECT_EQ(box.controlText(1015).toStdString(), LoadString(12));
        EXPECT_EQ(box.controlText(417).toStdString(), LoadString(13));
        EXPECT_FALSE(box.controlText(1069).isEmpty());
        EXPECT_EQ(box.controlText(411).toStdString(), LoadString(14));
        EXPECT_EQ(box.controlText(412).toStdString(), LoadString(15));
        EXPECT_TRUE(box.controlText(1029).contains("KB"));
        EXPECT_TRUE(box.controlText(1028).contains("KB"));
    }
    // Past 4 GB the figure is whole; without a figure string 10 stands.
    EXPECT_EQ(FormatFreeSpace(5000000000ull, 'D'), "Free disk space: 5000000000 KB on drive D:");
    EXPECT_EQ(FormatFreeSpace(std::nullopt, 'C'), LoadString(10));
    SetLanguageLibraryHooks({});
    SetLanguageBundle(nullptr);
}

} // namespace
} // namespace kvo::ui
