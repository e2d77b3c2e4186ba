// The catalogue's main window in this process on the small sample: the end of the start-up (the
// illustration page without a store, one suite registration however late Connected comes, the
// focus announcement), the window's parts, the close (store keys, placement, the logout case,
// the busy refusal), remembering and restoring the state, the language switch, the placement and
// status-bar texts.
#include "frame/app_automation.h"
#include "frame/app_busy.h"
#include "frame/app_value_store.h"
#include "framework/command_router.h"
#include "frame/kvo_app.h"
#include "lists/list_ctrl.h"
#include "frame/main_frame.h"
#include "frame/parts_view.h"
#include "pages/picklist_page.h"
#include "lists/pick_ctrl.h"
#include "dialogs/splash_window.h"
#include "framework/template_dialog.h"
#include "ui_test_app.h"

#include "core/app_settings.h"
#include "core/language_texts.h"
#include "core/parts_doc.h"
#include "core/pick_list.h"
#include "core/pick_list_file.h"
#include "core/settings.h"
#include "core/tests/fake_value_store.h"
#include "messages/testing/fake_message_service.h"
#include "qtui/testing/test_application.h"
#include "registry/registry.h"
#include "testing/run_program.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QMenuBar>
#include <QProgressBar>
#include <QTabBar>
#include <QToolBar>
#include <QTest>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace kvo::ui {
namespace {

using kvo::ui::testing::registerCatalogueControls;
using kvo::ui::testing::registerControl;
using kvo::ui::testing::ViewerControls;
using kvo::ui::testing::waitFor;

namespace fs = std::filesystem;
using vantor::messages::FakeMessageService;

// A part line of the small sample whose English and German descriptions differ, with both texts.
struct SampleLine {
    CKVOTextline line;
    std::string english, german;
};

// Reads at most one row: the first part line, in catalogue, group, section and line order, whose
// LANGUAGE_CODE 2 and 4 description texts differ. If the file cannot be opened, the query fails or
// no row matches, it returns a default SampleLine. Callers then see an empty german text, which is
// what the language-box test asserts against.
SampleLine sampleLine(const fs::path& catalogueFile)
{
    SampleLine found;
    sqlite3* db = nullptr;
    // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed before
    // the empty result is returned.
    if (sqlite3_open_v2(catalogueFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return found;
    }
    // Both DESCR joins go through the line's DESCRIPTION_NO, so a line that lacks either
    // language's text never qualifies. The ORDER BY with LIMIT 1 picks the same line on every run
    // over the same file.
    const char* sql = "SELECT T.CATALOGUE_NO, T.GROUP_NO, T.SECTION_NO, T.LINE_NO, T.PART_NO, E.DESCRIPTION_TEXT, "
                      "G.DESCRIPTION_TEXT FROM TEXTLINE T JOIN DESCR E ON E.DESCRIPTION_NO = T.DESCRIPTION_NO AND "
                      "E.LANGUAGE_CODE = 2 JOIN DESCR G ON G.DESCRIPTION_NO = T.DESCRIPTION_NO AND G.LANGUAGE_CODE = 4 "
                      "WHERE T.PART_NO <> '' AND E.DESCRIPTION_TEXT <> G.DESCRIPTION_TEXT "
                      "ORDER BY T.CATALOGUE_NO, T.GROUP_NO, T.SECTION_NO, T.LINE_NO LIMIT 1";
    sqlite3_stmt* stmt = nullptr;
    // Only one sqlite3_step is taken, so only the first ordered row is used. If preparing fails,
    // stmt stays null, and the finalize below accepts a null statement.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        // sqlite3_column_text gives unsigned bytes, and the cast lets them build a std::string.
        // The WHERE clause keeps NULL out of the part number and both description columns, because
        // a NULL makes <> unknown and drops the row.
        const auto text = [stmt](int i) {
            return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
        };
        // The integer columns are narrowed into the text line's 16-bit key fields. Its description
        // is left for the caller to fill in either language.
        found.line.m_catalogue = static_cast<std::int16_t>(sqlite3_column_int(stmt, 0));
        found.line.m_group = static_cast<std::int16_t>(sqlite3_column_int(stmt, 1));
        found.line.m_section = static_cast<std::int16_t>(sqlite3_column_int(stmt, 2));
        found.line.m_lineNo = static_cast<std::int16_t>(sqlite3_column_int(stmt, 3));
        found.line.m_partNo = text(4);
        found.english = text(5);
        found.german = text(6);
    }
    // Both the statement and the connection are released on the found and not-found paths alike.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return found;
}

// Counts the rows of the pick-list page's own list model, which is what the page shows, as opposed
// to the application's pick list count.
int pickPageRows(CPartsView* view)
{
    return view->pickListPage()->List()->Model().rowCount();
}

// The in-memory store, with the advices logged among the writes.
class LoggingStore : public kvo::testing::FakeValueStore {
public:
    // Logs the advice before passing it on, so the log shows where advices fall among the "put
    // name=value" entries the tests look for.
    HRESULT setupAdvise(std::int32_t id, const std::string& name, std::int32_t flags) override
    {
        log.push_back("advise " + name);
        return FakeValueStore::setupAdvise(id, name, flags);
    }
    // Logs the removal before passing it on, so the language test can check that unadvise, put and
    // advise come in that order.
    HRESULT removeAdviseOnChange(std::int32_t id, const std::string& name) override
    {
        log.push_back("unadvise " + name);
        return FakeValueStore::removeAdviseOnChange(id, name);
    }
    // Counts exact matches in the log. For example, one "put KVO/About/Running=True" entry proves
    // a single registration.
    int count(const std::string& entry) const { return static_cast<int>(std::count(log.begin(), log.end(), entry)); }
};

// Each test builds its own CKVOApp on the installed small sample. A fake message service records
// boxes and beeps, and the connector attaches the shared LoggingStore unless withStore is false.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The last window closing must not quit, because tests close the frame and then start
        // another app in the same process.
        vantor::qtui::testApplication().setQuitOnLastWindowClosed(false);
        m_sample = vantor::testing::installSmallSample();
        registerCatalogueControls(ViewerControls::Recording);
        // The service being replaced is kept so TearDown can put it back.
        m_previousMessages = vantor::messages::setMessageService(messages);
        // View state shared by the whole program, such as the pending registration, is reset so
        // that one test's registration does not carry into the next.
        CPartsView::ResetProgramState();
        // Runs when the app's client connects. With withStore false it returns null and the client
        // stays without a store. Otherwise it attaches the current LoggingStore and hands it back
        // as the shared handle. It reads the store member at that moment, so a store replaced
        // before start() is the one attached.
        AppValueStore::SetConnector([this](CKVOValueStoreClient& client) -> std::shared_ptr<void> {
            if (!withStore)
                return nullptr;
            client.AttachStore(store);
            return store;
        });
    }
    void TearDown() override
    {
        // A view replaced by a language switch goes once the event loop gets to it; it must go
        // before its application, or its registration timer fires into the next test's start.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The app goes first, while the connector, message service and language bundle it used are
        // still in place.
        app.reset();
        AppValueStore::SetConnector(nullptr);
        vantor::messages::setMessageService(m_previousMessages);
        // Clears any bundle a language test set, so the next test starts from the default texts.
        SetLanguageBundle(nullptr);
    }
    void start()
    {
        // The app is given KVO.EXE in the sample's program folder as its own path, and no
        // arguments.
        app = std::make_unique<CKVOApp>(m_sample.appDir / "KVO.EXE", std::vector<std::string>{});
        // Anything other than Ready stops the test here, since every test needs the main frame.
        ASSERT_EQ(app->InitInstance().kind, StartResult::Ready);
        frame = app->GetMainFrame();
        ASSERT_NE(frame, nullptr);
    }
    void connect()
    {
        ASSERT_NE(app->GetValueStoreClient(), nullptr);
        // Delivers Connected to the client by hand with the value 7. The registration it triggers
        // runs deferred, so the wait polls until it is no longer pending.
        app->GetValueStoreClient()->OnConnected(7);
        ASSERT_TRUE(waitFor([this] { return !CPartsView::RegistrationPending(); }));
    }
    CPartsView* view() const { return frame->GetActiveView(); }
    // Collects the string ids of the message boxes shown, in order. A box without an id counts as
    // 0, so it still shows up in the list.
    std::vector<std::uint32_t> boxIds() const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& r : messages->records())
            if (r.kind == FakeMessageService::Kind::Box)
                ids.push_back(r.stringId.value_or(0));
        return ids;
    }

    vantor::testing::SamplePaths m_sample;
    std::shared_ptr<FakeMessageService> messages = std::make_shared<FakeMessageService>();
    std::shared_ptr<vantor::messages::MessageService> m_previousMessages;
    // Replaced for each case in the close test. The connector reads this member at connect time.
    std::shared_ptr<LoggingStore> store = std::make_shared<LoggingStore>();
    // Read only by the connector, so it must be set before start() to take effect.
    bool withStore = true;
    std::unique_ptr<CKVOApp> app;
    CMainFrame* frame = nullptr;
};

