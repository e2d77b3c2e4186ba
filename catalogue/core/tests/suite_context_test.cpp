// The suite's hand-over into the document: the group mapping of both editions, the object padding,
// the checks on handed-over values, the order of vehicle, part search, location and chassis number,
// and the part-number search with its any-group and equivalent retries, on the small sample.
#include "core/model_map.h"
#include "core/parts_doc.h"
#include "core/section_hits.h"
#include "core/suite_context.h"
#include "core/value_store_client.h"

#include "fake_value_store.h"
#include "base/text.h"
#include "messages/testing/fake_message_service.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <map>

namespace kvo {
namespace {

using testing::FakeValueStore;
using vantor::messages::FakeMessageService;
using vantor::messages::ScopedMessageService;

// Discards every progress report, so documents open without any window.
class QuietProgress : public OpeningProgress {
public:
    void setText(std::uint32_t, int) override {}
    void setPosition(int) override {}
    void end() override {}
};

// Records what the windows are asked, in one log with the views' hints.
class RecordingWindows : public IContextTarget, public IDocumentViews {
public:
    // Holds every call from both interfaces in one sequence, so a test can check the order across
    // vehicle choice, navigation, status bar, chassis field and view hints.
    std::vector<std::string> log;
    // Counts BeginWaitCursor calls minus EndWaitCursor calls; the tests expect 0 after each
    // ApplyContext, which means every begin was matched by an end.
    int waitDepth = 0;
    void BeginWaitCursor() override { ++waitDepth; }
    void EndWaitCursor() override { --waitDepth; }
    // Whether the vehicle page lists the vehicles it is asked to select.
    bool holdsVehicles = true;
    // Logs the location and returns holdsVehicles; when it is false, ApplyContext goes on to call
    // VehicleNotHeld, and the log shows "vehicle …" followed by "not held …".
    bool SelectVehicle(const std::string& location) override
    {
        log.push_back("vehicle " + location);
        return holdsVehicles;
    }
    void VehicleNotHeld(const std::string& modelName, int modelYear) override
    {
        log.push_back("not held " + modelName + " " + std::to_string(modelYear));
    }
    void GotoPartLocation(const std::string& location) override { log.push_back("goto " + location); }
    void UpdateStatusBar() override { log.push_back("status"); }
    void SetChassisNumberText(const std::string& text) override { log.push_back("chassis " + text); }
    void ClearCurrentLine() override { log.push_back("clear line"); }
    void UpdateAllViews(int hint, const CKVOTextline* line) override
    {
        log.push_back("hint " + std::to_string(hint) + " " +
                      (line ? std::to_string(line->m_catalogue) + "/" + std::to_string(line->m_group) + "/" +
                                  std::to_string(line->m_section) + "/" + std::to_string(line->m_lineNo) + " " +
                                  line->m_partNo
                            : std::string("none")));
    }
};

// Each test installs the small sample and loads the model map from its app directory. It then
// connects the client to the fake store with the value 7, so ApplyContext reads what handOver
// writes. TearDown clears the model map, because SetModelMap sets it outside the fixture and later
// tests would see it.
class SuiteContext : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sample = vantor::testing::installSmallSample();
        SetModelMap(CModelMap::LoadFromAppDirectory());
        m_client.AttachStore(m_store);
        m_client.OnConnected(7);
    }
    void TearDown() override { SetModelMap(nullptr); }

    // Opens the document with silent progress and expects it to open. It attaches the recording
    // windows as the views, so view hints go into the same log as the context calls.
    std::unique_ptr<CPartsDoc> open(Edition edition)
    {
        auto doc = std::make_unique<CPartsDoc>(edition, m_sample.appDir);
        QuietProgress progress;
        EXPECT_EQ(doc->OnNewDocument(progress), OpeningResult::Opened);
        doc->SetViews(&m_windows);
        return doc;
    }

