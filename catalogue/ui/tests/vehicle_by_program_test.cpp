// A vehicle another program chooses, in this process on the small sample, in both editions: a host
// through the automation object's members or the value store's navigation keys, and a sibling
// through the suite's hand-over. A section opened after such a choice shows the lines that applying
// the same vehicle on the vehicle page shows, whatever vehicle, vehicle kind or chassis number was
// applied before; a handed-over vehicle the edition cannot show is refused with one message and
// leaves the vehicle, its chassis number and filters, the vehicle page and the pick list as they
// were.
#include "catalogue_app_fixture.h"
#include "chassis_dialog_driver.h"

#include "frame/app_automation.h"
#include "framework/command_router.h"
#include "framework/template_dialog.h"
#include "pages/content_page.h"
#include "pages/picklist_page.h"
#include "pages/vehicle_page.h"

#include "com/variant.h"
#include "core/kvo_value_store_client.h"
#include "core/model_map.h"
#include "core/pick_list.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <set>

namespace kvo::ui {
namespace {

using testing::waitFor;
using vantor::com::Variant;
using vantor::messages::Answer;

class VehicleByProgram : public testing::CatalogueAppFixture, public ::testing::WithParamInterface<const char*> {
protected:
    const char* program() const override { return GetParam(); }
    bool secondEdition() const { return std::string(GetParam()) == "YRN.EXE"; }
    std::string edition() const { return secondEdition() ? "YRN" : "KVO"; }

    void SetUp() override
    {
        CatalogueAppFixture::SetUp();
        if (HasFatalFailure())
            return;
        app->GetValueStoreClient()->OnConnected(7);
        ASSERT_TRUE(waitFor([] { return !CPartsView::RegistrationPending(); }));
    }

    CPartsPageVehicle* vehiclePage() const { return view()->vehiclePage(); }
    QLineEdit* chassisEdit() const { return vehiclePage()->controls().itemAs<QLineEdit>(435); }
    static std::string selected(const QListWidget* list)
    {
        const auto items = list->selectedItems();
        return items.isEmpty() ? std::string() : items.first()->text().toStdString();
    }

    // A vehicle applied on the vehicle page as a dealer does: by its model and year, or by typing
    // its chassis number, which selects them; any vehicle applied before is reset (its chassis
    // number given up when the page asks).
    void applyOnPage(const std::string& model, int year, bool exchange, const std::string& chassis)
    {
        if (!doc->GetVin().empty())
            messages->answer(Answer::Yes);
        if (chassis.empty()) {
            applyVehicle(model, year, exchange);
            return;
        }
        view()->sheet()->setActivePage(vehiclePage());
        if (vehiclePage()->IsExchangeMode())
            vehiclePage()->controls().itemAs<QAbstractButton>(427)->click();
        chassisEdit()->setFocus();
        chassisEdit()->clear();
        QTest::keyClicks(chassisEdit(), QString::fromStdString(chassis));
        ASSERT_EQ(selected(vehiclePage()->ModelList()), model);
        ASSERT_EQ(selected(vehiclePage()->YearList()), FormatVinYear(year));
        vehiclePage()->controls().itemAs<QAbstractButton>(1065)->click();
        ASSERT_EQ(doc->GetModelName(), model);
        ASSERT_EQ(doc->GetVin(), chassis);
    }

