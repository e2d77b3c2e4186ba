// Commands route along view, document, frame and application; a command nobody handles is
// disabled; menus update as they open and toolbar buttons when the program idles, coalesced.
#include "framework/command_router.h"
#include "framework/program_icons.h"
#include "framework/svg_icon_engine.h"
#include "framework/resource_ids.h"
#include "ui_test_app.h"

#include "qtui/pump.h"
#include "testing/test_prefix.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace kvo::ui {
namespace {

constexpr int kFilter = 32775, kDetails = 32798, kCopy = 0xE122, kZoomIn = 32801, kAbout = 0xE140;

// Runs the event loop (which blocks between events, as the program's does) until `done` or the
// bound; true when `done` came true.
bool runLoopUntil(const std::function<bool()>& done, int boundMs = 2000)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

class Router : public ::testing::Test {
protected:
    void SetUp() override
    {
        bundle = testing::testBundle();
        router.setTarget(Route::View, &view);
        router.setTarget(Route::Document, &document);
        router.setTarget(Route::Frame, &frame);
        router.setTarget(Route::Application, &app);
        router.loadCommands(*bundle, ids::kMainMenuFirst, ids::toolbarId(ids::Edition::First),
                            ids::acceleratorsId(ids::Edition::First));
    }
    std::shared_ptr<const vantor::resources::Bundle> bundle;
    CommandRouter router;
    CommandMap view, document, frame, app;
    std::vector<std::string> ran;
};

TEST_F(Router, ACommandRunsTheFirstHandlerOfTheChainAndNobodysCommandIsDisabled)
{
    frame.on(kCopy, [&] { ran.push_back("frame copy"); });
    view.on(kCopy, [&] { ran.push_back("view copy"); });
    app.on(kAbout, [&] { ran.push_back("app about"); });
    document.onRange(32791, 32794, [&](int id) { ran.push_back("document " + std::to_string(id)); });

    EXPECT_TRUE(router.route(kCopy));
    EXPECT_TRUE(router.route(kAbout));
    EXPECT_TRUE(router.route(32793));
    EXPECT_FALSE(router.route(kZoomIn));
    EXPECT_EQ(ran, (std::vector<std::string>{"view copy", "app about", "document 32793"}));

    struct Case {
        int id;
        bool enabled;
    };
    for (const Case& c :
         {Case{kCopy, true}, Case{kAbout, true}, Case{32791, true}, Case{kZoomIn, false}, Case{kFilter, false}}) {
        router.updateAction(router.action(c.id));
        EXPECT_EQ(router.action(c.id)->isEnabled(), c.enabled) << c.id;
    }
}

TEST_F(Router, AnUpdateHandlerAnywhereInTheChainDecidesTheState)
{
    bool filterOn = true, canCopy = false;
    view.on(kCopy, [&] { ran.push_back("copy"); });
    frame.onUpdate(kCopy, [&](CommandUi& ui) { ui.Enable(canCopy); });
    frame.on(kFilter, [&] { filterOn = !filterOn; });
    frame.onUpdate(kFilter, [&](CommandUi& ui) { ui.SetCheck(filterOn); });
    app.onUpdate(kZoomIn, [](CommandUi& ui) { ui.SetText("Zoom"); }); // enabled, though nobody handles it

    EXPECT_FALSE(router.commandState(kCopy).enabled);
    EXPECT_FALSE(router.route(kCopy)); // a disabled command does not run, whatever the shortcut
    canCopy = true;
    EXPECT_TRUE(router.route(kCopy));
    EXPECT_EQ(ran, (std::vector<std::string>{"copy"}));

    router.action(kFilter)->trigger();
    router.updateAction(router.action(kFilter));
    EXPECT_FALSE(filterOn);
    EXPECT_TRUE(router.action(kFilter)->isCheckable());
    EXPECT_FALSE(router.action(kFilter)->isChecked());
    router.updateAction(router.action(kZoomIn));
    EXPECT_EQ(router.action(kZoomIn)->text(), "Zoom");
    EXPECT_TRUE(router.action(kZoomIn)->isEnabled());
}

TEST_F(Router, ActionsTakeTextsShortcutsPromptsAndTipsFromTheBundle)
{
    QAction* filter = router.action(kFilter);
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->text(), "Vehicle &filter\tCtrl+F");
    EXPECT_EQ(filter->shortcut(), QKeySequence("Ctrl+F"));
    EXPECT_EQ(filter->statusTip(), "Switch the vehicle filter on or off");
    EXPECT_EQ(filter->toolTip(), "Vehicle filter");
    // Help has two keys; the language box placeholder is a toolbar button only.
    EXPECT_EQ(router.action(0xE146)->shortcuts().size(), 1);
    EXPECT_EQ(router.action(0xE147)->shortcut(), QKeySequence("Shift+F1"));
    ASSERT_TRUE(router.action(ids::kLanguageBoxPlaceholder));
    EXPECT_EQ(router.action(ids::kLanguageBoxPlaceholder)->toolTip(), "Language");
    // Prompts are their own table: 32801 is the zoom command here, not the program title.
    EXPECT_EQ(router.action(kZoomIn)->toolTip(), "Zoom in");
}

