// Opening a pick-list file refreshes its lines from the open catalogue.
#include "catalogue_fixture.h"
#include "fake_value_store.h"

#include "core/catalogue_database.h"
#include "core/kvo_value_store_client.h"
#include "core/pick_list.h"
#include "core/pick_list_file.h"

#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

namespace kvo {
namespace {

// The language argument OpenCatalogue receives for the sample catalogue.
constexpr int kEnglish = 2;

// Fills every field with values the fixture catalogue does not hold, so each field shows whether
// it came from the catalogue or from the file.
CKVOTextline savedLine(const std::string& partNo)
{
    CKVOTextline line;
    line.m_catalogue = 7;
    line.m_group = 1;
    line.m_groupName = "F1";
    line.m_section = 1;
    line.m_lineNo = 6;
    line.m_position = "x";
    line.m_partNo = partNo;
    line.m_quantity = "9";
    line.m_dots = "";
    line.m_description = "text when saved";
    line.m_usage = "usage when saved";
    line.m_supplDesc = "dealer's remark";
    line.m_allNotes = "notes when saved";
    line.m_orderQuantity = 3;
    return line;
}

TEST(PickListFileWithCatalogue, OpenReloadsKnownLinesAndKeepsTheOthersAsSaved)
{
    // Installs the sample catalogue and adds the fixture catalogue to it before it is opened.
    const auto sample = vantor::testing::installSmallSample();
    kvo::testing::AddFixtureCatalogue(sample.catalogueFile);
    CCatalogueDatabase catalogue;
    ASSERT_TRUE(catalogue.OpenCatalogue(sample.catalogueFile.string(), kEnglish));

    auto store = std::make_shared<testing::FakeValueStore>();
    CKVOValueStoreClient client("KVO");
    client.AttachStore(store);
    client.OnConnected(1);

    CKVOPickList saved(&client);
    saved.AddItem(savedLine("7770014")); // line 6 of the fixture section
    saved.AddItem(savedLine("7770099")); // line 6 holds another part: not found
    const auto file = vantor::testing::prefix() / "order.epl";
    std::string error;
    ASSERT_TRUE(SavePickListFile(file, saved, "ENG", &error)) << error;

    CKVOPickList opened(&client);
    // The catalogue database is passed as the reloader, so each line is looked up in it while the
    // file opens.
    ASSERT_TRUE(OpenPickListFile(file, opened, &catalogue, &error)) << error;
    ASSERT_EQ(opened.GetCount(), 2u);

    // The fixture's line: position "6", quantity "1", one dot, description 900010 in English.
    const CKVOTextline& reloaded = *opened.Items().front();
    EXPECT_EQ(reloaded.m_position, "6");
    EXPECT_EQ(reloaded.m_quantity, "1");
    EXPECT_EQ(reloaded.m_dots, ".");
    EXPECT_EQ(reloaded.m_description, "Brake disc");
    // The supplement and the order quantity stay as saved, even though the other fields were
    // reloaded.
    EXPECT_EQ(reloaded.m_supplDesc, "dealer's remark");
    EXPECT_EQ(reloaded.m_orderQuantity, 3);
    EXPECT_EQ(store->text("KVO/Picklist[0]/Descr"), "Brake disc");

    const CKVOTextline& unknown = *opened.Items().back();
    // A line the catalogue does not match keeps every field exactly as it came from the file.
    EXPECT_EQ(unknown.m_position, "x");
    EXPECT_EQ(unknown.m_quantity, "9");
    EXPECT_EQ(unknown.m_description, "text when saved");
    EXPECT_EQ(unknown.m_usage, "usage when saved");
    EXPECT_EQ(unknown.m_allNotes, "notes when saved");
    EXPECT_EQ(unknown.m_orderQuantity, 3);
}

} // namespace
} // namespace kvo
