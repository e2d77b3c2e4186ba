// The vehicle page on the small sample (its models are named as the chassis-number table names them,
// and its small "Brisa (Q14)" catalogue runs up to 2005): the model and year lists, the chassis-number
// decoding, Apply with the year-variant swaps, the questions before a reset, the context items,
// part locations, go-to and the layout.
#include "page_fixture.h"
#include "painted_screen.h"

#include "framework/control_helpers.h"
#include "lists/pick_ctrl.h"
#include "pages/picklist_page.h"
#include "pages/vehicle_page.h"

#include "core/language_texts.h"
#include "core/model_map.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTextEdit>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>

namespace kvo::ui {
namespace {

using vantor::messages::Answer;

// The context items as the value store would see them, in order: "set ITEM=VALUE", "remove ITEM".
class RecordingContext : public IContextItems {
public:
    std::vector<std::string> log;
    void SetContextItem(const std::string& item, const std::string& value) override
    {
        log.push_back("set " + item + "=" + value);
    }
    void RemoveContextItem(const std::string& item) override { log.push_back("remove " + item); }
};

void runSql(const std::filesystem::path& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

class VehiclePage : public testing::PageFixture {
protected:
    void beforeOpen() override { adjustSample(); }
    virtual void adjustSample() {}
    virtual void beforePage() {}
    void SetUp() override
    {
        PageFixture::SetUp();
        doc->SetContextItems(&context);
        pickPage = new CPartsPagePickList;
        pickPage->SetPickList(&pickList);
        addPage(pickPage);
        beforePage();
        page = new CPartsPageVehicle;
        addPage(page);
        ASSERT_NE(page->ModelList(), nullptr);
        next = new testing::RecordingPage;
        next->SetContext(doc.get(), doc->GetCatalogueDatabase(), doc->GetNotesDatabase());
        sheet->addPage(next);
        sheet->setActivePage(next); // queries reach only pages with windows
        sheet->setActivePage(page);
    }
    void TearDown() override
    {
        doc->SetContextItems(nullptr);
        PageFixture::TearDown();
    }

    static std::vector<std::string> texts(const QListWidget* list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->item(i)->text().toStdString());
        return out;
    }
    static std::string selected(const QListWidget* list)
    {
        const auto items = list->selectedItems();
        return items.isEmpty() ? std::string() : items.first()->text().toStdString();
    }
    // A user's choice in a list: the entry that begins with the text.
    static void choose(QListWidget* list, const std::string& text)
    {
        const auto found = list->findItems(QString::fromStdString(text), Qt::MatchStartsWith);
        ASSERT_FALSE(found.isEmpty()) << text;
        list->setCurrentItem(found.first());
    }
    void chooseVehicle(const std::string& model, const std::string& year)
    {
        choose(page->ModelList(), model);
        choose(page->YearList(), year);
    }
    QLineEdit* chassisEdit() const { return page->controls().itemAs<QLineEdit>(435); }
    QAbstractButton* apply() const { return page->controls().itemAs<QAbstractButton>(1065); }
    void typeChassis(const char* text)
    {
        chassisEdit()->setFocus();
        chassisEdit()->selectAll();
        QTest::keyClicks(chassisEdit(), text);
    }
    // The vehicle a typed chassis number selects, applied with it; the page shown again.
    void applyTyped(const char* chassis)
    {
        typeChassis(chassis);
        apply()->click();
        sheet->setActivePage(page);
        ASSERT_EQ(doc->GetVin(), chassis);
    }

    RecordingContext context;
    CPartsPagePickList* pickPage = nullptr;
    CPartsPageVehicle* page = nullptr;
    testing::RecordingPage* next = nullptr;
};

TEST_F(VehiclePage, ListsTheModelsWithoutTheExchangeCatalogueAndTheYearsOfTheChosenModel)
{
    const auto models = texts(page->ModelList());
    EXPECT_EQ(models,
              (std::vector<std::string>{"Arvo", "Dalen J", "Dalen", "Brisa (Q10)", "Corvo (Q20)", "Brisa (Q14)"}));
    EXPECT_FALSE(page->controls().item(429)->isHidden()) << "the database has an exchange catalogue";
    EXPECT_FALSE(apply()->isEnabled());

    chooseVehicle("Arvo", "J - 1988");
    EXPECT_EQ(texts(page->YearList()), (std::vector<std::string>{"F - 1985", "G - 1986", "H - 1987", "J - 1988",
                                                                 "K - 1989", "L - 1990", "M - 1991", "N - 1992"}));
    EXPECT_EQ(selected(page->YearList()), "J - 1988");
    EXPECT_EQ(page->GetListedModel(), 1);
    EXPECT_TRUE(apply()->isEnabled());
    // "ArvoJ - 1988" has two variants; the first is chosen and the list shown.
    EXPECT_EQ(texts(page->VariantList()), (std::vector<std::string>{"GL", "GL Estate"}));
    EXPECT_EQ(selected(page->VariantList()), "GL");
    EXPECT_FALSE(page->VariantList()->isHidden());
    choose(page->YearList(), "K - 1989");
    EXPECT_TRUE(page->VariantList()->isHidden());
}

TEST_F(VehiclePage, AModelStillBuiltListsItsYearsUpToTheProgramsStartYear)
{
    choose(page->ModelList(), "Corvo");
    const auto years = texts(page->YearList());
    ASSERT_FALSE(years.empty());
    EXPECT_EQ(years.front(), "V - 1997");
    EXPECT_EQ(years.back(), FormatVinYear(doc->GetCurrentYear()));
    EXPECT_EQ(years.size(), std::size_t(doc->GetCurrentYear() - 1997 + 1));
}

TEST_F(VehiclePage, AModelChoicePublishesTheModelAndRemovesTheOlderItemsInOrder)
{
    context.log.clear();
    choose(page->ModelList(), "Dalen J");
    const std::vector<std::string> expected{"set Vehicle/Model=Dalen J", "remove Nav/KVOPage", "remove Nav/KVOSection",
                                            "remove Nav/PartNum",        "remove Nav/Object",  "remove Vehicle/VIN",
                                            "remove Vehicle/Year"};
    ASSERT_GE(context.log.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(context.log.end() - std::ptrdiff_t(expected.size()), context.log.end()),
              expected);
    context.log.clear();
    choose(page->YearList(), "M - 1991");
    EXPECT_EQ(context.log,
              (std::vector<std::string>{"set Vehicle/Year=1991", "remove Nav/KVOPage", "remove Nav/KVOSection",
                                        "remove Nav/PartNum", "remove Nav/Object"}));
}

// The decoded model name and year choose the entry: the entry of that name when it lists the year,
// else the first entry that begins with the name and lists it ("Dalen" of 1988 is "Dalen J"). A
// number that selects no model and year says so once, chooses nothing and leaves Apply off.
TEST_F(VehiclePage, AChassisNumberSelectsTheEntryOfItsModelThatListsItsYear)
{
    struct Case {
        const char* typed;
        const char* model; // selected entry, "" none
        const char* year;
        const char* refusal; // the message's text, "" none
    } cases[] = {
        {"j1000001", "Arvo", "J - 1988", ""},
        {"J2000001", "Dalen J", "J - 1988", ""}, // "Dalen" lists no 1988
        {"R2000001", "Dalen", "R - 1994", ""},   // "Dalen" itself, not the "Dalen J" listed before it
        {"X1000001", "", "", "The chassis number X1000001 names no model of the model year 1999."},
        {"51000001", "Brisa (Q14)", "5 - 2005", ""},
        {"W2050001", "Brisa (Q10)", "W - 1998", ""},
        {"W2050000", "Dalen", "W - 1998", ""},
        {"T2043210", "Dalen", "T - 1996", ""},
        // "T" stands for 1996 and 2026, "A" for 1980 and 2010: Corvo (Q20) lists only the later.
        {"T3000001", "Corvo (Q20)", "- - 2026", ""},
        {"a3000001", "Corvo (Q20)", "A - 2010", ""},
        {"E2000001", "", "", "The catalogue holds no Dalen of the model year 1984."},
        {"36000001", "Brisa (Q14)", "3 - 2003", ""},
        {"Y6000001", "", "", "The chassis number Y6000001 names no model of the model year 2000."},
        {"Z1000001", "", "", "The catalogue holds no Dalen of the model year 1979."}, // "Z" is no year letter
    };
    for (const Case& c : cases) {
        const std::size_t before = messages->records().size();
        if (*c.refusal)
            messages->answer(Answer::Ok);
        typeChassis(c.typed);
        EXPECT_EQ(chassisEdit()->text().toStdString(), QString(c.typed).toUpper().toStdString());
        EXPECT_EQ(selected(page->ModelList()), c.model) << c.typed;
        EXPECT_EQ(selected(page->YearList()), c.year) << c.typed;
        EXPECT_EQ(apply()->isEnabled(), !*c.refusal) << c.typed;
        const auto records = messages->records();
        ASSERT_EQ(records.size() - before, *c.refusal ? 1u : 0u) << c.typed;
        if (*c.refusal) {
            EXPECT_EQ(records.back().text, c.refusal);
        }
    }
    // One character less clears the model, its years and Apply.
    typeChassis("J1000001");
    QTest::keyClick(chassisEdit(), Qt::Key_Backspace);
    EXPECT_EQ(selected(page->ModelList()), "");
    EXPECT_EQ(page->YearList()->count(), 0);
    EXPECT_FALSE(apply()->isEnabled());
}

// A "~" or a control character in a chassis number is refused as the suite's hand-over refuses
// it: the number would go out as the context item "Vehicle/VIN", which splits part locations at a
// "~". Typed, the number selects and publishes nothing; pasted over a vehicle the lists show, it
// leaves that vehicle with its own (empty) number, which Apply then stores.
TEST_F(VehiclePage, AChassisNumberWithATildeOrAControlCharacterIsRefused)
{
    struct Case {
        const char* name;
        QString number;
        bool pasted;
    };
    const Case cases[] = {
        {"tilde typed", "J2~00001", false},
        {"tilde pasted", "J2~00001", true},
        {"tab pasted", "J2\t00001", true},
        {"start of heading pasted", QString("J2") + QChar(1) + "00001", true},
        {"delete pasted", QString("J2") + QChar(0x7f) + "00001", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc->ResetVehicle();
        chooseVehicle("Arvo", "J - 1988");
        context.log.clear();
        const std::size_t before = messages->records().size();
        messages->answer(Answer::Ok);
        chassisEdit()->setFocus();
        chassisEdit()->selectAll();
        if (c.pasted) {
            QGuiApplication::clipboard()->setText(c.number);
            QTest::keyClick(chassisEdit(), Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(chassisEdit(), c.number);
        }
        const auto records = messages->records();
        ASSERT_EQ(records.size(), before + 1);
        EXPECT_EQ(records.back().stringId, 1409u);
        EXPECT_EQ(records.back().text, "The chassis number is not valid.");
        for (const std::string& entry : context.log)
            EXPECT_EQ(entry.find("set Vehicle/"), std::string::npos) << entry;
        if (!c.pasted) {
            EXPECT_EQ(selected(page->ModelList()), "");
            EXPECT_FALSE(apply()->isEnabled());
            continue;
        }
        EXPECT_EQ(selected(page->ModelList()), "Arvo");
        EXPECT_EQ(chassisEdit()->text(), "");
        apply()->click();
        EXPECT_EQ(doc->GetModelName(), "Arvo");
        EXPECT_EQ(doc->GetVin(), "");
        sheet->setActivePage(page);
    }
}

// Chassis numbers of four models typed one after another: each time the model list on the screen
// shows what a full repaint of it would, the one model chosen and no earlier one drawn as chosen.
TEST_F(VehiclePage, ChassisNumbersTypedOneAfterAnotherLeaveOnlyTheirModelDrawnSelected)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    testing::PaintedScreen screen(page->ModelList()->viewport());
    for (const char* typed : {"J1000001", "R2000001", "W2060000", "X3000001", "J2000001"}) {
        typeChassis(typed);
        ASSERT_FALSE(selected(page->ModelList()).empty()) << typed;
        EXPECT_EQ(screen.stale(), "") << typed;
    }
    EXPECT_EQ(selected(page->ModelList()), "Dalen J");
}

TEST_F(VehiclePage, ApplyHandsTheVehicleAndChassisNumberOnAndMovesToTheNextPage)
{
    typeChassis("J1000001");
    choose(page->VariantList(), "GL");
    context.log.clear();
    apply()->click();
    EXPECT_EQ(doc->GetModel(), 1);
    EXPECT_EQ(doc->GetModelYear(), 1988);
    EXPECT_EQ(doc->GetModelName(), "Arvo");
    EXPECT_EQ(doc->GetVariantText(), "GL");
    EXPECT_EQ(doc->GetVariant(), 1);
    EXPECT_EQ(doc->GetVin(), "J1000001");
    EXPECT_EQ(doc->GetCatalogueDatabase()->m_variant, "");
    EXPECT_EQ(next->queries, (std::vector<std::string>{"32770:1"}));
    EXPECT_EQ(sheet->activePage(), next);
    EXPECT_FALSE(page->IsChangeConfirmed());
    EXPECT_NE(std::find(context.log.begin(), context.log.end(), "set Vehicle/VIN=J1000001"), context.log.end());
    EXPECT_NE(std::find(context.log.begin(), context.log.end(), "set Vehicle/Year=1988"), context.log.end());
}

TEST_F(VehiclePage, TheSecondVariantOfTheSplitYearsAppliesTheFollowingYearWithoutAVariant)
{
    struct Case {
        const char* model;
        const char* year;
        const char* variant;
        int appliedYear;
        const char* appliedVariant;
    } cases[] = {
        {"Dalen", "R - 1994", "Turbo", 1993, ""},
        {"Dalen", "R - 1994", "GLT", 1994, "GLT"},
        {"Arvo", "J - 1988", "GL Estate", 1989, ""},
        {"Arvo", "J - 1988", "GL", 1988, "GL"},
    };
    for (const Case& c : cases) {
        page->SetChangeConfirmed(true);
        // "Dalen J" comes before "Dalen": the rows are chosen, not the texts.
        page->ModelList()->setCurrentRow(c.model == std::string("Dalen") ? 2 : 0);
        ASSERT_EQ(selected(page->ModelList()), c.model);
        choose(page->YearList(), c.year);
        choose(page->VariantList(), c.variant);
        page->SetChangeConfirmed(true);
        apply()->click();
        EXPECT_EQ(doc->GetModelYear(), c.appliedYear) << c.model << " " << c.variant;
        EXPECT_EQ(doc->GetVariantText(), c.appliedVariant) << c.model << " " << c.variant;
        sheet->setActivePage(page);
    }
}

TEST_F(VehiclePage, ChangingAnAppliedVehicleWithAChassisNumberAsksAndRestoresOnNo)
{
    applyTyped("J1000001");

    messages->answer(Answer::No);
    choose(page->ModelList(), "Brisa (Q10)");
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1326}));
    EXPECT_EQ(selected(page->ModelList()), "Arvo");
    EXPECT_EQ(doc->GetModel(), 1);
    EXPECT_EQ(selected(page->YearList()), "J - 1988");

