#include "core/kvo_value_store_client.h"

#include "fake_suite_host.h"
#include "fake_value_store.h"

#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kvo {
namespace {

using testing::FakeValueStore;

using FakeHost = testing::FakeSuiteHost;

struct SuiteFixture : ::testing::Test {
    std::shared_ptr<FakeValueStore> store = std::make_shared<FakeValueStore>();
    FakeHost host;
    CKVOValueStoreClient client{"KVO"};
    void SetUp() override
    {
        client.AttachStore(store);
        client.SetHost(&host);
        client.OnConnected(5);
    }
    void event(const std::string& name, const Variant& value) { client.OnValueChanged(name, value, 5); }
};

TEST_F(SuiteFixture, RegistrationOnAnEmptyStoreWritesTheKeysInOrder)
{
    client.RegisterClient();
    const std::vector<std::string> expected = {
        "put KVO/About/Running=False",
        "put KVO/About/Hwnd=4242",
        "put KVO/About/IconPath=/opt/vantor/kvoicon.ico",
        "put KVO/About/Copyright=S12",
        "put KVO/About/Version=5.1",
        "put KVO/About/AppPath=/opt/vantor/KVO",
        "put KVO/About/Persistent=True",
        "put KVO/About/IsServer=App",
        "put KVO/About/ToolBarOrder=1",
        "put KVO/About/ToolTipText=S32801",
        "put KVO/About/AppReady=True",
        "put KVO/About=Hwnd,IconPath,Copyright,Version,AppPath,Persistent,IsServer,ToolTipText,ToolBarOrder,"
        "Running,AppReady",
        "put Wexo/Action/ClientRegister=KVO",
        "put KVO/Action=Quit,Hide,ClearPicklist",
        "put KVO/Context=",
        "put KVO/Context=Nav/Program",
        "put KVO/Context/Nav/Program=KVOKVO",
        "put KVO/Action/Hide=False",
        "put Wexo/Action/AppInFocus=KVO",
        "put QEL/Action/Hide=True",
        "put KVO/About/Running=True",
    };
    EXPECT_EQ(store->log, expected);
    EXPECT_EQ(host.calls, std::vector<std::string>{"Foreground"});
    const std::set<std::string> advised = {"Wexo/RequestedApp", "QEL/Service/QueryPartsNum",
                                           "Valmar/Service/QueryPartsNum", "KVO/Action/Hide", "KVO/Action/Quit",
                                           "KVO/Action/ClearPicklist", "HolvaneWnd", "NavModel", "NavYear",
                                           "NavServCat", "NavGotoSC", "HolvaneHide", "HolvaneQuit",
                                           "NavCurrentLanguage"};
    EXPECT_EQ(store->advised, advised);
    EXPECT_EQ(store->values["KVO/About/Running"].i2(), 1);
}

TEST_F(SuiteFixture, RegistrationTakesOverTheStateOthersLeft)
{
    host.firstEdition = false;
    store->values["QEL/Service/QueryPartsNum"] = Variant::fromBstr("/READY");
    store->values["Valmar/Service/QueryPartsNum"] = Variant::fromBstr("XYZ/Request/KWQueryPartsNum");
    store->values["NavCurrentLanguage"] = Variant::fromBstr("SVE");
    store->values["NavModel"] = Variant::fromBstr("740");
    store->values["HolvaneHide"] = Variant::fromI4(65536);
    store->values["QEL/Action/Hide"] = Variant::fromBstr("false");
    CKVOValueStoreClient yrn("YRN");
    yrn.AttachStore(store);
    yrn.SetHost(&host);
    yrn.OnConnected(9);
    yrn.RegisterClient();

    EXPECT_EQ(store->text("QEL/Service/QueryPartsNum"), "YRN/Request/QELQueryPartsNum");
    EXPECT_EQ(yrn.GetQelRequestKey(), "YRN/Request/QELQueryPartsNum");
    EXPECT_EQ(store->advised.count("YRN/Request/QELQueryPartsNum/QEL/Service/QueryPartsNum"), 1u);
    EXPECT_EQ(store->advised.count("QEL/Service/QueryPartsNum"), 0u);
    EXPECT_EQ(store->advised.count("Valmar/Service/QueryPartsNum"), 1u);
    EXPECT_EQ(yrn.GetPriceRequestKey(), "");
    // The second edition leaves the host's keys alone.
    EXPECT_EQ(store->advised.count("NavModel"), 0u);
    EXPECT_EQ(store->advised.count("NavCurrentLanguage"), 1u);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"SetLanguage SVE", "Show"}));
    EXPECT_EQ(store->text("YRN/Action/Hide"), "False");
    EXPECT_EQ(store->values.count("Wexo/Action/AppInFocus"), 0u);
    EXPECT_EQ(store->text("QEL/Action/Hide"), "True");
    EXPECT_EQ(store->text("YRN/About/ToolBarOrder"), "2");
    EXPECT_EQ(store->text("YRN/About/IconPath"), "/opt/vantor/yrnicon.ico");
    EXPECT_EQ(store->text("YRN/About/ToolTipText"), "S32802");
}

