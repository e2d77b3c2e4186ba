// Controls keep the Windows semantics the windows' code relies on: a selection made by code never
// notifies, one made by the user notifies once, select-by-string takes the entry equal to the text,
// else the first with it as a case-insensitive prefix, and keeps the selection when nothing matches,
// and the fill helpers add to a box as the Windows code did.
#include "framework/control_helpers.h"
#include "framework/data_exchange.h"
#include "framework/fill_helpers.h"
#include "framework/template_builder.h"
#include "painted_screen.h"
#include "ui_test_app.h"

#include "core/catalogue_database.h"
#include "core/language_texts.h"
#include "messages/testing/fake_message_service.h"
#include "testing/sample_data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace kvo::ui {
namespace {

// Builds a list box owned by the parent, so the test's host widget deletes it; the entries keep
// the given order, which the index expectations below rely on.
QListWidget* listOf(QWidget* parent, const QStringList& entries)
{
    auto* list = new QListWidget(parent);
    list->addItems(entries);
    return list;
}

// The same table drives a list box and a combo box with identical entries, so both
// select-by-string helpers must agree index for index.
TEST(ControlHelpers, SelectByStringIsACaseInsensitivePrefixMatchThatKeepsTheSelectionOnNoMatch)
{
    QWidget host;
    QListWidget* list = listOf(&host, {"Brisa", "brake disc", "Bremsen", "ARVO"});
    QComboBox combo(&host);
    combo.addItems({"Brisa", "brake disc", "Bremsen", "ARVO"});
    struct Case {
        int startAfter;
        QString text;
        int expected; // index found; -1: none, selection stays at `before`
    };
    // Traced from the top, "br" stops at "Brisa" (0); starting after 0 it takes "brake disc" (1);
    // starting after 2 it passes "ARVO" and wraps to 0. "BRE" skips "Brisa" and "brake disc" and
    // lands on "Bremsen" (2). An empty text is a prefix of every entry, so it takes the first
    // entry searched. "Brisa " and "rake" fail because the text must match from the entry's first
    // character and cannot run past its end.
    const Case cases[] = {
        {-1, "br", 0}, {-1, "BRE", 2}, {-1, "arvo", 3},    {-1, "", 0},      {0, "br", 1},    {2, "br", 0},
        {3, "", 0},    {-1, "x", -1},  {-1, "Brisa ", -1}, {-1, "rake", -1}, {1, "brake", 1}, // the search goes round and finds the start entry last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " after " + std::to_string(c.startAfter));
        // The selection is reset to 1 before each case, so a failed search can be told apart: the
        // check below expects it still at 1 whenever the case expects -1.
        ListSetCurSel(list, 1);
        ComboSetCurSel(&combo, 1);
        EXPECT_EQ(ListSelectString(list, c.startAfter, c.text), c.expected);
        EXPECT_EQ(ListGetCurSel(list), c.expected < 0 ? 1 : c.expected);
        EXPECT_EQ(ComboSelectString(&combo, c.startAfter, c.text), c.expected);
        EXPECT_EQ(ComboGetCurSel(&combo), c.expected < 0 ? 1 : c.expected);
    }
    // An empty box finds nothing, even for the empty text that would otherwise match any entry.
    QListWidget empty;
    EXPECT_EQ(ListSelectString(&empty, -1, ""), -1);
}

// A name finds its own entry wherever it stands; the first entry that begins with it only when no
// entry equals it (the sample's models run "Arvo", "Dalen J", "Dalen").
TEST(ControlHelpers, SelectByStringTakesTheEqualEntryBeforeOneThatBeginsWithTheText)
{
    QWidget host;
    // "Dalen J" stands before "Dalen", so a plain first-prefix search would give index 1 for
    // "Dalen"; the table checks that the equal entry at 2 wins.
    QListWidget* list = listOf(&host, {"Arvo", "Dalen J", "Dalen", "Brisa (Q10)", "DALEN X"});
    QComboBox combo(&host);
    combo.addItems({"Arvo", "Dalen J", "Dalen", "Brisa (Q10)", "DALEN X"});
    struct Case {
        int startAfter;
        QString text;
        int expected;
    };
    // Equality ignores case, so "dalen" finds 2 and "dalen x" finds "DALEN X" at 4. "Dal" and
    // "Dalen " equal no entry, so each falls to the first entry beginning with it, "Dalen J".
    // Starting after 2, "Dalen" still finds 2 because the search goes round to the start entry,
    // while "Dal" now meets "DALEN X" first. The empty text equals no entry and takes entry 0.
    const Case cases[] = {
        {-1, "Dalen", 2}, {-1, "dalen", 2}, {-1, "DALEN J", 1}, {-1, "Dal", 1},    {-1, "Brisa", 3}, {-1, "dalen x", 4},
        {2, "Dalen", 2},  {2, "Dal", 4},    {3, "Dal", 4},      {-1, "Dalen ", 1}, {-1, "Zeta", -1}, {-1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " after " + std::to_string(c.startAfter));
        ListSetCurSel(list, 0);
        ComboSetCurSel(&combo, 0);
        // Find and select must return the same index for each case; the selection is read only
        // after the select call.
        EXPECT_EQ(ListFindString(list, c.startAfter, c.text), c.expected);
        EXPECT_EQ(ListSelectString(list, c.startAfter, c.text), c.expected);
        EXPECT_EQ(ListGetCurSel(list), c.expected < 0 ? 0 : c.expected);
        EXPECT_EQ(ComboSelectString(&combo, c.startAfter, c.text), c.expected);
        EXPECT_EQ(ComboGetCurSel(&combo), c.expected < 0 ? 0 : c.expected);
    }
}

TEST(ControlHelpers, SelectionsMadeByCodeNotifyNothing)
{
    QWidget host;
    QListWidget* list = listOf(&host, {"a", "b", "c"});
    QListWidget* multi = listOf(&host, {"a", "b", "c"});
    multi->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QComboBox combo(&host);
    combo.addItems({"a", "b", "c"});
    QTabBar tabs(&host);
    tabs.addTab("a");
    tabs.addTab("b");

    // One counter is shared by the callbacks of all three boxes, so a single notification from any
    // helper call below makes the count non-zero.
    int notices = 0;
    OnListSelChange(list, [&] { ++notices; });
    OnListSelChange(multi, [&] { ++notices; });
    OnComboSelChange(&combo, [&] { ++notices; });
    // The spies watch the widgets' own Qt signals, so the test requires those to stay silent as
    // well, not only the callbacks registered through the helpers.
    QSignalSpy rowSpy(list, &QListWidget::currentRowChanged);
    QSignalSpy comboSpy(&combo, &QComboBox::currentIndexChanged);
    QSignalSpy tabSpy(&tabs, &QTabBar::currentChanged);

    // The final states checked below follow from this order. The list goes to 2, then to none,
    // then to "b" at 1. The several-selection list gets 0 and 2, loses 0, then -1 with true
    // selects every entry, giving {0, 1, 2}. The combo goes to 2, then back to "a" at 0, and
    // adding "d" leaves that selection alone.
    ListSetCurSel(list, 2);
    ListSetCurSel(list, -1);
    ListSelectString(list, -1, "b");
    ListSetSel(multi, 0, true);
    ListSetSel(multi, 2, true);
    ListSetSel(multi, 0, false);
    ListSetSel(multi, -1, true);
    ComboSetCurSel(&combo, 2);
    ComboSelectString(&combo, -1, "a");
    ComboAddString(&combo, "d");
    TabSetCurSel(&tabs, 1);

    EXPECT_EQ(notices, 0);
    EXPECT_EQ(rowSpy.count(), 0);
    EXPECT_EQ(comboSpy.count(), 0);
    EXPECT_EQ(tabSpy.count(), 0);
    EXPECT_EQ(ListGetCurSel(list), 1);
    EXPECT_EQ(ListGetSelItems(multi), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ComboGetCurSel(&combo), 0);
    EXPECT_EQ(tabs.currentIndex(), 1);
}

TEST(ControlHelpers, ASelectionTheUserMakesNotifiesOnce)
{
    QWidget host;
    // The host must be shown and exposed before simulated input, since the click lands at a point
    // inside the list's viewport computed from the item's visual rectangle.
    host.resize(200, 200);
    QListWidget* list = listOf(&host, {"a", "b", "c"});
    list->setGeometry(0, 0, 100, 100);
    QComboBox combo(&host);
    combo.addItems({"a", "b", "c"});
    combo.setGeometry(0, 120, 100, 20);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    int listNotices = 0, comboNotices = 0;
    OnListSelChange(list, [&] { ++listNotices; });
    OnComboSelChange(&combo, [&] { ++comboNotices; });
    // Clicking the centre of entry 1 changes the current row once; a count of exactly one checks
    // that a user change is not reported twice.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(listNotices, 1);
    EXPECT_EQ(ListGetCurSel(list), 1);

    // The key goes to the focused combo; Down moves it from the first entry, which addItems made
    // current, to index 1.
    combo.setFocus();
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(comboNotices, 1);
    EXPECT_EQ(combo.currentIndex(), 1);
}

// A selection made by code is drawn at once, and so is the entry that lost it: the screen shows
// what a full repaint of the list would.
TEST(ControlHelpers, ASelectionMadeByCodeRepaintsTheEntriesItChanges)
{
    QWidget host;
    host.resize(220, 200);
    QListWidget* list = listOf(&host, {"Arvo", "Dalen J", "Dalen", "Brisa (Q10)"});
    list->setGeometry(0, 0, 100, 120);
    QListWidget* multi = listOf(&host, {"Arvo", "Dalen J", "Dalen", "Brisa (Q10)"});
    multi->setSelectionMode(QAbstractItemView::ExtendedSelection);
    multi->setGeometry(110, 0, 100, 120);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Each screen watches one viewport, and both are checked after every step, so a step on one
    // list must also leave the other list's drawing current.
    testing::PaintedScreen single(list->viewport());
    testing::PaintedScreen several(multi->viewport());

    // The steps run in order and build on each other: "select none" clears what "select by text"
    // chose, and "deselect all of several" passes -1 to clear every entry, which the two checks
    // after the loop confirm.
    const struct {
        const char* step;
        std::function<void()> change;
    } steps[] = {
        {"select 0", [&] { ListSetCurSel(list, 0); }},
        {"select 2", [&] { ListSetCurSel(list, 2); }},
        {"select by text", [&] { ListSelectString(list, -1, "Brisa"); }},
        {"select none", [&] { ListSetCurSel(list, -1); }},
        {"select 1 and 3 of several",
         [&] {
             ListSetSel(multi, 1, true);
             ListSetSel(multi, 3, true);
         }},
        {"deselect 1 of several", [&] { ListSetSel(multi, 1, false); }},
        {"deselect all of several", [&] { ListSetSel(multi, -1, false); }},
    };
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(single.stale(), "") << step.step;
        EXPECT_EQ(several.stale(), "") << step.step;
    }
    EXPECT_EQ(ListGetCurSel(list), -1);
    EXPECT_TRUE(ListGetSelItems(multi).empty());
}

