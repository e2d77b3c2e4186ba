// The toolbar window offscreen, on the toolbar core with the in-process store, a fake clock and fake
// windows: placement, mouse input (exact positions), the drop-down commands, tool tips, the tidy tick
// and the "Wexo" window of the minimised bar. The screen is 3840 x 1080 pixels at 96 DPI.
#include "toolbar_fixture.h"

#include "toolbar/window/toolbar_window.h"

#include "path/path.h"

#include "qtui/testing/test_application.h"

#include <QAction>
#include <QBuffer>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <filesystem>

using namespace std::chrono_literals;

namespace wexo::testing {
namespace {

// The environment lambdas capture this, so a test can change screen, cursor or windowManager at
// any point and the window reads the new value. toolbarHost points at windowHost before any
// make(), so the toolbar reports to the window and, through it, to host.
class ToolbarWindowTest : public ToolbarTest {
protected:
    void SetUp() override
    {
        ToolbarTest::SetUp();
        vantor::qtui::testApplication();
        WindowEnvironment environment;
        environment.screen = [this] { return screen; };
        environment.cursor = [this] { return cursor; };
        environment.version = [] { return std::string("1.3.70"); };
        environment.canMinimise = [this] { return windowManager; };
        window = std::make_unique<ToolbarWindow>(environment);
        windowHost = std::make_unique<ToolbarWindowHost>(host, *window);
        toolbarHost = windowHost.get();
    }
    // The toolbar goes first, while the window it was attached to still exists.
    void TearDown() override
    {
        toolbar.reset();
        window.reset();
    }

    Toolbar& startWithWindow()
    {
        make();
        // Attaching before start lets the window follow the toolbar from its first start-up step.
        window->attach(*toolbar, scheduler);
        EXPECT_TRUE(toolbar->start([] { return false; }));
        scheduler.advance(100ms);
        EXPECT_TRUE(toolbar->started());
        return *toolbar;
    }
    // A program registered through the store.
    void registerProgram(const std::string& key, int order, const std::string& iconPath = "")
    {
        // Writes the About keys and the tool tip "Tip of <key>", then registers through
        // Wexo/Action/ClientRegister. IconPath is written only when given.
        const std::string path = program("C:\\" + key + "\\" + key + ".EXE");
        writeClient(key, path, "App", order);
        if (!iconPath.empty())
            hub.write(key + "/About/IconPath", Variant::fromBstr(iconPath));
        hub.write(key + "/About/ToolTipText", Variant::fromBstr("Tip of " + key));
        otherWrites("Wexo/Action/ClientRegister", Variant::fromBstr(key));
    }
    // A bar with programs A and B.
    void startTwoPrograms()
    {
        startWithWindow();
        registerProgram("A", 1);
        registerProgram("B", 2);
        // The bar is visible exactly when it is not minimised.
        EXPECT_EQ(window->isVisible(), toolbar->formMin == 0);
    }

    // A mouse event on the strip at a screen point.
    void mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint global)
    {
        ToolbarStrip& strip = window->strip();
        // The local position is derived from the global one through the strip's mapping, and
        // sendEvent delivers the event at once.
        QMouseEvent event(type, QPointF(strip.mapFromGlobal(global)), QPointF(global), button, held, Qt::NoModifier);
        QApplication::sendEvent(&strip, &event);
    }
    QPoint onStrip(int x, int y) const { return window->strip().mapToGlobal(QPoint(x, y)); }
    void press(QPoint at) { mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at); }
    // A move with the left button held drags; hover moves with no button held.
    void drag(QPoint to) { mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to); }
    void release(QPoint at) { mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at); }
    void hover(QPoint at) { mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, at); }

    // QList::value gives nullptr past the end. In order, the items are Cancel, the icon-size
    // toggle, Minimize, About and Close.
    QAction* menuItem(int index) { return window->dropDown().actions().value(index); }
    QStringList menuTexts()
    {
        QStringList texts;
        for (QAction* action : window->dropDown().actions())
            texts << action->text();
        return texts;
    }

    // 15 twips per pixel is 96 DPI, at 1440 twips to the inch; the cursor starts off the screen.
    ScreenMetrics screen{3840, 1080, 15};
    QPoint cursor{-100, -100};
    bool windowManager = true;
    std::unique_ptr<ToolbarWindow> window;
    std::unique_ptr<ToolbarWindowHost> windowHost;
};

