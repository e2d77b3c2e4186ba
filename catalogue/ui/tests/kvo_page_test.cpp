// The page base and the view's forwarding: the page keys (Enter, Ctrl+Page Up/Down, Alt+Enter),
// context help by template id, the commands the view sends to the current page and their update
// requests, and the document hints.
#include "framework/command_router.h"
#include "pages/kvo_page.h"
#include "frame/parts_view.h"
#include "ui_test_app.h"

#include "core/language_texts.h"
#include "qtui/help_service.h"
#include "qtui/testing/fake_services.h"
#include "qtui/testing/test_application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace kvo::ui {
namespace {

using Log = std::vector<std::string>;

// A page of the given kind that logs its queries, page messages and the keys its lists get, and
// answers the page messages with `answer`.
template <class Base>
class Logging : public Base {
public:
    // Keeps a reference to the caller's log, so the log must outlive the page; the fixture
    // declares its log before the view, and TearDown resets the view before the fixture's members
    // go.
    Logging(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}
    // The value that OnPageMessage returns; the commands test sets it to 0 and then 1 to check
    // that an update request enables a command only on a nonzero answer.
    long answer = 0;

    // Records "name msg message,wParam"; for example, command 0xE104 on the illustration page
    // gives "illustration msg 32804,1".
    long OnPageMessage(int message, long wParam) override
    {
        m_log.push_back(m_name + " msg " + std::to_string(message) + "," + std::to_string(wParam));
        return answer;
    }

protected:
    // Appends the argument only when the variant holds a long, so a query with one logs "vehicle
    // query 32772,34" and one without logs "vehicle query 32776"; it always answers 0.
    long onQuerySiblings(int code, const QueryArg& arg) override
    {
        std::string text = m_name + " query " + std::to_string(code);
        if (const long* value = std::get_if<long>(&arg))
            text += "," + std::to_string(*value);
        m_log.push_back(text);
        return 0;
    }
    // Records the list's control id and the key, so Enter on list 1086 logs "picklist vkey
    // 1086,13".
    void OnVKeyToItem(QWidget* list, long key) override
    {
        m_log.push_back(m_name + " vkey " + std::to_string(controlId(list)) + "," + std::to_string(key));
    }
    void OnSysKeyUpReturn(QWidget* control) override
    {
        m_log.push_back(m_name + " alt-enter " + std::to_string(controlId(control)));
    }
    // Wires control 1065 only when the page has it and it is a button; its click logs "name 1065",
    // which is what Enter on a plain edit must produce through the default button.
    void OnInitPage() override
    {
        // The this-> is needed because GetDlgItem comes from the dependent base Base.
        if (auto* button = qobject_cast<QAbstractButton*>(this->GetDlgItem(1065)))
            QObject::connect(button, &QAbstractButton::clicked, [this] { m_log.push_back(m_name + " 1065"); });
    }

private:
    std::string m_name;
    Log& m_log;
};

// Builds a real view whose six pages all log into one shared log, so each test can compare the
// exact order in which pages saw queries, messages and keys.
class PageBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        vantor::qtui::testApplication();
        SetLanguageBundle(testing::testBundle());
        CPartsView::ResetProgramState();
        // The factory fills the typed page pointers so tests can reach those four pages; the
        // search and admin pages are created but not kept.
        view = std::make_unique<CPartsView>(nullptr, nullptr, [this] {
            vehicle = new Logging<CPartsPageVehicle>("vehicle", log);
            content = new Logging<CPartsPageContent>("content", log);
            illustration = new Logging<CPartsPageIllustration>("illustration", log);
            pickList = new Logging<CPartsPagePickList>("picklist", log);
            return PageSet{vehicle,
                           content,
                           illustration,
                           pickList,
                           new Logging<CPartsPageSearch>("search", log),
                           new Logging<CPartsPageAdmin>("admin", log)};
        });
        // The window must be shown and active before any test, because the key tests depend on
        // QApplication::focusWidget.
        view->resize(900, 600);
        view->show();
        QApplication::setActiveWindow(view.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
    void TearDown() override
    {
        // The view goes before the language bundle is cleared, so pages that are being destroyed
        // still have their bundle.
        view.reset();
        SetLanguageBundle(nullptr);
    }
    // Sends the key to the focus widget, through the application as a typed key goes.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier, bool release = true)
    {
        // Falls back to the view when no widget has focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : view.get();
        QKeyEvent press(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(target, &press);
        if (release) {
            QKeyEvent up(QEvent::KeyRelease, k, mods);
            QApplication::sendEvent(target, &up);
        }
    }

    Log log;
    std::unique_ptr<CPartsView> view;
    Logging<CPartsPageVehicle>* vehicle = nullptr;
    Logging<CPartsPageContent>* content = nullptr;
    Logging<CPartsPageIllustration>* illustration = nullptr;
    Logging<CPartsPagePickList>* pickList = nullptr;
};

// Enter on a plain edit clicks default button 1065, on lists 1086, 1062 and 1088 it reaches the
// page as key 13, and in a wantReturn edit it logs nothing and stays with the edit.
TEST_F(PageBase, EnterPressesTheDefaultButtonExceptInWantReturnEditsAndTheThreeLists)
{
    ASSERT_TRUE(view->sheet()->setActivePage(pickList));
    // The pick-list page's template holds list 1086; the other focus targets are added here.
    auto* edit = new QLineEdit(pickList);
    edit->setProperty("controlId", 1050);
    auto* multiLine = new QPlainTextEdit(pickList);
    multiLine->setProperty("controlId", 1060);
    multiLine->setProperty("wantReturn", true);
    auto* list1062 = new QLineEdit(pickList);
    list1062->setProperty("controlId", 1062);
    auto* list1088 = new QLineEdit(pickList);
    list1088->setProperty("controlId", 1088);
    for (QWidget* w : std::initializer_list<QWidget*>{edit, multiLine, list1062, list1088})
        w->show();

    struct Case {
        QWidget* focus;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {edit, {"picklist 1065"}},
        {pickList->GetDlgItem(1086), {"picklist vkey 1086,13"}},
        {list1062, {"picklist vkey 1062,13"}},
        {list1088, {"picklist vkey 1088,13"}},
        {multiLine, {}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.focus, nullptr);
        c.focus->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), c.focus);
        // The log is cleared after the focus change, so only what the key itself caused is
        // compared.
        log.clear();
        key(Qt::Key_Return);
        EXPECT_EQ(log, c.expected) << controlId(c.focus);
    }
    // One newline shows that Enter reached the multi-line edit once, after all five cases have
    // run.
    EXPECT_EQ(multiLine->toPlainText(), "\n"); // the edit got its line break
}

