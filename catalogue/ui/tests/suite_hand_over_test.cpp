// The suite's hand-over into the first edition as the toolbar writes it, on the small sample with
// a vehicle, a chassis number, a section and a pick list in place: values that would split a part
// location's fields are each ignored and leave everything as it was; what siblings write as they
// write it (a group "3.1", a chassis number in small letters) is taken.
#include "catalogue_app_fixture.h"

#include "frame/app_value_store.h"
#include "lists/pick_ctrl.h"

#include "core/pick_list.h"
#include "com/variant.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <map>
#include <sstream>

namespace kvo::ui {
namespace {

class SuiteHandOver : public testing::CatalogueAppFixture {
protected:
    void SetUp() override
    {
        CatalogueAppFixture::SetUp();
        if (HasFatalFailure())
            return;
        app->GetValueStoreClient()->OnConnected(7);
        ASSERT_TRUE(testing::waitFor([] { return !CPartsView::RegistrationPending(); }));
    }

    // Writes the items as the toolbar does and tells the frame, which takes them over once the
    // store's event has ended.
    void handOver(const std::map<std::string, std::string>& items)
    {
        std::string list;
        for (const auto& [name, value] : items) {
            store->values["Wexo/Context/" + name] = vantor::com::Variant::fromBstr(value);
            list += (list.empty() ? "" : ",") + name;
        }
        store->values["Wexo/Context"] = vantor::com::Variant::fromBstr(list);
        frame->ApplyContext("KVO");
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // What a hand-over may change: the vehicle, chassis number and section, the filters, the pick
    // list and the context items the catalogue publishes.
    std::string state() const
    {
        std::ostringstream out;
        out << doc->GetModel() << "|" << doc->GetModelName() << "|" << doc->GetModelYear() << "|" << doc->GetVin()
            << "|" << doc->GetGroup() << "|" << doc->GetSection() << "|" << doc->GetDrive() << "|" << doc->GetMarketId()
            << "|" << doc->GetGearboxCode() << "|" << doc->GetBodyStyles() << "|" << doc->GetEngineDescription()
            << "\n";
        const VehicleFilter& f = doc->GetCatalogueDatabase()->GetVehicleFilter();
        out << f.gearbox << "|" << f.bodyStyle << "|" << f.drive << "|" << f.market << "|" << f.engine << "|"
            << f.engineClassA << f.engineClassB << "|" << f.chassisYear << "/" << f.chassisDigit << "/"
            << f.chassisSerial << "/" << f.chassisValid << "|" << f.modelYear << "|"
            << doc->GetCatalogueDatabase()->m_variant << "|" << doc->GetCatalogueDatabase()->m_filterOn << "\n";
        const auto* pick = static_cast<const CKVOPickCtrl*>(doc->GetPickListControl());
        out << app->GetPickList().GetCount() << " picked, " << (pick ? pick->Model().rowCount() : -1) << " shown\n";
        for (const auto& [key, value] : store->values)
            if (key.rfind("KVO/Context", 0) == 0)
                out << key << "=" << vantor::com::toText(value) << "\n";
        return out.str();
    }
};

TEST_F(SuiteHandOver, AValueThatWouldSplitTheLocationIsIgnoredAndChangesNothing)
{
    handOver({{"Vehicle/Model", "Arvo"},
              {"Vehicle/Year", "1990"},
              {"Nav/KVOSection", "5"},
              {"Nav/KVOPage", "3"},
              {"Vehicle/VIN", "xt9ls5547w1234567"}});
    ASSERT_TRUE(testing::waitFor([this] { return doc->GetSection() == 3; }));
    EXPECT_EQ(doc->GetModelName(), "Arvo");
    EXPECT_EQ(doc->GetModelYear(), 1990);
    EXPECT_EQ(doc->GetGroup(), 5);
    EXPECT_EQ(doc->GetVin(), "XT9LS5547W1234567");
    pick({"9746686", "9158226"}, 1, 5, 3);
    const std::string before = state();
    const std::size_t boxes = messages->records().size();

    const std::map<std::string, std::string> refused[] = {
        {{"Nav/KVOSection", "2~0001"}},
        {{"Nav/DAXGroup", "3~"}},
        {{"Nav/XNPGroup", "~8"}},
        {{"Nav/Object", "12~F9"}},
        {{"Nav/Object", "12\t3"}},
        {{"Vehicle/VIN", "XT9LS5547~1234567"}},
        {{"Vehicle/VIN", "XT9LS5547W123456\n"}},
        {{"Nav/KVOSection", std::string(300, '4')}},
    };
    for (const auto& items : refused) {
        SCOPED_TRACE(items.begin()->first + " " + std::to_string(items.begin()->second.size()));
        handOver(items);
        EXPECT_EQ(state(), before);
        EXPECT_EQ(messages->records().size(), boxes);
    }

    // The same program still follows a sibling's group as the sibling writes it.
    handOver({{"Nav/XNPGroup", "2.1"}, {"Nav/KVOPage", "1"}});
    ASSERT_TRUE(testing::waitFor([this] { return doc->GetGroup() == 2; }));
    EXPECT_EQ(doc->GetSection(), 1);
    EXPECT_EQ(doc->GetModelName(), "Arvo");
    EXPECT_EQ(messages->records().size(), boxes);
    EXPECT_EQ(app->GetPickList().GetCount(), 2u);
}

// A sibling's object with no group beside it: the location names group -1 (no group) and the object
// as written, six digits as well as five.
class SuiteHandOverOfAnObject : public SuiteHandOver {
protected:
    void beforeStart() override
    {
        // Part 1297468 is used in catalogue 1 only in section 5/2; the other codes there stay
        // below 1200.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(sample.catalogueFile.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "UPDATE PARTNO SET FUNCTION_CODE=105012 WHERE PART_NO='1297468'", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
};

TEST_F(SuiteHandOverOfAnObject, WithoutAGroupFindsItsSection)
{
    for (const char* object : {"105012", "10501"}) {
        SCOPED_TRACE(object);
        handOver({{"Vehicle/Model", "Arvo"}, {"Vehicle/Year", "1988"}, {"Nav/KVOPage", "1"}, {"Nav/KVOSection", "2"}});
        ASSERT_TRUE(testing::waitFor([this] { return doc->GetGroup() == 2 && doc->GetSection() == 1; }));
        const std::size_t boxes = messages->records().size();
        handOver({{"Vehicle/Model", "Arvo"}, {"Vehicle/Year", "1988"}, {"Nav/Object", object}});
        ASSERT_TRUE(testing::waitFor([this] { return doc->GetGroup() == 5 && doc->GetSection() == 2; }));
        EXPECT_EQ(messages->records().size(), boxes);
    }
}

} // namespace
} // namespace kvo::ui