TEST_F(ToolbarWindowTest, BarShowsWithTheSecondProgramAtTheRememberedPlaceKeptOnTheScreen)
{
    // 99999 twips lies far past the right edge and -5 lies above the top, so the bar is pulled
    // back: left 3840 - 157 = 3683 pixels, stored as 3683 * 15 = 55245 twips, and top 0.
    settings::write("About/Left", "99999");
    settings::write("About/Top", "-5");
    startWithWindow();
    registerProgram("A", 1);
    // One program leaves the bar hidden; the second one shows it.
    EXPECT_FALSE(window->isVisible());
    registerProgram("B", 2);
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(157, 51));
    EXPECT_EQ(window->pos(), QPoint(3683, 0));
    EXPECT_DOUBLE_EQ(toolbar->formLeft, 55245);
    EXPECT_DOUBLE_EQ(toolbar->formTop, 0);
    EXPECT_EQ(window->strip().geometry(), QRect(4, 4, 148, 42));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(window->menuWindow().isVisible());

    std::vector<std::string> keys;
    for (const auto& cell : window->strip().cells())
        keys.push_back(cell.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"S1", "A", "B", "MINIMIZE", "S4"}));

    // Leaving one program hides it again.
    otherWrites("Wexo/Action/UnClientRegister", Variant::fromBstr("B"));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ToolbarWindowTest, At288DpiTwipsAreFivePerPixel)
{
    // 1440 / 288 gives 5 twips per pixel.
    screen = {3840, 1080, ScreenMetrics::twipsPerPixel(288)};
    settings::write("About/Left", "99999");
    startTwoPrograms();
    EXPECT_EQ(window->pos(), QPoint(3683, 0));
    EXPECT_DOUBLE_EQ(toolbar->formLeft, 3683 * 5);
    // The drag threshold stays four pixels.
    const QPoint grip = onStrip(20, 20);
    press(grip);
    drag(grip + QPoint(-4, 0));
    release(grip + QPoint(-4, 0));
    EXPECT_EQ(window->pos(), QPoint(3683, 0));
    EXPECT_EQ(toolbar->currentButton(), "A");
}

TEST_F(ToolbarWindowTest, APressMovedFourPixelsIsAClickAndFiveADrag)
{
    // At 15 twips per pixel, 15000 and 3000 twips are 1000 and 200 pixels.
    settings::write("About/Left", "15000");
    settings::write("About/Top", "3000");
    startTwoPrograms();
    const QPoint start = window->pos();
    EXPECT_EQ(start, QPoint(1000, 200));

    press(onStrip(20, 20));
    // Four pixels in each direction is still a click, so this press starts A.
    drag(onStrip(24, 24));
    release(onStrip(24, 24));
    EXPECT_EQ(window->pos(), start);
    EXPECT_EQ(toolbar->currentButton(), "A");
    scheduler.advance(100ms);
    ASSERT_EQ(host.started.size(), 1u);
    EXPECT_EQ(host.started[0], vantor::nativePath("C:\\A\\A.EXE").string());

    scheduler.advance(30s);
    const QPoint far = onStrip(60, 20);
    press(far);
    // A move of five pixels starts the drag. This release therefore starts nothing, and the place
    // 1030, 205 is stored in twips.
    drag(far + QPoint(0, 5));
    EXPECT_TRUE(window->dragged());
    drag(far + QPoint(30, 5));
    release(far + QPoint(30, 5));
    EXPECT_EQ(window->pos(), start + QPoint(30, 5));
    scheduler.advance(100ms);
    EXPECT_EQ(host.started.size(), 1u);
    EXPECT_DOUBLE_EQ(toolbar->formLeft, 1030 * 15);
    EXPECT_DOUBLE_EQ(toolbar->formTop, 205 * 15);
    EXPECT_EQ(window->menuWindow().geometry(), window->geometry());
}