    // Writes the items as the toolbar does: each value, then the list of names.
    void handOver(const std::map<std::string, std::string>& items, const std::string& extraList = {})
    {
        // The extra names come first and the items' names follow, joined by commas. Items {A:1,
        // B:2} with extra "X" give "X,A,B"; with no extra they give "A,B". The std::map makes the
        // item names alphabetical.
        std::string list = extraList;
        for (const auto& [name, value] : items) {
            // Each value is stored as a text variant under "Wexo/Context/" plus its name, which is
            // where ApplyContext looks it up.
            m_store->values["Wexo/Context/" + name] = Variant::fromBstr(value);
            list += (list.empty() ? "" : ",") + name;
        }
        m_store->values["Wexo/Context"] = Variant::fromBstr(list);
    }

    // Holds the paths of the sample installed in SetUp; open uses its appDir.
    vantor::testing::SamplePaths m_sample;
    std::shared_ptr<FakeMessageService> m_messages = std::make_shared<FakeMessageService>();
    ScopedMessageService m_scope{m_messages};
    std::shared_ptr<FakeValueStore> m_store = std::make_shared<FakeValueStore>();
    // Declared after m_store, so the store exists when SetUp attaches it to this client.
    CValueStoreClient m_client{"KVO"};
    RecordingWindows m_windows;
};

TEST(SuiteContextValues, GroupMappingOfBothEditions)
{
    // One row per value read: the text and group number each edition maps it to, with -1 where
    // there is no number.
    struct Case {
        const char* read;
        const char* firstText;
        int firstNumber;
        const char* secondText;
        int secondNumber;
    };
    // Worked rows: "3" becomes "3A"/2 in the first edition but stays "3"/3 in the second. "3B"
    // maps like "3". "5x" becomes "5"/5 in the first edition but stays "5x"/-1 in the second. "9"
    // is 12 only in the first edition. "1", "" and "0" have no number in either edition, and "1"
    // also loses its text.
    const Case cases[] = {
        {"1", "", -1, "", -1},   {"2", "2", 1, "2", 2},   {"3", "3A", 2, "3", 3},     {"4", "4", 4, "4", 4},
        {"5", "5", 5, "5", -1},  {"6", "6", 6, "6", 5},   {"7", "7", 7, "7", 6},      {"8", "8A", 8, "8A", 7},
        {"9", "9", 12, "9", -1}, {"3B", "3A", 2, "3", 3}, {"5x", "5", 5, "5x", -1},   {"10", "10", -1, "10", -1},
        {"", "", -1, "", -1},    {"0", "0", -1, "0", -1}, {"A3", "A3", -1, "A3", -1},
    };
    for (const Case& c : cases) {
        const MappedGroup first = MapContextGroup(Edition::First, c.read);
        EXPECT_EQ(first.text, c.firstText) << c.read;
        EXPECT_EQ(first.number, c.firstNumber) << c.read;
        const MappedGroup second = MapContextGroup(Edition::Second, c.read);
        EXPECT_EQ(second.text, c.secondText) << c.read;
        EXPECT_EQ(second.number, c.secondNumber) << c.read;
    }
}

TEST(SuiteContextValues, ObjectPaddingAndValueChecks)
{
    // Two digits are padded to five ("12" becomes "12000"). One digit, or an empty value, gives an
    // empty object. Five digits stay as they are.
    EXPECT_EQ(PadContextObject("12"), "12000");
    EXPECT_EQ(PadContextObject("7"), "");
    EXPECT_EQ(PadContextObject(""), "");
    EXPECT_EQ(PadContextObject("10500"), "10500");

    // The accepted examples run up to 20 characters, with a leading X allowed on top of that: 21
    // ones are refused, but X followed by 20 ones is taken.
    EXPECT_TRUE(IsContextPartNumber("9746686"));
    EXPECT_TRUE(IsContextPartNumber("X9746686"));
    EXPECT_TRUE(IsContextPartNumber("AB-12-cd"));
    EXPECT_TRUE(IsContextPartNumber(std::string(20, '1')));
    EXPECT_TRUE(IsContextPartNumber("X" + std::string(20, '1')));
    // The NUL case is built with an explicit length of 4, so the NUL stays inside the string. The
    // message prints the size, because such values do not print well.
    for (const std::string& bad : {std::string(), std::string("X"), std::string(21, '1'), std::string("97'46"),
                                   std::string("9746*"), std::string("9746 86"),
                                   std::string("97\0"
                                               "46",
                                               4),
                                   std::string("' OR 1=1 --"), std::string(10000, '9')})
        EXPECT_FALSE(IsContextPartNumber(bad)) << bad.size();

    // Only four digits pass: three or five digits, a letter, a sign and the empty text are all
    // refused.
    EXPECT_TRUE(IsContextYear("1990"));
    for (const char* bad : {"199", "19900", "199x", "-199", ""})
        EXPECT_FALSE(IsContextYear(bad)) << bad;
    // A page that holds the location separator "~" is refused.
    EXPECT_FALSE(IsContextPage("2~"));
}