    messages->answer(Answer::Yes);
    choose(page->ModelList(), "Brisa (Q10)");
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1326, 1326}));
    EXPECT_EQ(doc->GetModel(), -1) << "the applied vehicle was reset";
    EXPECT_EQ(doc->GetVin(), "");
    EXPECT_EQ(recorder->count(QS_VEHICLE_RESET), 1);
    EXPECT_EQ(selected(page->ModelList()), "Brisa (Q10)");
    EXPECT_EQ(texts(page->YearList()).front(), "S - 1995");
}

// Arvo 1988 applied with its chassis number J1000001; another year chosen on the page (the number
// given up when asked) takes the number out of the field, so that Apply gives Arvo of that year
// without the 1988 number and without its chassis filter. A whole number pasted while a year is
// chosen still selects its own vehicle and stays in the field.
TEST_F(VehiclePage, AnotherYearChosenAfterAChassisNumberComesWithoutIt)
{
    applyTyped("J1000001");

    messages->answer(Answer::Yes);
    choose(page->YearList(), "F - 1985");
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1326}));
    EXPECT_EQ(chassisEdit()->text().toStdString(), "");
    apply()->click();
    EXPECT_EQ(doc->GetModelName(), "Arvo");
    EXPECT_EQ(doc->GetModelYear(), 1985);
    EXPECT_EQ(doc->GetVin(), "");
    EXPECT_FALSE(doc->GetCatalogueDatabase()->GetVehicleFilter().chassisValid);

    sheet->setActivePage(page);
    QGuiApplication::clipboard()->setText("N1000001"); // Arvo 1992
    chassisEdit()->setFocus();
    chassisEdit()->selectAll();
    QTest::keyClick(chassisEdit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(selected(page->ModelList()), "Arvo");
    EXPECT_EQ(selected(page->YearList()), "N - 1992");
    EXPECT_EQ(chassisEdit()->text().toStdString(), "N1000001");
    apply()->click();
    EXPECT_EQ(doc->GetModelYear(), 1992);
    EXPECT_EQ(doc->GetVin(), "N1000001");
}

