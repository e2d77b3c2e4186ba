// The value store's members, events and delivery rules, with the server running in this process
// and clients talking to it over its socket.
#include "pump_until.h"

#include "com/socket.h"
#include "testing/test_prefix.h"
#include "valuestore/client/value_store_client.h"
#include "valuestore/server/kaplo_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>

namespace vantor::valuestore {
namespace {

using namespace std::chrono_literals;
using com::Variant;
using testing::pumpUntil;

// Runs a KaploServer inside the test process, on a thread of its own, while each test body acts as
// a client on the main thread and reaches the server through its socket. Log lines and reports
// both arrive through callbacks and land in m_log.
class InProcessServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        KaploOptions options;
        // An hour of idle and startup time keeps the server from ending on its own during a test.
        // TearDown ends it explicitly with stop().
        options.server.idleTime = std::chrono::hours(1);
        options.server.startupTime = std::chrono::hours(1);
        // The stuck-client test waits for the log text "gave no answer within 500 ms". Changing
        // this value means changing that expected text too.
        options.server.delivery.replyTimeout = 500ms;
        // Both callbacks are invoked by the server, so record() locks m_mutex. Reports get the
        // "report: " prefix so that reports() can tell them apart from plain log lines.
        options.server.log = [this](const std::string& line) { record(line); };
        options.report = [this](const std::string& text) { record("report: " + text); };
        m_server = std::make_unique<KaploServer>(options);
        ASSERT_TRUE(m_server->start());
        // run() blocks on this thread until stop() is called in TearDown.
        m_thread = std::thread([this] { m_server->run(); });
    }

    void TearDown() override
    {
        // The order matters. stop() makes run() return, join() waits for that, and only then is
        // the server destroyed, so the thread never touches a freed server.
        m_server->stop();
        m_thread.join();
        m_server.reset();
    }

    // This is called from the server's callbacks while tests read m_log at the same time, so every
    // access to m_log takes m_mutex.
    void record(const std::string& line)
    {
        std::lock_guard lock(m_mutex);
        m_log.push_back(line);
    }

    // Returns the report texts in the order they arrived, with the 8-character "report: " prefix
    // cut off. The copy is taken under the lock, so callers compare counts against a snapshot that
    // later reports do not change.
    std::vector<std::string> reports()
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> out;
        for (const auto& line : m_log)
            if (line.rfind("report: ", 0) == 0)
                out.push_back(line.substr(8));
        return out;
    }

    // A second client process, as far as the server can tell: a session of its own.
    static HRESULT otherClient(ValueStore& out, std::shared_ptr<com::Session>& session)
    {
        // A separate Session is a separate connection, so the server treats this as a different
        // client from the fixture's default session. out receives the reference even when
        // createInstance fails, so callers must check the returned HRESULT.
        HRESULT hr = com::Session::connect(activationOptions(CLSID_ValueStoreAsync), session);
        if (com::failed(hr))
            return hr;
        com::ObjectRef ref;
        hr = session->createInstance(CLSID_ValueStoreAsync, IID_IValueStoreAsync, ref);
        out = ValueStore(ref);
        return hr;
    }

    // Owned here; reset only after m_thread has been joined.
    std::unique_ptr<KaploServer> m_server;
    std::thread m_thread;
    std::mutex m_mutex;
    // Every log and report line in arrival order. The dropped lambda in the stuck-client test also
    // reads it directly under m_mutex.
    std::vector<std::string> m_log;
};

// Records events; answers DISP_E_EXCEPTION to the first `failures` ValueChanged calls (and to
// every Connected call when failConnected is set).
class Sink : public com::EventSink {
public:
    // Connected attempts are counted before failConnected is checked, so the deaf-sink test can
    // count the server's repetitions. changeCalls counts every attempt, failed ones included. With
    // failures = 3, calls 1 to 3 answer DISP_E_EXCEPTION and call 4 is recorded.
    HRESULT onEvent(std::int32_t dispid, std::vector<Variant>& args) override
    {
        if (dispid == dispid::Connected) {
            ++connectedCalls;
            if (failConnected)
                return com::DISP_E_EXCEPTION;
            id = args[0].i4();
            return com::S_OK;
        }
        ++changeCalls;
        if (changeCalls <= failures)
            return com::DISP_E_EXCEPTION;
        // The manager's StoreUpdate carries only a name and a change, recorded as "name/change".
        // Store and monitor events carry at least three arguments.
        if (args.size() == 2) { // StoreUpdate(name, change)
            lines.push_back(com::toText(args[0]) + "/" + com::toText(args[1]));
            return com::S_OK;
        }
        std::string line = com::toText(args[0]) + "=" + com::toText(args[1]) + "/" + std::to_string(args[2].i4());
        // A four-argument event is tagged as the monitor's and any other as the store's, which
        // lets one shared list show how the two kinds interleave.
        if (order)
            order->push_back((args.size() == 4 ? "monitor " : "store ") + line);
        lines.push_back(std::move(line));
        return com::S_OK;
    }