// The fixture installs the test language bundle so that LoadString returns the texts the fill
// helpers use, and removes it afterwards so later tests do not see it.
class FillHelpers : public ::testing::Test {
protected:
    void SetUp() override { kvo::SetLanguageBundle(testing::testBundle()); }
    void TearDown() override { kvo::SetLanguageBundle(nullptr); }
};

TEST_F(FillHelpers, FillDriveComboAddsWithoutEmptyingTheBox)
{
    // Two fills without emptying give the three entries twice, each time in the order all, left,
    // right; the first fill also leaves nothing selected.
    QComboBox combo;
    FillDriveCombo(&combo);
    EXPECT_EQ(combo.currentIndex(), -1); // filling selects nothing
    FillDriveCombo(&combo);
    ASSERT_EQ(combo.count(), 6);
    // The expected texts come from the same string ids the helper loads, so the test checks order
    // and count rather than particular wording.
    const QString all = QString::fromStdString(LoadString(1366));
    const QString left = QString::fromStdString(LoadString(1370)), right = QString::fromStdString(LoadString(1371));
    const QStringList expected = {all, all, left, right, left, right};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(combo.itemText(i), expected[i]) << i;
}

TEST_F(FillHelpers, FillLanguageComboEmptiesTheBoxAndListsTheFifteenNames)
{
    // "stale" goes in first, so a count of 15 after two fills shows that each fill empties the box
    // before adding.
    QComboBox combo;
    combo.addItem("stale");
    FillLanguageCombo(&combo);
    FillLanguageCombo(&combo);
    ASSERT_EQ(combo.count(), 15);
    EXPECT_EQ(combo.itemText(0).toStdString(), LoadString(1346));
    EXPECT_EQ(combo.itemText(14).toStdString(), LoadString(1422));
}