// A vehicle change with an unsaved pick list offers to save it before anything can clear it. Saved
// or not, the pick-list page then asks whether to clear it (a dealer may collect the parts of
// several vehicles); Cancel, or a Save As that did not happen, keeps the list and the vehicle.
TEST_F(VehiclePage, AVehicleChangeOffersToSaveThePickListBeforeAnythingClearsIt)
{
    struct Case {
        const char* name;
        std::vector<Answer> answers;       // to the offer, then to "Clear the pick list?"
        std::optional<std::string> saveAs; // the Save As answer after Yes
        std::vector<std::uint32_t> boxes;
        bool vehicleKept;
        int linesAfter;
    };
    const std::string saved = (sample.dataDir / "kept.pck").string();
    const Case cases[] = {
        {"cancel", {Answer::Cancel}, std::nullopt, {1356}, true, 3},
        {"not saved, kept", {Answer::No, Answer::No}, std::nullopt, {1356, 1357}, false, 3},
        {"not saved, cleared", {Answer::No, Answer::Yes}, std::nullopt, {1356, 1357}, false, 0},
        {"saved, kept", {Answer::Yes, Answer::No}, saved, {1356, 1357}, false, 3},
        {"saved, cleared", {Answer::Yes, Answer::Yes}, saved, {1356, 1357}, false, 0},
        {"Save As cancelled", {Answer::Yes}, std::nullopt, {1356}, true, 3},
    };
    const auto* pick = static_cast<const CKVOPickCtrl*>(doc->GetPickListControl());
    ASSERT_NE(pick, nullptr);
    for (const Case& c : cases) {
        pickList.Clear();
        for (const char* partNo : {"9746686", "9158226", "3516165"})
            pickList.PublishItem(makeLine(5, 1, 1, partNo));
        pickPage->RefreshList();
        ASSERT_EQ(pick->Model().rowCount(), 3) << c.name;
        chooseVehicle("Arvo", "J - 1988");
        apply()->click();
        sheet->setActivePage(page);
        ASSERT_EQ(doc->GetModelName(), "Arvo") << c.name;
        const std::size_t before = boxIds().size();

        for (const Answer answer : c.answers)
            messages->answer(answer);
        if (c.answers.front() == Answer::Yes)
            dialogs->answer("save", c.saveAs);
        choose(page->ModelList(), "Dalen J");
        const std::vector<std::uint32_t> all = boxIds();
        EXPECT_EQ(std::vector<std::uint32_t>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.boxes)
            << c.name;
        EXPECT_EQ(pick->Model().rowCount(), c.linesAfter) << c.name;
        EXPECT_EQ(pickList.GetCount(), static_cast<std::size_t>(c.linesAfter)) << c.name;
        if (c.vehicleKept) {
            EXPECT_EQ(doc->GetModelName(), "Arvo") << c.name;
            EXPECT_EQ(selected(page->ModelList()), "Arvo") << c.name;
            EXPECT_FALSE(page->IsChangeConfirmed()) << c.name;
        } else {
            EXPECT_EQ(doc->GetModel(), -1) << c.name;
            EXPECT_EQ(selected(page->ModelList()), "Dalen J") << c.name;
        }
        if (c.saveAs) {
            EXPECT_TRUE(std::filesystem::exists(*c.saveAs)) << c.name;
        }
        // Put the lists back on a state from which the next case applies again.
        doc->ResetVehicle();
    }
}