// Groups, objects and chassis numbers are taken as a sibling writes them; only what would split or
// end a part location's field, or is absurdly long, is refused.
TEST(SuiteContextValues, LocationTextsRefuseOnlyTheSeparatorControlCharactersAndExcess)
{
    // The empty text and 255 characters pass while 256 fail, so the length limit lies between
    // them. Lower-case text, spaces, brackets and multi-byte letters are taken unchanged.
    for (const std::string& good : {std::string("3.1"), std::string("123456"), std::string("yv1ls554"),
                                    std::string("YV1LS55O"), std::string("8A"), std::string("Gruppe 3 (Motor)"),
                                    std::string("Br\xc3\xa4mse"), std::string(), std::string(255, '7')})
        EXPECT_TRUE(IsContextText(good)) << good;
    // Refused: the separator anywhere in the value, a newline, a tab, DEL, an embedded NUL (length
    // 3 keeps it), and anything from 256 characters up.
    for (const std::string& bad : {std::string("3~4"), std::string("~"), std::string("12~F3"), std::string("3\n"),
                                   std::string("\t3"), std::string("3\x7f"),
                                   std::string("3\0"
                                               "4",
                                               3),
                                   std::string(256, '7'), std::string(100000, '1')})
        EXPECT_FALSE(IsContextText(bad)) << bad.size();
}

// The list is searched for each name as a substring: the names must not contain one another.
TEST(SuiteContextValues, NoItemNameContainsAnother)
{
    // Every item the catalogue reads; a new item name must keep the pairwise check below passing.
    const std::vector<std::string> names = {"Vehicle/Model",  "Vehicle/Year", "Vehicle/VIN",
                                            "Nav/KVOSection", "Nav/KVOPage",  "Nav/Object",
                                            "Nav/PartNum",    "Nav/DAXGroup", "Nav/XNPGroup"};
    for (const std::string& a : names)
        for (const std::string& b : names)
            if (a != b) {
                // find checks whether b occurs anywhere inside a, which is the same substring test
                // the list search relies on.
                EXPECT_EQ(a.find(b), std::string::npos) << a << " holds " << b;
            }
}

