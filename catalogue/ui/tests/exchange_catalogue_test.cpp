// The first edition's exchange mode on the small sample, as a dealer walks it: the vehicle page
// turned to exchange parts, a model and year applied, a section opened. The catalogue then filters
// the model's lines by the model's name, which each line of an exchange-part model carries (before
// its variant words), so a section shows the lines the same vehicle shows in vehicle mode.
#include "catalogue_app_fixture.h"

#include "pages/vehicle_page.h"

#include <set>
#include <utility>

namespace kvo::ui {
namespace {

using ExchangeCatalogue = testing::CatalogueAppFixture;

// Line numbers of the illustration page's part list.
std::set<int> lineNumbers(const std::vector<const CKVOTextline*>& lines)
{
    std::set<int> numbers;
    for (const CKVOTextline* line : lines)
        numbers.insert(line->m_lineNo);
    return numbers;
}

// A section of each exchange-part model, among them Arvo 1988's group 5 section 2 (the section
// without a first heading), each shown by the sample's drive and market.
TEST_F(ExchangeCatalogue, AnExchangeModelsSectionShowsTheLinesOfItsVehicle)
{
    struct Case {
        const char* model;
        int year;
        short catalogue, group, section;
    } cases[] = {
        {"Arvo", 1988, 1, 5, 2},
        {"Arvo", 1990, 1, 5, 3},
        {"Dalen J", 1990, 2, 5, 1},
        {"Dalen", 1994, 3, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.year));
        applyVehicle(c.model, c.year, false);
        ASSERT_EQ(doc->GetModel(), c.catalogue);
        EXPECT_EQ(doc->GetCatalogueDatabase()->m_variant, "");
        showSection(c.group, c.section);
        const std::set<int> vehicleLines = lineNumbers(shownLines());
        EXPECT_GE(vehicleLines.size(), 20u);

        applyVehicle(c.model, c.year, true);
        ASSERT_EQ(doc->GetModel(), c.catalogue);
        EXPECT_EQ(doc->GetCatalogueDatabase()->m_variant, c.model);
        showSection(c.group, c.section);
        const auto lines = shownLines();
        EXPECT_EQ(lineNumbers(lines), vehicleLines);
        for (const CKVOTextline* line : lines) {
            EXPECT_EQ(line->m_catalogue, c.catalogue);
            EXPECT_NE(line->m_model.find(c.model), std::string::npos) << line->m_lineNo << " " << line->m_model;
        }
        EXPECT_TRUE(messages->records().empty());
    }
}

} // namespace
} // namespace kvo::ui