    // Stays -1 until a Connected event succeeds; connectSink polls for a value above 0.
    std::int32_t id = -1;
    int failures = 0;
    bool failConnected = false;
    int connectedCalls = 0;
    int changeCalls = 0;
    std::vector<std::string> lines;
    // Not owned. The vector it points to must outlive every event this sink receives.
    std::vector<std::string>* order = nullptr;
};

// Advises the sink, then pumps this store's session for up to 5 s until Connected sets the id.
// Returns -1 if advise fails. If no Connected event arrives in time, it still returns -1, because
// the result of pumpUntil is not checked.
std::int32_t connectSink(ValueStore& store, Sink& sink)
{
    std::uint32_t cookie = 0;
    if (store.object().advise(sink, cookie) != com::S_OK)
        return -1;
    pumpUntil(*store.session(), 5s, [&] { return sink.id > 0; });
    return sink.id;
}

TEST_F(InProcessServer, ManagerGivesOneObjectPerStoreAndListsNamesInByteOrder)
{
    StoreManager manager;
    ASSERT_EQ(StoreManager::create(manager), com::S_OK);
    // The non-empty list shows that stores() replaces the caller's contents rather than appending
    // to them.
    std::vector<std::string> names{"stale"};
    ASSERT_EQ(manager.stores(names), com::S_OK);
    EXPECT_TRUE(names.empty());

    Sink updates;
    std::uint32_t cookie = 0;
    ASSERT_EQ(manager.object().advise(updates, cookie), com::S_OK);

    ValueStore alpha1, alpha2, byDefault, created;
    ASSERT_EQ(manager.getStore(Variant::fromBstr("alpha"), alpha1), com::S_OK);
    ASSERT_EQ(manager.getStore(Variant::fromBstr("alpha"), alpha2), com::S_OK);
    // Asking twice for "alpha" yields the same server object.
    EXPECT_EQ(alpha1.object().handle(), alpha2.object().handle());
    ASSERT_EQ(manager.getStore(Variant::missing(), byDefault), com::S_OK);
    ASSERT_EQ(ValueStore::create(created), com::S_OK);
    // A missing store name and ValueStore::create both reach the same store, DEFAULT.
    EXPECT_EQ(byDefault.object().handle(), created.object().handle());

    ASSERT_TRUE(pumpUntil(*manager.session(), 5s, [&] { return updates.lines.size() >= 2; }));
    // The extra pump gives a duplicate StoreUpdate time to arrive, so the exact comparison below
    // would catch one, for example from the second "alpha" request.
    manager.session()->pumpEvents(100ms);
    EXPECT_EQ(updates.lines, (std::vector<std::string>{"alpha/4", "DEFAULT/4"}))
        << "StoreUpdate once per created store";

    ASSERT_EQ(manager.stores(names), com::S_OK);
    // Byte order puts "DEFAULT" first because 'D' (0x44) sorts below 'a' (0x61).
    EXPECT_EQ(names, (std::vector<std::string>{"DEFAULT", "alpha"}));
}