TEST_F(SuiteContext, HandOverTableOfTheFirstEdition)
{
    // One hand-over: the program name it is requested for, the vehicle set on the document
    // beforehand, the items written, and the log expected in order.
    struct Case {
        const char* name;
        const char* requested;
        // The document's vehicle beforehand: model 1 of this year (0: none), as a host chose it by
        // the name "ArvoJ"; a location names it as the vehicle page lists it, "Arvo". The part
        // search reads the year from the document.
        std::int16_t documentYear;
        std::map<std::string, std::string> items;
        std::vector<std::string> expected;
    };
    // 17 characters; the chassis field shows only the last eight, "W1234567".
    const std::string longVin = "XT9LS5547W1234567";
    // Reading the expected logs: the vehicle location is "model~year~0~0", and the goto location
    // is "model~year~group~page". An object takes the page's place as "F" plus its padded value,
    // so "12" gives "F12000". "DalenJ" is named "Dalen J" and "ArvoJ" is named "Arvo". A request
    // for "YRN", items the catalogue does not read, or values that all fail their checks give an
    // empty log. An unknown model gives only "not held", in the handed-over year or else the
    // document's year.
    const Case cases[] = {
        {"the other edition's name", "YRN", 1990, {{"Vehicle/Model", "Dalen"}, {"Nav/KVOSection", "3"}}, {}},
        {"a group of another program",
         "KVO",
         1990,
         {{"Nav/DAXGroup", "3"}},
         {"vehicle Arvo~1990~0~0", "goto Arvo~1990~3A~", "chassis "}},
        {"the last group item read wins",
         "KVO",
         1990,
         {{"Nav/KVOSection", "4"}, {"Nav/DAXGroup", "6"}, {"Nav/XNPGroup", "8"}, {"Nav/KVOPage", "3"}},
         {"vehicle Arvo~1990~0~0", "goto Arvo~1990~8A~3", "chassis "}},
        {"model by another name, year and object",
         "KVO",
         1991,
         {{"Vehicle/Model", "DalenJ"}, {"Vehicle/Year", "1991"}, {"Nav/KVOSection", "9"}, {"Nav/Object", "12"}},
         {"vehicle Dalen J~1991~0~0", "goto Dalen J~1991~12~F12000", "chassis "}},
        {"an object of one character is dropped",
         "KVO",
         1988,
         {{"Vehicle/Model", "Arvo"},
          {"Vehicle/Year", "1988"},
          {"Nav/KVOSection", "5"},
          {"Nav/Object", "7"},
          {"Nav/KVOPage", "2"}},
         {"vehicle Arvo~1988~0~0", "goto Arvo~1988~5~2", "chassis "}},
        {"a long chassis number after the location",
         "KVO",
         1990,
         {{"Vehicle/VIN", longVin}},
         {"vehicle Arvo~1990~0~0", "goto Arvo~1990~~", "status", "chassis W1234567"}},
        {"a part number alone in the current vehicle",
         "KVO",
         1990,
         {{"Nav/PartNum", "9746686"}},
         {"vehicle Arvo~1990~0~0", "clear line", "hint 32776 1/5/1/1 9746686", "chassis "}},
        {"a part outside the handed group is found in any group",
         "KVO",
         1990,
         {{"Nav/KVOSection", "2"}, {"Nav/PartNum", "9746686"}, {"Vehicle/VIN", longVin}},
         {"vehicle Arvo~1990~0~0", "status", "clear line", "hint 32776 1/5/1/1 9746686", "chassis W1234567"}},
        {"a part not in the vehicle's year goes to the location",
         "KVO",
         1992,
         {{"Vehicle/Model", "ArvoJ"}, {"Vehicle/Year", "1992"}, {"Nav/KVOSection", "5"}, {"Nav/PartNum", "9746686"}},
         {"vehicle Arvo~1992~0~0", "goto Arvo~1992~5~", "chassis "}},
        {"an unknown model without a vehicle is refused",
         "KVO",
         0,
         {{"Vehicle/Model", "Nomodel"}, {"Vehicle/Year", "1990"}},
         {"not held Nomodel 1990"}},
        {"an unknown model is refused in the document's year",
         "KVO",
         1990,
         {{"Vehicle/Model", "Nomodel"}, {"Nav/KVOSection", "7"}, {"Vehicle/VIN", longVin}},
         {"not held Nomodel 1990"}},
        {"an unknown model without any year stops", "KVO", 0, {{"Vehicle/Model", "Nomodel"}}, {}},
        {"a model name that would split a location is not handed over",
         "KVO",
         1990,
         {{"Vehicle/Model", "Arvo~1988"}, {"Nav/KVOSection", "7"}},
         {"vehicle Arvo~1990~0~0", "goto Arvo~1990~7~", "chassis "}},
        {"no item of the catalogue", "KVO", 1990, {{"Other/Thing", "1"}}, {}},
        {"hostile values count as not handed over",
         "KVO",
         1990,
         {{"Nav/PartNum", "' OR 1=1 --"},
          {"Nav/KVOPage", "*"},
          {"Vehicle/Year", std::string(10000, '9')},
          {"Vehicle/VIN", std::string("YV1LS554\0"
                                      "7W12",
                                      13)},
          {"Nav/Object", "1~2"},
          {"Nav/KVOSection", "5~0002~0"},
          {"Nav/DAXGroup", "5\r"},
          {"Nav/XNPGroup", std::string(256, '5')}},
         {}},
        {"a sibling's group with a point is mapped by its number",
         "KVO",
         1990,
         {{"Nav/XNPGroup", "3.1"}},
         {"vehicle Arvo~1990~0~0", "goto Arvo~1990~3A~", "chassis "}},
        {"a group of an unmapped number stays as read",
         "KVO",
         1990,
         {{"Nav/DAXGroup", "12.4 Lights"}, {"Nav/KVOPage", "2"}},
         {"vehicle Arvo~1990~0~0", "goto Arvo~1990~12.4 Lights~2", "chassis "}},
        {"a six-digit object is taken unpadded",
         "KVO",
         1990,
         {{"Nav/KVOSection", "5"}, {"Nav/Object", "105012"}},
         {"vehicle Arvo~1990~0~0", "goto Arvo~1990~5~F105012", "chassis "}},
        {"a chassis number in small letters is taken in capitals",
         "KVO",
         1990,
         {{"Vehicle/VIN", "xt9ls5547w1234567"}},
         {"vehicle Arvo~1990~0~0", "goto Arvo~1990~~", "status", "chassis W1234567"}},
        // The vehicle page's field takes whole characters: the last eight bytes would cut the "é"
        // (two bytes) in the first case, and hold only six characters in the second.
        {"a chassis number with a letter of two bytes keeps its last eight characters",
         "KVO",
         1990,
         {{"Vehicle/VIN", "xt9ls5547w\xc3\xa9"
                          "1234567"}},
         {"vehicle Arvo~1990~0~0", "goto Arvo~1990~~", "status",
          "chassis \xc3\xa9"
          "1234567"}},
        {"eight characters of more than eight bytes are the whole field",
         "KVO",
         1990,
         {{"Vehicle/VIN", "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4"
                          "1234"}},
         {"vehicle Arvo~1990~0~0", "goto Arvo~1990~~", "status",
          "chassis \xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4"
          "1234"}},
        {"a refused group leaves the vehicle handed over with it",
         "KVO",
         1990,
         {{"Vehicle/Model", "Arvo"}, {"Vehicle/Year", "1988"}, {"Nav/KVOSection", "5~0002"}},
         {"vehicle Arvo~1988~0~0", "goto Arvo~1988~~", "chassis "}},
    };
    // Every case gets a fresh document with a cleared log and store, so nothing one case hands
    // over reaches the next.
    for (const Case& c : cases) {
        auto doc = open(Edition::First);
        // A year of 0 leaves the document without a vehicle, which the unknown-model cases rely
        // on.
        if (c.documentYear != 0)
            doc->SetVehicle(1, c.documentYear, "ArvoJ", 0, "");
        m_windows.log.clear();
        m_store->values.clear();
        handOver(c.items);
        ApplyContext(*doc, m_client, c.requested, m_windows);
        EXPECT_EQ(m_windows.log, c.expected) << c.name;
        EXPECT_EQ(m_windows.waitDepth, 0) << c.name;
        // This applies only to cases whose chassis number, in capitals, is the long one. The
        // document keeps all 17 characters, not the eight shown, unless the last log entry starts
        // with "not held", in which case it keeps none.
        if (c.items.count("Vehicle/VIN") && vantor::toUpperAscii(c.items.at("Vehicle/VIN")) == longVin) {
            // rfind starting at 0 returning 0 is a prefix test.
            const bool refused = !c.expected.empty() && c.expected.back().rfind("not held", 0) == 0;
            EXPECT_EQ(doc->GetVin(), refused ? "" : longVin) << c.name;
        }
    }
}