// The same offer comes when a typed chassis number or another year moves away from the applied
// vehicle; Cancel keeps the list and the vehicle every time.
TEST_F(VehiclePage, EveryVehicleChangeOnThePageOffersToSaveFirst)
{
    chooseVehicle("Arvo", "J - 1988");
    apply()->click();
    sheet->setActivePage(page);
    pickList.PublishItem(makeLine(5, 1, 1, "9746686"));
    pickPage->RefreshList();

    // One typed character of a chassis number leaves the applied model.
    messages->answer(Answer::Cancel);
    chassisEdit()->setFocus();
    QTest::keyClicks(chassisEdit(), "X");
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1356}));
    EXPECT_EQ(doc->GetModelName(), "Arvo");
    EXPECT_EQ(pickList.GetCount(), 1u);

    // Another year of the applied model.
    messages->answer(Answer::Cancel);
    choose(page->YearList(), "K - 1989");
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1356, 1356}));
    EXPECT_EQ(doc->GetModelYear(), 1988);
    EXPECT_EQ(pickList.GetCount(), 1u);

    // Closing still asks its own question.
    messages->answer(Answer::No);
    EXPECT_TRUE(page->AskSavePickList(true)) << "not saving lets the program close";
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1356, 1356, 1360}));
    messages->answer(Answer::Yes);
    dialogs->answer("save", std::nullopt);
    EXPECT_FALSE(page->AskSavePickList(true)) << "a cancelled Save As keeps the program open";
}