TEST_F(ToolbarWindowTest, DragPastTheRightEdgeEndsOnItAndIsStoredAtClose)
{
    // 54000 twips is 3600 pixels. Moving 400 pixels to the right would pass the 3683 limit, so the
    // bar stops there.
    settings::write("About/Left", "54000");
    startTwoPrograms();
    const QPoint grip = onStrip(20, 20);
    press(grip);
    drag(grip + QPoint(100, 0));
    drag(grip + QPoint(400, 0));
    release(grip + QPoint(400, 0));
    EXPECT_EQ(window->pos(), QPoint(3683, 0));
    EXPECT_DOUBLE_EQ(toolbar->formLeft, 55245);
    // Closing writes the clamped place, 55245 twips, to the registry settings.
    window->close();
    EXPECT_TRUE(toolbar->ended());
    EXPECT_EQ(setting("About/Left"), "55245");
    EXPECT_EQ(setting("About/Top"), "0");
}

TEST_F(ToolbarWindowTest, ADragFollowsTheCursorWhereTheWindowsPlaceIsNotYetKnown)
{
    // A window manager put the bar 500 pixels right and 40 down of where Qt has it, and Qt has not
    // heard yet: the press comes at the bar's real place. The cursor keeps holding the same point.
    settings::write("About/Left", "15000"); // 1000 pixels
    settings::write("About/Top", "3000");   // 200 pixels
    startTwoPrograms();
    ToolbarStrip& strip = window->strip();
    const QPoint known = window->pos();
    const QPoint local(20, 20);
    const QPoint grip = known + QPoint(500, 40) + strip.mapTo(window.get(), local);
    QMouseEvent pressed(QEvent::MouseButtonPress, QPointF(local), QPointF(grip), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&strip, &pressed);
    drag(grip + QPoint(60, 0));
    drag(grip + QPoint(100, 50));
    release(grip + QPoint(100, 50));
    // The move follows the cursor from where the press really was: 500 + 100 pixels across and 40
    // + 50 pixels down.
    EXPECT_EQ(window->pos(), known + QPoint(600, 90));
}

TEST_F(ToolbarWindowTest, ClickOnTheDropDownMinimisesAndItsArrowOpensTheMenu)
{
    startTwoPrograms();
    // The drop-down cell spans strip pixels 89 to 140, its arrow the last 12.
    press(onStrip(100, 20));
    release(onStrip(100, 20));
    EXPECT_EQ(toolbar->formMin, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->menuWindow().isMinimized());
    window->menuWindow().showNormal();
    ASSERT_TRUE(window->isVisible());

    // 135 lies in the arrow, the last 12 pixels of the drop-down cell, so this press opens the
    // menu instead of minimising.
    press(onStrip(135, 20));
    EXPECT_TRUE(window->dropDown().isVisible());
    EXPECT_EQ(menuTexts(), (QStringList{"Cancel", "Small Icons", "Minimize", "About", "Close"}));
    // Closing the menu without a choice leaves the bar as it was.
    window->dropDown().hide();
    EXPECT_EQ(toolbar->formMin, 0);
}

TEST_F(ToolbarWindowTest, AClickWhereNoButtonIsRequestsAnEmptySwitch)
{
    startTwoPrograms();
    // Strip pixel 5 hits no button, so the click asks for a switch with no target. The launch flag
    // stays up until the deferred click runs, then falls with no start and no beep.
    press(onStrip(5, 20));
    release(onStrip(5, 20));
    EXPECT_TRUE(toolbar->appLaunch());
    scheduler.advance(100ms);
    EXPECT_FALSE(toolbar->appLaunch());
    EXPECT_TRUE(host.started.empty());
    EXPECT_EQ(host.beeps, 0);
}