TEST_F(MainWindow, WithoutStoreTheWindowIsCompleteAndTheIllustrationPageStaysCurrent)
{
    withStore = false;
    start();
    // Gives deferred start-up steps time to run. The page must still be the illustration page
    // afterwards, because no registration happened.
    QTest::qWait(300);
    EXPECT_EQ(view()->sheet()->activePage(), view()->illustrationPage());
    EXPECT_TRUE(CPartsView::RegistrationPending());
    // Six tabs, a language box of 15 entries whose current text is string 1346, and the filter
    // pane showing string 1410.
    EXPECT_EQ(view()->sheet()->tabBar()->count(), 6);
    EXPECT_FALSE(frame->menuBar()->actions().isEmpty());
    EXPECT_EQ(frame->languageBox()->currentText().toStdString(), LoadString(1346));
    EXPECT_EQ(frame->languageBox()->count(), 15);
    EXPECT_EQ(frame->statusPane(9)->text().toStdString(), LoadString(1410)); // the filter is on
    for (int i = 1; i < 10; ++i)
        EXPECT_TRUE(frame->statusPane(i)->isVisible()) << i;
    // The toolbar floats when dragged off and docks at the top.
    const auto bars = frame->findChildren<QToolBar*>("toolBar");
    ASSERT_EQ(bars.size(), 1);
    EXPECT_TRUE(bars[0]->isMovable());
    EXPECT_TRUE(bars[0]->isFloatable());
    EXPECT_EQ(bars[0]->allowedAreas(), Qt::TopToolBarArea);
    EXPECT_EQ(frame->toolBarArea(bars[0]), Qt::TopToolBarArea);
    // Every page holds its template's default button once it has a window.
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(view()->page(i)->GetDlgItem(1065), nullptr) << i;
    // A start without a store raises neither a box nor a beep.
    EXPECT_TRUE(messages->records().empty());
}

// Records the values the splash window's bar takes from the moment the bar is first shown.
class SplashBarRecorder : public QObject {
public:
    std::vector<int> values;

protected:
    // Hooks each progress bar at its Polish event if its window is a SplashWindow. Polish comes
    // before the bar is first shown, so no value is missed. Returning false lets every event
    // through unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish)
            if (auto* bar = qobject_cast<QProgressBar*>(watched); bar && qobject_cast<SplashWindow*>(bar->window()))
                QObject::connect(bar, &QProgressBar::valueChanged, this, [this](int v) { values.push_back(v); });
        return false;
    }
};

TEST_F(MainWindow, TheStartUpTailMovesTheSplashTo85_90_95AndEndsIt)
{
    SplashBarRecorder recorder;
    qApp->installEventFilter(&recorder);
    start();
    // Removed before the recorder goes out of scope at the end of the test, so no later event
    // reaches it.
    qApp->removeEventFilter(&recorder);
    ASSERT_GE(recorder.values.size(), 4u);
    // Only the last four values are fixed, at 85, 90, 95 and 100. Earlier values belong to the
    // rest of start-up and may vary in number.
    EXPECT_EQ(std::vector<int>(recorder.values.end() - 4, recorder.values.end()), (std::vector<int>{85, 90, 95, 100}));
    EXPECT_EQ(SplashStatusText().toStdString(), LoadString(1333));
    ASSERT_NE(CurrentSplash(), nullptr);
    // The splash is still up with status text 1333, and only its hide timer is running.
    EXPECT_TRUE(CurrentSplash()->hideTimerActive()); // closed a second later
}

TEST_F(MainWindow, ALateConnectedGivesExactlyOneRegistrationAndTheVehiclePage)
{
    start();
    QTest::qWait(300);
    // Before Connected no registration is written, and the view keeps the illustration page.
    EXPECT_EQ(store->count("put KVO/About/Running=True"), 0);
    EXPECT_EQ(view()->sheet()->activePage(), view()->illustrationPage());
    connect();
    EXPECT_EQ(view()->sheet()->activePage(), view()->vehiclePage());
    QTest::qWait(200);
    // A view made again (as on a language switch) does not register a second time.
    ASSERT_TRUE(frame->RecreateView(false));
    QTest::qWait(200);
    EXPECT_EQ(store->count("put KVO/About/Running=True"), 1);
    // The handle published in the store is the frame's own, and it is not zero.
    EXPECT_EQ(store->text("KVO/About/Hwnd"), std::to_string(frame->GetMainHwnd()));
    EXPECT_NE(frame->GetMainHwnd(), 0);
}

TEST_F(MainWindow, ActivationAnnouncesTheFocusHalfASecondLater)
{
    start();
    connect();
    // The key is removed first, so the wait can only end on the write made by this activation.
    store->values.erase("Wexo/Action/AppInFocus");
    QElapsedTimer clock;
    clock.start();
    view()->OnFrameActivate(true);
    ASSERT_TRUE(waitFor([this] { return store->values.count("Wexo/Action/AppInFocus") != 0; }));
    // 450 ms rather than 500 leaves slack for timer granularity on a half-second delay.
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_EQ(store->text("Wexo/Action/AppInFocus"), "KVO");
}

TEST_F(MainWindow, AFrameLeftBeforeItsAnnouncementAnnouncesNothing)
{
    start();
    connect();
    // A holder other than KVO, which must still be there after the deactivation.
    store->values["Wexo/Action/AppInFocus"] = Variant::fromBstr("B");
    view()->OnFrameActivate(true);
    QTest::qWait(100);
    view()->OnFrameActivate(false);
    // Deactivating stops the pending announcement, so nothing is written after the half second.
    EXPECT_FALSE(view()->focusTimerActive());
    // 700 ms covers the half-second delay with room to spare.
    QTest::qWait(700);
    EXPECT_EQ(store->text("Wexo/Action/AppInFocus"), "B");
}

TEST_F(MainWindow, WithoutConnectionTheFocusTimerIsArmedAgain)
{
    withStore = false;
    start();
    view()->OnFrameActivate(true);
    QTest::qWait(700);
    // With no store the announcement cannot be made, so the timer is found running again rather
    // than stopped.
    EXPECT_TRUE(view()->focusTimerActive());
}