TEST_F(PageBase, CtrlPageKeysStepTheSectionAndAreSwallowed)
{
    ASSERT_TRUE(view->sheet()->setActivePage(content));
    auto* edit = new QLineEdit(content);
    edit->show();
    edit->setFocus();
    log.clear();
    // Ctrl+Page Down is expected to send query 32772 with 34 and Ctrl+Page Up with 33, to vehicle
    // and then content.
    key(Qt::Key_PageDown, Qt::ControlModifier);
    key(Qt::Key_PageUp, Qt::ControlModifier);
    // Every page with a window sees the query (vehicle, content, illustration, pick list after
    // the view's start; here vehicle and content).
    EXPECT_EQ(log, (Log{"vehicle query 32772,34", "content query 32772,34", "vehicle query 32772,33",
                        "content query 32772,33"}));
    EXPECT_EQ(view->sheet()->activeIndex(), 1); // no page switch

    // Without a focus window the key is swallowed without a query.
    edit->clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    log.clear();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::ControlModifier);
    // With no focus widget there is nothing to send the key to, so the page's filter is called
    // directly; true means the key was swallowed.
    EXPECT_TRUE(content->PreTranslateMessage(&press));
    EXPECT_TRUE(log.empty());
}

TEST_F(PageBase, AltEnterReachesTheListsPageOnceOnRelease)
{
    ASSERT_TRUE(view->sheet()->setActivePage(pickList));
    QWidget* list = pickList->GetDlgItem(1086);
    ASSERT_NE(list, nullptr);
    list->setFocus();
    log.clear();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::AltModifier);
    // The press is swallowed without any log entry; only the release below reaches
    // OnSysKeyUpReturn, exactly once.
    EXPECT_TRUE(pickList->PreTranslateMessage(&press));
    EXPECT_TRUE(log.empty());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::AltModifier);
    EXPECT_TRUE(pickList->PreTranslateMessage(&release));
    EXPECT_EQ(log, (Log{"picklist alt-enter 1086"}));

    // On another control Alt+Enter is not the page's.
    auto* edit = new QLineEdit(pickList);
    edit->show();
    edit->setFocus();
    QKeyEvent other(QEvent::KeyPress, Qt::Key_Return, Qt::AltModifier);
    // A false return leaves the key to the focused edit.
    EXPECT_FALSE(pickList->PreTranslateMessage(&other));
}