TEST_F(InProcessServer, MissingValuesReadAsZeroAndFailValueWithTheErrorText)
{
    ValueStore store;
    ASSERT_EQ(ValueStore::create(store), com::S_OK);
    std::int16_t type = -1, category = -1;
    // typeOf and categoryOf succeed with 0 for an absent value, while value() and deleteValue()
    // fail with VS_VALUE_NOT_FOUND and error information.
    EXPECT_EQ(store.typeOf("none", type), com::S_OK);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(store.categoryOf("none", category), com::S_OK);
    EXPECT_EQ(category, 0);
    Variant v;
    EXPECT_EQ(store.value(0, "none", v), VS_VALUE_NOT_FOUND);
    ASSERT_TRUE(store.lastError());
    EXPECT_EQ(store.lastError()->description, "The requested value was not found");
    EXPECT_EQ(store.lastError()->source, "KAPLO.ValueStoreAsync.1");
    EXPECT_EQ(store.lastError()->interfaceId, "{C32B8B05-094E-11D4-B4C7-00C04F4B07C4}");
    EXPECT_EQ(store.deleteValue("none"), VS_VALUE_NOT_FOUND);

    EXPECT_EQ(store.deleteCategory(1), com::E_NOTIMPL);
    ASSERT_TRUE(store.lastError());
    EXPECT_EQ(store.lastError()->description, "Not implemented yet!");

    // Category counts only as a 16- or 32-bit integer: its low 16 bits.
    ASSERT_EQ(store.putValue(0, "a", Variant::fromI2(1), Variant::fromI4(0x10007)), com::S_OK);
    // A category given as a string is not taken, so "b" keeps category 0.
    ASSERT_EQ(store.putValue(0, "b", Variant::fromI2(1), Variant::fromBstr("7")), com::S_OK);
    EXPECT_EQ(store.categoryOf("a", category), com::S_OK);
    // 0x10007 keeps only its low 16 bits, 0x0007, which gives 7.
    EXPECT_EQ(category, 7);
    EXPECT_EQ(store.categoryOf("b", category), com::S_OK);
    EXPECT_EQ(category, 0);
}

TEST_F(InProcessServer, DeletedStoreAnswersNotConnectedAndItsNameCanBeReused)
{
    StoreManager manager;
    ASSERT_EQ(StoreManager::create(manager), com::S_OK);
    ValueStore store;
    ASSERT_EQ(manager.getStore(Variant::fromBstr("s"), store), com::S_OK);
    ASSERT_EQ(store.putValue(0, "k", Variant::fromI4(1)), com::S_OK);
    ASSERT_EQ(store.deleteStore(), com::S_OK);

    std::int16_t n = 0;
    Variant v;
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> members = {
        {"TypeOf", [&] { return store.typeOf("k", n); }},
        {"Value get", [&] { return store.value(0, "k", v); }},
        {"Value put", [&] { return store.putValue(0, "k", Variant::fromI4(2)); }},
        {"CategoryOf", [&] { return store.categoryOf("k", n); }},
        {"AdviseOnChange", [&] { return store.adviseOnChange(0, "k"); }},
        {"DeleteValue", [&] { return store.deleteValue("k"); }},
        {"DeleteCategory", [&] { return store.deleteCategory(0); }},
        {"DeleteStore", [&] { return store.deleteStore(); }},
        {"AdviseOnChangeContinuous", [&] { return store.adviseOnChangeContinuous(0, "k"); }},
        {"RemoveAdviseOnChange", [&] { return store.removeAdviseOnChange(0, "k"); }},
        {"SetupAdvise", [&] { return store.setupAdvise(0, "k", 35); }},
    };
    // Every member of the deleted object, DeleteStore itself included, answers the same error code
    // with the same description.
    for (const auto& [what, call] : members) {
        EXPECT_EQ(call(), VS_NOT_CONNECTED) << what;
        ASSERT_TRUE(store.lastError()) << what;
        EXPECT_EQ(store.lastError()->description, "Client not connected to a store") << what;
    }

    std::vector<std::string> names;
    ASSERT_EQ(manager.stores(names), com::S_OK);
    EXPECT_TRUE(names.empty());
    ValueStore again;
    ASSERT_EQ(manager.getStore(Variant::fromBstr("s"), again), com::S_OK);
    // The name can be reused, but it yields a new object with a different handle and no values.
    EXPECT_NE(again.object().handle(), store.object().handle());
    EXPECT_EQ(again.typeOf("k", n), com::S_OK);
    EXPECT_EQ(n, 0) << "a new store keeps nothing of the deleted one";
    // Releasing the detached object later must not remove the newer store.
    store = ValueStore();
    // "s" is still listed after the old object is dropped, so releasing a detached object leaves
    // its successor alone.
    ASSERT_EQ(manager.stores(names), com::S_OK);
    EXPECT_EQ(names, std::vector<std::string>{"s"});
}