TEST_F(MainWindow, ClosingTakesTheProgramOutOfTheStoreAndKeepsThePlacement)
{
    struct Case {
        bool maximised;
        std::string focusHolder; // AppInFocus before the close
        int x, y, cx, cy, max;   // the profile afterwards
        std::string focusAfter;
    };
    // Normal case: the frame placed at x -5 is saved with x 0 and the placed y, width and height,
    // Max 0, and AppInFocus is emptied because KVO held it. Maximised case: the profile keeps the
    // 11, 12, 1000, 650 written before start, Max becomes 1, and QEL's focus is left as it is.
    const Case cases[] = {
        {false, "KVO", 0, 10, 900, 700, 0, ""},
        {true, "QEL", 11, 12, 1000, 650, 1, "QEL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maximised);
        // A fresh store and reset program state for each case, so the second start registers again
        // into a clean log.
        store = std::make_shared<LoggingStore>();
        CPartsView::ResetProgramState();
        // Zeroing first asserts that the profile can be written. The values written next are the
        // placement the maximised case must keep.
        for (const char* name : {"x", "y", "cx", "cy"})
            ASSERT_TRUE(WriteProfileInt(Edition::First, name, 0));
        WriteProfileInt(Edition::First, "x", 11);
        WriteProfileInt(Edition::First, "y", 12);
        WriteProfileInt(Edition::First, "cx", 1000);
        WriteProfileInt(Edition::First, "cy", 650);
        start();
        connect();
        store->values["Wexo/Action/AppInFocus"] = Variant::fromBstr(c.focusHolder);
        if (c.maximised) {
            frame->showMaximized();
        } else {
            frame->showNormal();
            frame->PlaceFrame(QRect(-5, 10, 900, 700));
        }
        // Lets the show and the placement settle before the close reads the geometry.
        QTest::qWait(50);
        store->log.clear();
        // The close succeeds and takes the program out of the store: AppReady and Running become
        // False, and Hwnd becomes 0.
        EXPECT_TRUE(frame->close());
        EXPECT_EQ(ProfileInt(Edition::First, "x", -1), c.x);
        EXPECT_EQ(ProfileInt(Edition::First, "y", -1), c.y);
        EXPECT_EQ(ProfileInt(Edition::First, "cx", -1), c.cx);
        EXPECT_EQ(ProfileInt(Edition::First, "cy", -1), c.cy);
        EXPECT_EQ(ProfileInt(Edition::First, "Max", -1), c.max);
        EXPECT_EQ(store->text("KVO/About/AppReady"), "False");
        EXPECT_EQ(store->text("KVO/About/Running"), "False");
        EXPECT_EQ(store->text("KVO/About/Hwnd"), "0");
        EXPECT_EQ(store->text("Wexo/Action/AppInFocus"), c.focusAfter);
        // Destroys this case's app inside the loop, so the next case starts its own.
        app.reset();
    }
}

TEST_F(MainWindow, AfterALogoutRequestTheCloseWritesNothingToTheStore)
{
    start();
    connect();
    // After the logout query the close must leave the store's call count unchanged, and the client
    // reports itself broken.
    frame->OnQueryEndSession();
    const int calls = store->calls;
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(store->calls, calls);
    EXPECT_TRUE(app->GetValueStoreClient()->IsBroken());
}

TEST_F(MainWindow, ClosingWhileBusyBeepsAndKeepsTheWindow)
{
    start();
    frame->show();
    // Queues the answer for the box that follows the beep.
    messages->answer(vantor::messages::Answer::Ok);
    {
        // While this scope lives the app counts as busy, so close() is refused and returns false.
        AppBusyScope busy;
        EXPECT_FALSE(frame->close());
    }
    EXPECT_TRUE(frame->isVisible());
    const auto records = messages->records();
    // Exactly two records: an Ok beep, then box 1309.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, FakeMessageService::Kind::Beep);
    EXPECT_EQ(records[0].beep, vantor::messages::Beep::Ok);
    EXPECT_EQ(records[1].stringId, 1309u);
}

TEST_F(MainWindow, RememberedStateBringsBackPlacePageMenuTextsAndPickList)
{
    start();
    CPartsDoc* doc = app->GetDocument();
    doc->SetVehicle(1, 1998, "240", -1, "");
    doc->SetSection(2, "Engine", "02", 7, "I0102007", "Cylinder head", "1");
    CKVOTextline line;
    line.m_catalogue = 1;
    line.m_group = 2;
    line.m_section = 7;
    line.m_partNo = "1234567";
    line.m_description = "Gasket";
    app->GetPickList().AddItem(line);
    // The action of the second vehicle memory entry. Its text is part of the remembered state.
    QAction* memory = frame->router()->action(CMainFrame::ID_VEHICLE_MEMORY_1 + 1);
    ASSERT_NE(memory, nullptr);
    memory->setText("2 240 1998");
    view()->sheet()->setActivePage(3);
    // Restore stays disabled until a state has been remembered.
    EXPECT_TRUE(frame->router()->commandState(CMainFrame::ID_REMEMBER_STATE).enabled);
    EXPECT_FALSE(frame->router()->commandState(CMainFrame::ID_RESTORE_STATE).enabled);
    ASSERT_TRUE(frame->router()->route(CMainFrame::ID_REMEMBER_STATE));
    // The pick list written as an ENG file serves as the image to compare after the restore.
    const std::string listBefore = BuildPickListFile(app->GetPickList(), "ENG");

    // Changes the section, pick list, memory text and page, so each of them has to come back from
    // the remembered state.
    doc->SetSection(3, "Brakes", "03", 9, "Discs", "Front", "2");
    app->GetPickList().Clear();
    memory->setText("changed");
    view()->sheet()->setActivePage(0);

    // Answers are used in order: Yes for the first box (1327) and Ok for the second.
    messages->answer(vantor::messages::Answer::Yes);
    messages->answer(vantor::messages::Answer::Ok); // the sample has no model "240": message 1318
    ASSERT_TRUE(frame->router()->route(CMainFrame::ID_RESTORE_STATE));
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1327, 1318}));
    EXPECT_EQ(doc->GetSection(), 7);
    EXPECT_EQ(doc->GetGroupName(), "Engine");
    EXPECT_EQ(view()->sheet()->activeIndex(), 3);
    EXPECT_EQ(memory->text().toStdString(), "2 240 1998");
    EXPECT_EQ(BuildPickListFile(app->GetPickList(), "ENG"), listBefore);
    EXPECT_EQ(pickPageRows(view()), 1) << "the pick-list page shows the restored list";
    // The caption reads model, year, group and four-digit section joined by '~', then the section
    // text.
    EXPECT_EQ(view()->BuildVehicleCaption(), "240~1998~2~0007, Cylinder head");
}

TEST_F(MainWindow, StatusBarShowsThePlace)
{
    start();
    CPartsDoc* doc = app->GetDocument();
    doc->SetVehicle(1, 1998, "240", -1, "");
    doc->SetVin("123456");
    doc->SetSection(2, "Engine", "01", 7, "I0101007", "Cylinder head", "1");
    frame->UpdateStatusBar();
    // Pane 2 shows the model. Pane 3 joins year and VIN with a space. Pane 5 shows group "01" as
    // "1" before its name. Pane 7 pads section 7 to "0007".
    EXPECT_EQ(frame->statusPane(2)->text(), "240");
    EXPECT_EQ(frame->statusPane(3)->text(), "1998 123456");
    EXPECT_EQ(frame->statusPane(5)->text(), "1 Engine");
    EXPECT_EQ(frame->statusPane(7)->text(), "0007");
    frame->SetVehicleFilter(false);
    // Switching the filter off changes pane 9 from string 1410 to 1411.
    EXPECT_EQ(frame->statusPane(9)->text().toStdString(), LoadString(1411));
    // Label panes are as wide as their texts.
    const QFontMetrics metrics(frame->statusBar()->font());
    // Label panes are at least as wide as their text, measured with the status bar's font.
    EXPECT_GE(frame->statusPane(1)->width(), metrics.horizontalAdvance(frame->statusPane(1)->text()));
}

