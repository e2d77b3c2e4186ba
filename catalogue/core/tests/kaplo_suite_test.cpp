// The catalogue's client against a running KAPLO: the registration's writes as another program's
// monitor sees them, the action keys written by another program, and the store going away in the
// middle of a run.
#include "kaplo_suite_fixture.h"

#include "core/pick_list.h"
#include "core/qt/kaplo_qt_event_pump.h"

#include "testing/test_prefix.h"

#include <QCoreApplication>

#include <thread>

namespace kvo::testing {
namespace {

using namespace std::chrono_literals;
using vantor::com::Variant;

// The writes of a first-edition registration of KVO on an empty store, from its steps in order.
// Advices carry the create flag, so each advised key without a value gets a placeholder
// ("Undefined"), which monitors see as created.
const std::vector<std::string> kHostAndLanguagePlaceholders = {
    "HolvaneWnd\tUndefined\t\tcreated",  "NavModel\tUndefined\t\tcreated",
    "NavYear\tUndefined\t\tcreated",     "NavServCat\tUndefined\t\tcreated",
    "NavGotoSC\tUndefined\t\tcreated",   "HolvaneHide\tUndefined\t\tcreated",
    "HolvaneQuit\tUndefined\t\tcreated", "NavCurrentLanguage\tUndefined\t\tcreated",
};

std::vector<std::string> aboutKeysCreated()
{
    return {
        "KVO/About/Hwnd\tint\t4242\tcreated",
        "KVO/About/IconPath\tstring\t/opt/vantor\\kvoicon.ico\tcreated",
        "KVO/About/Copyright\tstring\tS12\tcreated",
        "KVO/About/Version\tstring\t5.1\tcreated",
        "KVO/About/AppPath\tstring\t" + ownProgram("KVO") + "\tcreated",
        "KVO/About/Persistent\tboolean\tTrue\tcreated",
        "KVO/About/IsServer\tstring\tApp\tcreated",
        "KVO/About/ToolBarOrder\tstring\t1\tcreated",
        "KVO/About/ToolTipText\tstring\tS32801\tcreated",
        "KVO/About/AppReady\tboolean\tTrue\tcreated",
        "KVO/About\tstring\tHwnd,IconPath,Copyright,Version,AppPath,Persistent,IsServer,ToolTipText,ToolBarOrder,"
        "Running,AppReady\tcreated",
        "Wexo/Action/ClientRegister\tstring\tKVO\tcreated",
        "KVO/Action\tstring\tQuit,Hide,ClearPicklist\tcreated",
    };
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

CKVOTextline pickLine(std::int16_t section, const std::string& partNo)
{
    CKVOTextline line;
    line.m_catalogue = 1;
    line.m_group = 3;
    line.m_section = section;
    line.m_lineNo = 1;
    line.m_partNo = partNo;
    line.m_orderQuantity = 1;
    line.m_description = "Part " + partNo;
    return line;
}

using KaploSuite = KaploSuiteTest;

TEST_F(KaploSuite, RegistrationOnAnEmptyStoreWritesTheKeysInOrder)
{
    startMonitor();
    connectClient();
    client->RegisterClient();
    vsctl({"set", "test/End", "x"});

    const std::vector<std::string> expected = joined({
        {
            "KVO/About/Running\tboolean\tFalse\tcreated",
            "Wexo/RequestedApp\tUndefined\t\tcreated",
            // Neither service is free, so both keys are advised.
            "QEL/Service/QueryPartsNum\tUndefined\t\tcreated",
            "Valmar/Service/QueryPartsNum\tUndefined\t\tcreated",
        },
        aboutKeysCreated(),
        {
            "KVO/Context\tstring\t\tcreated",
            "KVO/Context\tstring\tNav/Program\tchanged",
            "KVO/Context/Nav/Program\tstring\tKVOKVO\tcreated",
            // The hide key held no text: shown, and the focus announced.
            "KVO/Action/Hide\tstring\tFalse\tcreated",
            "Wexo/Action/AppInFocus\tstring\tKVO\tcreated",
            // Hide already holds a value; Quit and ClearPicklist get placeholders.
            "KVO/Action/Quit\tUndefined\t\tcreated",
            "KVO/Action/ClearPicklist\tUndefined\t\tcreated",
            "QEL/Action/Hide\tstring\tTrue\tcreated",
        },
        kHostAndLanguagePlaceholders,
        {"KVO/About/Running\tboolean\tTrue\tchanged"},
    });
    EXPECT_EQ(monitorLinesUntil("test/End"), expected);
    EXPECT_EQ(host.calls, std::vector<std::string>{"Foreground"});
    EXPECT_FALSE(client->IsBroken());
}

// A run that ended without cleaning up (killed, or crashed) while the store server kept running.
TEST_F(KaploSuite, RegistrationAfterARunThatDiedClearsWhatThatRunLeft)
{
    vantor::valuestore::ValueStore earlier;
    ASSERT_EQ(vantor::valuestore::ValueStore::create(earlier), vantor::com::S_OK);
    const std::pair<const char*, Variant> leftovers[] = {
        {"KVO/About/Running", Variant::fromBoolRaw(1)},
        {"KVO/Action/Hide", Variant::fromBstr("True")},
        {"QEL/Service/QueryPartsNum", Variant::fromBstr("KVO/Request/QELQueryPartsNum")},
        {"KVO/Context", Variant::fromBstr("Nav/Program,Vehicle/Model")},
        {"KVO/PickList/Length", Variant::fromI2(2)},
        {"KVO/Picklist[0]/Descr", Variant::fromBstr("Oil pump")},
        {"KVO/Picklist[0]/PartNum", Variant::fromBstr("111")},
        {"KVO/Picklist[0]/Qty", Variant::fromI2(1)},
        {"KVO/Picklist[0]/Bookmark", Variant::fromBstr("12")},
        {"KVO/Picklist[1]/Descr", Variant::fromBstr("Filter")},
        {"KVO/Picklist[1]/PartNum", Variant::fromBstr("222")},
        {"KVO/Picklist[1]/Qty", Variant::fromI2(3)},
        {"KVO/Picklist[1]/Bookmark", Variant::fromBstr("12")},
    };
    for (const auto& [name, value] : leftovers)
        ASSERT_EQ(earlier.putValue(0, name, value), vantor::com::S_OK) << name;

    startMonitor();
    connectClient();
    client->RegisterClient();
    vsctl({"set", "test/End", "x"});

    const std::vector<std::string> expected = joined({
        {
            "KVO/About/Running\tboolean\tFalse\tchanged",
            "Wexo/RequestedApp\tUndefined\t\tcreated",
            // The service key still names our own request key: claimed again instead of waiting
            // for a "/READY" that never comes.
            "KVO/Request/QELQueryPartsNum/QEL/Service/QueryPartsNum\tUndefined\t\tcreated",
            "QEL/Service/QueryPartsNum\tstring\tKVO/Request/QELQueryPartsNum\trewritten",
            "Valmar/Service/QueryPartsNum\tUndefined\t\tcreated",
        },
        aboutKeysCreated(),
        {
            "KVO/Context\tstring\t\tchanged",
            "KVO/Context\tstring\tNav/Program\tchanged",
            "KVO/Context/Nav/Program\tstring\tKVOKVO\tcreated",
            // The old mirror goes, last entry first, and its length becomes 0.
            "KVO/Picklist[1]/Descr\tEMPTY\t\tdeleted",
            "KVO/Picklist[1]/PartNum\tEMPTY\t\tdeleted",
            "KVO/Picklist[1]/Qty\tEMPTY\t\tdeleted",
            "KVO/Picklist[1]/Bookmark\tEMPTY\t\tdeleted",
            "KVO/Picklist[0]/Descr\tEMPTY\t\tdeleted",
            "KVO/Picklist[0]/PartNum\tEMPTY\t\tdeleted",
            "KVO/Picklist[0]/Qty\tEMPTY\t\tdeleted",
            "KVO/Picklist[0]/Bookmark\tEMPTY\t\tdeleted",
            "KVO/PickList/Length\tshort\t0\tchanged",
            // A user started the program: the old "True" does not hide it.
            "KVO/Action/Hide\tstring\tFalse\tchanged",
            "Wexo/Action/AppInFocus\tstring\tKVO\tcreated",
            "KVO/Action/Quit\tUndefined\t\tcreated",
            "KVO/Action/ClearPicklist\tUndefined\t\tcreated",
            "QEL/Action/Hide\tstring\tTrue\tcreated",
        },
        kHostAndLanguagePlaceholders,
        {"KVO/About/Running\tboolean\tTrue\tchanged"},
    });
    EXPECT_EQ(monitorLinesUntil("test/End"), expected);
    EXPECT_EQ(host.calls, std::vector<std::string>{"Foreground"});
    EXPECT_EQ(client->GetQelRequestKey(), "KVO/Request/QELQueryPartsNum");

    // The first pick of this run is the mirror's first entry, not a third one after stale ones.
    CKVOPickList list(&*client);
    list.PublishItem(pickLine(20, "222"));
    EXPECT_EQ(client->GetAppShort("PickList", "Length"), 1);
    EXPECT_EQ(client->GetAppString("Picklist[0]", "PartNum"), "222");
    EXPECT_EQ(client->GetAppShort("Picklist[0]", "Qty"), 1);
}

TEST_F(KaploSuite, ActionKeysWrittenByAnotherProgramReachTheHost)
{
    connectClient();
    client->RegisterClient();
    host.calls.clear();
    vsctl({"set", "Wexo/Action/AppInFocus", "QEL"});

    vsctl({"set", "KVO/Action/Hide", "True"});
    ASSERT_TRUE(pumpUntilHostCalls(1));
    EXPECT_EQ(client->GetString("Wexo", "Action", "AppInFocus"), "QEL") << "hiding announced the focus";

    vsctl({"set", "KVO/Action/Hide", "False"});
    ASSERT_TRUE(pumpUntilHostCalls(3));
    EXPECT_EQ(client->GetString("Wexo", "Action", "AppInFocus"), "KVO");

    // Another program writes the action keys as text; the text "False" must not quit.
    vsctl({"set", "KVO/Action/Quit", "False"});
    vsctl({"set", "KVO/Action/ClearPicklist", "1"});
    ASSERT_TRUE(pumpUntilHostCalls(4));
    vsctl({"set", "KVO/Action/Quit", "True"});
    ASSERT_TRUE(pumpUntilHostCalls(5));

    EXPECT_EQ(host.calls, (std::vector<std::string>{"Hide", "Show", "Foreground", "ClearPickList", "Quit"}));
    EXPECT_FALSE(client->IsBroken());
}

// The catalogue advises keys it writes itself, so the store tells it of its own writes (last);
// each chain of them must come back once and end.
TEST_F(KaploSuite, OwnWritesComeBackThroughTheStoreAndTheirChainsEnd)
{
    connectClient();
    client->RegisterClient();
    host.calls.clear();

    // Each step ends with a write of ClearPicklist made once the chain has run: anything the chain
    // still had on its way would come before it.
    // The toolbar switches to the catalogue: the hide key's "False" comes back and shows it.
    vsctl({"set", "Wexo/RequestedApp", "KVO"});
    ASSERT_TRUE(pumpUntilHostCalls(3));
    vsctl({"set", "KVO/Action/ClearPicklist", "1"});
    ASSERT_TRUE(pumpUntilHostCalls(4));
    // A host asks for navigation: "NavGotoSC" goes back to "0" (told, ignored) and "HolvaneHide" to
    // 0, which leads to the hide key's "False" once more.
    vsctl({"set", "NavGotoSC", "1"});
    ASSERT_TRUE(pumpUntilHostCalls(7));
    vsctl({"set", "KVO/Action/ClearPicklist", "2"});
    ASSERT_TRUE(pumpUntilHostCalls(8));

    EXPECT_EQ(host.calls, (std::vector<std::string>{"Foreground", "Show", "Foreground", "ClearPickList", "Navigate",
                                                    "Show", "Foreground", "ClearPickList"}));
    EXPECT_EQ(client->GetString("NavGotoSC"), "0");
    EXPECT_EQ(client->GetValueType("HolvaneHide"), vantor::com::VT_I2);
    EXPECT_EQ(client->GetString("Wexo", "Action", "AppInFocus"), "KVO");
}

TEST_F(KaploSuite, StoreKilledMidRunLeavesTheCatalogueWorkingWithoutTheSuite)
{
    KaploConnectOptions options;
    options.serverPath = vantor::testing::program("KAPLO.EXE");
    connectClient("KVO", options);
    client->RegisterClient();
    CKVOPickList list(&*client);
    list.PublishItem(pickLine(10, "111"));
    ASSERT_EQ(client->GetAppShort("PickList", "Length"), 1);

    killKaplo();
    const auto start = std::chrono::steady_clock::now();

    // The first store call notices the server is gone; from then on the client is broken.
    EXPECT_EQ(client->PutAppString("x", "Probe"), vantor::com::RPC_S_SERVER_UNAVAILABLE);
    EXPECT_TRUE(client->IsBroken());
    EXPECT_EQ(client->PutAppString("y", "Probe"), vantor::com::S_OK);
    EXPECT_EQ(client->GetAppString("About", "AppPath"), "");
    EXPECT_EQ(client->SetupAdvise("KVO/Action/Quit"), vantor::com::S_OK);
    EXPECT_EQ(store->pumpEvents(50ms), 0);
    EXPECT_FALSE(store->pumpUntil(200ms, [] { return false; }));
    EXPECT_FALSE(store->serverAlive());

    // The pick list goes on with its own items.
    list.PublishItem(pickLine(10, "222"));
    list.PublishItem(pickLine(11, "222"));
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_TRUE(list.DecrementLine(pickLine(11, "222")));
    EXPECT_TRUE(list.RemoveLine(pickLine(10, "111")));
    EXPECT_EQ(list.GetCount(), 1u);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());

    // A notification handled after the loss still reaches the windows; its writes are skipped.
    host.calls.clear();
    client->OnValueChanged("KVO/Action/Hide", Variant::fromBstr("False"), 5);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Show", "Foreground"}));
    client->RequestQelPartNumbers();
    client->EndPartNumberRequests();

    // Nothing above waited for the dead server (a hung call would take its full time-out).
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST_F(KaploSuite, ConnectingWithoutAServerLeavesTheClientWithoutAStore)
{
    client.emplace("KVO");
    client->SetHost(&host);
    KaploConnectOptions options;
    options.serverPath = vantor::testing::prefix() / "no-such-server";
    options.connectedTimeout = 2s;
    EXPECT_TRUE(vantor::com::failed(KaploValueStore::connect(*client, options, store)));
    EXPECT_FALSE(store);
    EXPECT_FALSE(client->HasStore());
    EXPECT_FALSE(client->IsConnected());
    client->RegisterClient();
    EXPECT_EQ(client->GetAppString("About", "Running"), "");
}

TEST_F(KaploSuite, QtPumpDeliversEventsOnItsThreadAndReportsTheServerGone)
{
    int argc = 1;
    char name[] = "kaplo_suite_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    connectClient();
    client->RegisterClient();
    host.calls.clear();
    KaploQtEventPump pump(store);
    bool gone = false;
    QObject::connect(&pump, &KaploQtEventPump::serverGone, [&gone] { gone = true; });
    auto runLoopUntil = [](auto done) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!done() && std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            std::this_thread::sleep_for(5ms);
        }
        return done();
    };

    vsctl({"set", "KVO/Action/ClearPicklist", "1"});
    ASSERT_TRUE(runLoopUntil([&] { return !host.calls.empty(); }));
    EXPECT_EQ(host.calls, std::vector<std::string>{"ClearPickList"});

    killKaplo();
    EXPECT_TRUE(runLoopUntil([&] { return gone; }));
}

} // namespace
} // namespace kvo::testing