TEST_F(ToolbarWindowTest, ToolTipsShowBelowTheButtonAndWaitAfterAClick)
{
    settings::write("About/Left", "15000");
    settings::write("About/Top", "3000");
    startTwoPrograms();
    ToolTipWindow& tip = window->tipWindow();
    // A runs: a click switches to it without starting it.
    windows.open.insert(101);
    hub.write("A/About/Hwnd", Variant::fromI4(101));
    hub.write("A/About/AppReady", Variant::fromBool(true));

    hover(onStrip(20, 20));
    ASSERT_TRUE(tip.isVisible());
    EXPECT_EQ(tip.labelText(), "Tip of A");
    // Centred on the cell's centre (1000 + 4 + 29), its top 6 pixels above the bar's bottom.
    EXPECT_EQ(tip.geometry().center().x(), 1033);
    EXPECT_EQ(tip.y(), 200 + 51 - 6);
    const QRect shown = tip.geometry();
    hover(onStrip(25, 20));
    // Moving within the same cell leaves the tip where it is.
    EXPECT_EQ(tip.geometry(), shown);

    hover(onStrip(60, 20));
    EXPECT_EQ(tip.labelText(), "Tip of B");

    press(onStrip(20, 20));
    release(onStrip(20, 20));
    scheduler.advance(100ms);
    // The focus from A ends the switch. After that, tips stay off until the cursor has been off
    // the buttons for one tidy tick.
    otherWrites("Wexo/Action/AppInFocus", Variant::fromBstr("A"));
    scheduler.advance(200ms);
    EXPECT_FALSE(toolbar->appLaunch());
    hover(onStrip(60, 20));
    EXPECT_FALSE(tip.isVisible());
    // The mouse stays on the buttons over a tick: still no tip.
    cursor = onStrip(60, 20);
    // 800 ms covers one tick, which reads the position through environment.cursor.
    scheduler.advance(800ms);
    hover(onStrip(60, 20));
    EXPECT_FALSE(tip.isVisible());
    // Off the buttons for a tick: tips again.
    cursor = QPoint(10, 900);
    scheduler.advance(800ms);
    hover(onStrip(60, 20));
    EXPECT_TRUE(tip.isVisible());
    EXPECT_EQ(toolbar->currentButton(), "A");

    // The right button hides it; so does a drag.
    mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, onStrip(60, 20));
    mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, onStrip(60, 20));
    EXPECT_FALSE(tip.isVisible());
}

TEST_F(ToolbarWindowTest, TipWindowSizesOncePerText)
{
    startTwoPrograms();
    ToolTipWindow& tip = window->tipWindow();
    tip.SizeTip("Wexo", 15000, 1500, 765, screen);
    const QFontMetrics metrics(tip.font());
    // The tip is the text's width and height plus 4 pixels each.
    EXPECT_EQ(tip.width(), metrics.horizontalAdvance("Wexo") + 4);
    EXPECT_EQ(tip.height(), metrics.height() + 4);
    const QRect first = tip.geometry();
    // The same text again keeps the first size and place. A new text placed at 3840 * 15 twips,
    // the screen's right edge, is kept on the screen, with its right pixel at 3839.
    tip.SizeTip("Wexo", 30000, 1500, 765, screen);
    EXPECT_EQ(tip.geometry(), first);
    tip.SizeTip("Wexo Toolbar", 3840 * 15, 1500, 765, screen);
    EXPECT_EQ(tip.geometry().right() + 1, 3840);
    EXPECT_EQ(tip.font().pointSize(), 8);
}

TEST_F(ToolbarWindowTest, IconsToggleTheSizeAndTheirCaption)
{
    startTwoPrograms();
    const struct {
        QSize size;
        const char* setting;
        const char* caption;
    } steps[] = {{{121, 39}, "20", "Large Icons"}, {{157, 51}, "32", "Small Icons"}, {{121, 39}, "20", "Large Icons"}};
    // Each trigger flips between 32 and 20. The bar measures 157 x 51 at 32 and 121 x 39 at 20,
    // the setting holds the new size, and the caption offers the other one.
    for (const auto& step : steps) {
        menuItem(1)->trigger();
        EXPECT_EQ(window->size(), step.size);
        EXPECT_EQ(setting("About/IconSize"), step.setting);
        EXPECT_EQ(menuItem(1)->text(), step.caption);
    }
}