TEST_F(FillHelpers, FillMarketAndModelBoxesFromTheCatalogue)
{
    // The fake message service is installed for the scope of the test, so messages raised while
    // opening the catalogue go to it.
    const auto messages = std::make_shared<vantor::messages::FakeMessageService>();
    const vantor::messages::ScopedMessageService scoped(messages);
    const auto sample = vantor::testing::installSmallSample();
    CCatalogueDatabase database;
    ASSERT_TRUE(database.OpenCatalogue(sample.catalogueFile.string(), 2));

    QComboBox markets;
    // The pre-set "kept" entry must stay at index 0 and stay selected: market filling appends,
    // with the "all" entry first carrying item data 0 and the next entry carrying 99.
    markets.addItem("kept");
    ASSERT_TRUE(FillMarketCombo(&markets, database));
    ASSERT_GE(markets.count(), 4);
    EXPECT_EQ(markets.itemText(0), "kept");
    EXPECT_EQ(markets.itemText(1).toStdString(), LoadString(1366));
    EXPECT_EQ(ComboGetItemData(&markets, 1), 0);
    EXPECT_EQ(ComboGetItemData(&markets, 2), 99);
    EXPECT_EQ(markets.currentIndex(), 0);

    // Exchange models 1, 2 and 3 after an entry of the page's own.
    std::vector<CModelRecord> records;
    QListWidget list;
    // The page's own entry at row 0 resolves to no model, while rows 1 to 3 map through records to
    // model numbers 1, 2 and 3, with the models' names as entry texts.
    list.addItem(QString::fromStdString(LoadString(1366)));
    ASSERT_TRUE(FillModelList(&list, database, true, records));
    ASSERT_EQ(list.count(), 4);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(ModelOfEntry(&list, 0, records), nullptr);
    for (int row = 1; row <= 3; ++row) {
        const CModelRecord* model = ModelOfEntry(&list, row, records);
        ASSERT_TRUE(model) << row;
        EXPECT_EQ(model->m_modelNo, row);
        EXPECT_EQ(list.item(row)->text().toStdString(), model->m_name);
    }
    QComboBox combo;
    // The combo is filled from the same database into the same records vector; its first entry
    // resolves to model 1.
    ASSERT_TRUE(FillModelList(&combo, database, false, records));
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(ModelOfEntry(&combo, 0, records)->m_modelNo, 1);
    EXPECT_EQ(ModelOfEntry(&list, 1, records)->m_modelNo, 1); // earlier entries still resolve
}