TEST_F(MainWindow, TheServicesAnswersDriveTheRegisteredListsQueues)
{
    start();
    connect();
    CKVOValueStoreClient* client = app->GetValueStoreClient();
    // Starts both exchanges. The services' answers are then fed in by hand through OnValueChanged
    // under their reply keys.
    client->RequestQelPartNumbers();
    client->RequestPricePartNumbers();
    const std::string qelReply = "KVO/Request/QELQueryPartsNum/QEL/Service/QueryPartsNum";
    const std::string priceReply = "KVO/Request/KWQueryPartsNum/Valmar/Service/QueryPartsNum";
    auto answer = [&](const std::string& key, const char* text) {
        client->OnValueChanged(key, Variant::fromBstr(text), 5);
    };
    // Nothing registered: the answers go nowhere.
    answer(qelReply, "/NEW");
    answer(qelReply, "TRUE");

    std::vector<std::string> sent;
    auto list = std::make_unique<CKVOListCtrl>();
    // The senders record each question as "qel key" or "price key" instead of writing it to the
    // store.
    list->SetRequestSenders([&](const std::string& key) { sent.push_back("qel " + key); },
                            [&](const std::string& key) { sent.push_back("price " + key); });
    // Three entries; the one at index 1 has an empty key and must be passed over.
    list->AddPartRequest("1234567", 0);
    list->AddPartRequest("", 1);
    list->AddPartRequest("7654321", 2);
    frame->SetRequestList(list.get());
    EXPECT_EQ(frame->RequestList(), list.get());

    // "/NEW" starts each service's round, and each queue sends its first key.
    answer(qelReply, "/NEW");
    answer(priceReply, "/NEW");
    EXPECT_EQ(sent, (std::vector<std::string>{"qel 1234567", "price 1234567"}));
    // An answer for 1234567 releases that queue's next question. The empty entry is skipped, so
    // 7654321 follows.
    answer(qelReply, "TRUE");
    answer(priceReply, "12.50");
    answer(qelReply, "FALSE");
    answer(priceReply, "0");
    EXPECT_EQ(sent, (std::vector<std::string>{"qel 1234567", "price 1234567", "qel 7654321", "price 7654321"}))
        << "one question per service at a time, the entry without key skipped";
    // "TRUE" sets the flag and "FALSE" leaves it unset. The price answer is kept as its text,
    // "12.50".
    EXPECT_TRUE(list->GetQelFlag("1234567"));
    EXPECT_FALSE(list->GetQelFlag("7654321"));
    EXPECT_EQ(list->FindPriceText("1234567"), "12.50");

    // A list that is gone unregisters itself.
    list.reset();
    EXPECT_EQ(frame->RequestList(), nullptr);
    answer(qelReply, "/NEW");
    answer(priceReply, "3.00");
}

// On the smallest window (800 x 600) with long values every pane of the status bar lies on the
// window and the filter pane shows its whole text; at 1280 x 1024 the values are shown whole too.
TEST_F(MainWindow, TheStatusPanesStayOnTheWindowAtEightHundredAndWholeAtTwelveHundredEighty)
{
    start();
    CPartsDoc* doc = app->GetDocument();
    doc->SetVehicle(1, 1998, "Brisa (Q14) Estate", -1, "");
    doc->SetVin("XT9BR1120X7512345");
    doc->SetSection(2, "Instrument panel and heater controls", "01", 7, "I0101007", "Cylinder head", "1");
    frame->SetVehicleFilter(true);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    const QFontMetrics metrics(frame->statusBar()->font());
    // Both sizes are run on the same frame, smallest first, with long model, VIN and group texts
    // set above.
    for (const QSize size : {QSize(800, 600), QSize(1280, 1024)}) {
        SCOPED_TRACE(std::to_string(size.width()));
        frame->PlaceFrame(QRect(QPoint(0, 0), size));
        // PlaceFrame sets the outer rectangle, so the wait compares frameGeometry, not the client
        // area.
        ASSERT_TRUE(waitFor([&] { return frame->frameGeometry().size() == size; }))
            << frame->frameGeometry().width() << "x" << frame->frameGeometry().height();
        QCoreApplication::processEvents();
        const QStatusBar* bar = frame->statusBar();
        ASSERT_TRUE(bar->isVisible());
        // The status bar's bottom edge lies within the window height.
        EXPECT_LE(frame->mapTo(frame, bar->geometry().bottomLeft()).y(), size.height());
        for (int i = 1; i < 10; ++i) {
            const QLabel* pane = frame->statusPane(i);
            // Each pane's right edge is within the frame width, and its left edge is not before 0.
            EXPECT_LE(pane->mapTo(frame, QPoint(pane->width(), 0)).x(), frame->width()) << "pane " << i;
            EXPECT_GE(pane->mapTo(frame, QPoint(0, 0)).x(), 0) << "pane " << i;
        }
        const QLabel* filter = frame->statusPane(9);
        EXPECT_GE(filter->width(), metrics.horizontalAdvance(filter->text())) << filter->text().toStdString();
        // Only at 1280 must the model, year/VIN and group panes show their whole texts.
        if (size.width() == 1280) {
            for (int i : {2, 3, 5})
                EXPECT_GE(frame->statusPane(i)->width(), metrics.horizontalAdvance(frame->statusPane(i)->text()))
                    << "pane " << i;
        }
    }
}

TEST_F(MainWindow, ThePlacementIsTheOuterRectangleWithTheFrame)
{
    start();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    // No stored placement: the frame's top-left corner is the screen's, not the client area's.
    frame->RestoreWindowPosition();
    ASSERT_TRUE(waitFor([this] { return frame->frameGeometry().topLeft() == QPoint(0, 0); }))
        << frame->frameGeometry().x() << "," << frame->frameGeometry().y();
    const QRect place(10, 20, 900, 700);
    // Moves and resizes the frame; the wait lets the window system apply it.
    frame->PlaceFrame(place);
    ASSERT_TRUE(waitFor([&] { return frame->frameGeometry() == place; }));
    // The client geometry lies inside the placed rectangle, which shows the placed rectangle is
    // the outer one.
    EXPECT_TRUE(place.contains(frame->geometry()));
    // Kept as it is placed: the outer rectangle goes back to the profile.
    frame->SavePlacement();
    EXPECT_EQ(ProfileInt(Edition::First, "x", -1), 10);
    EXPECT_EQ(ProfileInt(Edition::First, "y", -1), 20);
    EXPECT_EQ(ProfileInt(Edition::First, "cx", -1), 900);
    EXPECT_EQ(ProfileInt(Edition::First, "cy", -1), 700);
}