TEST_F(InProcessServer, SetupAdviseGivesBareResultsAndCreatesPlaceholders)
{
    ValueStore store;
    ASSERT_EQ(ValueStore::create(store), com::S_OK);
    // This call fails with VS_VALUE_NOT_FOUND and leaves no error information. With flags 35 the
    // same call succeeds and creates a placeholder of type 0 whose value is VT_ERROR 0.
    EXPECT_EQ(store.setupAdvise(0, "k", 3), VS_VALUE_NOT_FOUND);
    EXPECT_FALSE(store.lastError()) << "no error information for SetupAdvise";
    EXPECT_EQ(store.setupAdvise(0, "k", 35), com::S_OK);
    std::int16_t type = -1;
    EXPECT_EQ(store.typeOf("k", type), com::S_OK);
    EXPECT_EQ(type, 0);
    Variant v;
    ASSERT_EQ(store.value(0, "k", v), com::S_OK);
    EXPECT_EQ(v.type(), com::VT_ERROR);
    EXPECT_EQ(v.i4(), 0);
    // A typed current value against the placeholder is refused, with error information.
    EXPECT_EQ(store.adviseOnChange(0, "k", Variant::fromI4(1)), VS_TYPE_MISMATCH);
    ASSERT_TRUE(store.lastError());
    EXPECT_EQ(store.lastError()->description, "The values stored is not of the same type");
}

TEST_F(InProcessServer, ConnectedComesAfterAdviseWithIdsNeverReused)
{
    ValueStore store;
    ASSERT_EQ(ValueStore::create(store), com::S_OK);
    Sink first, second;
    std::uint32_t cookie = 0;
    ASSERT_EQ(store.object().advise(first, cookie), com::S_OK);
    // Events reach a sink only while its session is pumped, so no Connected call has arrived yet
    // right after advise.
    EXPECT_EQ(first.connectedCalls, 0) << "events wait for the client's own loop";
    ASSERT_TRUE(pumpUntil(*store.session(), 5s, [&] { return first.id > 0; }));
    EXPECT_EQ(connectSink(store, second), 2);
    EXPECT_EQ(first.id, 1);

    std::int32_t laterId = 0;
    {
        std::shared_ptr<com::Session> session;
        ValueStore other;
        ASSERT_EQ(otherClient(other, session), com::S_OK);
        Sink third;
        std::uint32_t c = 0;
        ASSERT_EQ(other.object().advise(third, c), com::S_OK);
        ASSERT_TRUE(pumpUntil(*session, 5s, [&] { return third.id > 0; }));
        laterId = third.id;
    }
    Sink fourth;
    // The other client's session is gone by this point, yet the next id continues after laterId,
    // so ids are never handed out again.
    EXPECT_EQ(connectSink(store, fourth), laterId + 1);
}

TEST_F(InProcessServer, NobodyActsUnderAnotherClientsId)
{
    ValueStore mine;
    ASSERT_EQ(ValueStore::create(mine), com::S_OK);
    Sink sink;
    const std::int32_t myId = connectSink(mine, sink);
    ASSERT_GT(myId, 0);
    ASSERT_EQ(mine.putValue(myId, "k", Variant::fromI4(0)), com::S_OK);
    ASSERT_EQ(mine.setupAdvise(myId, "k", vsAdviseContinuous | vsAdviseOnChange), com::S_OK);

    std::shared_ptr<com::Session> session;
    ValueStore intruder;
    ASSERT_EQ(otherClient(intruder, session), com::S_OK);
    // Under the borrowed Id this would remove my advice; it acts as nobody (Id 0) instead.
    ASSERT_EQ(intruder.removeAdviseOnChange(myId, "k"), com::S_OK);
    ASSERT_EQ(intruder.putValue(myId, "k", Variant::fromI4(1)), com::S_OK);
    ASSERT_TRUE(pumpUntil(*mine.session(), 5s, [&] { return !sink.lines.empty(); }));
    mine.session()->pumpEvents(100ms);
    EXPECT_EQ(sink.lines, std::vector<std::string>{"k=1/5"});
}

// failures is how many of the first ValueChanged calls fail, expectedCalls is the total number of
// attempts the sink should see, and reported says whether one report line is expected.
struct RetryCase {
    const char* what;
    int failures;
    int expectedCalls;
    bool reported;
};