TEST_F(ToolbarWindowTest, IconSizeSixteenTogglesToThirtyTwo)
{
    settings::write("About/IconSize", "16");
    startTwoPrograms();
    // 16 is neither of the two toggled sizes: the bar measures 109 x 35, the caption offers large
    // icons, and one toggle goes to 32.
    EXPECT_EQ(window->size(), QSize(8 + 24 + 24 + 36 + 8 + 9, 24 + 2 + 9));
    EXPECT_EQ(menuItem(1)->text(), "Large Icons");
    menuItem(1)->trigger();
    EXPECT_EQ(window->size(), QSize(157, 51));
}

TEST_F(ToolbarWindowTest, AboutShowsTheVersionAndLanguageRecaptions)
{
    startTwoPrograms();
    // The fake message service answers Ok and records the box, so its caption, text and icon can
    // be checked.
    messages->answer(vantor::messages::Answer::Ok);
    menuItem(3)->trigger();
    const auto records = messages->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].caption, "About");
    EXPECT_EQ(records[0].text, "      1.3.70");
    EXPECT_EQ(records[0].icon, vantor::messages::Icon::None);

    // A language change recaptions the menu and the MINIMIZE client's tool tip and stores the
    // language; "eng" brings back the English captions.
    otherWrites("NavCurrentLanguage", Variant::fromBstr("DEU"));
    EXPECT_EQ(menuTexts(), (QStringList{"Abbrechen", "Kleine Symbole", "Minimieren", QString::fromUtf8("Über"),
                                        QString::fromUtf8("Schließen")}));
    EXPECT_EQ(setting("About/Language"), "DEU");
    EXPECT_EQ(toolbar->clients().Item("MINIMIZE")->ToolTipText, "Minimieren");
    otherWrites("NavCurrentLanguage", Variant::fromBstr("eng"));
    EXPECT_EQ(menuTexts(), (QStringList{"Cancel", "Small Icons", "Minimize", "About", "Close"}));
}

TEST_F(ToolbarWindowTest, CancelLetsTipsShowAgain)
{
    startTwoPrograms();
    // Cancel turns tips back on and forgets the last tip shown.
    toolbar->setToolTipShow(false);
    window->tipWindow().PrevTip = "Tip of A";
    menuItem(0)->trigger();
    EXPECT_TRUE(toolbar->toolTipShow());
    EXPECT_EQ(window->tipWindow().PrevTip, "");
}

TEST_F(ToolbarWindowTest, TidyTickDropsAVanishedProgram)
{
    startTwoPrograms();
    registerProgram("C", 3);
    EXPECT_EQ(window->strip().cells().size(), 6u);
    // With C's file gone, one 800 ms tidy tick drops its cell and its name from InstalledApps, and
    // the bar shrinks back to the two-program size.
    std::filesystem::remove(vantor::nativePath("C:\\C\\C.EXE"));
    scheduler.advance(800ms);
    EXPECT_EQ(window->strip().cells().size(), 5u);
    EXPECT_EQ(text("Wexo/About/InstalledApps"), "A,B");
    EXPECT_EQ(window->size(), QSize(157, 51));

    // Not while minimised.
    menuItem(2)->trigger();
    ASSERT_EQ(toolbar->formMin, 1);
    std::filesystem::remove(vantor::nativePath("C:\\B\\B.EXE"));
    // Two ticks pass while minimised, and B stays listed although its file is gone.
    scheduler.advance(1600ms);
    EXPECT_EQ(text("Wexo/About/InstalledApps"), "A,B");
}