    // The filters a section's lines pass through, of the document and of the catalogue.
    std::string filters() const
    {
        const CCatalogueDatabase* db = doc->GetCatalogueDatabase();
        const VehicleFilter& f = db->GetVehicleFilter();
        return "variant " + db->m_variant + " | exchange " + std::to_string(doc->IsExchangeCatalogue()) + " | vin " +
               doc->GetVin() + " | " + f.gearbox + "|" + f.bodyStyle + "|" + f.drive + "|" + f.market + "|" + f.engine +
               "|" +
               (f.chassisValid ? std::to_string(f.chassisYear) + "/" + std::to_string(f.chassisSerial) : "no chassis") +
               " | year " + std::to_string(f.modelYear);
    }
    std::set<int> shownLineNumbers() const
    {
        std::set<int> numbers;
        for (const CKVOTextline* line : shownLines())
            numbers.insert(line->m_lineNo);
        return numbers;
    }
    // The navigation's hit of the content page's tree opened as the user opens it: the section
    // chosen in the tree, then Show.
    void openHit(short section)
    {
        CPartsPageContent* content = view()->contentPage();
        ASSERT_TRUE(content->isActivePage());
        ASSERT_TRUE(content->SelectSectionByNumber(section));
        content->OnShowSection();
        ASSERT_EQ(view()->sheet()->activePage(), view()->illustrationPage());
    }
    // The items as the toolbar writes them when it switches to this program, and the hand-over
    // run to its end.
    void handOver(const std::vector<std::pair<std::string, std::string>>& items)
    {
        std::string list;
        for (const auto& [item, value] : items) {
            store->values["Wexo/Context/" + item] = Variant::fromBstr(value);
            list += (list.empty() ? "" : ",") + item;
        }
        store->values["Wexo/Context"] = Variant::fromBstr(list);
        store->values["Wexo/RequestedApp"] = Variant::fromBstr(edition());
        frame->ApplyContext(edition());
        bool ran = false;
        QMetaObject::invokeMethod(
            frame, [&ran] { ran = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(waitFor([&ran] { return ran; }));
    }
};

// Another vehicle applied, then "DalenR" 1994 chosen by a host with the service category 500 (its
// hit is group 5 section 1, Brake disc) and navigated to, or handed over by a sibling with that
// section. The section then shows the lines of Dalen 1994 applied on the vehicle page, through the
// same filters: the variant filter of the second edition names the model, one of exchange parts
// goes with them, and a chassis number of the vehicle before does not stay with the new one.
TEST_P(VehicleByProgram, AHostsVehicleShowsTheLinesOfTheSameVehicleAppliedOnThePage)
{
    applyOnPage("Dalen", 1994, false, "");
    showSection(5, 1);
    const std::set<int> reference = shownLineNumbers();
    const std::string referenceFilters = filters();
    ASSERT_GE(reference.size(), 20u);
    for (const CKVOTextline* line : shownLines())
        ASSERT_EQ(line->m_catalogue, 3);

    struct Before {
        const char* name;
        bool exchange;
        const char* chassis;
        bool firstEditionOnly;
    };
    const Before befores[] = {
        {"Arvo 1988", false, "", false},
        {"Arvo 1988 of the exchange parts", true, "", true},
        // J: 1988, "1": Arvo. Its chassis number rejects lines 4 (W1113851~) and 21 (V9876003~).
        {"Arvo 1988 by its chassis number", false, "J1000001", false},
    };
    struct Host {
        const char* name;
        std::function<void()> navigate; // ends on the illustration page of 5/1, or on the hit
        bool firstEditionOnly;
        const char* modelName; // the document's afterwards
    };
    CKVOValueStoreClient* client = app->GetValueStoreClient();
    const Host hosts[] = {
        {"automation",
         [this] {
             CAppAutomation automation(*app);
             EXPECT_TRUE(automation.SetModel("DalenR"));
             EXPECT_TRUE(automation.SetYear(1994));
             EXPECT_EQ(automation.SetServcat("500"), 1);
             EXPECT_TRUE(automation.Navigate());
             openHit(1);
         },
         false, "DalenR"},
        {"value store",
         [this, client] {
             store->values["NavServCat"] = Variant::fromBstr("500");
             for (const auto& [key, value] : {std::pair{"NavModel", "DalenR"}, std::pair{"NavYear", "1994"}}) {
                 store->values[key] = Variant::fromBstr(value);
                 client->OnValueChanged(key, Variant::fromBstr(value), 0);
             }
             EXPECT_EQ(store->text("HolvaneServCatHits"), "1");
             store->values["NavGotoSC"] = Variant::fromBstr("1");
             client->OnValueChanged("NavGotoSC", Variant::fromBstr("1"), 0);
             EXPECT_EQ(store->text("NavGotoSC"), "0");
             openHit(1);
         },
         true, "DalenR"},
        {"the suite's hand-over",
         [this] {
             handOver({{"Vehicle/Model", "DalenR"},
                       {"Vehicle/Year", "1994"},
                       {"Nav/KVOSection", "5"},
                       {"Nav/KVOPage", "0001"}});
         },
         false, "Dalen"},
    };
    for (const Before& before : befores) {
        for (const Host& host : hosts) {
            if ((before.firstEditionOnly || host.firstEditionOnly) && secondEdition())
                continue;
            SCOPED_TRACE(std::string(before.name) + ", then " + host.name);
            applyOnPage("Arvo", 1988, before.exchange, before.chassis);
            const std::size_t boxes = messages->records().size();
            host.navigate();
            EXPECT_EQ(doc->GetModelName(), host.modelName);
            EXPECT_EQ(doc->GetModelYear(), 1994);
            EXPECT_EQ(view()->sheet()->activePage(), view()->illustrationPage());
            EXPECT_EQ(shownLineNumbers(), reference);
            EXPECT_EQ(filters(), referenceFilters);
            EXPECT_EQ(messages->records().size(), boxes);
        }
    }
}

// A sibling hands over a vehicle the edition does not hold, with that car's full chassis number:
// the second edition lists no Brisa (Q10); Dalen, the first edition's name of "DalenR", starts in
// 1992; no model is known as "Zeta". One message names it; the vehicle applied before keeps its
// chassis number and filters, the page shows that vehicle and number (so Apply gives it again, not
// the other car's number), the pick list keeps its line, and the edition takes its own vehicle and
// place out of the suite's context. A vehicle the edition holds replaces the applied one with
// nothing of that one's chassis number.
TEST_P(VehicleByProgram, AHandedOverVehicleTheEditionCannotShowChangesNothingAndIsToldOnce)
{
    struct Applied {
        const char* model;
        int year;
        bool exchange;
        const char* chassis;
        short section; // of group 5, shown
    };
    // R: 1994, "2": Dalen; "3" of 2003: Corvo (Q20).
    const Applied dalen{"Dalen", 1994, false, "R2000001", 1}, corvo{"Corvo (Q20)", 2003, false, "33000001", 1},
        exchangeArvo{"Arvo", 1988, true, "", 2};
    struct Case {
        Applied applied;
        const char* model;
        const char* year;
        const char* vin;
        const char* refused; // the vehicle the message names; "" when it is taken
    };
    const std::vector<Case> cases =
        secondEdition()
            ? std::vector<Case>{{dalen, "Brisa", "1999", "XT9BR1120X7512345", "Brisa (Q10) of the model year 1999"},
                                {dalen, "Zeta", "1994", "XT9ZT1120R7700001", "Zeta of the model year 1994"},
                                {dalen, "DalenJ", "1990", "", ""}}
            : std::vector<Case>{{corvo, "DalenR", "1988", "XT9DR3120J2000001", "Dalen of the model year 1988"},
                                {exchangeArvo, "DalenR", "1988", "", "Dalen of the model year 1988"},
                                {corvo, "Zeta", "2003", "XT9ZT1120X7700001", "Zeta of the model year 2003"},
                                {corvo, "DalenJ", "1990", "", ""}};
    const std::string contextKey = edition() + "/Context/";
    const auto state = [this] {
        std::string out = std::to_string(doc->GetModel()) + " " + doc->GetModelName() + " " +
                          std::to_string(doc->GetModelYear()) + " | " + doc->FormatVehicleSettings() + " | " +
                          filters() + " | picked " + std::to_string(app->GetPickList().GetCount()) + " shown " +
                          std::to_string(view()->pickListPage()->List()->Model().rowCount());
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.applied.model) + ", then " + c.model + " " + c.year);
        app->GetPickList().Clear();
        view()->pickListPage()->RefreshList();
        const std::string model = c.applied.model, chassis = c.applied.chassis;
        const int year = c.applied.year;
        applyOnPage(model, year, c.applied.exchange, chassis);
        showSection(5, c.applied.section);
        pick({"9746686"}, 1, 5, 1);
        const std::string before = state();
        const std::size_t boxes = messages->records().size();

        std::vector<std::pair<std::string, std::string>> items = {{"Vehicle/Model", c.model}, {"Vehicle/Year", c.year}};
        if (*c.vin != 0)
            items.emplace_back("Vehicle/VIN", c.vin);
        if (*c.refused != 0)
            messages->answer(Answer::Ok);
        handOver(items);

        const std::vector<std::string> texts = messages->boxTexts();
        const std::vector<std::string> shown(texts.begin() + static_cast<std::ptrdiff_t>(boxes), texts.end());
        if (*c.refused == 0) {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(doc->GetModelYear(), 1990);
            EXPECT_EQ(doc->GetVin(), "");
            EXPECT_FALSE(doc->GetCatalogueDatabase()->GetVehicleFilter().chassisValid);
            EXPECT_EQ(chassisEdit()->text().toStdString(), "");
            EXPECT_EQ(store->text(contextKey + "Vehicle/Model"), "Dalen J");
            continue;
        }
        EXPECT_EQ(shown, (std::vector<std::string>{"This catalogue does not hold the vehicle handed over, " +
                                                   std::string(c.refused) + ". The vehicle shown stays as it was."}));
        EXPECT_EQ(state(), before);
        EXPECT_EQ(doc->GetSection(), c.applied.section);
        EXPECT_EQ(vehiclePage()->IsExchangeMode(), c.applied.exchange);
        EXPECT_EQ(selected(vehiclePage()->ModelList()), model);
        EXPECT_EQ(selected(vehiclePage()->YearList()), FormatVinYear(year));
        EXPECT_EQ(chassisEdit()->text().toStdString(), chassis);
        for (const char* item : {"Vehicle/Model", "Vehicle/Year", "Vehicle/VIN", "Nav/KVOSection", "Nav/KVOPage"})
            EXPECT_EQ(store->text(contextKey + item), "<none>") << item;

        // Apply then gives the vehicle shown with its own number.
        app->GetPickList().Clear();
        view()->pickListPage()->RefreshList();
        view()->sheet()->setActivePage(vehiclePage());
        if (!chassis.empty())
            messages->answer(Answer::Yes);
        vehiclePage()->controls().itemAs<QAbstractButton>(1065)->click();
        EXPECT_EQ(doc->GetModelName(), model);
        EXPECT_EQ(doc->GetModelYear(), year);
        EXPECT_EQ(doc->IsExchangeCatalogue(), c.applied.exchange);
        EXPECT_EQ(doc->GetVin(), chassis);
        EXPECT_EQ(doc->GetGearboxCode(), 0);
        EXPECT_EQ(doc->GetEngineCode(), "");
    }
}

// A sibling hands over a place alone, a section or a part number, in the vehicle shown: the vehicle
// stays, whatever name a host chose it by ("DalenR" and "ArvoJ" begin no entry of the model list),
// and an exchange-part vehicle stays one. The place shows the lines it shows when the same vehicle
// is applied on the vehicle page, and no message comes.
TEST_P(VehicleByProgram, APlaceHandedOverIsShownInTheVehicleShown)
{
    struct Case {
        const char* name;
        const char* model; // on the vehicle page
        int year;
        bool exchange;
        const char* hostName; // chosen by a host through the automation object; "" on the page
        std::vector<std::pair<std::string, std::string>> items;
        short section; // of group 5, shown afterwards
        bool firstEditionOnly;
    };
    const std::vector<Case> cases = {
        {"DalenR of a host, a section",
         "Dalen",
         1994,
         false,
         "DalenR",
         {{"Nav/KVOSection", "5"}, {"Nav/KVOPage", "0001"}},
         1,
         false},
        {"ArvoJ of a host, a section",
         "Arvo",
         1988,
         false,
         "ArvoJ",
         {{"Nav/KVOSection", "5"}, {"Nav/KVOPage", "0002"}},
         2,
         false},
        // 5866577 is line 7 of Dalen's group 5 section 1, the only line of that part number.
        {"DalenR of a host, a part number", "Dalen", 1994, false, "DalenR", {{"Nav/PartNum", "5866577"}}, 1, true},
        {"an exchange-part Arvo, a section",
         "Arvo",
         1988,
         true,
         "",
         {{"Nav/KVOSection", "5"}, {"Nav/KVOPage", "0002"}},
         2,
         true},
    };
    for (const Case& c : cases) {
        if (c.firstEditionOnly && secondEdition())
            continue;
        SCOPED_TRACE(c.name);
        applyOnPage(c.model, c.year, c.exchange, "");
        showSection(5, c.section);
        const std::set<int> reference = shownLineNumbers();
        const std::string referenceFilters = filters();
        ASSERT_FALSE(reference.empty());

        if (*c.hostName != 0) {
            applyOnPage("Dalen J", 1990, false, "");
            CAppAutomation automation(*app);
            EXPECT_TRUE(automation.SetModel(c.hostName));
            EXPECT_TRUE(automation.SetYear(static_cast<std::int16_t>(c.year)));
            EXPECT_EQ(automation.SetServcat("100"), 1);
            EXPECT_TRUE(automation.Navigate());
        } else {
            view()->sheet()->setActivePage(vehiclePage());
        }
        const std::size_t boxes = messages->records().size();
        handOver(c.items);
        EXPECT_EQ(messages->records().size(), boxes);
        EXPECT_EQ(doc->GetModelYear(), c.year);
        EXPECT_EQ(doc->IsExchangeCatalogue(), c.exchange);
        EXPECT_EQ(vehiclePage()->IsExchangeMode(), c.exchange);
        EXPECT_EQ(selected(vehiclePage()->ModelList()), c.model);
        EXPECT_EQ(doc->GetSection(), c.section);
        EXPECT_EQ(view()->sheet()->activePage(), view()->illustrationPage());
        EXPECT_EQ(shownLineNumbers(), reference);
        EXPECT_EQ(filters(), referenceFilters);
        EXPECT_EQ(store->text(edition() + "/Context/Vehicle/Year"), std::to_string(c.year));
    }
}

// After a hand-over the vehicle page's chassis field shows the number the document holds, its last
// eight characters or none, so that Apply stores that number with the vehicle: going to the place
// handed over resets the vehicle, the same one too, and a field still holding the number of the
// vehicle applied before would give it to the one handed over. Blanks around a number handed over
// are no part of it: Apply then filters by R2000099 (1994, serial 99), not by "2000099 " (2002).
TEST_P(VehicleByProgram, AfterAHandOverTheChassisFieldHoldsTheNumberTaken)
{
    struct Case {
        const char* name;
        const char* appliedModel;
        int appliedYear;
        const char* appliedChassis;
        const char* vin;  // handed over with DalenR 1994; "" for none
        const char* held; // the document's number afterwards
        const char* field;
    };
    // R: 1994, "2": Dalen; J: 1988, "1": Arvo.
    const Case cases[] = {
        {"the same vehicle without a number", "Dalen", 1994, "R2000001", "", "", ""},
        {"the same vehicle with a short number", "Dalen", 1994, "R2000001", "R2000099", "R2000099", "R2000099"},
        {"the same vehicle with a whole number", "Dalen", 1994, "R2000001", "XT9DR3120R2000099", "XT9DR3120R2000099",
         "R2000099"},
        {"a whole number with a blank after it", "Dalen", 1994, "R2000001", "XT9DR3120R2000099 ", "XT9DR3120R2000099",
         "R2000099"},
        {"a short number between blanks", "Arvo", 1988, "J1000001", "  R2000099 ", "R2000099", "R2000099"},
        {"another vehicle without a number", "Arvo", 1988, "J1000001", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        applyOnPage(c.appliedModel, c.appliedYear, false, c.appliedChassis);
        std::vector<std::pair<std::string, std::string>> items = {{"Vehicle/Model", "DalenR"},
                                                                  {"Vehicle/Year", "1994"}};
        if (*c.vin != 0)
            items.emplace_back("Vehicle/VIN", c.vin);
        const std::size_t boxes = messages->records().size();
        handOver(items);
        EXPECT_EQ(messages->records().size(), boxes);
        EXPECT_EQ(doc->GetModelName(), "Dalen");
        EXPECT_EQ(doc->GetVin(), c.held);
        EXPECT_EQ(chassisEdit()->text().toStdString(), c.field);

        view()->sheet()->setActivePage(vehiclePage());
        if (*c.held != 0)
            messages->answer(Answer::Yes); // the number and its filters give way to the field's
        vehiclePage()->controls().itemAs<QAbstractButton>(1065)->click();
        EXPECT_EQ(doc->GetModelName(), "Dalen");
        EXPECT_EQ(doc->GetModelYear(), 1994);
        EXPECT_EQ(doc->GetVin(), c.field);
        const VehicleFilter& filter = doc->GetCatalogueDatabase()->GetVehicleFilter();
        EXPECT_EQ(filter.chassisValid, *c.field != 0);
        if (*c.field != 0) {
            EXPECT_EQ(filter.chassisYear, 1994);
            EXPECT_EQ(filter.chassisDigit, 2);
            EXPECT_EQ(filter.chassisSerial, 99);
        }
    }
}

// Dalen 1994 applied with R2000001, then handed over again with "XT9DR3120RÄ00001" (16 characters
// in 17 bytes) and a section, or a part number found in the vehicle: no decoding reads that number,
// so the lines are filtered by no chassis number at all, neither by a year, model digit and serial
// read out of it nor by R2000001 of the car before.
TEST_P(VehicleByProgram, AHandedOverNumberNoDecodingReadsSetsNoChassisFilter)
{
    const std::string unreadable = "XT9DR3120R\xc3\x84"
                                   "00001";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> place;
        bool firstEditionOnly;
    };
    // 5866577 is line 7 of Dalen's group 5 section 1.
    const Case cases[] = {
        {"a section", {{"Nav/KVOSection", "5"}, {"Nav/KVOPage", "0001"}}, false},
        {"a part number", {{"Nav/PartNum", "5866577"}}, true},
    };
    for (const Case& c : cases) {
        if (c.firstEditionOnly && secondEdition())
            continue;
        SCOPED_TRACE(c.name);
        applyOnPage("Dalen", 1994, false, "R2000001");
        ASSERT_TRUE(doc->GetCatalogueDatabase()->GetVehicleFilter().chassisValid);
        std::vector<std::pair<std::string, std::string>> items = {
            {"Vehicle/Model", "DalenR"}, {"Vehicle/Year", "1994"}, {"Vehicle/VIN", unreadable}};
        items.insert(items.end(), c.place.begin(), c.place.end());
        const std::size_t boxes = messages->records().size();
        handOver(items);
        EXPECT_EQ(messages->records().size(), boxes);
        EXPECT_EQ(doc->GetModelName(), "Dalen");
        EXPECT_EQ(doc->GetModelYear(), 1994);
        EXPECT_EQ(doc->GetSection(), 1);
        EXPECT_EQ(doc->GetVin(), unreadable);
        EXPECT_FALSE(doc->GetCatalogueDatabase()->GetVehicleFilter().chassisValid);
    }
}

// A sibling hands over the vehicle applied, with another car's chassis number, and a part number
// found in it or its section. Going to the section resets the vehicle first, the part number keeps
// it: either way the number handed over takes the place of the applied one and of that car's
// filters, and the same lines show. No decoding reads a short number, so it sets no chassis filter;
// the decoder does not know the whole numbers handed over, which set the chassis filter alone. The
// full number applied is the one the sample's decoder knows (gearbox M46, engine B200F); 5866577 is
// line 7 of Dalen's group 5 section 1, of the first edition.
TEST_P(VehicleByProgram, ANumberHandedOverForTheAppliedVehicleReplacesItsNumberAndFilters)
{
    if (secondEdition())
        GTEST_SKIP() << "the second edition searches part numbers among its accessories";
    struct Case {
        const char* name;
        int year; // of Dalen
        const char* applied;
        const char* handed;
        int serial; // of the chassis filter afterwards; -1 none
    };
    const Case cases[] = {
        {"a short number over a typed one", 1994, "R2000001", "R2000099", -1},
        {"a short number over a full one", 1996, "XT9DR3120T2043210", "T2043299", -1},
        {"a full number over a full one", 1996, "XT9DR3120T2043210", "XT9DR3120T2043299", 43299},
    };
    const auto applyDalen = [this](const Case& c) {
        applyOnPage("Arvo", 1990, false, ""); // another model: the field holds no number then
        if (std::string(c.applied).size() == 8) {
            applyOnPage("Dalen", c.year, false, c.applied);
        } else {
            applyOnPage("Dalen", c.year, false, "");
            testing::runChassisDialog(*view(), std::string(c.applied).substr(0, 9), std::string(c.applied).substr(9),
                                      true);
            ASSERT_EQ(doc->GetGearboxName(), "M46");
        }
        ASSERT_EQ(doc->GetVin(), c.applied);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string byPartNumber[3], bySection[3];
        for (const bool partNumber : {true, false}) {
            applyDalen(c);
            std::vector<std::pair<std::string, std::string>> items = {
                {"Vehicle/Model", "DalenR"}, {"Vehicle/Year", std::to_string(c.year)}, {"Vehicle/VIN", c.handed}};
            if (partNumber)
                items.emplace_back("Nav/PartNum", "5866577");
            else
                items.insert(items.end(), {{"Nav/KVOSection", "5"}, {"Nav/KVOPage", "0001"}});
            const std::size_t boxes = messages->records().size();
            handOver(items);
            EXPECT_EQ(messages->records().size(), boxes);
            ASSERT_EQ(doc->GetModelName(), "Dalen");
            ASSERT_EQ(doc->GetSection(), 1);
            EXPECT_EQ(doc->GetVin(), c.handed);
            EXPECT_EQ(doc->GetGearboxCode(), 0);
            EXPECT_EQ(doc->GetEngineCode(), "");
            EXPECT_EQ(doc->GetBodyStyles(), 0);
            const VehicleFilter& filter = doc->GetCatalogueDatabase()->GetVehicleFilter();
            EXPECT_EQ(filter.chassisValid, c.serial >= 0);
            if (c.serial >= 0) {
                EXPECT_EQ(filter.chassisSerial, c.serial);
            }
            EXPECT_EQ(chassisEdit()->text().toStdString(),
                      std::string(c.handed).substr(std::string(c.handed).size() - 8));
            std::string lines;
            for (const int line : shownLineNumbers())
                lines += std::to_string(line) + " ";
            std::string* got = partNumber ? byPartNumber : bySection;
            got[0] = doc->FormatVehicleSettings();
            got[1] = filters();
            got[2] = lines;
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(byPartNumber[i], bySection[i]);
    }
}

// Dalen 1994 applied by typing R2000001 on the vehicle page; then the chassis-number dialog or a
// sibling's hand-over gives Dalen 1996 with its number T2043210, which the page's field shows. The
// user then chooses the year R - 1994 on the page and gives up that number when asked: the number
// goes from the field, and Apply gives Dalen 1994 without a chassis number, not with the 1996 one.
// (The year chosen is the row R2000001 once chose, which must not bring a number back with it.)
TEST_P(VehicleByProgram, ANumberAnotherWayGaveGoesWhenTheUserChoosesAnotherYear)
{
    struct Way {
        const char* name;
        std::function<void()> giveNumber;
    };
    const Way ways[] = {
        {"the dialog",
         [this] {
             messages->answer(Answer::Ok);  // the decoder does not know R2000001, decoded at the opening
             messages->answer(Answer::Yes); // apply the decoded vehicle
             testing::runChassisDialog(*view(), "XT9DR3120", "T2043210", true);
         }},
        {"a hand-over",
         [this] {
             handOver({{"Vehicle/Model", "DalenR"},
                       {"Vehicle/Year", "1996"},
                       {"Vehicle/VIN", "XT9DR3120T2043210"},
                       {"Nav/KVOSection", "5"}});
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        applyOnPage("Dalen", 1994, false, "R2000001");
        way.giveNumber();
        ASSERT_EQ(doc->GetModelYear(), 1996);
        ASSERT_EQ(doc->GetVin(), "XT9DR3120T2043210");
        view()->sheet()->setActivePage(vehiclePage());
        ASSERT_EQ(chassisEdit()->text().toStdString(), "T2043210");

        messages->answer(Answer::Yes); // give up the chassis number
        const auto years = vehiclePage()->YearList()->findItems("R - 1994", Qt::MatchExactly);
        ASSERT_EQ(years.size(), 1);
        vehiclePage()->YearList()->setCurrentItem(years.first());
        EXPECT_EQ(chassisEdit()->text().toStdString(), "");
        vehiclePage()->controls().itemAs<QAbstractButton>(1065)->click();
        EXPECT_EQ(doc->GetModelName(), "Dalen");
        EXPECT_EQ(doc->GetModelYear(), 1994);
        EXPECT_EQ(doc->GetVin(), "");
        EXPECT_FALSE(doc->GetCatalogueDatabase()->GetVehicleFilter().chassisValid);
    }
}

// A sibling hands over a vehicle while the chassis-number dialog is open over the window: the dialog
// works on the vehicle shown and sets its number and filters on OK, so the hand-over waits until it
// is closed. The vehicle handed over then comes with its own number and filters, not with those the
// dialog left for the vehicle before.
TEST_P(VehicleByProgram, AHandOverWaitsForAnOpenDialogToClose)
{
    applyOnPage("Arvo", 1988, false, "");
    std::string vehicleWhileOpen;
    bool closed = false;
    QTimer::singleShot(0, frame, [&] {
        handOver({{"Vehicle/Model", "DalenR"}, {"Vehicle/Year", "1994"}, {"Vehicle/VIN", "XT9DR3120R2000001"}});
        vehicleWhileOpen = doc->GetModelName() + " " + std::to_string(doc->GetModelYear());
        auto* dialog = qobject_cast<TemplateDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        closed = true;
        dialog->controls().itemAs<QAbstractButton>(IDOK)->click();
    });
    view()->commands()->run(32776);
    ASSERT_TRUE(closed);
    EXPECT_EQ(vehicleWhileOpen, "Arvo 1988");
    ASSERT_TRUE(waitFor([this] { return doc->GetModelYear() == 1994; }));
    EXPECT_EQ(doc->GetModelName(), "Dalen");
    EXPECT_EQ(doc->GetVin(), "XT9DR3120R2000001");
    const VehicleFilter& filter = doc->GetCatalogueDatabase()->GetVehicleFilter();
    ASSERT_TRUE(filter.chassisValid);
    EXPECT_EQ(filter.chassisYear, 1994);
    EXPECT_EQ(filter.chassisSerial, 1);
    EXPECT_EQ(chassisEdit()->text().toStdString(), "R2000001");
    EXPECT_EQ(store->text(edition() + "/Context/Vehicle/VIN"), "XT9DR3120R2000001");
}

std::string editionName(const ::testing::TestParamInfo<const char*>& program)
{
    return std::string(program.param).substr(0, 3);
}

INSTANTIATE_TEST_SUITE_P(Editions, VehicleByProgram, ::testing::Values("KVO.EXE", "YRN.EXE"), editionName);

} // namespace
} // namespace kvo::ui
