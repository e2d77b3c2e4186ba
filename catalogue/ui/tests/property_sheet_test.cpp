// The page sheet: windows made at first activation, queries in tab order to pages with windows
// up to the first non-zero answer, refusals that keep or return to a page, temporary switches.
#include "framework/property_sheet.h"
#include "ui_test_app.h"

#include <QSignalSpy>
#include <QTabBar>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

namespace kvo::ui {
namespace {

// Shared log of what the pages were asked, as "page:event".
using Log = std::vector<std::string>;

class RecordingPage : public PropertyPage {
public:
    RecordingPage(std::string name, Log& log)
        : PropertyPage(QString::fromStdString(name)), m_name(std::move(name)), m_log(log)
    {}

    std::map<int, long> answers; // code -> answer
    bool refuseShow = false, refuseLeave = false;
    std::string lastText;
    int inits = 0;

protected:
    void onInitDialog() override
    {
        ++inits;
        m_log.push_back(m_name + ":init");
    }
    bool onSetActive() override
    {
        m_log.push_back(m_name + ":set");
        return !refuseShow;
    }
    bool onKillActive() override
    {
        m_log.push_back(m_name + ":kill");
        return !refuseLeave;
    }
    long onQuerySiblings(int code, const QueryArg& arg) override
    {
        m_log.push_back(m_name + ":query " + std::to_string(code));
        if (const auto* text = std::get_if<std::string>(&arg))
            lastText = *text;
        auto it = answers.find(code);
        return it == answers.end() ? 0 : it->second;
    }

private:
    std::string m_name;
    Log& m_log;
};

class Sheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"vehicle", "content", "illustration", "admin"}) {
            pages.push_back(new RecordingPage(name, log));
            sheet.addPage(pages.back());
        }
        sheet.resize(400, 300);
    }
    PropertySheet sheet;
    std::vector<RecordingPage*> pages;
    Log log;
};