TEST_F(ToolbarWindowTest, MinimiseRestoreAndCloseThroughTheWexoWindow)
{
    settings::write("About/Left", "15000");
    settings::write("About/Top", "3000");
    startTwoPrograms();
    MenuWindow& menu = window->menuWindow();
    EXPECT_EQ(menu.windowTitle(), "Wexo");
    // Minimising hides the bar and shows the Wexo window minimised. Restoring it hides that window
    // and brings the bar back at its remembered place.
    menuItem(2)->trigger();
    EXPECT_TRUE(menu.isVisible());
    EXPECT_TRUE(menu.isMinimized());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(toolbar->formMin, 1);

    menu.showNormal();
    QCoreApplication::processEvents();
    EXPECT_FALSE(menu.isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), QPoint(1000, 200));
    EXPECT_EQ(toolbar->formMin, 0);

    menuItem(2)->trigger();
    // Closing while minimised stores Minimized at once, but the toolbar ends only within the next
    // 250 ms, and it then stores the remembered place.
    menu.close();
    EXPECT_EQ(setting("About/Minimized"), "1");
    EXPECT_FALSE(toolbar->ended());
    scheduler.advance(250ms);
    EXPECT_TRUE(toolbar->ended());
    EXPECT_EQ(setting("About/Left"), "15000");
    EXPECT_EQ(setting("About/Top"), "3000");
}

TEST_F(ToolbarWindowTest, SessionEndStoresOnlyTheMinimisedState)
{
    startTwoPrograms();
    menuItem(2)->trigger();
    // Ending the session ends the toolbar at once, unlike a close of the Wexo window.
    window->endSession();
    EXPECT_TRUE(toolbar->ended());
    EXPECT_EQ(toolbar->barState(), 3);
    EXPECT_EQ(setting("About/Minimized"), "1");
    EXPECT_EQ(setting("About/Left"), std::nullopt);
    EXPECT_EQ(setting("About/Top"), std::nullopt);
}

TEST_F(ToolbarWindowTest, MinimisedAtStartShowsOnlyTheWexoWindow)
{
    settings::write("About/Minimized", "1");
    startTwoPrograms();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->menuWindow().isMinimized());
    window->menuWindow().showNormal();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->menuWindow().isVisible());
}

TEST_F(ToolbarWindowTest, WithoutAWindowManagerTheBarStays)
{
    windowManager = false;
    startTwoPrograms();
    // Without a window manager, neither the menu item nor a click on the drop-down cell minimises,
    // and the Wexo window never shows.
    menuItem(2)->trigger();
    press(onStrip(100, 20));
    release(onStrip(100, 20));
    EXPECT_EQ(toolbar->formMin, 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->menuWindow().isVisible());
}

TEST_F(ToolbarWindowTest, MinimisingWithoutProgramsChangesNothing)
{
    startWithWindow();
    // With no programs the bar is already hidden, and formMin stays 0.
    window->minimise();
    EXPECT_EQ(toolbar->formMin, 0);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ToolbarWindowTest, CloseIsRefusedWhileASwitchWaits)
{
    startTwoPrograms();
    press(onStrip(20, 20));
    release(onStrip(20, 20));
    scheduler.advance(100ms);
    ASSERT_GT(toolbar->waitCount(), 0);
    // The close is refused while A's start wait runs, yet within a second the toolbar has ended.
    window->close();
    EXPECT_FALSE(toolbar->ended());
    EXPECT_TRUE(window->isVisible());
    scheduler.advance(1s);
    EXPECT_TRUE(toolbar->ended());
}

