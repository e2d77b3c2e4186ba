// The second edition (YRN.EXE) on the small sample, through its own pages as a dealer walks them:
// a vehicle chosen on the vehicle page shows its part lines (the edition filters them by the
// model's name), a part-number hit in the accessories catalogue 5, which the vehicle page does
// not list, opens that catalogue's section whether a vehicle is applied or not, and a vehicle
// handed over that the edition does not list leaves it publishing no vehicle.
#include "catalogue_app_fixture.h"

#include "framework/control_helpers.h"
#include "lists/list_ctrl.h"
#include "lists/part_tree_ctrl.h"
#include "pages/content_page.h"
#include "pages/illustration_page.h"
#include "pages/search_page.h"
#include "pages/vehicle_page.h"

#include "core/model_map.h"
#include "core/textline.h"
#include "com/variant.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QTreeWidget>

namespace kvo::ui {
namespace {

class SecondEdition : public testing::CatalogueAppFixture {
protected:
    const char* program() const override { return "YRN.EXE"; }
};

// Lines of the vehicle's own catalogue, each naming the model (the second edition's filter lets
// no other line of a position through). The sections are ones the sample's left-hand drive and
// European market leave shown.
TEST_F(SecondEdition, AVehicleChosenOnTheVehiclePageShowsItsLines)
{
    struct Case {
        const char* model;
        int year;
        short catalogue, group, section;
    } cases[] = {
        {"Arvo", 1988, 1, 5, 3},
        {"Dalen", 1994, 3, 2, 1},
        {"Dalen J", 1990, 2, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        applyVehicle(c.model, c.year);
        ASSERT_EQ(doc->GetModel(), c.catalogue);
        showSection(c.group, c.section);
        const auto lines = shownLines();
        EXPECT_GE(lines.size(), 20u);
        for (const CKVOTextline* line : lines) {
            EXPECT_EQ(line->m_catalogue, c.catalogue);
            EXPECT_EQ(line->m_model.rfind(c.model, 0), 0u) << line->m_lineNo << " " << line->m_model;
        }
        EXPECT_TRUE(messages->records().empty());
    }
}

// A part-number hit in catalogue 5 opens catalogue 5's section on the illustration page with its
// line chosen, with a vehicle of another catalogue applied (which the hit's catalogue replaces) as
// without one. A question about the filter comes only for a line the filter hides: 6426472 (5/5/1
// line 7) has no option codes and a year row up to 2004; 1946022 (5/5/1 line 2) is for the markets
// 02, 03 and 05, not the sample's European 01, and shows once the filter is switched off.
TEST_F(SecondEdition, AnAccessoriesHitOpensItsOwnCatalogueWhateverTheVehicle)
{
    struct Case {
        const char* partNo;
        int lineNo;
        std::vector<std::uint32_t> boxes;
    } cases[] = {
        {"6426472", 7, {}},
        {"1946022", 2, {1358}},
    };
    for (const Case& c : cases) {
        for (const bool withVehicle : {true, false}) {
            SCOPED_TRACE(std::string(c.partNo) + (withVehicle ? ", Dalen 1994 applied" : ", no vehicle"));
            frame->SetVehicleFilter(true);
            if (withVehicle)
                applyVehicle("Dalen", 1994);
            else
                doc->ResetVehicle();
            const std::size_t before = messages->records().size();
            CPartsPageSearch* search = view()->searchPage();
            view()->sheet()->setActivePage(search);
            ASSERT_TRUE(search->SearchFor(kSearchPartNumber, c.partNo));
            CPartTreeCtrl* results = search->Results();
            int hit = -1;
            for (int i = 0; i < results->Model().rowCount() && hit < 0; ++i) {
                const CKVOTextline* line = results->Line(i);
                if (line && !line->IsHeading && line->m_lineNo == c.lineNo)
                    hit = i;
            }
            ASSERT_GE(hit, 0);
            results->SetCurSel(hit);
            if (!c.boxes.empty())
                messages->answer(vantor::messages::Answer::Yes);
            search->GoToHit();

            std::vector<std::uint32_t> boxes;
            for (std::size_t i = before; i < messages->records().size(); ++i)
                boxes.push_back(messages->records()[i].stringId.value_or(0));
            EXPECT_EQ(boxes, c.boxes);
            EXPECT_EQ(doc->GetModel(), 5);
            EXPECT_EQ(doc->GetModelName(), "ACCE. Accessories");
            EXPECT_EQ(view()->contentPage()->GetGroupNumber(), 5);
            EXPECT_EQ(view()->contentPage()->GetSelectedSection(), 1);
            EXPECT_EQ(view()->sheet()->activePage(), view()->illustrationPage());
            CPartsPageIllustration* page = view()->illustrationPage();
            const int current = page->PartList()->GetCurrentIndex();
            ASSERT_GE(current, 0);
            ASSERT_NE(page->Line(current), nullptr);
            EXPECT_EQ(page->Line(current)->m_catalogue, 5);
            EXPECT_EQ(page->Line(current)->m_lineNo, c.lineNo);
            EXPECT_EQ(page->Line(current)->m_partNo, c.partNo);
            // The vehicle page shows none of its vehicles rather than the one applied before.
            EXPECT_EQ(ListGetCurSel(view()->vehiclePage()->ModelList()), -1);
        }
    }
}

// The suite's hand-over as the toolbar writes it, then the program's own context items: a vehicle
// the edition lists is taken and published; one it does not list (Brisa (Q10) is not among the
// second edition's models) is refused with a message and leaves the vehicle shown, but none in the
// context, so that the program switched to next is not handed the vehicle shown in place of the
// one it handed over.
TEST_F(SecondEdition, AHandedOverVehicleItCannotShowLeavesNoVehicleInTheContext)
{
    app->GetValueStoreClient()->OnConnected(7);
    ASSERT_TRUE(testing::waitFor([] { return !CPartsView::RegistrationPending(); }));
    const auto text = [this](const std::string& key) {
        const auto found = store->values.find(key);
        return found == store->values.end() ? std::string("(none)") : vantor::com::toText(found->second);
    };
    const auto handOver = [this](const std::string& model, const std::string& year) {
        store->values["Wexo/Context/Vehicle/Model"] = vantor::com::Variant::fromBstr(model);
        store->values["Wexo/Context/Vehicle/Year"] = vantor::com::Variant::fromBstr(year);
        store->values["Wexo/Context"] = vantor::com::Variant::fromBstr("Vehicle/Model,Vehicle/Year");
        frame->ApplyContext("YRN");
        QCoreApplication::processEvents();
    };
    applyVehicle("Dalen", 1997);
    ASSERT_EQ(text("YRN/Context/Vehicle/Model"), "Dalen");

    handOver("DalenJ", "1990"); // the model map's other name of "Dalen J"
    ASSERT_TRUE(testing::waitFor([this] { return doc->GetModelName() == "Dalen J"; }));
    EXPECT_EQ(doc->GetModelYear(), 1990);
    EXPECT_EQ(text("YRN/Context/Vehicle/Model"), "Dalen J");
    EXPECT_EQ(text("YRN/Context/Vehicle/Year"), "1990");

    messages->answer(vantor::messages::Answer::Ok);
    handOver("Brisa", "1999");
    ASSERT_TRUE(testing::waitFor([this] { return !messages->records().empty(); }));
    EXPECT_EQ(messages->records().back().stringId, 1485u);
    EXPECT_EQ(doc->GetModelName(), "Dalen J");
    EXPECT_EQ(doc->GetModelYear(), 1990);
    EXPECT_EQ(text("YRN/Context/Vehicle/Model"), "(none)");
    EXPECT_EQ(text("YRN/Context/Vehicle/Year"), "(none)");
    EXPECT_EQ(text("YRN/Context").find("Vehicle/"), std::string::npos) << text("YRN/Context");
}

} // namespace
} // namespace kvo::ui