TEST_F(Router, AMenuIsUpdatedAsItOpens)
{
    bool canShowDetails = false;
    view.on(kDetails, [] {});
    view.onUpdate(kDetails, [&](CommandUi& ui) { ui.Enable(canShowDetails); });
    QMenuBar bar;
    router.fillMenuBar(&bar, *bundle, ids::kMainMenuFirst);
    ASSERT_EQ(bar.actions().size(), 7);
    QMenu* viewMenu = bar.actions()[2]->menu();
    ASSERT_TRUE(viewMenu);
    EXPECT_TRUE(viewMenu->actions().contains(router.action(kDetails)));
    emit viewMenu->aboutToShow();
    EXPECT_FALSE(router.action(kDetails)->isEnabled());
    canShowDetails = true;
    emit viewMenu->aboutToShow();
    EXPECT_TRUE(router.action(kDetails)->isEnabled());
}

// A key asks the chain when it comes: Ctrl+C runs copy once the chain allows it, though the
// action still shows the state of an earlier update, and not while the chain refuses it, though
// the action still shows it enabled; in a text field that edits with Ctrl+C the field keeps it.
TEST_F(Router, AKeyRunsItsCommandByTheChainsStateWhenTheKeyComes)
{
    bool canCopy = false;
    int copies = 0;
    view.on(kCopy, [&] { ++copies; });
    view.onUpdate(kCopy, [&](CommandUi& ui) { ui.Enable(canCopy); });
    QWidget window;
    auto* list = new QListWidget(&window);
    list->addItems({"one", "two"});
    auto* field = new QLineEdit("text", &window);
    field->move(0, 150);
    router.attach(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QAction* copy = router.action(kCopy);
    struct Case {
        const char* name;
        bool actionShowsEnabled, chainAllows;
        QWidget* focus;
        int copies;
    };
    const Case cases[] = {
        {"allowed since the last update", false, true, list, 1},
        {"refused since the last update", true, false, list, 0},
        {"allowed, in a text field", true, true, field, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canCopy = c.actionShowsEnabled;
        router.updateAction(copy);
        ASSERT_EQ(copy->isEnabled(), c.actionShowsEnabled);
        canCopy = c.chainAllows;
        copies = 0;
        c.focus->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == c.focus; }, 5000));
        QTest::keyClick(c.focus, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(copies, c.copies);
    }
}

TEST_F(Router, AContextMenuRoutesThroughTheSameChain)
{
    int details = 0;
    view.on(kDetails, [&] { ++details; });
    std::unique_ptr<QMenu> menu(router.contextMenu(*bundle, ids::kListContextMenu, 0, nullptr));
    ASSERT_TRUE(menu);
    QAction* first = menu->actions().value(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->data().toInt(), kDetails);
    EXPECT_NE(first, router.action(kDetails)); // the context menu's own text and action
    emit menu->aboutToShow();
    EXPECT_TRUE(first->isEnabled());
    EXPECT_FALSE(menu->actions().value(1)->isEnabled()); // pick add: nobody handles it
    first->trigger();
    EXPECT_EQ(details, 1);
    EXPECT_EQ(router.contextMenu(*bundle, ids::kListContextMenu, 5, nullptr), nullptr);
}

TEST_F(Router, ToolbarButtonsFollowTheStateWithinOneCoalescingPeriodOfIdling)
{
    bool filterAvailable = false;
    int updates = 0;
    frame.on(kFilter, [] {});
    frame.onUpdate(kFilter, [&](CommandUi& ui) {
        ++updates;
        ui.Enable(filterAvailable);
    });
    QToolBar toolbar;
    router.fillToolBar(&toolbar, *bundle, ids::toolbarId(ids::Edition::First));
    QAction* filter = router.action(kFilter);
    EXPECT_TRUE(toolbar.actions().contains(filter));
    EXPECT_FALSE(filter->icon().isNull());
    EXPECT_FALSE(filter->isEnabled());

    // Right after an update, idling asks nothing; the state change shows once the period is over,
    // with no further event than the program's own idling.
    filterAvailable = true;
    router.idle(0);
    EXPECT_FALSE(filter->isEnabled());
    EXPECT_TRUE(runLoopUntil([&] { return filter->isEnabled(); }));

    // Idling with events arriving every millisecond for half a second updates at most once per period.
    updates = 0;
    QTimer busy;
    busy.start(1);
    runLoopUntil([] { return false; }, 500);
    busy.stop();
    EXPECT_GE(updates, 1);
    EXPECT_LE(updates, 500 / 100 + 1);
}

