// Start-up of the toolbar: what it publishes in which order, its settings, the crash guard, the
// "Run" switch, the connection attempts, and closing.
#include "toolbar_fixture.h"

#include "com/variant.h"
#include "ini/ini.h"
#include "registry/registry.h"

#include <filesystem>

using namespace std::chrono_literals;

namespace wexo::testing {
namespace {

using vantor::com::VT_BOOL;
using vantor::com::VT_I4;

TEST_F(ToolbarTest, StartOnAnEmptyStorePublishesTwentyKeysInOrder)
{
    startToolbar();
    // There are twenty writes: Wexo/About twice, then its children, Context, RequestedApp, Action
    // and its children, and the language. Then InstalledApps and Servers come again, then
    // Wexo/Servers, and AppReady last.
    const std::vector<std::string> expected = {"Wexo/About",
                                               "Wexo/About",
                                               "Wexo/About/AppPath",
                                               "Wexo/About/Hwnd",
                                               "Wexo/About/AppReady",
                                               "Wexo/About/InstalledApps",
                                               "Wexo/About/Servers",
                                               "Wexo/Context",
                                               "Wexo/RequestedApp",
                                               "Wexo/Action",
                                               "Wexo/Action/ClientRegister",
                                               "Wexo/Action/UnClientRegister",
                                               "Wexo/Action/ChangeToApp",
                                               "Wexo/Action/SetTopHwnd",
                                               "Wexo/Action/AppInFocus",
                                               "NavCurrentLanguage",
                                               "Wexo/About/InstalledApps",
                                               "Wexo/About/Servers",
                                               "Wexo/Servers",
                                               "Wexo/About/AppReady"};
    EXPECT_EQ(writes(), expected);

    EXPECT_EQ(text("Wexo/About"), "AppPath,Hwnd,AppReady,InstalledApps,Servers");
    EXPECT_EQ(text("Wexo/About/AppPath"), "C:\\WEXOBAR\\WEXOBAR.EXE");
    // The list text names AppInFocus before SetTopHwnd, though the writes above come in the other
    // order.
    EXPECT_EQ(text("Wexo/Action"), "ClientRegister,UnClientRegister,ChangeToApp,AppInFocus,SetTopHwnd");
    // Raw values are read to check their types. Hwnd is I4 77, the fake's own window. AppReady is
    // a nonzero BOOL, and SetTopHwnd is I4 0.
    Variant hwnd, ready, top;
    hub.data().getValue("Wexo/About/Hwnd", hwnd);
    hub.data().getValue("Wexo/About/AppReady", ready);
    hub.data().getValue("Wexo/Action/SetTopHwnd", top);
    EXPECT_EQ(hwnd.type(), VT_I4);
    EXPECT_EQ(hwnd.i4(), 77);
    EXPECT_EQ(ready.type(), VT_BOOL);
    EXPECT_NE(ready.i2(), 0);
    EXPECT_EQ(top.type(), VT_I4);
    EXPECT_EQ(top.i4(), 0);
    // Each advised key carries exactly one advice, with flags 3 and the toolbar's vsConnect id.
    for (const char* key : kAdviseKeys) {
        const auto advices = hub.data().advices(key);
        ASSERT_EQ(advices.size(), 1u) << key;
        EXPECT_EQ(advices[0].flags, 3) << key;
        EXPECT_EQ(advices[0].id, toolbar->vsConnect()) << key;
    }

    EXPECT_EQ(setting("About/Run"), "0");
    EXPECT_EQ(setting("About/AppPath"), "C:\\WEXOBAR\\WEXOBAR.EXE");
    EXPECT_EQ(setting("About/IconSize"), "32");
    EXPECT_EQ(setting("About/Minimized"), "0");
    // The three fixed cells and no program: the bar stays hidden and the tidy timer off.
    EXPECT_EQ(toolbar->clients().Count(), 3u);
    EXPECT_FALSE(toolbar->tidyEnabled());
}

TEST_F(ToolbarTest, SettingsAreReadAndMended)
{
    struct Case {
        const char* iconSize;
        int used;
        const char* stored;
    } cases[] = {{"64", 32, "32"}, {"20", 20, "20"}, {"abc", 32, "32"}, {"", 32, "32"}, {"16", 16, "16"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iconSize);
        vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\About/IconSize", "",
                                      c.iconSize);
        // The Minimized value "1.4" is used as 1 and stored back as "1". Left "x" becomes 0, and
        // Top 150 is kept.
        vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\About/Minimized", "",
                                      "1.4");
        vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\About/Left", "", "x");
        vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\About/Top", "", "150");
        startToolbar();
        EXPECT_EQ(toolbar->iconSize(), c.used);
        EXPECT_EQ(setting("About/IconSize"), c.stored);
        EXPECT_EQ(toolbar->formMin, 1);
        EXPECT_EQ(setting("About/Minimized"), "1");
        EXPECT_EQ(toolbar->formLeft, 0);
        EXPECT_EQ(toolbar->formTop, 150);
    }
}