// A whole chassis number pasted over the applied vehicle. One that no entry lists is refused with
// one message before anything moves: vehicle, chassis number, pick list and context stay, and the
// edit shows the applied vehicle's number again. One of another vehicle that the user then keeps
// (No to "clear the chassis number?") also gives way to that number, so that Apply, which asks
// once more, re-applies the kept vehicle with its own number and not with the pasted one.
TEST_F(VehiclePage, APastedChassisNumberThatIsNotTakenLeavesTheAppliedVehicleAndItsNumber)
{
    struct Case {
        const char* name;
        const char* applied; // the chassis number of the applied vehicle, "" chosen in the lists
        const char* pasted;
        std::vector<Answer> answers;
        std::vector<std::uint32_t> boxes;
    };
    // The pick-list page answers the reset only once it has a window.
    sheet->setActivePage(pickPage);
    sheet->setActivePage(page);
    const Case cases[] = {
        {"no number applied", "", "Y6000001", {Answer::Ok}, {1482}},
        {"names no model", "X7000001", "X1000001", {Answer::Ok}, {1482}},
        {"a model of other years", "X7000001", "E2000001", {Answer::Ok}, {1481}},
        {"another vehicle, kept", "X7000001", "J2000001", {Answer::No}, {1326}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pickList.Clear();
        pickList.PublishItem(makeLine(5, 1, 1, "9746686"));
        pickPage->RefreshList();
        page->SetChangeConfirmed(true);
        if (*c.applied)
            typeChassis(c.applied);
        else
            chooseVehicle("Brisa (Q10)", "X - 1999");
        apply()->click();
        sheet->setActivePage(page);
        ASSERT_EQ(doc->GetModelName(), "Brisa (Q10)");
        ASSERT_EQ(doc->GetModelYear(), 1999);
        ASSERT_EQ(doc->GetVin(), c.applied);
        const std::size_t before = boxIds().size();
        context.log.clear();

        for (const Answer answer : c.answers)
            messages->answer(answer);
        QGuiApplication::clipboard()->setText(c.pasted);
        chassisEdit()->setFocus();
        chassisEdit()->selectAll();
        QTest::keyClick(chassisEdit(), Qt::Key_V, Qt::ControlModifier);

        const std::vector<std::uint32_t> all = boxIds();
        EXPECT_EQ(std::vector<std::uint32_t>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.boxes);
        EXPECT_EQ(doc->GetModelName(), "Brisa (Q10)");
        EXPECT_EQ(doc->GetModelYear(), 1999);
        EXPECT_EQ(doc->GetVin(), c.applied);
        EXPECT_EQ(pickList.GetCount(), 1u);
        EXPECT_EQ(context.log, std::vector<std::string>());
        EXPECT_EQ(selected(page->ModelList()), "Brisa (Q10)");
        EXPECT_EQ(selected(page->YearList()), "X - 1999");
        EXPECT_EQ(chassisEdit()->text().toStdString(), c.applied);

        // A double click on the year applies what the page shows, after the questions of a change.
        if (*c.applied)
            messages->answer(Answer::Yes); // clear the chassis number
        messages->answer(Answer::No);      // not saved
        messages->answer(Answer::No);      // not cleared
        const std::size_t beforeApply = boxIds().size();
        QListWidget* years = page->YearList();
        const QPoint year = years->visualItemRect(years->currentItem()).center();
        QTest::mouseClick(years->viewport(), Qt::LeftButton, {}, year);
        QTest::mouseDClick(years->viewport(), Qt::LeftButton, {}, year);
        const std::vector<std::uint32_t> asked = boxIds();
        std::vector<std::uint32_t> questions = {1356, 1357};
        if (*c.applied)
            questions.insert(questions.begin(), 1326);
        EXPECT_EQ(std::vector<std::uint32_t>(asked.begin() + static_cast<std::ptrdiff_t>(beforeApply), asked.end()),
                  questions);
        EXPECT_EQ(doc->GetModelName(), "Brisa (Q10)");
        EXPECT_EQ(doc->GetModelYear(), 1999);
        EXPECT_EQ(doc->GetVin(), c.applied);
        EXPECT_EQ(pickList.GetCount(), 1u);
    }
}

// After the user kept the applied vehicle instead of a pasted number's, that number's model chosen
// by hand is a model like any other: it comes without the applied vehicle's chassis number.
TEST_F(VehiclePage, AModelChosenAfterKeepingTheAppliedVehicleComesWithoutItsNumber)
{
    applyTyped("X7000001");

    messages->answer(Answer::No); // keep the applied vehicle
    QGuiApplication::clipboard()->setText("J2000001");
    chassisEdit()->setFocus();
    chassisEdit()->selectAll();
    QTest::keyClick(chassisEdit(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(selected(page->ModelList()), "Brisa (Q10)");

    messages->answer(Answer::Yes); // clear the chassis number
    choose(page->ModelList(), "Dalen J");
    EXPECT_EQ(selected(page->ModelList()), "Dalen J");
    EXPECT_EQ(chassisEdit()->text().toStdString(), "");
    choose(page->YearList(), "J - 1988");
    apply()->click();
    EXPECT_EQ(doc->GetModelName(), "Dalen J");
    EXPECT_EQ(doc->GetVin(), "");
}

// Going to a part line of another vehicle (the content, search and notes lists do so) changes
// the vehicle without touching the pick list.
TEST_F(VehiclePage, AGoToIntoAnotherVehicleKeepsThePickList)
{
    chooseVehicle("Arvo", "J - 1988");
    apply()->click();
    for (const char* partNo : {"9746686", "9158226", "3516165"})
        pickList.PublishItem(makeLine(5, 1, 1, partNo));
    pickPage->RefreshList();
    const CKVOTextline line = makeLine(5, 1, 1, "x", 1, 2);
    page->querySiblings(QS_GOTO_OBJECT, &line);
    EXPECT_NE(doc->GetModel(), 1);
    EXPECT_TRUE(boxIds().empty());
    EXPECT_EQ(pickList.GetCount(), 3u);
}

TEST_F(VehiclePage, PartLocationsSelectTheModelAndYear)
{
    struct Case {
        const char* location;
        int result;
        const char* model;
        const char* year;
    } cases[] = {
        {"~1988", 1, "", ""},
        {"Arvo", 1, "", ""},
        // Without a second "~" the model's years are listed and no year is looked for.
        {"ARVO~1970", 1, "Arvo", ""},
        {"ARVO~1988", 1, "Arvo", ""},
        {"ARVO~1988~5~1", 0, "Arvo", "J - 1988"},
        {"Nothing~1988~5~1", 3, "", ""},
        {"TOVI ARVO~1989~5", 0, "Arvo", "K - 1989"},
        // A year the model does not list leaves the lists as they were.
        {"ARVO~1970~5", 3, "", ""},
        {"ARVO~-1988~1", 3, "", ""},
        {"ARVO~99999999999~1", 3, "", ""},
        {"ARVO~19x8~1", 3, "", ""},
        {"DALEN~1995~0~0", 0, "Dalen", "S - 1995"},
    };
    for (const Case& c : cases) {
        ListSetCurSel(page->ModelList(), -1);
        ListSetCurSel(page->YearList(), -1);
        page->SetChangeConfirmed(true);
        EXPECT_EQ(page->SelectByPartLocation(c.location), c.result) << c.location;
        if (c.result != 1 || c.model[0]) {
            EXPECT_EQ(selected(page->ModelList()), c.model) << c.location;
            EXPECT_EQ(selected(page->YearList()), c.year) << c.location;
        }
    }
    EXPECT_EQ(doc->GetModelYear(), 1995);
    EXPECT_EQ(doc->GetModelName(), "Dalen");
    EXPECT_FALSE(page->IsExchangeMode());
}

// Through the sheet's query, as the view and the illustration page send it: each location's answer
// and box, and what the document and the context hold afterwards (a location that is not found
// changes neither).
TEST_F(VehiclePage, PartLocationQueriesAnswerAndShowTheirBoxes)
{
    chooseVehicle("Arvo", "J - 1988");
    apply()->click();
    sheet->setActivePage(page);
    struct Case {
        const char* location;
        long answer;
        std::vector<std::uint32_t> boxes;
        const char* model; // the document's model afterwards
        int year;
    } cases[] = {
        {"Arvo~1990~5~1", 0, {}, "Arvo", 1990},      {"Dalen~1995~2~1", 0, {}, "Dalen", 1995},
        {"Dalen J~1990", 1, {}, "Dalen", 1995},      // no second "~": nothing to do here
        {"Arvo~1999", 1, {}, "Dalen", 1995},         // an unlisted year without a second "~" as well
        {"Arvo~1999~5~1", 1, {1318}, "Dalen", 1995}, // an unlisted year
        {"Zeta~1990~5~1", 1, {1318}, "Dalen", 1995}, // an unknown model
        {"Zeta~1990", 1, {1318}, "Dalen", 1995},     {"Arvo", 1, {}, "Dalen", 1995},
    };
    for (const Case& c : cases) {
        const std::size_t before = boxIds().size();
        context.log.clear();
        if (!c.boxes.empty())
            messages->answer(Answer::Ok);
        EXPECT_EQ(page->querySiblings(QS_GOTO_PART_LOCATION, std::string(c.location)), c.answer) << c.location;
        const std::vector<std::uint32_t> all = boxIds();
        EXPECT_EQ(std::vector<std::uint32_t>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.boxes)
            << c.location;
        EXPECT_EQ(doc->GetModelName(), c.model) << c.location;
        EXPECT_EQ(doc->GetModelYear(), c.year) << c.location;
        if (c.answer != 0) {
            EXPECT_TRUE(context.log.empty()) << c.location << ": " << (context.log.empty() ? "" : context.log[0]);
        }
    }
}

// Every look-up of a model by its name takes the entry of that name, without regard to case, and
// the first entry that begins with the name only when no entry is so named: "Dalen" is not the
// "Dalen J" listed before it. The chassis-number dialog's path (SelectVehicle) and the suite's and
// go-to path (part locations) on the same names.
TEST_F(VehiclePage, AModelLookedUpByNameIsTheEntryOfThatName)
{
    struct Case {
        const char* name;
        int year;
        const char* entry; // "" none: nothing changes
    } cases[] = {
        {"Arvo", 1988, "Arvo"},         {"Dalen", 1995, "Dalen"},     {"Dalen J", 1990, "Dalen J"},
        {"dalen", 1996, "Dalen"},       {"DALEN J", 1991, "Dalen J"}, {"Dal", 1989, "Dalen J"},
        {"Brisa", 1999, "Brisa (Q10)"}, {"Zeta", 1990, ""},
    };
    for (const Case& c : cases) {
        for (const bool byLocation : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byLocation ? " as a location" : " by SelectVehicle"));
            doc->SetVehicle(1, 1985, "Arvo", 0, "");
            page->SetChangeConfirmed(true);
            chooseVehicle("Arvo", "F - 1985");
            const bool found =
                byLocation
                    ? page->SelectByPartLocation(std::string(c.name) + "~" + std::to_string(c.year) + "~0~0") == 0
                    : page->SelectVehicle(c.name, c.year);
            EXPECT_EQ(found, c.entry[0] != 0);
            EXPECT_EQ(selected(page->ModelList()), c.entry[0] ? c.entry : "Arvo");
            EXPECT_EQ(doc->GetModelName(), c.entry[0] ? c.entry : "Arvo");
            EXPECT_EQ(doc->GetModelYear(), c.entry[0] ? c.year : 1985);
            EXPECT_EQ(selected(page->YearList()), FormatVinYear(c.entry[0] ? c.year : 1985));
        }
    }
}

// Refusing to leave an applied "Dalen" puts the list back on "Dalen", beside Dalen's years.
TEST_F(VehiclePage, ARefusedChangePutsTheListBackOnTheAppliedModelsOwnEntry)
{
    ASSERT_TRUE(page->SelectVehicle("Dalen", 1994));
    sheet->setActivePage(page);
    ASSERT_EQ(doc->GetModelName(), "Dalen");
    pickList.PublishItem(makeLine(5, 1, 1, "9746686"));
    pickPage->RefreshList();
    messages->answer(Answer::Cancel);
    choose(page->ModelList(), "Arvo");
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1356}));
    EXPECT_EQ(selected(page->ModelList()), "Dalen");
    EXPECT_EQ(texts(page->YearList()).front(), "N - 1992");
    EXPECT_EQ(selected(page->YearList()), "R - 1994");
    EXPECT_EQ(doc->GetModelName(), "Dalen");
    EXPECT_EQ(doc->GetModelYear(), 1994);
}