TEST_F(SuiteFixture, RegistrationStartsOnlyCheckedServerPaths)
{
    const auto dir = vantor::testing::prefix();
    const auto program = dir / "valmar";
    std::ofstream(program) << "#!/bin/sh\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const auto plain = dir / "plain";
    std::ofstream(plain) << "data";

    struct Case {
        std::string servers;
        std::string valmar;
        std::string qel;
        std::vector<std::string> starts;
    };
    const Case cases[] = {
        {"Valmar/AppPath,QEL/AppPath", program.string(), program.string(),
         {"Start " + program.string(), "Start " + program.string()}},
        {"XValmarY", program.string(), "", {"Start " + program.string()}},
        {"Valmar,QEL", "valmar", plain.string(), {}},
        {"Valmar", dir.string(), "", {}},
        {"Valmar", "C:\\Vantor\\Valmar.exe", "", {}},
        {"", program.string(), program.string(), {}},
    };
    for (const Case& c : cases) {
        host.calls.clear();
        store->values["Wexo/Servers"] = Variant::fromBstr(c.servers);
        store->values["Wexo/Servers/Valmar/AppPath"] = Variant::fromBstr(c.valmar);
        store->values["Wexo/Servers/QEL/AppPath"] = Variant::fromBstr(c.qel);
        store->values["KVO/Action/Hide"] = Variant::fromBstr("True");
        client.RegisterClient();
        std::vector<std::string> starts;
        for (const auto& call : host.calls)
            if (call.rfind("Start ", 0) == 0)
                starts.push_back(call);
        EXPECT_EQ(starts, c.starts) << c.servers << " " << c.valmar;
    }
}

TEST_F(SuiteFixture, AdvisedKeysReachTheHost)
{
    struct Case {
        std::string key;
        Variant value;
        std::vector<std::string> calls;
    };
    store->values["NavServCat"] = Variant::fromBstr("MAF1");
    host.left = 2500;
    const Case cases[] = {
        {"KVO/Action/Quit", Variant::fromBstr("False"), {}},
        {"KVO/Action/Quit", Variant::fromBoolRaw(1), {"Quit"}},
        {"KVO/Action/Hide", Variant::fromBstr("True"), {"Hide", "RestoreWindowPosition"}},
        {"KVO/Action/Hide", Variant::fromBstr("False"), {"Show", "Foreground", "RestoreWindowPosition"}},
        {"KVO/Action/ClearPicklist", Variant::fromBstr(""), {"ClearPickList"}},
        {"Wexo/RequestedApp", Variant::fromBstr("QEL"), {}},
        {"Wexo/RequestedApp", Variant::fromBstr("KVO"), {"Foreground"}},
        {"NavCurrentLanguage", Variant::fromBstr("DEU"), {"SetLanguage DEU"}},
        {"NavYear", Variant::fromBstr(" -2001x"), {"SetYear -2001", "SetServcat MAF1"}},
        {"NavGotoSC", Variant::fromBstr("0"), {}},
        {"NavGotoSC", Variant::fromBstr("1"), {"Navigate"}},
        {"HolvaneQuit", Variant::fromBoolRaw(0), {}},
        {"HolvaneQuit", Variant::fromBoolRaw(-1), {"Quit"}},
        {"kvo/Action/Quit", Variant::fromBoolRaw(1), {"BadKey kvo/Action/Quit"}},
    };
    for (const Case& c : cases) {
        host.calls.clear();
        store->values[c.key] = c.value;
        event(c.key, c.value);
        EXPECT_EQ(host.calls, c.calls) << c.key << "=" << vantor::com::toText(c.value);
    }
    // Navigating resets the trigger and the host's hide key in the type the host stored.
    EXPECT_EQ(store->text("NavGotoSC"), "0");
    EXPECT_EQ(store->values["HolvaneHide"].type(), vantor::com::VT_I2);
    store->values["HolvaneHide"] = Variant::fromI4(7);
    event("NavGotoSC", Variant::fromBstr("2"));
    EXPECT_EQ(store->values["HolvaneHide"].type(), vantor::com::VT_I4);
    EXPECT_EQ(store->values["HolvaneHide"].i4(), 0);
    EXPECT_EQ(store->text("HolvaneServCatHits"), "3");
}