TEST_F(Sheet, QueriesReachPagesWithWindowsInTabOrderUntilOneAnswers)
{
    ASSERT_TRUE(sheet.setActivePage(0));
    ASSERT_TRUE(sheet.setActivePage(1));
    ASSERT_TRUE(sheet.setActivePage(3)); // the illustration page (2) never had a window
    pages[2]->answers[32776] = 5;
    pages[3]->answers[32776] = 9;
    log.clear();
    EXPECT_EQ(sheet.querySiblings(32776, std::string("1~5~2")), 9);
    EXPECT_EQ(log, (Log{"vehicle:query 32776", "content:query 32776", "admin:query 32776"}));
    EXPECT_EQ(pages[3]->lastText, "1~5~2");

    // The first non-zero answer ends the query; later pages do not see it.
    pages[1]->answers[32770] = 1;
    pages[3]->answers[32770] = 2;
    log.clear();
    EXPECT_EQ(pages[0]->querySiblings(32770, 1L), 1);
    EXPECT_EQ(log, (Log{"vehicle:query 32770", "content:query 32770"}));

    log.clear();
    EXPECT_EQ(sheet.querySiblings(32793), 0);
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(Sheet, APageGetsItsWindowAtItsFirstActivationOnly)
{
    ASSERT_TRUE(sheet.setActivePage(2));
    ASSERT_TRUE(sheet.setActivePage(0));
    ASSERT_TRUE(sheet.setActivePage(2));
    EXPECT_EQ(log, (Log{"illustration:init", "illustration:set", "illustration:kill", "vehicle:init", "vehicle:set",
                        "vehicle:kill", "illustration:set"}));
    EXPECT_EQ(pages[2]->inits, 1);
    EXPECT_FALSE(pages[1]->hasWindow());
    EXPECT_TRUE(pages[2]->isActivePage());
    EXPECT_EQ(sheet.tabBar()->currentIndex(), 2);
    EXPECT_FALSE(sheet.setActivePage(7));
    EXPECT_EQ(sheet.activeIndex(), 2);
}

TEST_F(Sheet, APageThatWillNotBeLeftStaysCurrent)
{
    ASSERT_TRUE(sheet.setActivePage(1));
    pages[1]->refuseLeave = true;
    EXPECT_FALSE(sheet.setActivePage(2));
    EXPECT_EQ(sheet.activeIndex(), 1);
    EXPECT_EQ(sheet.tabBar()->currentIndex(), 1);
    EXPECT_FALSE(pages[2]->hasWindow());
}

TEST_F(Sheet, ARefusedTabClickReturnsToThePageBeforeTheClick)
{
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    ASSERT_TRUE(sheet.setActivePage(0));
    ASSERT_TRUE(sheet.setActivePage(2)); // by code: nothing recorded
    pages[3]->refuseShow = true;
    QSignalSpy changes(&sheet, &PropertySheet::activePageChanged);
    QTest::mouseClick(sheet.tabBar(), Qt::LeftButton, {}, sheet.tabBar()->tabRect(3).center());
    EXPECT_EQ(sheet.activeIndex(), 2);
    EXPECT_EQ(sheet.tabBar()->currentIndex(), 2);
    EXPECT_EQ(sheet.previousPageIndex(), 2);
    EXPECT_EQ(changes.count(), 1);

    // Reached by Ctrl+Tab, the refusing page sends the sheet to the page recorded at the previous
    // switch: Ctrl+Tab from the vehicle page records the content page, which becomes current.
    ASSERT_TRUE(sheet.setActivePage(0));
    sheet.stepPage(1);
    EXPECT_EQ(sheet.activeIndex(), 1);
    EXPECT_EQ(sheet.previousPageIndex(), 1);
    ASSERT_TRUE(sheet.setActivePage(2));
    sheet.stepPage(1); // to the admin page, which refuses
    EXPECT_EQ(sheet.activeIndex(), 1);
}

TEST_F(Sheet, CtrlTabSwitchesPages)
{
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    ASSERT_TRUE(sheet.setActivePage(3));
    sheet.activateWindow();
    sheet.setFocus();
    QTest::keyClick(&sheet, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(sheet.activeIndex(), 0);
    QTest::keyClick(&sheet, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(sheet.activeIndex(), 3);
}

// The page keys in each form a keyboard and platform deliver them, pressed in a text field of the
// current page: Ctrl+Shift+Tab as Backtab and as Tab with Shift; other Tab keys are no page keys.
TEST_F(Sheet, ThePageKeysStepFromAFieldOfThePageInEveryForm)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int step;
    } cases[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 1},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1},
        {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, -1},
        {Qt::Key_Backtab, Qt::ControlModifier, -1},
        {Qt::Key_Tab, Qt::NoModifier, 0},
        {Qt::Key_Backtab, Qt::ShiftModifier, 0},
        {Qt::Key_Tab, Qt::ControlModifier | Qt::AltModifier, 0},
        {Qt::Key_Left, Qt::ControlModifier, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PropertySheet::pageStepOfKey(c.key, c.modifiers), c.step) << c.key << " " << c.modifiers;

    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    ASSERT_TRUE(sheet.setActivePage(1));
    auto* field = new QLineEdit(pages[1]);
    field->show();
    sheet.activateWindow();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(sheet.activeIndex(), 0);
    ASSERT_TRUE(sheet.setActivePage(1));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(sheet.activeIndex(), 2);
    EXPECT_TRUE(field->text().isEmpty()) << "the key is the sheet's, not the field's";
}

TEST_F(Sheet, ATemporaryPageGivesWayToTheSavedOne)
{
    ASSERT_TRUE(sheet.setActivePage(1));
    EXPECT_TRUE(sheet.showPageTemporarily(pages[2]));
    EXPECT_EQ(sheet.activeIndex(), 2);
    EXPECT_FALSE(sheet.showPageTemporarily(pages[3]));
    EXPECT_EQ(sheet.activeIndex(), 2);
    EXPECT_EQ(sheet.restorePage(), pages[1]);
    EXPECT_EQ(sheet.restorePage(), pages[1]); // nothing saved any more
    EXPECT_TRUE(sheet.showPageTemporarily(pages[3]));
}

} // namespace
} // namespace kvo::ui