// In the second edition, "KVO" is not its name, so nothing happens. "YRN" names Corvo as "Corvo
// (Q20)", keeps group "3" unmapped, leaves the object out of the location, and passes page "0007"
// through unchanged.
TEST_F(SuiteContext, TheSecondEditionKeepsItsGroupsAndIgnoresObjects)
{
    auto doc = open(Edition::Second);
    handOver({{"Vehicle/Model", "Corvo"}, {"Vehicle/Year", "1999"}, {"Nav/KVOSection", "3"}, {"Nav/Object", "12"}});
    ApplyContext(*doc, m_client, "KVO", m_windows);
    EXPECT_TRUE(m_windows.log.empty());
    ApplyContext(*doc, m_client, "YRN", m_windows);
    EXPECT_EQ(m_windows.log,
              (std::vector<std::string>{"vehicle Corvo (Q20)~1999~0~0", "goto Corvo (Q20)~1999~3~", "chassis "}));

    m_windows.log.clear();
    handOver({{"Vehicle/Model", "Corvo"}, {"Vehicle/Year", "1999"}, {"Nav/KVOSection", "5"}, {"Nav/KVOPage", "0007"}});
    ApplyContext(*doc, m_client, "YRN", m_windows);
    EXPECT_EQ(m_windows.log,
              (std::vector<std::string>{"vehicle Corvo (Q20)~1999~0~0", "goto Corvo (Q20)~1999~5~0007", "chassis "}));
}