TEST_F(InProcessServer, FailingSinkGetsThreeRepetitionsThenAReport)
{
    const RetryCase cases[] = {
        {"answers at once", 0, 1, false},
        {"succeeds on the third repetition", 3, 4, false},
        {"fails every time", 1000, 4, true},
    };
    ValueStore store;
    ASSERT_EQ(ValueStore::create(store), com::S_OK);
    ASSERT_EQ(store.putValue(0, "k", Variant::fromI4(0)), com::S_OK);
    int value = 0;
    // Each case gets a fresh sink with one-shot advice, and value goes up by one each time, so
    // every put is a real change.
    for (const auto& c : cases) {
        Sink sink;
        sink.failures = c.failures;
        const std::int32_t id = connectSink(store, sink);
        ASSERT_EQ(store.setupAdvise(id, "k", vsAdviseOnChange), com::S_OK);
        const std::size_t reportsBefore = reports().size();
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(store.putValue(0, "k", Variant::fromI4(++value)), com::S_OK);
        // For example, with failures = 1000 the sink sees one attempt plus three repetitions, 4
        // calls in all, and then the server reports. With failures = 3 the fourth call succeeds
        // and nothing is reported.
        ASSERT_TRUE(pumpUntil(*store.session(), 5s, [&] { return sink.changeCalls >= c.expectedCalls; })) << c.what;
        // The extra 300 ms would let a fifth attempt arrive, so the exact count below catches
        // over-retrying.
        store.session()->pumpEvents(300ms);
        EXPECT_EQ(sink.changeCalls, c.expectedCalls) << c.what;
        if (c.expectedCalls == 4) {
            EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms) << c.what << ": repetitions 100 ms apart";
        }
        const auto now = reports();
        if (c.reported) {
            ASSERT_EQ(now.size(), reportsBefore + 1) << c.what;
            EXPECT_EQ(now.back(), "Unable to send AdviseChange to client.");
        } else {
            EXPECT_EQ(now.size(), reportsBefore) << c.what;
        }
    }

    Sink deaf;
    deaf.failConnected = true;
    std::uint32_t cookie = 0;
    ASSERT_EQ(store.object().advise(deaf, cookie), com::S_OK);
    // A failing Connected call is also repeated, four attempts in all. The report count of 2
    // includes the one left by the "fails every time" case.
    ASSERT_TRUE(pumpUntil(*store.session(), 5s, [&] { return deaf.connectedCalls >= 4; }));
    ASSERT_TRUE(pumpUntil(*store.session(), 2s, [&] { return reports().size() == 2; }));
    EXPECT_EQ(reports().back(), "Unable to Connect to client.");
}

TEST_F(InProcessServer, ClientThatStopsAnsweringDelaysNobodyAndIsDroppedAfterTheReplyTime)
{
    ValueStore mine;
    ASSERT_EQ(ValueStore::create(mine), com::S_OK);
    Sink sink;
    const std::int32_t myId = connectSink(mine, sink);
    ASSERT_EQ(mine.putValue(0, "k", Variant::fromI4(0)), com::S_OK);
    ASSERT_EQ(mine.setupAdvise(myId, "k", vsAdviseContinuous | vsAdviseOnChange), com::S_OK);

    std::shared_ptr<com::Session> session;
    ValueStore stuck;
    // The stuck session is never pumped after connectSink, so from that point the events sent to
    // it go unanswered.
    ASSERT_EQ(otherClient(stuck, session), com::S_OK);
    Sink stuckSink;
    const std::int32_t stuckId = connectSink(stuck, stuckSink);
    ASSERT_GT(stuckId, 0);
    // Newest first: the stuck client is in line before us, and never answers from now on.
    ASSERT_EQ(stuck.setupAdvise(stuckId, "k", vsAdviseContinuous | vsAdviseOnChange), com::S_OK);

    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(mine.putValue(0, "k", Variant::fromI4(i)), com::S_OK);
    ASSERT_TRUE(pumpUntil(*mine.session(), 3s, [&] { return sink.lines.size() == 3; }))
        << "one stuck client stalled the others";
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"k=1/5", "k=2/5", "k=3/5"}));
    // All three deliveries to this client arrive well inside the 500 ms reply time, although the
    // stuck client's advice is ahead of it in line.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << "the others waited for the stuck client's reply time";

    // Past the reply time the stuck client is dropped: its events end once it reads again.
    const auto end = std::chrono::steady_clock::now() + 5s;
    // Scans the server log under the same lock that record() uses.
    auto dropped = [&] {
        std::lock_guard lock(m_mutex);
        for (const auto& line : m_log)
            if (line.find("gave no answer within 500 ms") != std::string::npos)
                return true;
        return false;
    };
    while (!dropped() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(dropped());
    // Pumping lets the stuck session notice that the server has closed its event connection.
    session->pumpEvents(100ms);
    EXPECT_FALSE(session->eventsConnected()) << "the stuck client's event connection was not closed";
}