TEST(DataExchange, ShowsTextsBeforeIndexesAndWritesAnUnchangedTextSilently)
{
    vantor::resources::DialogTemplate t;
    auto add = [&](int id, const char* kind, std::vector<std::string> styles) {
        vantor::resources::DialogControl c;
        c.id = id;
        c.kind = kind;
        c.styles = std::move(styles);
        t.controls.push_back(c);
    };
    // Control ids 10 to 15 are the keys that the DataExchange bindings and the itemAs lookups use;
    // 13 carries WS_GROUP, so it and 14 form one radio group whose index 0 is 13.
    add(10, "edit", {});
    add(11, "listbox", {});
    add(12, "button", {"BS_AUTOCHECKBOX"});
    add(13, "button", {"BS_AUTORADIOBUTTON", "WS_GROUP"});
    add(14, "button", {"BS_AUTORADIOBUTTON"});
    add(15, "combobox", {"CBS_DROPDOWN"});
    QWidget host;
    const ControlMap controls = TemplateBuilder().build(t, &host, DialogBaseUnits{6, 13});
    auto* list = controls.itemAs<QListWidget>(11);
    // Entries are added after building, since the template carries no items.
    list->addItems({"Brisa", "Corvo", "Dalen"});
    controls.itemAs<QComboBox>(15)->addItems({"Left", "Right"});

    // "c" matches "Corvo" at 1 by prefix, yet the list ends on index 2 because the index binding
    // is shown after the texts; "Rig" picks "Right" at 1, and radio 1 checks control 14.
    std::string text = "abc", listText = "c", comboText = "Rig";
    int listIndex = 2, checked = 1, radio = 1;
    DataExchange dx(controls);
    // The index is bound before the text, yet shown after it.
    dx.index(11, listIndex)
        .text(10, text, 5)
        .selectedText(11, listText)
        .check(12, checked)
        .radio(13, radio)
        .selectedText(15, comboText);
    // The spy starts after binding, so its single signal comes from the first showMembers writing
    // "abc".
    QSignalSpy edits(controls.itemAs<QLineEdit>(10), &QLineEdit::textChanged);
    dx.showMembers();
    EXPECT_EQ(ListGetCurSel(list), 2);
    EXPECT_EQ(controls.itemAs<QLineEdit>(10)->text(), "abc");
    EXPECT_EQ(controls.itemAs<QLineEdit>(10)->maxLength(), 5);
    EXPECT_TRUE(controls.itemAs<QCheckBox>(12)->isChecked());
    EXPECT_TRUE(controls.itemAs<QRadioButton>(14)->isChecked());
    EXPECT_EQ(controls.itemAs<QComboBox>(15)->currentIndex(), 1);
    dx.showMembers();
    EXPECT_EQ(edits.count(), 1); // the second, unchanged write raised nothing

    // No match keeps the selection; an editable combo box takes the text.
    listText = "zz";
    listIndex = 0;
    comboText = "Other";
    // A radio value of -1 leaves every button of the group unchecked, as the two checks below
    // show.
    radio = -1;
    dx.showMembers();
    EXPECT_EQ(ListGetCurSel(list), 0);
    EXPECT_EQ(controls.itemAs<QComboBox>(15)->currentText(), "Other");
    EXPECT_FALSE(controls.itemAs<QRadioButton>(13)->isChecked());
    EXPECT_FALSE(controls.itemAs<QRadioButton>(14)->isChecked());

    // Reading back: clicking 13 gives radio index 0, clicking the checked box unchecks it to 0,
    // and the list's row 1 is read both as index 1 and as its text "Corvo".
    controls.itemAs<QLineEdit>(10)->setText("typed");
    controls.itemAs<QRadioButton>(13)->click();
    controls.itemAs<QCheckBox>(12)->click();
    ListSetCurSel(list, 1);
    dx.readControls();
    EXPECT_EQ(text, "typed");
    EXPECT_EQ(radio, 0);
    EXPECT_EQ(checked, 0);
    EXPECT_EQ(listIndex, 1);
    EXPECT_EQ(listText, "Corvo");
}

} // namespace
} // namespace kvo::ui