// A vehicle the edition's lists do not hold (Brisa (Q10) is no model of the second edition): the
// document keeps its vehicle with its chassis number, filters and section, the user is told once,
// and the edition takes its own vehicle and place out of the context, so that the program switched
// to next is not handed them in place of the Brisa. A vehicle the lists hold replaces the applied
// one, whose chassis number and filters go with it.
TEST_F(SuiteContext, AVehicleTheEditionCannotShowIsRefusedAndChangesNothing)
{
    // Collects what the document publishes to the context, so the test can compare it before and
    // after.
    class Items : public IContextItems {
    public:
        std::map<std::string, std::string> items;
        void SetContextItem(const std::string& item, const std::string& value) override { items[item] = value; }
        void RemoveContextItem(const std::string& item) override { items.erase(item); }
    };
    // When the page holds the vehicle, it changes the document's vehicle as the vehicle page
    // would. It then reports the same result as the recording windows.
    class Windows : public RecordingWindows {
    public:
        CPartsDoc* doc = nullptr;
        bool SelectVehicle(const std::string& location) override
        {
            if (RecordingWindows::SelectVehicle(location))
                doc->SetVehicle(4, 1999, "Brisa (Q10)", 0, "");
            return holdsVehicles;
        }
    };
    // The Dalen's chassis number, drive, engine, gearbox, body style and market.
    const std::string dalenSettings = "XT9DR3120R2000001,LHD,B230F,\"2.3 injection\",M47,3,1,Europe,1";
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "not held");
        auto doc = open(Edition::Second);
        Items items;
        // Attached before the vehicle is set, so every item the document publishes is recorded.
        doc->SetContextItems(&items);
        doc->SetVehicle(3, 1994, "Dalen", 0, "");
        doc->ApplyVehicleSettings(dalenSettings);
        doc->SetSection(2, "Engine", "2", 1, "", "", "");
        // A snapshot taken after the vehicle, settings and section are set; the not-held branch
        // compares against it.
        const std::map<std::string, std::string> published = items.items;
        ASSERT_EQ(published.at("Vehicle/VIN"), "XT9DR3120R2000001");
        ASSERT_EQ(published.at("Nav/KVOPage"), "0001");
        Windows windows;
        windows.doc = doc.get();
        windows.holdsVehicles = held;
        handOver({{"Vehicle/Model", "Brisa"}, {"Vehicle/Year", "1999"}, {"Nav/KVOSection", "4"}});
        ApplyContext(*doc, m_client, "YRN", windows);
        // Refused: model, year, settings (given back with every text field quoted), vehicle filter
        // and section all stay. Of the published items, only the five vehicle and place items are
        // removed.
        if (!held) {
            EXPECT_EQ(windows.log,
                      (std::vector<std::string>{"vehicle Brisa (Q10)~1999~0~0", "not held Brisa (Q10) 1999"}));
            EXPECT_EQ(doc->GetModelName(), "Dalen");
            EXPECT_EQ(doc->GetModelYear(), 1994);
            EXPECT_EQ(doc->FormatVehicleSettings(), "\"XT9DR3120R2000001\",\"LHD\",\"B230F\",\"2.3 "
                                                    "injection\",\"M47\",3,1,\"Europe\",1");
            EXPECT_EQ(doc->GetCatalogueDatabase()->GetVehicleFilter().gearbox, "03");
            EXPECT_TRUE(doc->GetCatalogueDatabase()->GetVehicleFilter().chassisValid);
            EXPECT_EQ(doc->GetSection(), 1);
            std::map<std::string, std::string> withdrawn = published;
            for (const char* item : {"Vehicle/Model", "Vehicle/Year", "Vehicle/VIN", "Nav/KVOSection", "Nav/KVOPage"})
                withdrawn.erase(item);
            EXPECT_EQ(items.items, withdrawn);
        } else {
            EXPECT_EQ(windows.log, (std::vector<std::string>{"vehicle Brisa (Q10)~1999~0~0", "goto Brisa (Q10)~1999~4~",
                                                             "chassis "}));
            EXPECT_EQ(doc->GetVin(), "");
            EXPECT_EQ(doc->GetEngineDescription(), "");
            EXPECT_EQ(doc->GetGearboxCode(), 0);
            EXPECT_EQ(doc->GetBodyStyles(), 0);
            EXPECT_EQ(doc->GetCatalogueDatabase()->GetVehicleFilter().gearbox, "");
            EXPECT_FALSE(doc->GetCatalogueDatabase()->GetVehicleFilter().chassisValid);
            EXPECT_EQ(items.items.at("Vehicle/Model"), "Brisa (Q10)");
            EXPECT_EQ(items.items.count("Vehicle/VIN"), 0u);
        }
        // items is declared after doc, so it is destroyed first; detaching keeps the document from
        // pointing at it.
        doc->SetContextItems(nullptr);
    }
}

