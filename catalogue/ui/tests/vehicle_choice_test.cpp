// The vehicle a dealer chooses, in this process on the small sample: the model year the search and
// administration pages preset for an applied vehicle.
#include "catalogue_app_fixture.h"

#include "pages/admin_page.h"
#include "pages/search_page.h"
#include "pages/vehicle_page.h"

#include "core/model_map.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>

namespace kvo::ui {
namespace {

// --- The year the search and administration pages preset ---

// After a vehicle is applied, both pages open on its model and year, chosen by the year's number:
// "A" stands for 1980 and 2010, and every year after 2010 is written with "-".
class PresetYear : public testing::CatalogueAppFixture {};

TEST_F(PresetYear, TheSearchAndAdministrationPagesPresetTheAppliedYear)
{
    struct Case {
        const char* model;
        int year;
        const char* shown;
    } cases[] = {
        {"Arvo", 1985, "F - 1985"},
        {"Corvo (Q20)", 2010, "A - 2010"},
        {"Corvo (Q20)", 2015, "- - 2015"},
        {"Corvo (Q20)", 2011, "- - 2011"},
    };
    CPartsView* v = view();
    CPartsPageVehicle* page = v->vehiclePage();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year));
        v->sheet()->setActivePage(page);
        page->SetChangeConfirmed(true);
        for (auto [list, text] :
             {std::pair{page->ModelList(), std::string(c.model)}, std::pair{page->YearList(), FormatVinYear(c.year)}}) {
            const auto found = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << text;
            list->setCurrentItem(found.first());
        }
        page->controls().itemAs<QAbstractButton>(1065)->click();
        ASSERT_EQ(doc->GetModelYear(), c.year);
        for (CKVOPage* shown : {static_cast<CKVOPage*>(v->searchPage()), static_cast<CKVOPage*>(v->adminPage())}) {
            ASSERT_TRUE(v->sheet()->setActivePage(shown));
            EXPECT_EQ(shown->controls().itemAs<QComboBox>(1054)->currentText().toStdString(), c.model);
            EXPECT_EQ(shown->controls().itemAs<QComboBox>(1055)->currentText().toStdString(), c.shown);
        }
    }
    EXPECT_TRUE(messages->records().empty());
}

} // namespace
} // namespace kvo::ui
