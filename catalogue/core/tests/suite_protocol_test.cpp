/*
 * Tests the suite client's exchange with a fake value store and a fake host. Registration is
 * checked for the order of its writes, the keys it advises, how it takes over what other programs
 * left in the store, which server paths it starts and how, and when it hides the window. Changed
 * keys are delivered as store events, and the tests check which host calls they cause and in which
 * variant type the host's keys are answered. The part-number exchange with the QEL and price
 * services runs from claim to end; a claim needs OnConnected first and is not repeated within a
 * run.
 */
#include "core/kvo_value_store_client.h"

#include "fake_suite_host.h"
#include "fake_value_store.h"

#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace kvo {
namespace {

using testing::FakeValueStore;

using FakeHost = testing::FakeSuiteHost;

// Attaches the store, then the host, then connects with 5; event uses the same value, so the
// client takes each change as coming from its own connection.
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
    // Running is written False before everything else and becomes True only as the last put.
    client.RegisterClient();
    const std::vector<std::string> expected = {
        "put KVO/About/Running=False",
        "put KVO/About/Hwnd=4242",
        "put KVO/About/IconPath=/opt/vantor\\kvoicon.ico",
        "put KVO/About/Copyright=S12",
        "put KVO/About/Version=5.1",
        "put KVO/About/AppPath=" + testing::ownProgram("KVO"),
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
    // A plain registration asks the host only to come to the foreground.
    EXPECT_EQ(host.calls, std::vector<std::string>{"Foreground"});
    const std::set<std::string> advised = {"Wexo/RequestedApp",
                                           "QEL/Service/QueryPartsNum",
                                           "Valmar/Service/QueryPartsNum",
                                           "KVO/Action/Hide",
                                           "KVO/Action/Quit",
                                           "KVO/Action/ClearPicklist",
                                           "HolvaneWnd",
                                           "NavModel",
                                           "NavYear",
                                           "NavServCat",
                                           "NavGotoSC",
                                           "HolvaneHide",
                                           "HolvaneQuit",
                                           "NavCurrentLanguage"};
    EXPECT_EQ(store->advised, advised);
    // Read as a two-byte integer, the "True" written last is 1.
    EXPECT_EQ(store->values["KVO/About/Running"].i2(), 1);
}

TEST_F(SuiteFixture, RegistrationTakesOverTheStateOthersLeft)
{
    // Registers the second edition, "YRN", against a store that other programs have already
    // filled.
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

    // "/READY" left in the QEL service key means it is free, so registration claims it with YRN's
    // request key and advises the reply key built from request key plus service key.
    EXPECT_EQ(store->text("QEL/Service/QueryPartsNum"), "YRN/Request/QELQueryPartsNum");
    EXPECT_EQ(yrn.GetQelRequestKey(), "YRN/Request/QELQueryPartsNum");
    EXPECT_EQ(store->advised.count("YRN/Request/QELQueryPartsNum/QEL/Service/QueryPartsNum"), 1u);
    EXPECT_EQ(store->advised.count("QEL/Service/QueryPartsNum"), 0u);
    // The price service is held by another client's key: it is still advised, but no price request
    // key is taken.
    EXPECT_EQ(store->advised.count("Valmar/Service/QueryPartsNum"), 1u);
    EXPECT_EQ(yrn.GetPriceRequestKey(), "");
    // The second edition leaves the host's keys alone.
    EXPECT_EQ(store->advised.count("NavModel"), 0u);
    EXPECT_EQ(store->advised.count("NavCurrentLanguage"), 1u);
    // The stored language is passed to the host, and "False" in the hide key shows the window.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"SetLanguage SVE", "Show"}));
    EXPECT_EQ(store->text("YRN/Action/Hide"), "False");
    EXPECT_EQ(store->values.count("Wexo/Action/AppInFocus"), 0u);
    // The lower-case "false" is replaced by "True", and focus is not written.
    EXPECT_EQ(store->text("QEL/Action/Hide"), "True");
    EXPECT_EQ(store->text("YRN/About/ToolBarOrder"), "2");
    EXPECT_EQ(store->text("YRN/About/IconPath"), "/opt/vantor\\yrnicon.ico");
    EXPECT_EQ(store->text("YRN/About/ToolTipText"), "S32802");
}

// The catalogue's own language becomes the suite's when the store names none (the toolbar leaves
// the empty text at its start, or no program has written the key); a language named there is
// taken over and kept.
TEST_F(SuiteFixture, RegistrationGivesTheSuiteTheCataloguesLanguageOnlyWhenNoneIsNamed)
{
    struct GermanHost : FakeHost {
        // Only the language code differs from the fake host.
        std::string GetLanguageCode() override { return "DEU"; }
    };
    struct Case {
        std::optional<std::string> stored;
        std::string after;
    };
    // No key, an empty key and a named language; only the last is kept.
    const Case cases[] = {{std::nullopt, "DEU"}, {"", "DEU"}, {"SVE", "SVE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(none)"));
        auto fresh = std::make_shared<FakeValueStore>();
        if (c.stored)
            fresh->values["NavCurrentLanguage"] = Variant::fromBstr(*c.stored);
        GermanHost german;
        CKVOValueStoreClient kvo("KVO");
        kvo.AttachStore(fresh);
        kvo.SetHost(&german);
        kvo.OnConnected(5);
        kvo.RegisterClient();
        EXPECT_EQ(fresh->text("NavCurrentLanguage"), c.after);
        EXPECT_EQ(fresh->advised.count("NavCurrentLanguage"), 1u);
    }
}