TEST_F(SuiteContext, HugeAndEmptyItemListsAreHandled)
{
    auto doc = open(Edition::First);
    doc->SetVehicle(1, 1990, "ArvoJ", 0, "");
    std::string list;
    // 10000 names, each followed by ",,", so the list also holds 10000 empty entries before the
    // real item is appended.
    for (int i = 0; i < 10000; ++i)
        list += "Item" + std::to_string(i) + ",,";
    handOver({{"Nav/KVOSection", "4"}}, list);
    ApplyContext(*doc, m_client, "KVO", m_windows);
    EXPECT_EQ(m_windows.log, (std::vector<std::string>{"vehicle Arvo~1990~0~0", "goto Arvo~1990~4~", "chassis "}));

    m_windows.log.clear();
    // A list of nothing but commas names no item, so nothing is applied even though Nav/KVOSection
    // is still stored.
    m_store->values["Wexo/Context"] = Variant::fromBstr(",,,");
    ApplyContext(*doc, m_client, "KVO", m_windows);
    EXPECT_TRUE(m_windows.log.empty());
}

TEST_F(SuiteContext, GoToPartNumberRetriesInAnyGroupOrWithTheEquivalent)
{
    // equivalents is the mode set on the catalogue database; a year of -1 is passed as it stands.
    struct Case {
        const char* name;
        Edition edition;
        int equivalents;
        std::int16_t catalogue, year, group;
        const char* partNumber;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"in its group", Edition::First, 0, 1, 1990, 5, "9746686", {"clear line", "hint 32776 1/5/1/1 9746686"}},
        {"another group, then any group",
         Edition::First,
         0,
         1,
         1990,
         2,
         "9746686",
         {"clear line", "hint 32776 1/5/1/1 9746686"}},
        {"outside the section's years", Edition::First, 0, 1, 1992, 5, "9746686", {}},
        {"equivalents shown: no any-group retry", Edition::First, 1, 1, 1990, 2, "9746686", {}},
        {"equivalents shown: found as the equivalent",
         Edition::First,
         1,
         4,
         -1,
         1,
         "35050214",
         {"clear line", "hint 32776 4/1/1/3 35050214"}},
        {"equivalents hidden: the equivalent is not searched", Edition::First, 0, 4, -1, 1, "35050214", {}},
        {"the second edition searches catalogue 5",
         Edition::Second,
         0,
         1,
         -1,
         5,
         "9746686",
         {"clear line", "hint 32776 5/5/1/1 9746686"}},
    };
    for (const Case& c : cases) {
        auto doc = open(c.edition);
        // Set before the search, because the mode decides which retry GoToPartNumber makes.
        doc->GetCatalogueDatabase()->SetEquivalentsMode(c.equivalents);
        m_windows.log.clear();
        // The call returns true exactly when a line was shown, that is, when the expected log is
        // not empty.
        EXPECT_EQ(doc->GoToPartNumber(c.catalogue, c.year, c.group, c.partNumber), !c.expected.empty()) << c.name;
        EXPECT_EQ(m_windows.log, c.expected) << c.name;
    }
}