TEST_F(ToolbarTest, RunSwitchEndsOnlyWithCommandLineOne)
{
    struct Case {
        const char* run;
        const char* commandLine;
        bool starts;
        const char* written;
    } cases[] = {{"1", "1", false, "1"},
                 {"1", "", true, "1"},
                 {"abc", "1", true, "0"},
                 {"0", "1", true, "0"},
                 {"1", " 1", true, "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.run) + "/" + c.commandLine);
        vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\About/Run", "", c.run);
        const auto callsBefore = hub.calls().size();
        host.endStatus.clear();
        make(c.commandLine);
        EXPECT_EQ(toolbar->start([] { return false; }), c.starts);
        // Advancing the clock lets any start-up steps the scheduler holds run before started() is
        // checked.
        scheduler.advance(100ms);
        EXPECT_EQ(toolbar->started(), c.starts);
        EXPECT_EQ(setting("About/Run"), c.written);
        if (!c.starts) {
            // A toolbar that ends on the Run switch makes no store call and ends with status 0.
            EXPECT_EQ(hub.calls().size(), callsBefore) << "no connection";
            EXPECT_EQ(host.endStatus, std::vector<int>{0});
        }
        // Reset so the next case builds a fresh toolbar from its own settings.
        toolbar.reset();
    }
}

TEST_F(ToolbarTest, CrashGuardCountsQuickRestarts)
{
    struct Case {
        std::optional<double> timeOffset; // "Crash"/"Time" relative to now; nothing: missing
        const char* count;
        std::optional<int> restartFromEnvironment;
        bool otherInstance;
        bool starts;
        const char* countAfter;
        // A start within a second of Crash/Time, or with a restart number from the environment,
        // adds one to the count: "1" becomes "2", and "zz" counts as 0, so it becomes "1". A count
        // already at 2 fails with a box and stays unchanged. Otherwise the count is reset to "0",
        // and another running instance blocks the start with no box.
        bool failedBox;
    } cases[] = {
        {-0.5, "2", std::nullopt, false, false, "2", true},
        {-0.5, "1", std::nullopt, true, true, "2", false},
        {-0.5, "zz", std::nullopt, true, true, "1", false},
        {-1.5, "1", std::nullopt, false, true, "0", false},
        {std::nullopt, "1", std::nullopt, false, true, "0", false},
        {std::nullopt, "1", std::nullopt, true, false, "0", false},
        // A restart that took longer than a second still counts: its number came with it.
        {-5.0, "0", 1, true, true, "2", false},
        {-5.0, "0", 2, false, false, "0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.timeOffset) + " " + c.count);
        // Removing the file leaves only the keys this case writes.
        std::filesystem::remove(iniPath);
        if (c.timeOffset)
            vantor::WritePrivateProfileString(
                "Crash", "Time", formatTimeOfDay(scheduler.timeOfDay() + *c.timeOffset).c_str(), iniPath.c_str());
        vantor::WritePrivateProfileString("Crash", "Count", c.count, iniPath.c_str());
        const auto boxes = messages->boxTexts().size();
        // The OK answer is queued before the toolbar is made, so the failure box can be answered.
        if (c.failedBox)
            messages->answer(vantor::messages::Answer::Ok);
        make("", c.restartFromEnvironment);
        EXPECT_EQ(toolbar->start([&] { return c.otherInstance; }), c.starts);
        EXPECT_EQ(toolbar->ini().read("Crash", "Count"), c.countAfter);
        EXPECT_EQ(messages->boxTexts().size() - boxes, c.failedBox ? 1u : 0u);
        if (c.starts) {
            // A successful start empties Crash/Time.
            EXPECT_EQ(toolbar->ini().read("Crash", "Time"), "");
        }
        toolbar.reset();
    }
    // The last box recorded is the start failure, with an error icon.
    ASSERT_FALSE(messages->records().empty());
    EXPECT_EQ(messages->records().back().text, "Wexo Toolbar failed to start");
    EXPECT_EQ(messages->records().back().caption, "Wexo Toolbar");
    EXPECT_EQ(messages->records().back().icon, vantor::messages::Icon::Error);
}

TEST_F(ToolbarTest, NoStoreEndsAfterFiveAttemptsWithALogLine)
{
    // The store factory returns nullptr, so every connection attempt fails.
    toolbar = std::make_unique<Toolbar>(ToolbarConfig{iniPath, vantor::testing::prefix() / "LOGBOOK.TXT",
                                                      "C:\\WEXOBAR\\WEXOBAR.EXE", "", std::nullopt, "CP1252"},
                                        scheduler, windows, host, [](StoreEvents&) { return nullptr; });
    ASSERT_TRUE(toolbar->start([] { return false; }));
    scheduler.advance(12000ms);
    // Per the test's own note, attempts come 2.5 s apart, and the end falls between 12 s and 13 s
    // with status 0 and a log line.
    EXPECT_TRUE(host.endStatus.empty()) << "four attempts of 2.5 s have passed";
    scheduler.advance(1000ms);
    EXPECT_EQ(host.endStatus, std::vector<int>{0});
    EXPECT_NE(logBook().find(" - Value Store ID not returned\r\n"), std::string::npos);
    EXPECT_FALSE(toolbar->started());
}

TEST_F(ToolbarTest, AStaleFocusIsClearedAndALiveOneKept)
{
    struct Case {
        bool windowOpen;
        Variant ready;
        const char* focusAfter;
    } cases[] = {{false, Variant::fromBoolRaw(1), ""},
                 {true, Variant::fromBoolRaw(1), "KVO"},
                 {true, Variant::fromBoolRaw(0), ""},
                 {true, Variant::fromI2(1), "KVO"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windowOpen);
        windows.open.clear();
        if (c.windowOpen)
            windows.open.insert(500);
        hub.write("Wexo/Action/AppInFocus", Variant::fromBstr("KVO"));
        hub.write("KVO/About/Hwnd", Variant::fromI4(500));
        hub.data().deleteValue("KVO/About/AppReady");
        hub.write("KVO/About/AppReady", c.ready);
        startToolbar();
        EXPECT_EQ(text("Wexo/Action/AppInFocus"), c.focusAfter);
        toolbar.reset();
    }
}

TEST_F(ToolbarTest, TheStoredLanguageReplacesTheRegistryOne)
{
    vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, "Software\\Wexo\\Toolbar\\About/Language", "", "FRA");
    hub.write("NavCurrentLanguage", Variant::fromBstr("DEU"));
    startToolbar();
    EXPECT_EQ(toolbar->captions().language(), "DEU");
    EXPECT_EQ(toolbar->captions().xlate(kCaptionClose), "Schließen");
    // The language already in the store replaces the registry's FRA and is not written over.
    EXPECT_EQ(text("NavCurrentLanguage"), "DEU") << "an existing language is not overwritten";
}

TEST_F(ToolbarTest, ClosingStoresThePositionAndClearsTheToolbarKeys)
{
    startToolbar();
    toolbar->formLeft = 1500;
    toolbar->formTop = 300;
    const auto before = hub.calls().size();
    // Closing first writes Left and Top to the settings. Then it removes each advice in
    // kAdviseKeys order, and only then puts AppReady and Hwnd.
    EXPECT_TRUE(toolbar->requestClose(false));
    EXPECT_EQ(setting("About/Left"), "1500");
    EXPECT_EQ(setting("About/Top"), "300");
    std::vector<std::string> calls(hub.calls().begin() + static_cast<long>(before), hub.calls().end());
    std::vector<std::string> expected;
    for (const char* key : kAdviseKeys)
        expected.push_back(std::string("RemoveAdvise(") + key + ")");
    expected.push_back("Put(Wexo/About/AppReady)");
    expected.push_back("Put(Wexo/About/Hwnd)");
    EXPECT_EQ(calls, expected);
    // After closing, Hwnd reads "0" and AppReady reads "False", and the program ends with status
    // 0.
    EXPECT_EQ(text("Wexo/About/Hwnd"), "0");
    EXPECT_EQ(text("Wexo/About/AppReady"), "False");
    EXPECT_EQ(host.endStatus, std::vector<int>{0});
}

} // namespace
} // namespace wexo::testing