TEST_F(VehiclePage, TheToviPrefixIsTriedOnAndOff)
{
    page->ModelList()->item(0)->setText("TOVI Arvo");
    EXPECT_EQ(page->SelectByPartLocation("ARVO~1988~1~1"), 0);
    EXPECT_EQ(selected(page->ModelList()), "TOVI Arvo");
    page->ModelList()->item(0)->setText("Arvo");
    EXPECT_EQ(page->SelectByPartLocation("TOVI ARVO~1988~1~1"), 0);
    EXPECT_EQ(selected(page->ModelList()), "Arvo");
}

TEST_F(VehiclePage, AnExchangeLocationTurnsThePageToExchangeMode)
{
    EXPECT_EQ(page->SelectByPartLocation("Exch. Arvo~1988~2~X1234"), 0);
    EXPECT_TRUE(page->IsExchangeMode());
    EXPECT_EQ(selected(page->ModelList()), "Arvo");
    EXPECT_TRUE(doc->IsExchangeCatalogue());
    EXPECT_EQ(doc->GetModel(), 1);
    EXPECT_EQ(doc->GetCatalogueDatabase()->m_variant, "Arvo");
    EXPECT_TRUE(page->controls().itemAs<QAbstractButton>(428)->isChecked());
    EXPECT_EQ(next->count(QS_VEHICLE_CHANGED), 1);
}

TEST_F(VehiclePage, HostilePartLocationsAreRefusedWithoutEffect)
{
    std::string many = "ARVO";
    for (int i = 0; i < 1000; ++i)
        many += "~1988";
    EXPECT_EQ(page->SelectByPartLocation(many), 0);
    EXPECT_EQ(page->SelectByPartLocation(std::string("AR\0VO~1988~1", 12)), 3);
    EXPECT_EQ(page->SelectByPartLocation(std::string("ARVO~19\08~1", 11)), 3);
    EXPECT_EQ(page->SelectByPartLocation("~~~~"), 1);
    EXPECT_EQ(page->SelectByPartLocation("~-1~~-001, "), 1) << "the place of no vehicle";
    EXPECT_EQ(page->SelectByPartLocation(""), 1);
}

TEST_F(VehiclePage, AGoToLocationNotFoundShowsMessage1318)
{
    messages->answer(Answer::Ok);
    EXPECT_EQ(page->querySiblings(QS_GOTO_PART_LOCATION, std::string("ARVO~1970~1~1")), 1);
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1318}));
    EXPECT_EQ(page->querySiblings(QS_GOTO_PART_LOCATION, std::string("Arvo")), 1);
    EXPECT_EQ(boxIds().size(), 1u);
}