TEST(SectionHits, HeadingsGroupTheHitsAndEachItemNamesItsSection)
{
    // Builds a hit from its heading, section number, description, years and notes.
    const auto hit = [](const char* heading, int section, const char* description, const char* years,
                        const char* notes = "") {
        CSectionRecord record;
        record.m_heading1 = heading;
        record.m_section = static_cast<std::int16_t>(section);
        record.m_heading2 = description;
        record.m_usage = years;
        record.m_notes = notes;
        return record;
    };
    // Engine comes before Brakes although it sorts after it, so the top items follow the order of
    // the hits. The hit with an empty heading becomes a top item of its own.
    const std::vector<CSectionRecord> hits = {hit("Engine", 7, "Oil pump", "(2001)"),
                                              hit("Engine", 12, "Oil filter", "(1999-2001)", "Diesel only"),
                                              hit("Brakes", 1, "Brake disc", "(2001)"), hit("", 3, "Bolts", "")};
    const std::vector<SectionTreeItem> tree = BuildSectionHitTree(hits);
    ASSERT_EQ(tree.size(), 3u);
    // Headings are upper-cased, carry no record and start expanded. A hit's text is its section as
    // four digits, then the description, three spaces and the years, then three spaces and the
    // notes if there are any. So "0003 Bolts   " ends in three spaces even though its years are
    // empty.
    EXPECT_EQ(tree[0].text, "ENGINE");
    EXPECT_FALSE(tree[0].record.has_value());
    EXPECT_TRUE(tree[0].expanded);
    ASSERT_EQ(tree[0].children.size(), 2u);
    EXPECT_EQ(tree[0].children[0].text, "0007 Oil pump   (2001)");
    EXPECT_EQ(tree[0].children[1].text, "0012 Oil filter   (1999-2001)   Diesel only");
    ASSERT_TRUE(tree[0].children[1].record.has_value());
    EXPECT_EQ(tree[0].children[1].record->m_section, 12);
    EXPECT_EQ(tree[1].text, "BRAKES");
    ASSERT_EQ(tree[1].children.size(), 1u);
    EXPECT_EQ(tree[1].children[0].text, "0001 Brake disc   (2001)");
    EXPECT_EQ(tree[2].text, "0003 Bolts   ");
    EXPECT_TRUE(tree[2].children.empty());
    EXPECT_TRUE(BuildSectionHitTree({}).empty());
}

} // namespace
} // namespace kvo