TEST(StatusPanes, TextsOfYearGroupAndSection)
{
    EXPECT_EQ(FormatYearAndVinPane(1998, "123456"), "1998 123456");
    // Year 0 leaves only the VIN. Year -1 with an empty VIN gives an empty pane.
    EXPECT_EQ(FormatYearAndVinPane(0, "123456"), "123456");
    EXPECT_EQ(FormatYearAndVinPane(-1, ""), "");
    EXPECT_EQ(FormatGroupPane("01", "Engine"), "1 Engine");
    EXPECT_EQ(FormatGroupPane("001", "Engine"), "01 Engine");
    // Empty group number and name still give the single separating space.
    EXPECT_EQ(FormatGroupPane("", ""), " ");
    EXPECT_EQ(FormatSectionPane(7), "0007");
    // A section wider than four digits keeps all its digits, and -1 gives an empty pane.
    EXPECT_EQ(FormatSectionPane(12345), "12345");
    EXPECT_EQ(FormatSectionPane(-1), "");
    // The true argument adds the "Exch. " prefix. Group "001" shows as "01" here too.
    EXPECT_EQ(FormatPlaceCaption(true, "240", 1998, "001", 7, "Head"), "Exch. 240~1998~01~0007, Head");
}

TEST(Placement, FromTheProfileTheScreenOrTheDevelopmentSize)
{
    struct Case {
        int x, y, cx, cy, dev;
        QRect expected;
    };
    // Screen size every case is measured against.
    const QRect screen(0, 0, 1280, 1024);
    // A negative x, zero cx or negative cy falls back to the whole screen. A 100000 by 100000 size
    // is cut to the screen's 1280 by 1024 at the stored corner. A dev of 1 gives 1024 by 768 at
    // the origin whatever the profile holds. A dev of -1 uses the profile as stored.
    const Case cases[] = {
        {10, 20, 900, 700, -1, QRect(10, 20, 900, 700)},         {-5, 20, 900, 700, -1, QRect(0, 0, 1280, 1024)},
        {10, 20, 0, 700, -1, QRect(0, 0, 1280, 1024)},           {10, 20, 900, -700, -1, QRect(0, 0, 1280, 1024)},
        {10, 20, 100000, 100000, -1, QRect(10, 20, 1280, 1024)}, {10, 20, 900, 700, 1, QRect(0, 0, 1024, 768)},
    };
    for (const Case& c : cases) {
        WriteProfileInt(Edition::First, "x", c.x);
        WriteProfileInt(Edition::First, "y", c.y);
        WriteProfileInt(Edition::First, "cx", c.cx);
        WriteProfileInt(Edition::First, "cy", c.cy);
        EXPECT_EQ(CreationPlacement(Edition::First, c.dev, screen), c.expected) << c.x << " " << c.cx << " " << c.dev;
    }
}

TEST_F(MainWindow, AControlRegisteredAtAVanishedPathIsRegisteredAgainByFile)
{
    SetLanguageBundle(testing::testBundle());
    // Entry 1 of the hosted controls, whose file the assert pins to VIN.OCX.
    const HostedControlEntry& vin = HostedControls()[1];
    ASSERT_STREQ(vin.file, "VIN.OCX");
    const fs::path bin = vantor::testing::buildDir() / "bin";
    // Registered from a copy that is then deleted: the class is known but cannot be loaded.
    const fs::path copy = vantor::testing::prefix() / "gone" / "VIN.OCX";
    fs::create_directories(copy.parent_path());
    fs::copy_file(bin / "VIN.OCX", copy);
    // Registers the copy, then deletes it, so the registration points at a file that no longer
    // exists.
    registerControl(copy);
    fs::remove(copy);
    // Given the program folder, the vanished registration is made again from VIN.OCX there, and
    // the call returns S_OK.
    EXPECT_EQ(EnsureControlRegistered(vin, bin), vantor::com::S_OK);

    // Unregistered and not beside the programs: the class stays unknown, and message 1431 names
    // the control and the code in hexadecimal.
    const HostedControlEntry& feedback = HostedControls()[3];
    // regsvr32 /u /s unregisters the feedback control silently and must exit with 0.
    ASSERT_EQ(
        vantor::testing::runProgram(vantor::testing::program("regsvr32"), {"/u", "/s", (bin / "Tesmark.OCX").string()})
            .exit,
        0);
    // The "gone" folder holds no copy of this control, so it cannot be registered again.
    const vantor::com::HRESULT result = EnsureControlRegistered(feedback, vantor::testing::prefix() / "gone");
    EXPECT_EQ(static_cast<std::uint32_t>(result), 0x80040154u);
    // The failure text built from the display name and the code must contain both, the code as
    // hexadecimal digits.
    const std::string text = ControlFailureText(feedback.displayName, result);
    EXPECT_NE(text.find("Feedback Form"), std::string::npos) << text;
    EXPECT_NE(text.find("80040154"), std::string::npos) << text;
}

// The texts of the shipped German bundle (KVO_DEU.json) the tests look for.
constexpr const char* kGermanTitle = "KVO Elektronischer Teilekatalog";
// English title of the window, compared against after a switch back.
constexpr const char* kEnglishTitle = "KVO Electronic Parts Catalogue";

TEST_F(MainWindow, TheShippedGermanBundleTranslatesMenusPagesStatusBarAndDialogs)
{
    start();
    struct Shown {
        std::vector<std::string> menus, tabs;
        std::string openCommand, openPrompt, filterPane, dialogTitle, dialogLabel, dialogCancel, dialogAll;
    };
    // Collects in one pass the menu titles, tab texts, command 57601's text and status tip, the
    // filter pane, and the drive and market dialog's texts.
    const auto shown = [this] {
        Shown s;
        for (const QAction* menu : frame->menuBar()->actions())
            s.menus.push_back(menu->text().toStdString());
        for (int tab = 0; tab < view()->sheet()->tabBar()->count(); ++tab)
            s.tabs.push_back(view()->sheet()->tabBar()->tabText(tab).toStdString());
        const QAction* open = frame->router()->action(57601);
        s.openCommand = open ? open->text().toStdString() : "";
        s.openPrompt = open ? open->statusTip().toStdString() : "";
        s.filterPane = frame->statusPane(9)->text().toStdString();
        // The drive and market dialog, built from the running bundle's template.
        TemplateDialog::SetModalHook([&s](TemplateDialog& dialog) {
            s.dialogTitle = dialog.windowTitle().toStdString();
            for (const QLabel* label : dialog.findChildren<QLabel*>())
                if (label->text().contains('&'))
                    s.dialogLabel += label->text().toStdString() + "|";
            if (const auto* cancel = dialog.controls().itemAs<QAbstractButton>(IDCANCEL))
                s.dialogCancel = cancel->text().toStdString();
            // Item 0 of combo 1071 is the entry compared as "Alle" in German.
            if (const auto* markets = dialog.controls().itemAs<QComboBox>(1071))
                s.dialogAll = markets->itemText(0).toStdString();
            return IDCANCEL;
        });
        EXPECT_TRUE(frame->router()->route(CMainFrame::ID_DRIVE_MARKET));
        // Cleared so that later dialogs in the process run modally again.
        TemplateDialog::SetModalHook(nullptr);
        return s;
    };
    const Shown english = shown();
    // If the English dialog title is wrong, the hook never ran, and every later comparison would
    // be empty.
    ASSERT_EQ(english.dialogTitle, "Drive and market") << "the dialog did not open";

    // Switches to German and rebuilds the texts from the shipped German bundle.
    ASSERT_TRUE(frame->SelectLanguage("DEU", false));
    EXPECT_EQ(frame->windowTitle().toStdString(), kGermanTitle);
    const Shown german = shown();
    EXPECT_EQ(german.menus, (std::vector<std::string>{"&Datei", "&Bearbeiten", "&Ansicht", "&Merkliste", "&Fahrzeug",
                                                      "E&xtras", "&Hilfe"}));
    EXPECT_EQ(german.tabs,
              (std::vector<std::string>{"Fahrzeug", "Inhalt", "Abbildung", "Merkliste", "Suche", "Verwaltung"}));
    EXPECT_EQ(german.openCommand, "Merkliste ö&ffnen...\tCtrl+O");
    EXPECT_EQ(german.openPrompt, "Merkliste öffnen");
    EXPECT_EQ(german.filterPane, "Filter ein");
    EXPECT_EQ(german.dialogTitle, "Lenkung und Markt");
    EXPECT_EQ(german.dialogLabel, "&Lenkung:|&Markt:|");
    EXPECT_EQ(german.dialogCancel, "Abbrechen");
    EXPECT_EQ(german.dialogAll, "Alle");
    // Start-up reads the stored language: the next start is German from the first window on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.reset();
    // Resets the program state so the second start runs its start-up steps afresh.
    CPartsView::ResetProgramState();
    start();
    // The new app reads the stored language and opens in German.
    EXPECT_EQ(app->GetDocument()->GetLanguageCode(), "DEU");
    EXPECT_EQ(shown().menus, german.menus);

    // And back: every text is English again.
    ASSERT_TRUE(frame->SelectLanguage("ENG", false));
    const Shown again = shown();
    EXPECT_EQ(again.menus, english.menus);
    EXPECT_EQ(again.tabs, english.tabs);
    EXPECT_EQ(again.openCommand, english.openCommand);
    EXPECT_EQ(again.dialogTitle, english.dialogTitle);
    EXPECT_EQ(again.dialogLabel, english.dialogLabel);
    // These two checks anchor the English values themselves, so the equality checks above cannot
    // pass on two empty passes.
    EXPECT_EQ(english.menus.front(), "&File");
    EXPECT_EQ(english.dialogLabel, "&Drive:|&Market:|");
    EXPECT_TRUE(messages->records().empty());
}