TEST_F(VehiclePage, GoingToASectionOfTheAppliedVehicleChangesNothing)
{
    CSectionRecord years;
    years.m_catalogue = 1;
    years.m_group = 5;
    years.m_section = 1;
    ASSERT_TRUE(doc->GetCatalogueDatabase()->GetSectionYears(&years));
    chooseVehicle("Arvo", FormatVinYear(years.m_fromYear));
    apply()->click();
    next->queries.clear();
    const CKVOTextline line = makeLine(5, 1, 1, "9746686");
    page->querySiblings(QS_GOTO_OBJECT, &line);
    EXPECT_EQ(next->count(QS_VEHICLE_CHANGED), 0);
    EXPECT_EQ(doc->GetModelYear(), years.m_fromYear);

    // Another catalogue changes the vehicle to the section's first year, without a question
    // while no chassis number is applied.
    CSectionRecord other;
    other.m_catalogue = 2;
    other.m_group = 5;
    other.m_section = 1;
    ASSERT_TRUE(doc->GetCatalogueDatabase()->GetSectionYears(&other));
    const CKVOTextline otherLine = makeLine(5, 1, 1, "x", 1, 2);
    page->querySiblings(QS_GOTO_OBJECT, &otherLine);
    EXPECT_EQ(doc->GetModel(), 2);
    EXPECT_EQ(doc->GetModelYear(), other.m_fromYear);
    EXPECT_EQ(next->count(QS_VEHICLE_CHANGED), 1);
    EXPECT_TRUE(boxIds().empty());
}

TEST_F(VehiclePage, AGoToIntoAnotherVehicleAsksWhenAChassisNumberIsApplied)
{
    typeChassis("J1000001");
    apply()->click();
    next->queries.clear();
    messages->answer(Answer::No);
    const CKVOTextline line = makeLine(5, 1, 1, "x", 1, 2);
    page->querySiblings(QS_GOTO_OBJECT, &line);
    ASSERT_EQ(messages->records().size(), 1u);
    EXPECT_EQ(messages->records()[0].text, LoadString(1427));
    EXPECT_EQ(messages->records()[0].caption, LoadString(1426));
    EXPECT_EQ(doc->GetModel(), 1);
    EXPECT_EQ(next->count(QS_VEHICLE_CHANGED), 0);
}

// Arvo 1988 applied with J1000001; a go-to into an Arvo section of 1985 to 1987 (the number given
// up when asked) leaves the field empty, and Apply gives Arvo 1985 without the 1988 number.
TEST_F(VehiclePage, AGoToIntoAnotherYearTakesTheChassisNumberFromTheField)
{
    applyTyped("J1000001");
    messages->answer(Answer::Yes);
    const CKVOTextline line = makeLine(1, 3, 1, "x");
    page->querySiblings(QS_GOTO_OBJECT, &line);
    ASSERT_EQ(doc->GetModelYear(), 1985);
    ASSERT_EQ(doc->GetVin(), "");
    EXPECT_EQ(selected(page->ModelList()), "Arvo");
    EXPECT_EQ(chassisEdit()->text().toStdString(), "");
    apply()->click();
    EXPECT_EQ(doc->GetModelYear(), 1985);
    EXPECT_EQ(doc->GetVin(), "");
    EXPECT_FALSE(doc->GetCatalogueDatabase()->GetVehicleFilter().chassisValid);
}

// The chassis-number dialog's way: the year chooses among the entries of the name, and a name or
// year that no entry lists changes nothing at all (no vehicle of year 0 is published).
TEST_F(VehiclePage, SelectVehicleAppliesByNameAndYear)
{
    EXPECT_TRUE(page->SelectVehicle("Arvo", 1990));
    EXPECT_EQ(doc->GetModel(), 1);
    EXPECT_EQ(doc->GetModelYear(), 1990);
    EXPECT_EQ(next->queries, (std::vector<std::string>{"32770:0"}));
    EXPECT_FALSE(page->IsChangeConfirmed());

    struct Case {
        const char* name;
        int year;
        const char* entry; // "" none
    } cases[] = {
        {"DALEN", 1988, "Dalen J"},      {"Dalen", 1993, "Dalen"},       {"DALEN J", 1993, "Dalen J"},
        {"Dalen J", 1994, ""},           {"Corvo (Q20)", 1996, ""},      {"Nothing", 1990, ""},
        {"TOVI DALEN", 1988, "Dalen J"}, {"Brisa", 2004, "Brisa (Q14)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.year));
        ASSERT_TRUE(page->SelectVehicle("Arvo", 1990));
        next->queries.clear();
        context.log.clear();
        EXPECT_EQ(page->SelectVehicle(c.name, c.year), *c.entry != 0);
        EXPECT_EQ(doc->GetModelName(), *c.entry ? c.entry : "Arvo");
        EXPECT_EQ(doc->GetModelYear(), *c.entry ? c.year : 1990);
        EXPECT_EQ(selected(page->ModelList()), *c.entry ? c.entry : "Arvo");
        EXPECT_EQ(selected(page->YearList()), FormatVinYear(*c.entry ? c.year : 1990));
        if (!*c.entry) {
            EXPECT_TRUE(next->queries.empty());
            EXPECT_TRUE(context.log.empty());
        }
    }
    EXPECT_TRUE(boxIds().empty());
}

TEST_F(VehiclePage, ResizingMovesApplyAndThePicture)
{
    page->resize(800, 600);
    const QWidget* applyButton = apply();
    EXPECT_EQ(applyButton->geometry().right() + 1, 800 - 4);
    EXPECT_EQ(page->PictureRect(), QRect(QPoint(650, 450), QPoint(750, 550)));
    EXPECT_TRUE(page->controls().item(1392)->isHidden());
    page->resize(700, 400);
    EXPECT_EQ(apply()->geometry().right() + 1, 700 - 4);
    // A page so short that the picture's place reaches Apply: the picture keeps clear of it.
    const QRect button = apply()->geometry();
    for (int height = button.bottom() + 160; height > button.top(); height -= 7) {
        page->resize(700, height);
        const QRect picture = page->PictureRect();
        EXPECT_FALSE(picture.intersects(apply()->geometry())) << height;
        if (picture.isValid()) {
            EXPECT_LE(picture.bottom(), height - 1) << height;
            EXPECT_EQ(picture.width(), picture.height()) << height;
        }
    }
}

TEST_F(VehiclePage, TheColourSampleIsDrawnAtTheBottomRight)
{
    page->resize(800, 600);
    const QImage shot = page->grab().toImage();
    // The sample's four 50-pixel fields fill (650, 450)-(750, 550): cyan, magenta, yellow, black.
    const struct {
        int x, y;
        QColor colour;
    } fields[] = {{675, 475, QColor(0, 255, 255)},
                  {725, 475, QColor(255, 0, 255)},
                  {675, 525, QColor(255, 255, 0)},
                  {725, 525, QColor(0, 0, 0)}};
    for (const auto& field : fields)
        EXPECT_EQ(shot.pixelColor(field.x, field.y), field.colour) << field.x << "," << field.y;
    // Nothing is drawn outside the rectangle.
    EXPECT_EQ(shot.pixelColor(640, 475), shot.pixelColor(10, 590));
    EXPECT_EQ(shot.pixelColor(760, 525), shot.pixelColor(10, 590));
}

TEST_F(VehiclePage, LeftAndRightMoveBetweenTheLists)
{
    QApplication::setActiveWindow(sheet.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    chooseVehicle("Arvo", "J - 1988");
    page->ModelList()->setFocus();
    QTest::keyClick(page->ModelList(), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), page->YearList());
    QTest::keyClick(page->YearList(), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), page->VariantList());
    QTest::keyClick(page->VariantList(), Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), page->YearList());
    QTest::keyClick(page->YearList(), Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), page->ModelList());
    EXPECT_EQ(selected(page->YearList()), "J - 1988") << "the keys do not move the selection";
}