TEST_F(ToolbarWindowTest, PicturesComeFromTheIconFileElseAStockPicture)
{
    const auto folder = vantor::testing::prefix() / "icons";
    std::filesystem::create_directories(folder);
    QImage red(32, 32, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString((folder / "red.png").string())));
    QImage wide(10000, 2, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    ASSERT_TRUE(wide.save(QString::fromStdString((folder / "wide.png").string())));
    vantor::testing::writeFile(folder / "junk.ico", "not an icon at all");
    // A second program's folder holding its own icon, as the installer leaves it.
    const auto programFolder = vantor::testing::prefix() / "program";
    std::filesystem::create_directories(programFolder);
    ASSERT_TRUE(red.save(QString::fromStdString((programFolder / "own.png").string())));
    vantor::testing::writeFile(programFolder / "P.EXE", "program");
    const std::string program = vantor::windowsPath(programFolder / "P.EXE");

    // A bare name is looked for in the current folder and, when appPath is given, beside the
    // program. A file that is not an image, or one 10000 pixels wide, gives the stock picture
    // instead.
    const struct {
        const char* what;
        std::string iconPath;
        bool red;
        std::string appPath = {};
    } cases[] = {
        {"an icon file", vantor::windowsPath(folder / "red.png"), true},
        {"a bare name in the current folder", "red.png", true},
        {"a bare name elsewhere", "nowhere.png", false},
        {"not an image", vantor::windowsPath(folder / "junk.ico"), false},
        {"10,000 pixels wide", vantor::windowsPath(folder / "wide.png"), false},
        {"no icon", "", false},
        {"a bare name beside the program", "own.png", true, program},
        {"a bare name neither here nor beside the program", "nowhere.png", false, program},
    };
    const auto previous = std::filesystem::current_path();
    // Bare names are looked up in the current folder, so it is set to the icon folder for the loop
    // and restored after it.
    std::filesystem::current_path(folder);
    for (const auto& c : cases) {
        ClientRecord client;
        client.AppKey = "A";
        client.IsServer = "App";
        client.IconPath = c.iconPath;
        client.AppPath = c.appPath;
        // Each case must give a 32 x 32 picture, made here with an empty IconSource. Red in the
        // centre means the icon file was used; otherwise the picture must equal the stock program
        // picture.
        const QImage picture = buttonPicture(client, 32, {}).toImage();
        ASSERT_EQ(picture.size(), QSize(32, 32)) << c.what;
        EXPECT_EQ(picture.pixelColor(16, 16) == QColor(Qt::red), c.red) << c.what;
        if (!c.red) {
            EXPECT_EQ(picture, stockProgramPicture(32).toImage()) << c.what;
        }
    }
    std::filesystem::current_path(previous);
}

TEST_F(ToolbarWindowTest, ProgramIconComesFromTheProgramFileWhenThereIsNoIconFile)
{
    QImage green(32, 32, QImage::Format_ARGB32);
    green.fill(Qt::green);
    QByteArray ico;
    QBuffer buffer(&ico);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(green.save(&buffer, "ico"));
    ClientRecord client;
    client.AppKey = "A";
    client.IsServer = "App";
    client.AppPath = "C:\\A\\A.EXE";
    std::string asked;
    // The icon source records the path it was asked for, expects a large icon, and answers with
    // the bytes of the green 32 x 32 ICO made above.
    const IconSource icons = [&](const std::string& path, bool large) -> std::optional<std::string> {
        asked = path;
        EXPECT_TRUE(large);
        return ico.toStdString();
    };
    // With no IconPath, the picture comes from the program file's icon, scaled to the 20 pixels
    // asked for.
    const QImage picture = buttonPicture(client, 20, icons).toImage();
    EXPECT_EQ(asked, "C:\\A\\A.EXE");
    EXPECT_EQ(picture.size(), QSize(20, 20));
    EXPECT_EQ(picture.pixelColor(10, 10), QColor(Qt::green));
}

TEST_F(ToolbarWindowTest, FiftyProgramsWiderThanTheScreenStayUsable)
{
    screen = {1024, 768, 15};
    startWithWindow();
    // All fifty programs share order 5. On a 1024-pixel screen the bar is wider than the screen
    // and sits at 0,0, and its first button still answers a click.
    for (int i = 0; i < 50; ++i)
        registerProgram("P" + std::to_string(i), 5);
    ASSERT_TRUE(window->isVisible());
    EXPECT_GT(window->width(), 1024);
    EXPECT_EQ(window->pos(), QPoint(0, 0));
    press(onStrip(20, 20));
    release(onStrip(20, 20));
    EXPECT_EQ(toolbar->currentButton(), "P0");
}

TEST_F(ToolbarWindowTest, ErrorNoticesShowInTheTipWindow)
{
    startTwoPrograms();
    // Notices use the same tip window as the tool tips.
    windowHost->showNotice("Wexo Toolbar terminating");
    EXPECT_TRUE(window->tipWindow().isVisible());
    EXPECT_EQ(window->tipWindow().labelText(), "Wexo Toolbar terminating");
    windowHost->hideNotice();
    EXPECT_FALSE(window->tipWindow().isVisible());
}

} // namespace
} // namespace wexo::testing