TEST_F(MainWindow, ALanguageSwitchBuildsTheViewAnewAndKeepsPageAndPickList)
{
    start();
    connect();
    CKVOTextline line;
    line.m_catalogue = 1;
    line.m_partNo = "7654321";
    app->GetPickList().AddItem(line);
    view()->sheet()->setActivePage(3);
    // Kept to show that the switch replaced the view object.
    CPartsView* before = view();
    // Cleared so that the first three log entries are the switch's own store traffic.
    store->log.clear();

    ASSERT_TRUE(frame->SelectLanguage("DEU", false));
    EXPECT_NE(view(), before);
    EXPECT_EQ(app->GetDocument()->GetLanguageCode(), "DEU");
    EXPECT_EQ(view()->sheet()->activeIndex(), 3);
    EXPECT_EQ(app->GetPickList().GetCount(), 1u);
    EXPECT_EQ(frame->windowTitle().toStdString(), kGermanTitle);
    EXPECT_EQ(frame->menuBar()->actions().value(0)->text(), "&Datei");
    // German is index 3 in the language box.
    EXPECT_EQ(frame->languageBox()->currentIndex(), 3);
    // The chosen language is also stored in the settings key's Language value.
    EXPECT_EQ(GetRegistryString(vantor::HKEY_LOCAL_MACHINE, Traits(Edition::First).settingsKey, "Language"), "DEU");
    // Published with the catalogue's own advice removed around the write.
    const std::vector<std::string> expected = {"unadvise NavCurrentLanguage", "put NavCurrentLanguage=DEU",
                                               "advise NavCurrentLanguage"};
    // The catalogue's advice is removed around the write, so its own put is not delivered back to
    // it as a language change.
    ASSERT_GE(store->log.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(store->log.begin(), store->log.begin() + 3), expected);
    EXPECT_TRUE(messages->records().empty());
}

TEST_F(MainWindow, TheLanguageBoxSwitchesAfterItsSignalHasReturnedAndKeepsItselfAndThePickList)
{
    start();
    connect();
    frame->show();
    // A sample line with distinct English and German descriptions. It is published with the
    // English text so that a re-read in German can be seen.
    SampleLine picked = sampleLine(m_sample.catalogueFile);
    ASSERT_FALSE(picked.german.empty());
    picked.line.m_description = picked.english;
    app->GetPickList().PublishItem(picked.line);
    view()->pickListPage()->RefreshList();
    ASSERT_EQ(pickPageRows(view()), 1);

    // A QPointer turns null if the box is deleted, so the check after each switch shows whether
    // the box survived it.
    const QPointer<QComboBox> box = frame->languageBox();
    // The box delivers textActivated after activated: the switch must not have run by then.
    std::vector<std::string> languageWhileActivating;
    QObject::connect(box.data(), &QComboBox::textActivated, box.data(),
                     [&] { languageWhileActivating.push_back(app->GetDocument()->GetLanguageCode()); });
    // Down goes from ENG to DEU at index 3, and Up goes back to index 0.
    const struct {
        Qt::Key key;
        const char* code;
        int index;
        const char* title;
    } rounds[] = {{Qt::Key_Down, "DEU", 3, kGermanTitle},
                  {Qt::Key_Up, "ENG", 0, kEnglishTitle},
                  {Qt::Key_Down, "DEU", 3, kGermanTitle}};
    for (const auto& round : rounds) {
        // Down from English passes over US English and Swedish, which the sample does not hold.
        QTest::keyClick(frame->languageBox(), round.key);
        ASSERT_TRUE(waitFor([&] { return app->GetDocument()->GetLanguageCode() == round.code; })) << round.code;
        QComboBox* const alive = box.data();
        ASSERT_NE(alive, nullptr) << "the box outlives the switch";
        EXPECT_EQ(frame->languageBox(), alive);
        EXPECT_TRUE(alive->isVisible());
        EXPECT_EQ(alive->count(), 15);
        EXPECT_EQ(alive->currentIndex(), round.index);
        EXPECT_EQ(frame->windowTitle().toStdString(), round.title);
        EXPECT_EQ(app->GetPickList().GetCount(), 1u) << round.code;
        EXPECT_EQ(pickPageRows(view()), 1) << round.code;
    }
    // Each textActivated saw the language from before its own switch: ENG, DEU, then ENG for the
    // three rounds.
    EXPECT_EQ(languageWhileActivating, (std::vector<std::string>{"ENG", "DEU", "ENG"}));
    // The restored pick list was read again from the catalogue, now open in German.
    ASSERT_EQ(app->GetPickList().GetCount(), 1u);
    // After the last switch to German, the pick-list line was read again and now carries the
    // German description.
    EXPECT_NE(app->GetPickList().Items().front()->m_description.find(picked.german), std::string::npos)
        << app->GetPickList().Items().front()->m_description;
    EXPECT_TRUE(messages->records().empty());
}

TEST_F(MainWindow, ALanguageTheDatabaseLacksIsOfferedDisabledAndRefusedWithOneMessage)
{
    start();
    QComboBox* box = frame->languageBox();
    auto* model = qobject_cast<QStandardItemModel*>(box->model());
    ASSERT_NE(model, nullptr);
    // The sample holds English (United Kingdom) and German texts.
    for (int index = 0; index < box->count(); ++index)
        EXPECT_EQ(model->item(index)->isEnabled(), index == 0 || index == 3) << index;
    CPartsView* before = view();
    app->GetPickList().PublishItem(sampleLine(m_sample.catalogueFile).line);
    // Queues the answer for the single refusal box.
    messages->answer(vantor::messages::Answer::Ok);

    // The call returns true, yet the view, language, box index, pick list and stored language all
    // stay as they were.
    EXPECT_TRUE(frame->SelectLanguage("ENU", true));
    QTest::qWait(50);
    EXPECT_EQ(view(), before);
    EXPECT_EQ(app->GetDocument()->GetLanguageCode(), "ENG");
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(app->GetPickList().GetCount(), 1u);
    EXPECT_NE(GetRegistryString(vantor::HKEY_LOCAL_MACHINE, Traits(Edition::First).settingsKey, "Language"), "ENU");
    const std::vector<std::string> texts = messages->boxTexts();
    ASSERT_EQ(texts.size(), 1u);
    // The one box contains strings 1347 and 1346, and no "KEYWORDS" text.
    EXPECT_NE(texts[0].find(LoadString(1347)), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find(LoadString(1346)), std::string::npos) << texts[0];
    EXPECT_EQ(texts[0].find("KEYWORDS"), std::string::npos) << texts[0];
}