TEST_F(InProcessServer, MonitorSeesEveryChangeOnceAfterTheClientsNotice)
{
    ValueStore store;
    ASSERT_EQ(ValueStore::create(store), com::S_OK);
    std::vector<std::string> order;
    Sink storeSink, monitorSink;
    storeSink.order = &order;
    monitorSink.order = &order;
    const std::int32_t id = connectSink(store, storeSink);

    Monitor monitor;
    ASSERT_EQ(Monitor::create(monitor), com::S_OK);
    // Start before connect fails, and the error names the monitor as its source.
    EXPECT_EQ(monitor.start(), VS_NOT_CONNECTED);
    ASSERT_TRUE(monitor.lastError());
    EXPECT_EQ(monitor.lastError()->source, "KAPLO.Monitor.1");
    Status status = vsOK;
    ASSERT_EQ(monitor.connect(Variant::fromBstr("elsewhere"), status), com::S_OK);
    // Connecting to an unknown name fails rather than creating a store.
    EXPECT_EQ(status, vsConnectFailed) << "a monitor never creates a store";
    ASSERT_EQ(monitor.connect(Variant::missing(), status), com::S_OK);
    EXPECT_EQ(status, vsOK);
    ASSERT_EQ(monitor.connect(Variant::missing(), status), com::S_OK);
    EXPECT_EQ(status, vsAlreadyConnected);
    // Started before its sink is connected: the registration still reaches the sink.
    ASSERT_EQ(monitor.start(), com::S_OK);
    // A second start also succeeds.
    ASSERT_EQ(monitor.start(), com::S_OK);
    std::uint32_t cookie = 0;
    ASSERT_EQ(monitor.object().advise(monitorSink, cookie), com::S_OK);

    ASSERT_EQ(store.putValue(0, "k", Variant::fromI4(5)), com::S_OK);
    ASSERT_EQ(store.setupAdvise(id, "k", vsAdviseContinuous | vsAdviseOnWrite), com::S_OK);
    ASSERT_EQ(store.putValue(0, "k", Variant::fromI4(5)), com::S_OK);
    ASSERT_EQ(store.deleteValue("k"), com::S_OK);
    ASSERT_TRUE(pumpUntil(*store.session(), 5s, [&] { return order.size() >= 5; }));
    store.session()->pumpEvents(100ms);
    // The first put reaches only the monitor, because the store sink has no advice yet. For the
    // rewrite and for the delete, the store sink's event always comes before the monitor's.
    EXPECT_EQ(order, (std::vector<std::string>{"monitor k=5/4", "store k=5/7", "monitor k=5/7", "store k=/6",
                                               "monitor k=/6"}));

    std::string listing;
    ASSERT_EQ(store.putValue(0, "A", Variant::fromI4(5)), com::S_OK);
    ASSERT_EQ(monitor.valueInfo(vsHtmlTable, listing), com::S_OK);
    // The HTML table form stays empty even though "A" holds a value.
    EXPECT_EQ(listing, "<TABLE></TABLE>");
    ASSERT_EQ(monitor.valueInfo(vsSimpleStrings, listing), com::S_OK);
    // The simple-strings form has one tab-separated line per value, ending in "\r\n".
    EXPECT_NE(listing.find("A\t["), std::string::npos);
    EXPECT_NE(listing.find("]\t(int) 5\r\n"), std::string::npos);
    Variant v;
    EXPECT_EQ(monitor.value("A", v), com::S_OK);
    EXPECT_EQ(v.i4(), 5);
    EXPECT_EQ(monitor.value("B", v), VS_VALUE_NOT_FOUND);

    // A store ended by DeleteStore is out of the monitor's reach.
    ASSERT_EQ(store.deleteStore(), com::S_OK);
    // Once DeleteStore has run, the monitor's listing fails as not connected.
    EXPECT_EQ(monitor.valueInfo(vsSimpleStrings, listing), VS_NOT_CONNECTED);
}

TEST_F(InProcessServer, ObjectHandlesAreRefusedForStoring)
{
    ValueStore store;
    ASSERT_EQ(ValueStore::create(store), com::S_OK);
    // An object handle cannot be stored, and the refused put leaves no value behind, so typeOf
    // reads 0.
    EXPECT_EQ(store.putValue(0, "k", Variant::fromDispatch(store.object().handle())), com::DISP_E_TYPEMISMATCH);
    std::int16_t type = -1;
    EXPECT_EQ(store.typeOf("k", type), com::S_OK);
    EXPECT_EQ(type, 0);
}

} // namespace
} // namespace vantor::valuestore