TEST_F(Router, PumpMessagesRunsTheRoutersIdleUpdate)
{
    bool available = false;
    frame.on(kFilter, [] {});
    frame.onUpdate(kFilter, [&](CommandUi& ui) { ui.Enable(available); });
    QToolBar toolbar;
    router.fillToolBar(&toolbar, *bundle, ids::toolbarId(ids::Edition::First));
    available = true;
    // A long loop pumps between records; the event loop itself never blocks meanwhile.
    QTest::qSleep(static_cast<int>(CommandRouter::kIdleUpdatePeriod.count()) + 10);
    vantor::qtui::PumpMessages();
    EXPECT_FALSE(router.action(kFilter)->isEnabled()); // no idle handler installed yet
    router.installIdleHandler();
    vantor::qtui::PumpMessages();
    EXPECT_TRUE(router.action(kFilter)->isEnabled());
}

// The common commands show the desktop theme's pictures, the catalogue's own the strip's cells,
// each in its place past the separators.
TEST(RouterToolbar, ButtonsTakeTheThemesPicturesOrTheProgramsOwnInOrderPastSeparators)
{
    const auto bundle = testing::testBundle();
    CommandRouter router;
    QToolBar toolbar;
    router.fillToolBar(&toolbar, *bundle, 128);
    const auto* resource = bundle->findToolbar(128);
    ASSERT_TRUE(resource);
    ASSERT_EQ(toolbar.actions().size(), static_cast<qsizetype>(resource->buttons.size()));
    const QImage strip(QString::fromStdString(bundle->findToolbarImage(128)->string()));
    int cell = 0;
    for (std::size_t i = 0; i < resource->buttons.size(); ++i) {
        QAction* a = toolbar.actions()[static_cast<qsizetype>(i)];
        if (resource->buttons[i] == 0) {
            EXPECT_TRUE(a->isSeparator()) << i;
            continue;
        }
        EXPECT_EQ(a->data().toInt(), static_cast<int>(resource->buttons[i]));
        const int id = static_cast<int>(resource->buttons[i]);
        if (!themeIconName(id).isEmpty()) {
            ASSERT_TRUE(QIcon::hasThemeIcon(themeIconName(id))) << themeIconName(id).toStdString();
            EXPECT_EQ(a->icon().pixmap(16, 16).toImage(), QIcon::fromTheme(themeIconName(id)).pixmap(16, 16).toImage())
                << "button " << id;
        } else {
            // The catalogue's own commands show the program's own pictures, none the strip's letter.
            const QIcon own = commandIcon(id);
            ASSERT_FALSE(own.isNull()) << "button " << id << " has no picture of its own";
            const QImage shown = a->icon().pixmap(16, 16).toImage();
            EXPECT_EQ(shown, own.pixmap(16, 16).toImage()) << "button " << id;
            EXPECT_NE(a->icon().pixmap(16, 15).toImage().convertToFormat(strip.format()),
                      strip.copy(cell * 16, 0, 16, 15))
                << "button " << id;
            int drawn = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    drawn += qAlpha(shown.pixel(x, y)) > 128;
            EXPECT_GT(drawn, 30) << "button " << id << ": a picture, not an empty square";
        }
        ++cell;
    }
    for (const char* name : {"document-open", "document-save", "edit-cut", "edit-copy", "edit-paste", "document-print"})
        EXPECT_NE(std::find_if(toolbar.actions().begin(), toolbar.actions().end(),
                               [&](QAction* a) { return themeIconName(a->data().toInt()) == QLatin1String(name); }),
                  toolbar.actions().end())
            << name;
    // Every button is disabled while nobody handles it.
    EXPECT_FALSE(router.action(32775)->isEnabled());
}