TEST_F(MainWindow, AStoredLanguageTheDatabaseLacksStartsTheDefaultLanguageWithOneMessage)
{
    // Stores ENU before start, a language the sample lacks.
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, Traits(Edition::First).settingsKey, "Language", "ENU"));
    messages->answer(vantor::messages::Answer::Ok);
    start();
    EXPECT_EQ(app->GetDocument()->GetLanguageCode(), "ENG");
    EXPECT_EQ(app->GetDocument()->GetLanguageIndex(), 0);
    EXPECT_EQ(frame->languageBox()->currentIndex(), 0);
    // Start-up falls back to ENG and also rewrites the stored language to ENG.
    EXPECT_EQ(GetRegistryString(vantor::HKEY_LOCAL_MACHINE, Traits(Edition::First).settingsKey, "Language"), "ENG");
    const std::vector<std::string> texts = messages->boxTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].find("KEYWORDS"), std::string::npos) << texts[0];
    // Exactly one box, which contains "starts in" and no "KEYWORDS" text.
    EXPECT_NE(texts[0].find("starts in"), std::string::npos) << texts[0];
}

TEST_F(MainWindow, ClearPicklistFromTheStoreEmptiesThePickListPageToo)
{
    start();
    connect();
    app->GetPickList().PublishItem(sampleLine(m_sample.catalogueFile).line);
    CPartsPagePickList* page = view()->pickListPage();
    page->RefreshList();
    ASSERT_EQ(pickPageRows(view()), 1);
    // The save message answers 1 while the page holds a line to save.
    ASSERT_EQ(page->OnPageMessage(WM_APP_FILE_SAVE_UI, 0), 1);

    // The store's ClearPicklist action empties the application's pick list and the page's rows
    // alike.
    app->GetValueStoreClient()->OnValueChanged("KVO/Action/ClearPicklist", Variant::fromBstr("1"), 0);
    EXPECT_EQ(app->GetPickList().GetCount(), 0u);
    EXPECT_EQ(pickPageRows(view()), 0);
    EXPECT_EQ(page->OnPageMessage(WM_APP_FILE_SAVE_UI, 0), 0) << "nothing left to save";
    EXPECT_FALSE(page->CanPrint());
}

TEST_F(MainWindow, ALanguageFromTheStoreWaitsForABusyOperation)
{
    start();
    connect();
    {
        // While the app counts as busy, the language event from the store is held back.
        AppBusyScope busy;
        app->GetValueStoreClient()->OnValueChanged("NavCurrentLanguage", Variant::fromBstr("DEU"), 0);
        QTest::qWait(100);
        // After 100 ms inside the busy scope the language is still ENG.
        EXPECT_EQ(app->GetDocument()->GetLanguageCode(), "ENG");
    }
    // Once the scope ends, the held-back switch to DEU runs.
    ASSERT_TRUE(waitFor([this] { return app->GetDocument()->GetLanguageCode() == "DEU"; }));
}

TEST_F(MainWindow, AFloodOfLanguageEventsEndsInOneSwitchToTheLast)
{
    start();
    connect();
    CKVOValueStoreClient* client = app->GetValueStoreClient();
    // A switch takes a noticeable part of a second: a thousand of them would not end in time.
    for (int i = 0; i < 1000; ++i)
        client->OnValueChanged("NavCurrentLanguage", Variant::fromBstr(i % 2 == 0 ? "ENG" : "DEU"), 0);
    // The 3000 ms limit only holds if the thousand events collapse into few switches.
    ASSERT_TRUE(waitFor([this] { return app->GetDocument()->GetLanguageCode() == "DEU"; }, 3000));
    // After a further 200 ms no late switch has moved the language away from DEU.
    QTest::qWait(200);
    EXPECT_EQ(app->GetDocument()->GetLanguageCode(), "DEU");
    // The frame is enabled again after the switching, and no box or beep was raised.
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_TRUE(messages->records().empty());
}

TEST_F(MainWindow, TheLanguageBoxDoesNothingWhileItsListIsOpen)
{
    start();
    frame->show();
    QComboBox* box = frame->languageBox();
    box->showPopup();
    ASSERT_TRUE(waitFor([box] { return box->view()->isVisible(); }));
    // setCurrentIndex does not emit activated, so the handler is called directly right after.
    box->setCurrentIndex(3); // a keyboard change while the list is open
    // With the list open the handler does nothing, and the language stays ENG.
    frame->OnLanguageSelChange();
    EXPECT_EQ(app->GetDocument()->GetLanguageCode(), "ENG");
    box->hidePopup();
    ASSERT_TRUE(waitFor([box] { return !box->view()->isVisible(); }));
    // The same selection, handled with the list closed, switches to DEU.
    frame->OnLanguageSelChange(); // the selection changes with the list closed
    EXPECT_EQ(app->GetDocument()->GetLanguageCode(), "DEU");
}

// The toolbar leaves the empty text in "NavCurrentLanguage": a German catalogue takes it over at
// its registration and from later events without a change, as it does an unknown or lower-case
// code; a known code switches, and a box without a caption of its own is titled in the new language.
TEST_F(MainWindow, AnEmptyOrUnknownLanguageFromTheStoreKeepsTheDealersLanguage)
{
    // The dealer's stored language is German, and the store holds an empty NavCurrentLanguage
    // before start.
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, Traits(Edition::First).settingsKey, "Language", "DEU"));
    store->values["NavCurrentLanguage"] = Variant::fromBstr("");
    start();
    connect();
    const auto storedLanguage = [] {
        return GetRegistryString(vantor::HKEY_LOCAL_MACHINE, Traits(Edition::First).settingsKey, "Language");
    };
    // Waits, then delivers posted events, so that any deferred switch would already have run.
    const auto settle = [] {
        QTest::qWait(100);
        QCoreApplication::sendPostedEvents();
    };
    settle();
    EXPECT_EQ(app->GetDocument()->GetLanguageCode(), "DEU");
    EXPECT_EQ(storedLanguage(), "DEU");
    EXPECT_EQ(frame->windowTitle().toStdString(), kGermanTitle);
    CKVOValueStoreClient* client = app->GetValueStoreClient();
    // Empty, unknown, lower-case, too short, too long and space-prefixed codes. None is an exact
    // known code, so none may switch or change the stored language.
    for (const char* code : {"", "XYZ", "deu", "EN", "ENGL", " ENG"}) {
        SCOPED_TRACE(std::string("'") + code + "'");
        client->OnValueChanged("NavCurrentLanguage", Variant::fromBstr(code), 0);
        settle();
        EXPECT_EQ(app->GetDocument()->GetLanguageCode(), "DEU");
        EXPECT_EQ(storedLanguage(), "DEU");
    }
    EXPECT_TRUE(messages->records().empty());

    // Exact known codes do switch, and each also changes the stored language and the window title.
    for (const auto& [code, title] :
         {std::pair{"ENG", "KVO Electronic Parts Catalogue"}, std::pair{"DEU", kGermanTitle}}) {
        SCOPED_TRACE(code);
        client->OnValueChanged("NavCurrentLanguage", Variant::fromBstr(code), 0);
        ASSERT_TRUE(waitFor([&] { return app->GetDocument()->GetLanguageCode() == code; }));
        EXPECT_EQ(storedLanguage(), code);
        EXPECT_EQ(frame->windowTitle().toStdString(), title);
        messages->answer(vantor::messages::Answer::Ok);
        // A box given no caption of its own takes the window title of the running language.
        vantor::messages::messageBox("text");
        ASSERT_FALSE(messages->records().empty());
        EXPECT_EQ(messages->records().back().caption, title);
    }
}