// A click (or a double click, with either button) on the blank space below a list's entries is a
// choice of nothing: the model and year stay chosen, and with a chassis number applied nothing asks.
TEST_F(VehiclePage, AClickBelowTheEntriesChangesNothing)
{
    typeChassis("J1000001");
    apply()->click();
    sheet->setActivePage(page);
    QApplication::setActiveWindow(sheet.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    ASSERT_EQ(doc->GetVin(), "J1000001");
    for (QListWidget* list : {page->ModelList(), page->YearList()}) {
        const QRect last = list->visualItemRect(list->item(list->count() - 1));
        const QPoint blank(last.left() + 5, last.bottom() + 10);
        ASSERT_LT(blank.y(), list->viewport()->height()) << "the list has no blank space below its entries";
        ASSERT_FALSE(list->indexAt(blank).isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, blank);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, blank);
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, blank);
        EXPECT_EQ(QApplication::focusWidget(), list) << "the list still takes the focus";
    }
    EXPECT_EQ(selected(page->ModelList()), "Arvo");
    EXPECT_EQ(selected(page->YearList()), "J - 1988");
    EXPECT_EQ(doc->GetVin(), "J1000001");
    EXPECT_EQ(doc->GetModel(), 1);
    EXPECT_TRUE(boxIds().empty());
    // A click on an entry still chooses it (and asks about the chassis number).
    messages->answer(Answer::No);
    QListWidget* models = page->ModelList();
    QTest::mouseClick(models->viewport(), Qt::LeftButton, {}, models->visualItemRect(models->item(1)).center());
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1326}));
}

class VehiclePageWithoutExchange : public VehiclePage {
protected:
    void adjustSample() override { runSql(sample.catalogueFile, "DELETE FROM CATALOGUE_MODEL WHERE MODEL_NO=10;"); }
};

TEST_F(VehiclePage, ShowsTheModelInformationOfTheLanguage)
{
    const std::string text = page->ModelInformation()->toPlainText().toStdString();
    EXPECT_EQ(text.rfind("Model information", 0), 0u) << text;
    EXPECT_NE(text.find("Brisa and Corvo"), std::string::npos);
    EXPECT_TRUE(boxIds().empty());
}

class VehiclePageWithoutModelInformation : public VehiclePage {
protected:
    void adjustSample() override { std::filesystem::remove(sample.appDir / "ModelInfo_ENG.rtf"); }
    void beforePage() override { messages->answer(Answer::Ok); }
};

TEST_F(VehiclePageWithoutModelInformation, ReportsTheFileErrorOnceAndShowsNothing)
{
    const auto records = messages->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].text.find("ModelInfo_ENG.rtf"), std::string::npos) << records[0].text;
    EXPECT_TRUE(page->ModelInformation()->toPlainText().isEmpty());
}

// Model information read while the page is hidden reaches the edit by the time it shows, and a
// later reading that fails leaves nothing of it behind.
TEST_F(VehiclePage, ModelInformationReadWhileHiddenIsWhatTheEditShows)
{
    QTextEdit* edit = page->controls().itemAs<QTextEdit>(492);
    ASSERT_NE(edit, nullptr);
    auto writeInformation = [&](const char* rtf) {
        std::ofstream(sample.appDir / "ModelInfo_ENG.rtf", std::ios::binary | std::ios::trunc) << rtf;
    };
    struct Case {
        const char* name;
        bool lookFirst; // read through the page's accessor before the page shows
    };
    for (const Case& c : {Case{"shown by the page", false}, Case{"asked for while hidden", true}}) {
        SCOPED_TRACE(c.name);
        sheet->setActivePage(next);
        ASSERT_FALSE(edit->isVisible());
        writeInformation("{\\rtf1\\ansi Second reading\\par}");
        page->LoadModelInformation();
        if (c.lookFirst) {
            EXPECT_EQ(page->ModelInformation()->toPlainText().trimmed().toStdString(), "Second reading");
        }
        sheet->setActivePage(page);
        ASSERT_TRUE(edit->isVisible());
        EXPECT_EQ(edit->toPlainText().trimmed().toStdString(), "Second reading");
        writeInformation("{\\rtf1\\ansi First reading\\par}");
        page->LoadModelInformation(); // shown: at once
        EXPECT_EQ(edit->toPlainText().trimmed().toStdString(), "First reading");
    }

    sheet->setActivePage(next);
    writeInformation("{\\rtf1\\ansi Never shown\\par}");
    page->LoadModelInformation();
    std::filesystem::remove(sample.appDir / "ModelInfo_ENG.rtf");
    messages->answer(Answer::Ok);
    page->LoadModelInformation();
    sheet->setActivePage(page);
    EXPECT_TRUE(edit->toPlainText().isEmpty()) << edit->toPlainText().toStdString();
}

TEST_F(VehiclePageWithoutExchange, HidesTheVehicleKindRadios)
{
    for (int id : {427, 428, 429})
        EXPECT_TRUE(page->controls().item(id)->isHidden()) << id;
}

} // namespace
} // namespace kvo::ui