TEST_F(PageBase, CtrlTabRecordsThePageItLeftAsPrevious)
{
    ASSERT_TRUE(view->sheet()->setActivePage(content));
    view->sheet()->setFocus();
    // From content at index 1 the key moves to index 2, and the recorded previous index must then
    // also be 2.
    QTest::keyClick(view->sheet(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(view->sheet()->activeIndex(), 2);
    EXPECT_EQ(view->sheet()->previousPageIndex(), 2);
}

TEST_F(PageBase, HelpAsksForTheTemplatesTopicAndNothingWithoutTemplate)
{
    auto help = std::make_shared<vantor::qtui::FakeHelpService>();
    // The fake service is swapped back before the assertions, so a failing assertion cannot leave
    // it installed for later tests.
    const auto previous = vantor::qtui::setHelpService(help);
    vehicle->OnHelp();
    // A page built with template -1 must send no help request, so only the vehicle page's single
    // request is expected.
    CKVOPage bare(-1);
    bare.OnHelp();
    vantor::qtui::setHelpService(previous);
    ASSERT_EQ(help->requests().size(), 1u);
    EXPECT_EQ(help->requests()[0].data, 0x203F3u); // 1011 + 0x20000
    EXPECT_EQ(help->requests()[0].command, vantor::qtui::kHelpContext);
    EXPECT_EQ(bare.GetHelpId(), -1);
}

// Each command must reach the current page as exactly one execute message; when an update message
// exists, the page's answer decides whether the command is enabled, and with update 0 the view
// leaves the command unhandled.
TEST_F(PageBase, CommandsGoToTheCurrentPageAndItsAnswerEnablesThem)
{
    struct Row {
        int command;
        std::string execute; // "message,wParam"
        int update;          // 0: none, always enabled
    };
    // The execute and update messages of the forwarded commands (the pick toggle pair reversed,
    // one update message for both copies).
    const Row rows[] = {
        {32798, "32788,0", 0x8015},  {32796, "32790,0", 0x8017},  {32797, "32793,0", 0x8018},
        {0xE122, "32794,0", 0x801B}, {32804, "32812,0", 0x801B},  {0xE123, "32796,0", 0x801D},
        {0xE125, "32798,0", 0x801F}, {0xE12B, "32800,0", 0x8021}, {0xE101, "32802,0", 0x8023},
        {0xE103, "32804,0", 0x8025}, {0xE104, "32804,1", 0x8025}, {7021, "32815,1", 0},
        {32788, "32806,0", 0x8027},  {32789, "32808,0", 0x8029},  {32786, "32810,0", 0x802B},
    };
    ASSERT_TRUE(view->sheet()->setActivePage(illustration));
    CommandMap* commands = view->commands();
    for (const Row& row : rows) {
        log.clear();
        // Commands 0xE122 and 32804 share update message 0x801B, and 0xE103 and 0xE104 send the
        // same message 32804, differing only in wParam 0 and 1.
        ASSERT_TRUE(commands->run(row.command));
        EXPECT_EQ(log, (Log{"illustration msg " + row.execute})) << row.command;
        CommandUi ui;
        ui.id = row.command;
        log.clear();
        illustration->answer = 0;
        if (row.update == 0) {
            EXPECT_FALSE(commands->update(ui)) << row.command;
            continue;
        }
        ASSERT_TRUE(commands->update(ui));
        EXPECT_EQ(log, (Log{"illustration msg " + std::to_string(row.update) + ",0"}));
        EXPECT_FALSE(ui.enabled) << row.command;
        illustration->answer = 1;
        ASSERT_TRUE(commands->update(ui));
        EXPECT_TRUE(ui.enabled) << row.command;
    }
}

TEST_F(PageBase, GotoObjectHintMakesTheIllustrationPageCurrentAndAsksFromTheVehiclePage)
{
    ASSERT_TRUE(view->sheet()->setActivePage(content));
    log.clear();
    // The hint must switch the sheet to the illustration page and send query 32776 to vehicle,
    // content and illustration in that order; the unknown hint 12345 must log nothing.
    view->OnUpdate(HINT_GOTO_OBJECT, nullptr);
    EXPECT_EQ(view->sheet()->activePage(), illustration);
    EXPECT_EQ(log, (Log{"vehicle query 32776", "content query 32776", "illustration query 32776"}));
    log.clear();
    view->OnUpdate(12345, nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(PageBase, TheSheetLiesOnePixelOutsideTheViewAndStaysPutWhenAViewSideIsZero)
{
    // The sheet is the view's rectangle grown by one pixel on every side: 700x500 gives (-1, -1,
    // 702, 502); with a width of 0 the sheet keeps its last geometry.
    view->resize(700, 500);
    EXPECT_EQ(view->sheet()->geometry(), QRect(-1, -1, 702, 502));
    view->resize(0, 300);
    EXPECT_EQ(view->sheet()->geometry(), QRect(-1, -1, 702, 502));
}

} // namespace
} // namespace kvo::ui