TEST_F(SuiteFixture, PartNumberExchangeRunsFromClaimToEnd)
{
    client.SendQelPartNumber("early");
    EXPECT_TRUE(store->log.empty());

    store->values["QEL/Service/QueryPartsNum"] = Variant::fromBstr("YRN/Request/QELQueryPartsNum");
    client.RequestQelPartNumbers();
    EXPECT_EQ(client.GetQelRequestKey(), "");
    store->values["QEL/Service/QueryPartsNum"] = Variant::fromBstr("/READY");
    event("QEL/Service/QueryPartsNum", Variant::fromBstr("/READY"));
    EXPECT_EQ(store->text("QEL/Service/QueryPartsNum"), "KVO/Request/QELQueryPartsNum");
    const std::string reply = "KVO/Request/QELQueryPartsNum/QEL/Service/QueryPartsNum";
    EXPECT_EQ(store->advised.count(reply), 1u);

    store->values["Valmar/Service/QueryPartsNum"] = Variant::fromBstr("/READY");
    client.RequestPricePartNumbers();
    const std::string priceReply = "KVO/Request/KWQueryPartsNum/Valmar/Service/QueryPartsNum";

    host.calls.clear();
    event(reply, Variant::fromBstr("/NEW"));
    event(priceReply, Variant::fromBstr("/NEW"));
    EXPECT_TRUE(client.IsQelOpen());
    client.SendQelPartNumber("12345-678");
    EXPECT_EQ(store->text("KVO/Request/QELQueryPartsNum"), "12345-678");
    for (const char* answer : {"TRUE", "true", "FALSE", ""})
        event(reply, Variant::fromBstr(answer));
    event(priceReply, Variant::fromBstr("12,50 EUR"));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"NextQel", "NextPrice", "QelAnswer TRUE", "QelAnswer FALSE",
                                                    "QelAnswer FALSE", "QelAnswer FALSE", "PriceAnswer 12,50 EUR"}));

    client.ShowPartInQel("99");
    EXPECT_EQ(store->text("QEL/Action/NavPartNum"), "99");

    store->log.clear();
    client.EndPartNumberRequests();
    EXPECT_EQ(store->log, (std::vector<std::string>{"put KVO/Request/KWQueryPartsNum=/END",
                                                    "put KVO/Request/QELQueryPartsNum=/END"}));
    EXPECT_EQ(store->advised.count(reply), 0u);
    EXPECT_TRUE(client.IsQelOpen());
}

TEST(SuiteClaims, NoClaimBeforeTheStoreNamedTheClientAndAStaleOwnClaimIsTakenBack)
{
    auto store = std::make_shared<FakeValueStore>();
    FakeHost host;
    CKVOValueStoreClient client("KVO");
    client.AttachStore(store);
    client.SetHost(&host);
    store->values["QEL/Service/QueryPartsNum"] = Variant::fromBstr("/READY");
    client.RequestQelPartNumbers();
    EXPECT_EQ(store->text("QEL/Service/QueryPartsNum"), "/READY");
    client.OnConnected(2);
    store->values["QEL/Service/QueryPartsNum"] = Variant::fromBstr("KVO/Request/QELQueryPartsNum");
    client.RequestQelPartNumbers();
    EXPECT_EQ(client.GetQelRequestKey(), "KVO/Request/QELQueryPartsNum");
}

} // namespace
} // namespace kvo
