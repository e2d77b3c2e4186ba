// The store's write, delete and advise rules: who is told what, in which order, and what stays.
#include "valuestore/engine/store_data.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace vantor::valuestore {
namespace {

using com::Variant;

// Keeps every notice the store posts, in posting order, so tests can check receivers, order and
// count.
class RecordingPoster : public NoticePoster {
public:
    void post(ChangeNotice notice) override { notices.push_back(std::move(notice)); }
    std::vector<ChangeNotice> notices;

    // Gives null both when no notice has this target and when two or more do, so a duplicate
    // notice fails a test just like a missing one.
    const ChangeNotice* only(NoticeTarget target) const
    {
        const ChangeNotice* found = nullptr;
        for (const auto& n : notices)
            if (n.target == target) {
                if (found)
                    return nullptr;
                found = &n;
            }
        return found;
    }
};

class StoreFixture : public ::testing::Test {
protected:
    RecordingPoster poster;
    // Each call of the lambda handed to the store adds 1 to clock, so the fixture's store sees
    // 101, 102 and so on.
    double clock = 100.0;
    StoreData store{poster, [this] { return clock += 1.0; }};

    std::vector<std::int32_t> adviceIds(const std::string& name) const
    {
        std::vector<std::int32_t> ids;
        for (const auto& a : store.advices(name))
            ids.push_back(a.id);
        return ids;
    }
};

// Flags are passed to advise as they stand; id is the client the advice belongs to.
struct Advice {
    std::int32_t flags;
    std::int32_t id;
};

struct WriteCase {
    const char* what;
    Variant stored;
    std::vector<Advice> advices; // in the order they are made
    std::int32_t writer;
    Variant written;
    // An empty list means no Clients notice may be posted at all.
    std::vector<std::uint64_t> told; // clients, in delivery order
    Status change;
    std::vector<std::int32_t> remaining; // advice Ids afterwards, newest first
};

TEST_F(StoreFixture, WriteTellsTheFiringAdvicesWriterLast)
{
    const Variant five = Variant::fromI4(5), six = Variant::fromI4(6);
    // In "writer told once and last", advices come from 5, 1 and 5, so newest first the readers
    // are 5, 1, 5. The writer 5 is told once and moved to the end, giving {1, 5}. All three
    // advices stay, as {5, 1, 5}.
    const WriteCase cases[] = {
        {"on-change advice, equal value: not told and stays", five, {{4, 1}}, 9, five, {}, vsRewritten, {1}},
        {"on-write advice, equal value: told rewritten, one-shot removed",
         five,
         {{2, 1}},
         9,
         five,
         {1},
         vsRewritten,
         {}},
        {"on-change advice, new value: told changed, one-shot removed", five, {{4, 1}}, 9, six, {1}, vsChanged, {}},
        {"continuous advices stay and are told newest first",
         five,
         {{3, 1}, {3, 2}},
         9,
         six,
         {2, 1},
         vsChanged,
         {2, 1}},
        {"writer told once and last", five, {{3, 5}, {3, 1}, {7, 5}}, 5, six, {1, 5}, vsChanged, {5, 1, 5}},
        {"two advices of one reader: told twice", five, {{3, 1}, {3, 1}}, 9, six, {1, 1}, vsChanged, {1, 1}},
        {"one-shot writer advice is removed too", five, {{2, 5}, {3, 1}}, 5, five, {1, 5}, vsRewritten, {1}},
        {"non-firing one-shot advice stays beside a firing one",
         five,
         {{4, 2}, {2, 1}},
         9,
         five,
         {1},
         vsRewritten,
         {2}},
        {"read, delete and remove bits have no effect", five, {{8 | 16 | 128, 1}}, 9, six, {}, vsChanged, {1}},
        {"placeholder accepts another type as a change",
         Variant::fromError(0),
         {{39, 1}},
         9,
         five,
         {1},
         vsChanged,
         {1}},
        {"bool 1 over bool -1 is a change",
         Variant::fromBoolRaw(-1),
         {{4, 1}},
         9,
         Variant::fromBoolRaw(1),
         {1},
         vsChanged,
         {}},
    };
    for (const auto& c : cases) {
        RecordingPoster p;
        // Each case gets its own poster and a store with a fixed clock, so no advice or notice
        // leaks from one case into the next.
        StoreData s(p, [] { return 1.0; });
        s.setValue(0, "key", 0, c.stored);
        for (const auto& a : c.advices)
            ASSERT_EQ(s.advise("key", nullptr, a.id, a.flags), com::S_OK) << c.what;
        // With a monitor present, every write must also post a Monitors notice, which is checked
        // below even when no client is told.
        s.addMonitor(77);
        // Notices from the setup are dropped so only the write under test is checked.
        p.notices.clear();

        ASSERT_EQ(s.setValue(c.writer, "key", 0, c.written), com::S_OK) << c.what;

        const ChangeNotice* clients = p.only(NoticeTarget::Clients);
        if (c.told.empty()) {
            EXPECT_EQ(clients, nullptr) << c.what;
        } else {
            ASSERT_NE(clients, nullptr) << c.what;
            EXPECT_EQ(clients->receivers, c.told) << c.what;
            EXPECT_EQ(clients->change, c.change) << c.what;
            // The clients' notice carries the value just written; compareVariants gives S_OK when
            // the two are equal.
            EXPECT_EQ(com::compareVariants(clients->value, c.written), com::S_OK) << c.what;
            EXPECT_EQ(clients->name, "key");
        }
        const ChangeNotice* monitors = p.only(NoticeTarget::Monitors);
        ASSERT_NE(monitors, nullptr) << c.what;
        EXPECT_EQ(monitors->change, c.change) << c.what;
        // The clients' notice goes out before the monitors'.
        EXPECT_EQ(p.notices.back().target, NoticeTarget::Monitors) << c.what;

        std::vector<std::int32_t> ids;
        for (const auto& a : s.advices("key"))
            ids.push_back(a.id);
        EXPECT_EQ(ids, c.remaining) << c.what;
    }
}

// A value written again after a delete counts as created, and its old advices are gone. Only
// monitors hear of it, newest registration first, so 11 comes before 10.
TEST_F(StoreFixture, FirstWriteTellsMonitorsOnlyEvenFormerAdvisers)
{
    store.setValue(1, "key", 3, Variant::fromI4(1));
    store.advise("key", nullptr, 2, vsAdviseContinuous | vsAdviseOnWrite);
    store.deleteValue("key");
    store.addMonitor(10);
    store.addMonitor(11);
    poster.notices.clear();

    store.setValue(1, "key", 3, Variant::fromBstr("again"));

    ASSERT_EQ(poster.notices.size(), 1u);
    EXPECT_EQ(poster.notices[0].target, NoticeTarget::Monitors);
    EXPECT_EQ(poster.notices[0].change, vsCreated);
    EXPECT_EQ(poster.notices[0].receivers, (std::vector<std::uint64_t>{11, 10}));
    // The re-created value takes its type and category from this write.
    EXPECT_EQ(store.typeOf("key"), com::VT_BSTR);
    EXPECT_EQ(store.categoryOf("key"), 3);
}

// A write of another type returns S_OK, but it keeps the value, type and timestamp and posts
// nothing, not even to monitors.
TEST_F(StoreFixture, WriteOfAnotherTypeIsIgnoredButSucceeds)
{
    store.setValue(1, "key", 0, Variant::fromI4(5));
    store.advise("key", nullptr, 2, vsAdviseContinuous | vsAdviseOnWrite);
    store.addMonitor(10);
    const double stamp = store.values().at("key").timestamp;
    poster.notices.clear();

    EXPECT_EQ(store.setValue(1, "key", 0, Variant::fromBstr("5")), com::S_OK);

    EXPECT_TRUE(poster.notices.empty());
    EXPECT_EQ(store.typeOf("key"), com::VT_I4);
    EXPECT_EQ(store.values().at("key").timestamp, stamp);
}

// Only the first write sets the category. Later writes with category 8 or 9, changed or not, keep
// 7, and a missing name gives 0.
TEST_F(StoreFixture, CategoryComesFromTheFirstWrite)
{
    store.setValue(1, "key", 7, Variant::fromI2(1));
    store.setValue(1, "key", 8, Variant::fromI2(1));
    EXPECT_EQ(store.categoryOf("key"), 7);
    store.setValue(1, "key", 9, Variant::fromI2(2));
    EXPECT_EQ(store.categoryOf("key"), 7);
    EXPECT_EQ(store.categoryOf("missing"), 0);
}

// Writing an equal one-element array again still counts as vsChanged for the on-change advice.
TEST_F(StoreFixture, ArraysCountAsChangedAndLeaveTheStoreWhole)
{
    store.setValue(1, "list", 0, Variant::fromBstrArray({"a"}));
    store.advise("list", nullptr, 2, vsAdviseOnChange | vsAdviseContinuous);
    poster.notices.clear();
    EXPECT_EQ(store.setValue(1, "list", 0, Variant::fromBstrArray({"a"})), com::S_OK);
    ASSERT_EQ(poster.notices.size(), 1u);
    EXPECT_EQ(poster.notices[0].change, vsChanged);
    // The listing still shows the array value after the rewrite.
    EXPECT_NE(store.formatValueInfo(vsSimpleStrings).find("list\t["), std::string::npos);
}

TEST_F(StoreFixture, DeleteTellsContinuousAdvicesAndDropsAll)
{
    store.setValue(1, "key", 0, Variant::fromI4(5));
    store.advise("key", nullptr, 1, vsAdviseContinuous | vsAdviseOnChange);
    store.advise("key", nullptr, 2, vsAdviseOnWrite);
    store.advise("key", nullptr, 3, vsAdviseContinuous | vsAdviseOnWrite);
    store.addMonitor(10);
    poster.notices.clear();

    // Only the advices made continuous (ids 3 and 1) are told, newest first, with an empty value.
    // The one-shot advice of id 2 is dropped without a notice.
    EXPECT_TRUE(store.deleteValue("key"));

    ASSERT_EQ(poster.notices.size(), 2u);
    const ChangeNotice& clients = poster.notices[0];
    EXPECT_EQ(clients.target, NoticeTarget::Clients);
    EXPECT_EQ(clients.receivers, (std::vector<std::uint64_t>{3, 1}));
    EXPECT_EQ(clients.change, vsDeleted);
    EXPECT_EQ(clients.value.type(), com::VT_EMPTY);
    EXPECT_EQ(poster.notices[1].target, NoticeTarget::Monitors);
    EXPECT_EQ(poster.notices[1].change, vsDeleted);
    EXPECT_TRUE(store.advices("key").empty());
    EXPECT_EQ(store.typeOf("key"), 0);
    // A second delete finds nothing and returns false.
    EXPECT_FALSE(store.deleteValue("key"));

    // A re-created value keeps nothing of the old one: its former advices are gone.
    store.setValue(9, "key", 0, Variant::fromI4(5));
    poster.notices.clear();
    store.setValue(9, "key", 0, Variant::fromI4(6));
    EXPECT_EQ(poster.only(NoticeTarget::Clients), nullptr);
}

TEST_F(StoreFixture, DeleteWithOnlyOneShotAdvicesPostsNoClientNotice)
{
    store.setValue(1, "key", 0, Variant::fromI4(5));
    store.advise("key", nullptr, 2, vsAdviseOnWrite);
    poster.notices.clear();
    store.deleteValue("key");
    EXPECT_TRUE(poster.notices.empty());
}

// stored is the value written before advise, or none; current is what the client passes to advise,
// or null; registered tells whether the advice stays; toldAtOnce tells whether advise itself posts
// a notice.
struct AdviseCase {
    const char* what;
    std::optional<Variant> stored;
    std::optional<Variant> current;
    HRESULT result;
    bool registered;
    bool toldAtOnce;
};

TEST_F(StoreFixture, AdviseChecksTheCurrentValue)
{
    const Variant five = Variant::fromI4(5);
    const AdviseCase cases[] = {
        {"missing value", std::nullopt, std::nullopt, VS_VALUE_NOT_FOUND, false, false},
        {"no current value", five, std::nullopt, com::S_OK, true, false},
        {"left-out current value counts as none", five, Variant::missing(), com::S_OK, true, false},
        {"equal current value", five, five, com::S_OK, true, false},
        {"other type", five, Variant::fromI2(5), VS_TYPE_MISMATCH, false, false},
        {"typed current value against a placeholder", Variant::fromError(0), five, VS_TYPE_MISMATCH, false, false},
        {"stale current value: told at once, not registered", five, Variant::fromI4(4), com::S_OK, false, true},
    };
    for (const auto& c : cases) {
        RecordingPoster p;
        StoreData s(p, [] { return 2.0; });
        if (c.stored)
            s.setValue(0, "key", 0, *c.stored);
        p.notices.clear();
        // The current value is passed by pointer only when the case has one; otherwise advise gets
        // null.
        EXPECT_EQ(s.advise("key", c.current ? &*c.current : nullptr, 4, vsAdviseOnChange), c.result) << c.what;
        EXPECT_EQ(s.advices("key").size(), c.registered ? 1u : 0u) << c.what;
        if (c.toldAtOnce) {
            ASSERT_EQ(p.notices.size(), 1u) << c.what;
            EXPECT_EQ(p.notices[0].receivers, (std::vector<std::uint64_t>{4}));
            EXPECT_EQ(p.notices[0].change, vsChanged);
            EXPECT_EQ(com::compareVariants(p.notices[0].value, *c.stored), com::S_OK);
            // 2.0 is the only value this store's clock ever gives, so the notice must carry it.
            EXPECT_EQ(p.notices[0].timestamp, 2.0);
        } else {
            EXPECT_TRUE(p.notices.empty()) << c.what;
        }
    }
}

// A stale current value gets one notice during advise instead of a registration, so the later
// change to 6 has no client left to tell.
TEST_F(StoreFixture, StaleAdviceIsNotRegisteredSoTheNextChangeTellsNobody)
{
    store.setValue(0, "key", 0, Variant::fromI4(5));
    const Variant stale = Variant::fromI4(4);
    store.advise("key", &stale, 4, vsAdviseOnChange);
    poster.notices.clear();
    store.setValue(0, "key", 0, Variant::fromI4(6));
    EXPECT_EQ(poster.only(NoticeTarget::Clients), nullptr);
}

// On a missing value this gives VS_VALUE_NOT_FOUND, and on a value without advices S_OK. Otherwise
// both advices of id 1 are dropped, whatever their flags, leaving only id 2.
TEST_F(StoreFixture, RemoveAdviseDropsEveryAdviceOfTheId)
{
    EXPECT_EQ(store.removeAdvise("key", 1), VS_VALUE_NOT_FOUND);
    store.setValue(0, "key", 0, Variant::fromI4(5));
    EXPECT_EQ(store.removeAdvise("key", 1), com::S_OK);
    store.advise("key", nullptr, 1, 3);
    store.advise("key", nullptr, 2, 3);
    store.advise("key", nullptr, 1, 4);
    EXPECT_EQ(store.removeAdvise("key", 1), com::S_OK);
    EXPECT_EQ(adviceIds("key"), (std::vector<std::int32_t>{2}));
}

// Registrations 1, 2, 1 with one removeMonitor(1) give {2, 1} newest first. So the newest
// registration of 1 is the one removed, leaving 1, 2.
TEST_F(StoreFixture, MonitorsAreToldNewestFirstAndStopRemovesOneRegistration)
{
    store.addMonitor(1);
    store.addMonitor(2);
    store.addMonitor(1);
    store.removeMonitor(1);
    // A new name has no advices, so only the monitors' notice is posted.
    store.setValue(0, "key", 0, Variant());
    ASSERT_EQ(poster.notices.size(), 1u);
    EXPECT_EQ(poster.notices[0].receivers, (std::vector<std::uint64_t>{2, 1}));
}

// A read posts nothing even with an on-read advice. A placeholder reads back as VT_ERROR, yet
// typeOf reports 0 for it, just as for a missing name.
TEST_F(StoreFixture, ReadsTellNobodyAndReportMissingValues)
{
    store.setValue(0, "key", 0, Variant::fromError(0));
    store.advise("key", nullptr, 1, vsAdviseOnRead | vsAdviseContinuous);
    poster.notices.clear();
    Variant v;
    EXPECT_EQ(store.getValue("key", v), com::S_OK);
    EXPECT_EQ(v.type(), com::VT_ERROR);
    EXPECT_EQ(store.typeOf("key"), 0);
    EXPECT_EQ(store.getValue("nothing", v), VS_VALUE_NOT_FOUND);
    EXPECT_EQ(store.typeOf("nothing"), 0);
    EXPECT_TRUE(poster.notices.empty());
}

// Names sort by byte value, so "A" and "B" come before "a". The clock value 36526.5 prints as
// 01/01/2000 12:00:00. The named-strings format gives the same text, and the HTML format gives an
// empty table.
TEST_F(StoreFixture, ListingShowsOneLinePerValueInByteOrder)
{
    StoreData s(poster, [] { return 36526.5; });
    s.setValue(0, "a", 0, Variant::fromBstr("low"));
    s.setValue(0, "B", 0, Variant::fromError(0));
    s.setValue(0, "A", 0, Variant::fromI4(5));
    EXPECT_EQ(s.formatValueInfo(vsSimpleStrings), "A\t[01/01/2000 12:00:00]\t(int) 5\r\n"
                                                  "B\t[01/01/2000 12:00:00]\t(Undefined) \r\n"
                                                  "a\t[01/01/2000 12:00:00]\t(string) low\r\n");
    EXPECT_EQ(s.formatValueInfo(vsNamedStrings), s.formatValueInfo(vsSimpleStrings));
    EXPECT_EQ(s.formatValueInfo(vsHtmlTable), "<TABLE></TABLE>");
}

// Each store code maps to a fixed text; a code outside them, such as E_FAIL, gives null.
TEST(ErrorTexts, AreTheStringTableTexts)
{
    EXPECT_STREQ(errorText(VS_NOT_CONNECTED), "Client not connected to a store");
    EXPECT_STREQ(errorText(VS_VALUE_NOT_FOUND), "The requested value was not found");
    EXPECT_STREQ(errorText(VS_TYPE_MISMATCH), "The values stored is not of the same type");
    EXPECT_STREQ(errorText(VS_NO_NAME_PARAM), "A value name is required");
    EXPECT_EQ(errorText(com::E_FAIL), nullptr);
}

} // namespace
} // namespace vantor::valuestore
