// The pick and part lists: single 25-pixel lines without check boxes, quantity keys on the pick
// list whether checked or not (none on the part list), the pick list's text entry in the context
// menu, the grey placeholder for a missing text, and what a double click does in each.
#include "lists/part_ctrl.h"
#include "pixel_count.h"
#include "ui_test_app.h"

#include "core/pick_list.h"
#include "core/textline.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace kvo::ui {
namespace {

template <typename Control>
struct SingleLineFixture {
    SingleLineFixture()
    {
        host.resize(900, 500);
        list = new Control(&host);
        list->SetBundle(testing::testBundle());
        list->setGeometry(0, 30, 860, 400);
        list->CreateHeader();
        const int widths[] = {120, 300, 60, 200, 100};
        for (int c = 0; c < 5; ++c)
            list->AddColumn(c, QString::number(c), widths[c]);
    }

    CKVOTextline& add(const std::string& partNo, const std::string& suppl = {})
    {
        auto line = std::make_unique<CKVOTextline>();
        line->m_catalogue = 1;
        line->m_group = 1;
        line->m_section = 1;
        line->m_lineNo = static_cast<std::int16_t>(lines.size() + 1);
        line->m_partNo = partNo;
        line->m_description = "Washer";
        line->m_supplDesc = suppl;
        line->m_orderQuantity = 1;
        lines.push_back(std::move(line));
        list->AddItem(lines.back().get());
        return *lines.back();
    }

    void show()
    {
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    QWidget host;
    Control* list = nullptr;
    std::vector<std::unique_ptr<CKVOTextline>> lines;
};

TEST(PickCtrl, QuantityKeysWorkWithoutCheckOnThePickListOnly)
{
    struct Case {
        bool partControl;
        int expected;
    };
    for (const Case c : {Case{false, 3}, Case{true, 1}}) {
        CKVOPickList pickList;
        auto run = [&](auto& fixture) {
            CKVOTextline& line = fixture.add("1234567", "text");
            pickList.AddItem(line);
            fixture.list->SetPickList(&pickList);
            fixture.show();
            fixture.list->setCurrentIndex(fixture.list->Model().index(0));
            fixture.list->setFocus();
            EXPECT_FALSE(fixture.list->GetCheck(0));
            QTest::keyClicks(fixture.list, "3");
            EXPECT_EQ(pickList.Items().front()->m_orderQuantity, c.expected) << "part control " << c.partControl;
            EXPECT_EQ(fixture.list->GetItemHeight(0), 25);
        };
        if (c.partControl) {
            SingleLineFixture<CKVOPartCtrl> fixture;
            run(fixture);
        } else {
            SingleLineFixture<CKVOPickCtrl> fixture;
            run(fixture);
        }
    }
}

TEST(PickCtrl, ContextMenuAddsTheTextEntryAndActsOnTheItemUnderTheCursor)
{
    SingleLineFixture<CKVOPickCtrl> fixture;
    fixture.add("1111111");
    fixture.add("2222222");
    fixture.show();
    fixture.list->setCurrentIndex(fixture.list->Model().index(0));
    const QPoint second = fixture.list->visualRect(fixture.list->Model().index(1)).center();
    QTest::mouseClick(fixture.list->viewport(), Qt::RightButton, {}, second);
    EXPECT_EQ(fixture.list->GetCurrentIndex(), 1);
    QMenu* menu = fixture.list->LastContextMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_GE(actions.size(), 2);
    EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
    EXPECT_EQ(actions.back()->data().toInt(), kIdPickEditText);
    EXPECT_EQ(actions.back()->text(), fixture.list->LoadString(1432) + " ...");
    menu->hide();
}

using testing::countColour;

int countDark(const QImage& image, const QRect& area)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++count;
    return count;
}

TEST(PickCtrl, AMissingTextShowsThePlaceholderInGreyAndNoCheckBoxIsDrawn)
{
    SingleLineFixture<CKVOPickCtrl> fixture;
    fixture.add("1111111");
    fixture.add("2222222", "own text");
    fixture.show();
    const QImage image = fixture.list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto column3 = [&](int row) {
        const QRect item = fixture.list->visualRect(fixture.list->Model().index(row));
        return QRect(fixture.list->GetColumnLeft(3), item.top(), fixture.list->ColumnWidth(3), item.height());
    };
    // Grey text has no pixel darker than its own colour; the line's own text in black has.
    EXPECT_GT(countColour(image, column3(0), qRgb(128, 128, 128)), 0);
    EXPECT_EQ(countDark(image, column3(0)), 0);
    EXPECT_GT(countDark(image, column3(1)), 0);
    EXPECT_EQ(fixture.list->CheckBoxIndent(), 0) << "no check box, no indent";
}

TEST(PickCtrl, DoubleClickGoesToTheSectionOnThePickListAndDoesNothingOnThePartList)
{
    SingleLineFixture<CKVOPickCtrl> pick;
    pick.add("1111111");
    pick.show();
    QSignalSpy pickSpy(pick.list, &CKVOPickCtrl::commandToMainWindow);
    const QPoint at = pick.list->visualRect(pick.list->Model().index(0)).center();
    QTest::mouseDClick(pick.list->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(pickSpy.count(), 1);
    EXPECT_EQ(pickSpy.at(0).at(0).toInt(), kIdGotoSection);

    SingleLineFixture<CKVOPartCtrl> part;
    part.add("1111111");
    part.show();
    QSignalSpy partSpy(part.list, &CKVOPickCtrl::commandToMainWindow);
    QSignalSpy checks(part.list, &CKVOListCtrlBase::checkChanged);
    const QPoint partAt = part.list->visualRect(part.list->Model().index(0)).center();
    QTest::mouseClick(part.list->viewport(), Qt::LeftButton, {}, partAt);
    QTest::mouseDClick(part.list->viewport(), Qt::LeftButton, {}, partAt);
    EXPECT_EQ(partSpy.count(), 0);
    EXPECT_EQ(checks.count(), 0);
    EXPECT_FALSE(part.list->GetCheck(0));
}

TEST(PickCtrl, EveryLineHasTheTipTextOfItsRecord)
{
    SingleLineFixture<CKVOPickCtrl> fixture;
    CKVOTextline& line = fixture.add("1234567");
    fixture.list->AddItem(nullptr);
    EXPECT_FALSE(fixture.list->HasNoButton(0));
    EXPECT_EQ(fixture.list->GetToolTipText(0), QString::fromStdString(line.GetTipText()));
    EXPECT_EQ(fixture.list->GetToolTipText(1), QString());
}

} // namespace
} // namespace kvo::ui