// The program's own toolbar pictures are drawn from their SVG files at the size asked for, within
// the picture's proportions; the disabled picture is the style's, made from the normal one; a file
// that is not there gives a null icon.
TEST(ProgramIcons, ACommandsOwnPictureIsDrawnFromItsFileAtEachSizeAndGreyedWhenDisabled)
{
    const QIcon globe = commandIcon(32799); // a light blue globe, 16 by 16, its outline 7 from the middle
    ASSERT_FALSE(globe.isNull());
    const QColor ground(0xd8, 0xe8, 0xf8);
    struct Case {
        int size;
        QPoint inGround; // inside the globe, off its lines
    };
    for (const Case& c : {Case{16, {3, 6}}, Case{32, {7, 13}}}) {
        const QImage image = globe.pixmap(c.size, c.size).toImage();
        ASSERT_EQ(image.size(), QSize(c.size, c.size));
        EXPECT_EQ(image.pixelColor(c.inGround), ground) << c.size;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << c.size << ": the corner is outside the globe";
    }
    EXPECT_EQ(globe.actualSize(QSize(32, 16)), QSize(16, 16));
    EXPECT_NE(globe.pixmap(16, 16, QIcon::Disabled).toImage().pixelColor(3, 6), ground);

    // A picture of other proportions keeps them, in the middle of the rectangle it is drawn in.
    const auto wideFile = vantor::testing::prefix() / "wide.svg";
    vantor::testing::writeFile(wideFile, R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="16">)"
                                         R"(<rect width="32" height="16" fill="#ff0000"/></svg>)");
    const QIcon wide(new SvgIconEngine(QString::fromStdString(wideFile.string())));
    EXPECT_EQ(wide.actualSize(QSize(32, 32)), QSize(32, 16));
    QImage canvas(32, 32, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        wide.paint(&painter, QRect(0, 0, 32, 32));
    }
    EXPECT_EQ(qAlpha(canvas.pixel(16, 4)), 0) << "above the picture";
    EXPECT_EQ(canvas.pixelColor(16, 16), QColor(Qt::red));
    EXPECT_EQ(qAlpha(canvas.pixel(16, 28)), 0) << "below the picture";

    const QIcon missing(new SvgIconEngine(QStringLiteral(":/kvo/toolbar/none.svg")));
    EXPECT_TRUE(missing.isNull());
    EXPECT_TRUE(missing.pixmap(16, 16).isNull());
}

// A button with no picture of its own takes its cell of the strip, counted past the separators;
// the cells of buttons that have their own are skipped, not shifted.
TEST(RouterToolbar, AButtonWithoutAPictureOfItsOwnTakesItsCellOfTheStrip)
{
    const auto folder = vantor::testing::prefix() / "app";
    std::filesystem::create_directories(folder);
    QImage strip(48, 15, QImage::Format_RGB32);
    const QColor cells[] = {Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < 3; ++i)
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 16; ++x)
                strip.setPixelColor(i * 16 + x, y, cells[i]);
    ASSERT_TRUE(strip.save(QString::fromStdString((folder / "toolbar.png").string())));
    const auto bundle = std::make_shared<const vantor::resources::Bundle>(vantor::resources::Bundle::parse(
        R"({"format": 1, "toolbars": {"128": {"image": "toolbar.png", "buttons": [32775, 0, 32790, 32791]}},
            "commandPrompts": {"32790": "Other\nOther", "32791": "Third\nThird"}})",
        folder / "KVO_ENG.json"));
    CommandRouter router;
    QToolBar toolbar;
    router.fillToolBar(&toolbar, *bundle, 128);
    ASSERT_EQ(toolbar.actions().size(), 4);
    EXPECT_EQ(router.action(32790)->icon().pixmap(16, 15).toImage().pixelColor(8, 7), QColor(Qt::green));
    EXPECT_EQ(router.action(32791)->icon().pixmap(16, 15).toImage().pixelColor(8, 7), QColor(Qt::blue));
}

TEST(RouterToolbar, AStripThatIsNotAPictureLeavesTheButtonsWithoutPictures)
{
    const auto folder = vantor::testing::prefix() / "app";
    vantor::testing::writeFile(folder / "toolbar.png", "GIF89a not really");
    const auto bundle = std::make_shared<const vantor::resources::Bundle>(vantor::resources::Bundle::parse(
        R"({"format": 1, "toolbars": {"128": {"image": "toolbar.png", "buttons": [32790, 0, 32775]}},
            "commandPrompts": {"32790": "Other\nOther"}})",
        folder / "KVO_ENG.json"));
    CommandRouter router;
    QToolBar toolbar;
    router.fillToolBar(&toolbar, *bundle, 128);
    ASSERT_EQ(toolbar.actions().size(), 3);
    EXPECT_TRUE(router.action(32790)->icon().isNull()) << "a command with no picture of its own";
    EXPECT_EQ(router.action(32790)->data().toInt(), 32790);
    EXPECT_FALSE(router.action(32775)->icon().isNull()) << "the program's own pictures need no strip";
}

} // namespace
} // namespace kvo::ui