// The sample installs no help file: F1 (the page's topic) and Shift+F1 (the contents) each say,
// in the running language and under its title, that the language's help file, the last one looked
// for, cannot be found, naming it as the dealer knows it (the program folder is C:\TOVI\KVO).
TEST_F(MainWindow, HelpWithoutAHelpFileSaysThatItCannotBeFound)
{
    start();
    // The expected texts name C:\TOVI\KVO, which holds only if the sample's program folder is
    // drive_c/TOVI/KVO under the prefix.
    ASSERT_EQ(m_sample.appDir, vantor::testing::prefix() / "drive_c" / "TOVI" / "KVO");
    frame->show();
    QApplication::setActiveWindow(frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    const struct {
        const char* code;
        std::string text;
        const char* title;
    } rounds[] = {
        {"ENG", "Cannot find the help file \"C:\\TOVI\\KVO\\kvo_ENG.hlp\".", "KVO Electronic Parts Catalogue"},
        {"DEU", "Die Hilfedatei \"C:\\TOVI\\KVO\\kvo_DEU.hlp\" wurde nicht gefunden.", kGermanTitle},
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.code);
        ASSERT_TRUE(frame->SelectLanguage(round.code, true));
        // The switch rebuilds the view, so the frame is made active again before the keys are
        // sent.
        QApplication::setActiveWindow(frame);
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        const std::size_t before = messages->records().size();
        for (const QKeyCombination key :
             {QKeyCombination(Qt::Key_F1), QKeyCombination(Qt::ShiftModifier, Qt::Key_F1)}) {
            // One Ok is queued before each key, for the box that key brings up.
            messages->answer(vantor::messages::Answer::Ok);
            // The key goes to the focused widget if there is one, so it reaches the same place a
            // user's key press would.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frame, key.key(),
                            key.keyboardModifiers());
        }
        const auto records = messages->records();
        // Exactly two new boxes for the two keys, both with the same text and title.
        ASSERT_EQ(records.size(), before + 2);
        for (std::size_t i = before; i < records.size(); ++i) {
            EXPECT_EQ(records[i].text, round.text);
            EXPECT_EQ(records[i].caption, round.title);
        }
    }
}

TEST_F(MainWindow, SelectingTheActiveLanguageOrAnUnknownCodeChangesNothing)
{
    start();
    CPartsView* before = view();
    // Selecting the running language returns true without rebuilding the view. An unknown code
    // returns false.
    EXPECT_TRUE(frame->SelectLanguage("ENG", true));
    EXPECT_FALSE(frame->SelectLanguage("QQQ", true));
    QTest::qWait(50);
    EXPECT_EQ(view(), before);
    EXPECT_EQ(app->GetDocument()->GetLanguageCode(), "ENG");
}

// The automation object's members in this process: the service-category hits of ArvoJ 1990
// (category 200 is section 1 of group 2, "Cylinder head gasket" / "lower") shown on the content
// page without the group list; no hit gives an empty tree.
// The automation object's vehicle and navigation leave a picked list as it is.
TEST_F(MainWindow, AutomationVehicleChangesKeepThePickList)
{
    start();
    connect();
    CKVOTextline line;
    line.m_catalogue = 1;
    line.m_group = 2;
    line.m_section = 1;
    line.m_partNo = "1234567";
    line.m_description = "Gasket";
    app->GetPickList().AddItem(line);
    view()->pickListPage()->RefreshList();
    // The automation object works on the running app's document and view.
    CAppAutomation automation(*app);
    EXPECT_TRUE(automation.SetModel("ArvoJ"));
    EXPECT_TRUE(automation.SetYear(1990));
    // Service category 200 gives one hit.
    EXPECT_EQ(automation.SetServcat("200"), 1);
    EXPECT_TRUE(automation.Navigate());
    EXPECT_TRUE(automation.SetModel("Dalen"));
    EXPECT_TRUE(automation.Navigate());
    // Two models navigated in turn, and the pick list and its page still hold the one line.
    EXPECT_EQ(app->GetPickList().GetCount(), 1u);
    EXPECT_EQ(view()->pickListPage()->List()->Model().rowCount(), 1);
    EXPECT_TRUE(messages->records().empty());
}

TEST_F(MainWindow, NavigateShowsTheServiceCategoryHitsOnTheContentPageWithoutTheGroupList)
{
    start();
    connect();
    CAppAutomation automation(*app);
    EXPECT_TRUE(automation.SetModel("ArvoJ"));
    EXPECT_TRUE(automation.SetYear(1990));
    // Category 500 gives one hit, then 200 gives one. The hits kept are those of the last search,
    // in group 2.
    EXPECT_EQ(automation.SetServcat("500"), 1);
    EXPECT_EQ(automation.SetServcat("200"), 1);
    ASSERT_EQ(SharedAutomationState().hits.size(), 1u);
    EXPECT_EQ(SharedAutomationState().hits[0].m_group, 2);

    EXPECT_TRUE(automation.Navigate());
    EXPECT_TRUE(view()->contentPage()->isActivePage());
    EXPECT_TRUE(view()->IsGroupListHidden());
    EXPECT_EQ(app->GetDocument()->GetModelName(), "ArvoJ");
    EXPECT_EQ(app->GetDocument()->GetModelYear(), 1990);
    // Navigating to the hits sets no section, so section is -1.
    EXPECT_EQ(app->GetDocument()->GetSection(), -1);
    const std::vector<SectionTreeItem>& tree = view()->contentPage()->SectionTree();
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].text, "CYLINDER HEAD GASKET");
    ASSERT_EQ(tree[0].children.size(), 1u);
    // The section child text starts "0001 lower   (", and the rest after the bracket is not
    // checked.
    EXPECT_EQ(tree[0].children[0].text.rfind("0001 lower   (", 0), 0u) << tree[0].children[0].text;

    // Category 999 gives no hit, and navigating to it leaves an empty tree on the content page.
    EXPECT_EQ(automation.SetServcat("999"), 0);
    EXPECT_TRUE(automation.Navigate());
    EXPECT_TRUE(view()->contentPage()->SectionTree().empty());
    EXPECT_TRUE(view()->contentPage()->isActivePage());

    // The current language is kept without a reload; a code outside the table changes nothing.
    CPartsView* before = view();
    // SetLanguage with the current code returns true without a reload. An unknown code returns
    // false.
    EXPECT_TRUE(automation.SetLanguage("ENG"));
    EXPECT_FALSE(automation.SetLanguage("XYZ"));
    EXPECT_EQ(view(), before);
    EXPECT_EQ(automation.GetLanguage(), "ENG");

    // A name the model map lacks gives model code 0.
    EXPECT_TRUE(automation.SetModel("Nomodel"));
    EXPECT_EQ(SharedAutomationState().search.m_catalogue, 0);
    EXPECT_EQ(app->GetDocument()->GetModel(), 0);
    EXPECT_NE(automation.GetMainHwnd(), 0);
}

} // namespace
} // namespace kvo::ui
