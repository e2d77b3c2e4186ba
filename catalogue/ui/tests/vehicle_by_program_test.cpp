// A vehicle another program chooses, in this process on the small sample, in both editions: a host
// through the automation object's members or the value store's navigation keys. A section opened
// after such a choice shows the lines that applying the same vehicle on the vehicle page shows,
// whatever vehicle, vehicle kind or chassis number was applied before.
#include "catalogue_app_fixture.h"

#include "frame/app_automation.h"
#include "pages/content_page.h"
#include "pages/picklist_page.h"
#include "pages/vehicle_page.h"

#include "com/variant.h"
#include "core/kvo_value_store_client.h"
#include "core/model_map.h"
#include "core/pick_list.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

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
};

// The sequence: another vehicle applied, then "DalenR" 1994 and the service category 500
// (its hit is group 5 section 1, Brake disc) chosen by the host and navigated to. The section then
// shows the lines of Dalen 1994 applied on the vehicle page, through the same filters: the variant
// filter of the second edition and of exchange parts names the model, and a chassis number of the
// vehicle before does not stay with the new one.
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
        std::function<void()> navigate;
        bool firstEditionOnly;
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
         },
         false},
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
         },
         true},
    };
    for (const Before& before : befores) {
        for (const Host& host : hosts) {
            if ((before.firstEditionOnly || host.firstEditionOnly) && secondEdition())
                continue;
            SCOPED_TRACE(std::string(before.name) + ", then " + host.name);
            applyOnPage("Arvo", 1988, before.exchange, before.chassis);
            const std::size_t boxes = messages->records().size();
            host.navigate();
            EXPECT_EQ(doc->GetModelName(), "DalenR");
            EXPECT_EQ(doc->GetModelYear(), 1994);
            openHit(1);
            EXPECT_EQ(shownLineNumbers(), reference);
            EXPECT_EQ(filters(), referenceFilters);
            EXPECT_EQ(messages->records().size(), boxes);
        }
    }
}

std::string editionName(const ::testing::TestParamInfo<const char*>& program)
{
    return std::string(program.param).substr(0, 3);
}

INSTANTIATE_TEST_SUITE_P(Editions, VehicleByProgram, ::testing::Values("KVO.EXE", "YRN.EXE"), editionName);

} // namespace
} // namespace kvo::ui