// Writes an executable script; the folders on the way are made.
void writeProgram(const std::filesystem::path& file, const std::string& body)
{
    // Creates the parent folders, writes the file, and gives only its owner read, write and
    // execute rights. The temporary ofstream closes at the end of its statement, so the body is
    // written before the rights change.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

TEST_F(SuiteFixture, RegistrationStartsOnlyCheckedServerPaths)
{
    const auto dir = vantor::testing::prefix();
    // An executable script with no body; only its path is started.
    const auto program = dir / "valmar";
    writeProgram(program, "");
    const auto plain = dir / "plain";
    // Not executable, so it must be refused.
    std::ofstream(plain) << "data";
    // What "C:\Suite\Valmar.exe" names: drive C: is the prefix's drive_c.
    const auto onDriveC = dir / "drive_c" / "Suite" / "Valmar.exe";
    writeProgram(onDriveC, "");

    struct Case {
        std::string servers;
        std::string valmar;
        std::string qel;
        std::vector<std::string> starts;
    };
    const std::string start = "Start " + program.string();
    const std::string startOnC = "Start " + onDriveC.string();
    // The list is searched for a server's name anywhere in it: "XValmarY" starts Valmar, while the
    // empty QEL path adds no start. With an empty list, nothing starts even though the paths are
    // good.
    const Case cases[] = {
        {"Valmar/AppPath,QEL/AppPath", program.string(), program.string(), {start, start}},
        {"XValmarY", program.string(), "", {start}},
        {"", program.string(), program.string(), {}},
        // Windows form, names matched without regard to case, either separator.
        {"Valmar", "C:\\Suite\\Valmar.exe", "", {startOnC}},
        {"QEL", "", "c:/SUITE/valmar.EXE", {startOnC}},
        // Refused: relative, drive-relative, rooted without a drive, UNC, a folder, a file that
        // is not executable, a missing file, a path climbing above its drive.
        {"Valmar,QEL", "valmar", "Suite\\Valmar.exe", {}},
        {"Valmar,QEL", "C:Suite\\Valmar.exe", "\\Suite\\Valmar.exe", {}},
        {"Valmar,QEL", "\\\\server\\share\\Valmar.exe", "//server/share/Valmar.exe", {}},
        {"Valmar,QEL", dir.string(), plain.string(), {}},
        {"Valmar,QEL", "C:\\Suite\\Missing.exe", "C:\\..\\valmar", {}},
    };
    // The same client registers again for each case; only the host's "Start " calls are compared.
    for (const Case& c : cases) {
        host.calls.clear();
        store->values["Wexo/Servers"] = Variant::fromBstr(c.servers);
        store->values["Wexo/Servers/Valmar/AppPath"] = Variant::fromBstr(c.valmar);
        store->values["Wexo/Servers/QEL/AppPath"] = Variant::fromBstr(c.qel);
        client.RegisterClient();
        std::vector<std::string> starts;
        for (const auto& call : host.calls)
            if (call.rfind("Start ", 0) == 0)
                starts.push_back(call);
        EXPECT_EQ(starts, c.starts) << c.servers << " " << c.valmar << " " << c.qel;
    }
}

TEST_F(SuiteFixture, AServerStartsByItsArgumentVectorWithoutAShell)
{
    const auto dir = vantor::testing::prefix();
    // Through a shell this name would also run "touch <dir>/injected".
    const std::string name = "Val mar;touch " + (dir / "injected").string() + ";.sh";
    const auto program = dir / "drive_c" / "Suite" / name;
    // The script writes its argument count into "started", so "0" shows it ran once and with no
    // arguments.
    writeProgram(program, "echo \"$#\" > '" + (dir / "started").string() + "'\n");
    store->values["Wexo/Servers"] = Variant::fromBstr("Valmar/AppPath");
    store->values["Wexo/Servers/Valmar/AppPath"] = Variant::fromBstr("C:\\Suite\\" + name);
    // Routes starts through StartSuiteProgram, so a real process is started.
    host.starter = [](const std::string& path) { return StartSuiteProgram(path); };
    client.RegisterClient();

    // The program runs on its own, so the test waits up to ten seconds for the file. The further
    // 100 ms lets the write finish before reading.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(dir / "started") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream started(dir / "started");
    std::string arguments;
    std::getline(started, arguments);
    EXPECT_EQ(arguments, "0") << "the server was not started, or not without arguments";
    EXPECT_FALSE(std::filesystem::exists(dir / "injected"));
}

// The hide key decides at registration whether the window shows; a "True" an earlier run left
// behind must not hide the window of a program the user has just started.
TEST_F(SuiteFixture, RegistrationHidesOnlyForAHostOrAnAutomationStart)
{
    struct Case {
        const char* what;
        bool automationStart;
        std::optional<Variant> holvaneHide;
        std::optional<std::string> hideKey;
        std::vector<std::string> calls;
        std::string hideAfter;
        std::string focusAfter;
    };
    // "True" hides only for an automation start or when HolvaneHide holds 1. Otherwise a stale
    // "True" is reset to "False" and focus moves to KVO. Text other than True and False is left as
    // it is, and the window shows.
    const Case cases[] = {
        {"user start, stale True", false, std::nullopt, "True", {"Foreground"}, "False", "KVO"},
        {"automation start, True", true, std::nullopt, "True", {"Hide"}, "True", "QEL"},
        {"user start, a host hides", false, Variant::fromI2(1), std::nullopt, {"Hide"}, "True", "QEL"},
        {"user start, False", false, std::nullopt, "False", {"Show"}, "False", "QEL"},
        {"user start, other text", false, std::nullopt, "XYZ", {"Show"}, "XYZ", "QEL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a store holding only QEL's focus and the case's hide values.
        store->values.clear();
        host.calls.clear();
        host.automationStart = c.automationStart;
        store->values["Wexo/Action/AppInFocus"] = Variant::fromBstr("QEL");
        if (c.holvaneHide)
            store->values["HolvaneHide"] = *c.holvaneHide;
        if (c.hideKey)
            store->values["KVO/Action/Hide"] = Variant::fromBstr(*c.hideKey);
        client.RegisterClient();
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_EQ(store->text("KVO/Action/Hide"), c.hideAfter);
        EXPECT_EQ(store->text("Wexo/Action/AppInFocus"), c.focusAfter);
    }
}

TEST_F(SuiteFixture, HostKeysAreAnsweredInTheTypeTheHostStored)
{
    struct Case {
        std::optional<Variant> stored;
        vantor::com::VarType type;
        std::string text;
    };
    // A missing key is answered as a four-byte integer; otherwise the stored type is kept, even
    // text, and the value is always 4242.
    const Case cases[] = {
        {std::nullopt, vantor::com::VT_I4, "4242"},
        {Variant::fromI4(1), vantor::com::VT_I4, "4242"},
        {Variant::fromI2(1), vantor::com::VT_I2, "4242"},
        {Variant::fromBstr("?"), vantor::com::VT_BSTR, "4242"},
    };
    for (const Case& c : cases) {
        store->values.erase("HolvaneWnd");
        if (c.stored)
            store->values["HolvaneWnd"] = *c.stored;
        // An empty variant stands for no stored value.
        event("HolvaneWnd", c.stored.value_or(Variant()));
        ASSERT_EQ(store->values.count("HolvaneWnd"), 1u);
        EXPECT_EQ(store->values["HolvaneWnd"].type(), c.type);
        EXPECT_EQ(store->text("HolvaneWnd"), c.text);
        // Its own advice is taken off around the answer and set up again.
        EXPECT_EQ(store->advised.count("HolvaneWnd"), 1u);
    }
    // Navigating resets HolvaneHide to 0 in whatever type it was stored in, four-byte integer or
    // text.
    for (const auto& [stored, type] :
         {std::pair{Variant::fromI4(9), vantor::com::VT_I4}, std::pair{Variant::fromBstr("1"), vantor::com::VT_BSTR}}) {
        store->values["HolvaneHide"] = stored;
        event("NavGotoSC", Variant::fromBstr("1"));
        EXPECT_EQ(store->values["HolvaneHide"].type(), type);
        EXPECT_EQ(store->text("HolvaneHide"), "0");
    }
}

TEST_F(SuiteFixture, AdvisedKeysReachTheHost)
{
    struct Case {
        std::string key;
        Variant value;
        std::vector<std::string> calls;
    };
    // NavYear reads this value to pass the service category on to the host.
    store->values["NavServCat"] = Variant::fromBstr("MAF1");
    host.left = 2500;
    // Quit acts on a true boolean, not on the text "False". Hide restores the window position
    // either way. RequestedApp acts only on the client's own name. The year is read as its signed
    // number (" -2001x" gives -2001). NavGotoSC navigates on "1" but not on "0". HolvaneQuit acts
    // on -1. A key matching only without regard to case is reported as a bad key.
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
    // HolvaneHide was not stored before, so its reset came as a two-byte integer.
    EXPECT_EQ(store->values["HolvaneHide"].type(), vantor::com::VT_I2);
    store->values["HolvaneHide"] = Variant::fromI4(7);
    // "2" also navigates; with a four-byte integer stored, the reset stays a four-byte 0.
    event("NavGotoSC", Variant::fromBstr("2"));
    EXPECT_EQ(store->values["HolvaneHide"].type(), vantor::com::VT_I4);
    EXPECT_EQ(store->values["HolvaneHide"].i4(), 0);
    EXPECT_EQ(store->text("HolvaneServCatHits"), "3");
}

TEST_F(SuiteFixture, PartNumberExchangeRunsFromClaimToEnd)
{
    // Nothing has been claimed yet, so sending writes nothing.
    client.SendQelPartNumber("early");
    EXPECT_TRUE(store->log.empty());

    // YRN holds the service key, so no claim is made and no request key is set.
    store->values["QEL/Service/QueryPartsNum"] = Variant::fromBstr("YRN/Request/QELQueryPartsNum");
    client.RequestQelPartNumbers();
    EXPECT_EQ(client.GetQelRequestKey(), "");
    store->values["QEL/Service/QueryPartsNum"] = Variant::fromBstr("/READY");
    // The service announces "/READY", and the client claims it on that event.
    event("QEL/Service/QueryPartsNum", Variant::fromBstr("/READY"));
    EXPECT_EQ(store->text("QEL/Service/QueryPartsNum"), "KVO/Request/QELQueryPartsNum");
    const std::string reply = "KVO/Request/QELQueryPartsNum/QEL/Service/QueryPartsNum";
    EXPECT_EQ(store->advised.count(reply), 1u);

    store->values["Valmar/Service/QueryPartsNum"] = Variant::fromBstr("/READY");
    client.RequestPricePartNumbers();
    const std::string priceReply = "KVO/Request/KWQueryPartsNum/Valmar/Service/QueryPartsNum";

    host.calls.clear();
    // "/NEW" on each reply key asks the host for the next request of that service.
    event(reply, Variant::fromBstr("/NEW"));
    event(priceReply, Variant::fromBstr("/NEW"));
    EXPECT_TRUE(client.IsQelOpen());
    client.SendQelPartNumber("12345-678");
    EXPECT_EQ(store->text("KVO/Request/QELQueryPartsNum"), "12345-678");
    // Only the exact text "TRUE" counts as yes; "true", "FALSE" and the empty text all reach the
    // host as FALSE.
    for (const char* answer : {"TRUE", "true", "FALSE", ""})
        event(reply, Variant::fromBstr(answer));
    event(priceReply, Variant::fromBstr("12,50 EUR"));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"NextQel", "NextPrice", "QelAnswer TRUE", "QelAnswer FALSE",
                                                    "QelAnswer FALSE", "QelAnswer FALSE", "PriceAnswer 12,50 EUR"}));

    client.ShowPartInQel("99");
    EXPECT_EQ(store->text("QEL/Action/NavPartNum"), "99");

    store->log.clear();
    // Writes "/END" to the price key, then to the QEL key, and stops advising the QEL reply. The
    // QEL channel still reports itself open.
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
    // Before OnConnected, the client makes no claim even on a free service.
    client.RequestQelPartNumbers();
    EXPECT_EQ(store->text("QEL/Service/QueryPartsNum"), "/READY");
    client.OnConnected(2);
    // Its own request key left from an earlier connection is taken back as its current claim.
    store->values["QEL/Service/QueryPartsNum"] = Variant::fromBstr("KVO/Request/QELQueryPartsNum");
    client.RequestQelPartNumbers();
    EXPECT_EQ(client.GetQelRequestKey(), "KVO/Request/QELQueryPartsNum");
}

// Within a run the service key holds our own request key until the service answers; claiming
// again (each section load tries) would rewrite the key and make the service start over.
TEST_F(SuiteFixture, AnUnansweredClaimOfThisRunIsNotMadeAgain)
{
    store->values["QEL/Service/QueryPartsNum"] = Variant::fromBstr("/READY");
    // The first request claims the free service with KVO's request key.
    client.RequestQelPartNumbers();
    ASSERT_EQ(store->text("QEL/Service/QueryPartsNum"), "KVO/Request/QELQueryPartsNum");
    store->log.clear();
    // The repeated request makes no write at all.
    client.RequestQelPartNumbers();
    EXPECT_TRUE(store->log.empty());
}

} // namespace
} // namespace kvo
