// Switching between programs: the start of a program that is not running, the waits for its
// window, its ready flag and its focus, the hand-over of the context, and the rules by which a new
// request, a repeated one and a close of the toolbar meet a running switch.
#include "toolbar_fixture.h"

#include "path/path.h"

#include <algorithm>
#include <filesystem>
#include <map>

using namespace std::chrono_literals;

namespace wexo::testing {
namespace {

// A suite program on the store: it publishes its window and ready flag when told to, and when it
// sees its key in "Wexo/RequestedApp" it takes the context and announces its focus.
class ScriptedClient final : public StoreEvents {
public:
    // The settle runs before m_id, which connected() sets, is first used by the put and the
    // advise; the empty request written first names none of the keys used here, since valueChanged
    // compares the value with key.
    ScriptedClient(EngineStoreHub& hub, FakeScheduler& scheduler, std::string clientKey)
        : m_scheduler(scheduler), key(std::move(clientKey))
    {
        m_store = hub.connect(*this);
        scheduler.settle();
        m_store->putValue(m_id, "Wexo/RequestedApp", Variant::fromBstr(""));
        m_store->setupAdvise(m_id, "Wexo/RequestedApp", 3);
    }
    void connected(std::int32_t id) override { m_id = id; }
    // Reacts only to a request naming this client. It counts the request and copies Wexo/Context
    // as it stands at that moment, so the hand-over must write the list before the request. If
    // answersFocus is set, it announces its focus focusDelay later, and that AppInFocus write is
    // what lets the tests' switches finish.
    void valueChanged(const std::string& name, const Variant& value) override
    {
        if (name != "Wexo/RequestedApp" || value.bstr() != key)
            return;
        ++requests;
        Variant list;
        m_store->value(m_id, "Wexo/Context", list);
        received = list.bstr();
        if (answersFocus)
            m_scheduler.after(focusDelay, [this] { put("Wexo/Action/AppInFocus", Variant::fromBstr(key)); });
    }
    void put(const std::string& name, const Variant& value) { m_store->putValue(m_id, name, value); }
    // Publishes a running, ready program with window `hwnd`.
    void run(std::int32_t hwnd, FakeWindows& windows)
    {
        // The window joins FakeWindows.open before the handle is published, so the handle names a
        // live window; a published handle with no open window reads as not running.
        windows.open.insert(hwnd);
        put(key + "/About/Hwnd", Variant::fromI4(hwnd));
        put(key + "/About/AppReady", Variant::fromBoolRaw(1));
    }

    FakeScheduler& m_scheduler;
    std::string key;
    bool answersFocus = true;
    std::chrono::milliseconds focusDelay{100};
    int requests = 0;
    std::string received = "<none>";

private:
    std::unique_ptr<ToolbarStore> m_store;
    std::int32_t m_id = 0;
};

class SwitchingTest : public ToolbarTest {
protected:
    // Each of A, DAX and KVO gets an executable under C:\P and a registry entry before the toolbar
    // starts. The clients connect after it, and onStart is hooked last, so every start the toolbar
    // asks of the host is played out by onStart.
    void SetUp() override
    {
        ToolbarTest::SetUp();
        for (const char* key : {"A", "DAX", "KVO"})
            registryClient(key, program(std::string("C:\\P\\") + key + ".EXE"), "App", "3");
        startToolbar();
        a = std::make_unique<ScriptedClient>(hub, scheduler, "A");
        dax = std::make_unique<ScriptedClient>(hub, scheduler, "DAX");
        kvo = std::make_unique<ScriptedClient>(hub, scheduler, "KVO");
        host.onStart = [this](const std::string& path) { onStart(path); };
    }
    // A started program: its window after `hwndAfter`, ready after `readyAfter` (never when not given).
    struct Behaviour {
        std::optional<std::chrono::milliseconds> hwndAfter = 1000ms;
        std::optional<std::chrono::milliseconds> readyAfter = 2000ms;
    };
    // Finds the client whose C:\P executable was started and schedules its window and ready flag,
    // counted from the moment of the start.
    void onStart(const std::string& path)
    {
        for (ScriptedClient* client : {a.get(), dax.get(), kvo.get()}) {
            if (path != vantor::nativePath("C:\\P\\" + client->key + ".EXE").string())
                continue;
            // operator[] makes a default entry for a key no test set, so such a program shows its
            // window after 1 s and is ready after 2 s.
            const Behaviour b = behaviour[client->key];
            // One handle per key, from its length and first letter: DAX gives 100 + 3 * 10 + 'D',
            // the value the tests expect to be raised.
            const std::int32_t hwnd = 100 + static_cast<std::int32_t>(client->key.size()) * 10 + client->key[0];
            // Opening the window in the same step as publishing its handle keeps the handle live
            // whenever the toolbar checks it.
            if (b.hwndAfter)
                scheduler.after(*b.hwndAfter, [this, client, hwnd] {
                    windows.open.insert(hwnd);
                    client->put(client->key + "/About/Hwnd", Variant::fromI4(hwnd));
                });
            if (b.readyAfter)
                scheduler.after(*b.readyAfter,
                                [client] { client->put(client->key + "/About/AppReady", Variant::fromBoolRaw(1)); });
        }
    }
    // Writes the context as program A: the list of item names under A/Context and each item under
    // A/Context/<name>. The settle lets the toolbar handle every write before the test goes on.
    void publishContext(const std::string& list, const std::vector<std::pair<std::string, Variant>>& items)
    {
        a->put("A/Context", Variant::fromBstr(list));
        for (const auto& [name, value] : items)
            a->put("A/Context/" + name, value);
        scheduler.settle();
    }
    // Values take the form "previous~target": "A~DAX" switches from A to DAX, and "~DAX" names no
    // previous program.
    void changeToApp(const std::string& value) { otherWrites("Wexo/Action/ChangeToApp", Variant::fromBstr(value)); }
    // Counts the exact native path in every start the host recorded, so two starts of one program
    // count as 2.
    std::size_t startsOf(const std::string& key) const
    {
        const auto path = vantor::nativePath("C:\\P\\" + key + ".EXE").string();
        return static_cast<std::size_t>(std::count(host.started.begin(), host.started.end(), path));
    }

    std::map<std::string, Behaviour> behaviour;
    std::unique_ptr<ScriptedClient> a, dax, kvo;
};

TEST_F(SwitchingTest, ASwitchStartsTheTargetAndHandsOverTheContext)
{
    a->run(500, windows);
    publishContext("Vehicle/Model,Vehicle/Year",
                   {{"Vehicle/Model", Variant::fromBstr("K4")}, {"Vehicle/Year", Variant::fromI2(2004)}});
    // Marks where the call log stands, so writes(before) sees only the writes made during this
    // switch.
    const auto before = hub.calls().size();
    changeToApp("A~DAX");
    EXPECT_TRUE(toolbar->appLaunch());
    // The start follows the request by 50 ms, so the window (1 s later) appears at about 1.05 s
    // and the ready flag at about 2.05 s; the advances below fall on either side of those times.
    scheduler.advance(40ms);
    EXPECT_TRUE(host.started.empty()) << "the click is deferred by 50 ms";
    scheduler.advance(20ms);
    EXPECT_EQ(startsOf("DAX"), 1u);
    EXPECT_EQ(toolbar->waitCount(), 1);
    scheduler.advance(1200ms);
    EXPECT_EQ(windows.raised, std::vector<std::int32_t>{100 + 30 + 'D'}) << "raised once its window is known";
    EXPECT_EQ(dax->requests, 0) << "nothing handed over before it is ready";
    scheduler.advance(1000ms);
    EXPECT_EQ(dax->requests, 1);
    EXPECT_EQ(dax->received, "Vehicle/Model,Vehicle/Year");
    EXPECT_EQ(text("Wexo/Context/Vehicle/Model"), "K4");
    EXPECT_EQ(text("Wexo/Context/Vehicle/Year"), "2004");
    const auto published = writes(before);
    const std::vector<std::string> handOver = {"Wexo/Context/Vehicle/Model", "Wexo/Context/Vehicle/Year",
                                               "Wexo/Context", "Wexo/RequestedApp"};
    // std::search needs the four names to appear consecutively in this order: every item, then the
    // list, then the request. DAX therefore reads a complete context when it sees its key.
    EXPECT_TRUE(std::search(published.begin(), published.end(), handOver.begin(), handOver.end()) != published.end());
    // DAX announces its focus 100 ms after its request, and that ends the switch.
    scheduler.advance(300ms);
    EXPECT_EQ(toolbar->currentButton(), "DAX");
    EXPECT_FALSE(toolbar->appLaunch());
    EXPECT_EQ(toolbar->waitCount(), 0);
    EXPECT_EQ(startsOf("DAX"), 1u);
}

TEST_F(SwitchingTest, RequestsWithoutATargetDoNothing)
{
    // In turn: no target after the tilde, no tilde, an unregistered target, and neither part.
    for (const char* value : {"DAX~", "DAX", "A~NOBODY", "~"}) {
        changeToApp(value);
        scheduler.advance(200ms);
        EXPECT_FALSE(toolbar->appLaunch()) << value;
    }
    EXPECT_TRUE(host.started.empty());
    EXPECT_EQ(host.beeps, 0);
}

TEST_F(SwitchingTest, AnEmptyPreviousProgramOrTheTargetItselfHandsOverNothing)
{
    dax->run(600, windows);
    publishContext("Vehicle/Model", {{"Vehicle/Model", Variant::fromBstr("K4")}});
    for (const char* value : {"~DAX", "DAX~DAX"}) {
        // The stale list is written again each round. DAX still receiving "" shows that the
        // toolbar emptied the list, and no Wexo/Context/ item is written.
        hub.write("Wexo/Context", Variant::fromBstr("stale"));
        const auto before = hub.calls().size();
        changeToApp(value);
        scheduler.advance(500ms);
        EXPECT_EQ(dax->received, "") << value;
        const auto published = writes(before);
        EXPECT_EQ(std::count_if(published.begin(), published.end(),
                                [](const std::string& n) { return n.rfind("Wexo/Context/", 0) == 0; }),
                  0);
        EXPECT_TRUE(host.started.empty()) << "a running program is not started again";
    }
}

TEST_F(SwitchingTest, EmptyItemNamesAreHandedOverToo)
{
    a->run(500, windows);
    dax->run(600, windows);
    // The middle name is empty and has no A/Context/ item, yet Wexo/Context/ is still written,
    // between the items A and B.
    publishContext("A,,B", {{"A", Variant::fromBstr("1")}, {"B", Variant::fromBstr("3")}});
    const auto before = hub.calls().size();
    changeToApp("A~DAX");
    scheduler.advance(500ms);
    const auto published = writes(before);
    const std::vector<std::string> handOver = {"Wexo/Context/A", "Wexo/Context/", "Wexo/Context/B", "Wexo/Context",
                                               "Wexo/RequestedApp"};
    EXPECT_TRUE(std::search(published.begin(), published.end(), handOver.begin(), handOver.end()) != published.end());
    EXPECT_EQ(dax->received, "A,,B");
    EXPECT_EQ(text("Wexo/Context/"), "") << "a missing item is handed over as empty text";
}

TEST_F(SwitchingTest, NoWindowWithinTwentySecondsRaisesNothing)
{
    behaviour["DAX"] = {std::nullopt, std::nullopt};
    changeToApp("~DAX");
    // The start came at about 50 ms, so the twenty-second wait for a window is still running at 20
    // s and is over by 20.2 s.
    scheduler.advance(20000ms);
    EXPECT_EQ(toolbar->waitCount(), 1);
    scheduler.advance(200ms);
    EXPECT_EQ(toolbar->waitCount(), 0);
    EXPECT_TRUE(windows.raised.empty());
    EXPECT_EQ(dax->requests, 0);
    EXPECT_FALSE(toolbar->appLaunch());
    EXPECT_TRUE(toolbar->tidyEnabled());
}

TEST_F(SwitchingTest, NeverReadyClearsTheFocusAfterSixtySeconds)
{
    behaviour["DAX"] = {1000ms, std::nullopt};
    hub.write("Wexo/Action/AppInFocus", Variant::fromBstr("A"));
    // The wait crosses midnight; it still ends after its limit.
    scheduler.setTimeOfDay(86400 - 30);
    changeToApp("~DAX");
    scheduler.advance(1200ms);
    ASSERT_EQ(windows.raised.size(), 1u);
    // Sixty seconds counted from the request would have ended before 61.1 s, so the limit is
    // counted from a point after the request.
    scheduler.advance(59900ms);
    EXPECT_EQ(text("Wexo/Action/AppInFocus"), "A");
    scheduler.advance(200ms);
    EXPECT_EQ(text("Wexo/Action/AppInFocus"), "");
    EXPECT_EQ(dax->requests, 0);
    EXPECT_EQ(toolbar->waitCount(), 0);
    EXPECT_FALSE(toolbar->appLaunch());
}

TEST_F(SwitchingTest, ASecondRequestDuringAStartRunsAtOnce)
{
    behaviour["DAX"] = {std::nullopt, std::nullopt};
    kvo->run(700, windows);
    changeToApp("~DAX");
    // DAX never appears. At 2 s its start wait is still running when KVO, which is already
    // running, is requested.
    scheduler.advance(2000ms);
    changeToApp("~KVO");
    scheduler.advance(400ms);
    EXPECT_EQ(kvo->requests, 1) << "the second switch did not wait for the first";
    EXPECT_EQ(toolbar->currentButton(), "KVO");
    EXPECT_EQ(toolbar->waitCount(), 1) << "the first start wait goes on for its first 5 s";
    EXPECT_FALSE(toolbar->appLaunch()) << "the newest switch has ended, though an older one still waits";
    // By 5.4 s the first wait is past its 5 s, counted from the start at about 50 ms.
    scheduler.advance(3000ms);
    EXPECT_EQ(toolbar->waitCount(), 0);
    // The superseded switch does nothing further, even when its program appears later.
    dax->run(800, windows);
    scheduler.advance(60000ms);
    EXPECT_EQ(dax->requests, 0);
    EXPECT_EQ(toolbar->currentButton(), "KVO");
}

TEST_F(SwitchingTest, ARepeatedRequestJoinsTheRunningSwitch)
{
    // Requests at 0, 0.5 and 1 s for the same program lead to one start and one request to DAX.
    changeToApp("~DAX");
    scheduler.advance(500ms);
    changeToApp("~DAX");
    scheduler.advance(500ms);
    changeToApp("~DAX");
    scheduler.advance(3000ms);
    EXPECT_EQ(startsOf("DAX"), 1u);
    EXPECT_EQ(dax->requests, 1);
    EXPECT_EQ(toolbar->currentButton(), "DAX");
    EXPECT_FALSE(toolbar->appLaunch());
}

TEST_F(SwitchingTest, AClosingDuringTheReadyWaitUnloadsAtTheNextCheckpoint)
{
    behaviour["DAX"] = {500ms, std::nullopt};
    changeToApp("~DAX");
    // The window appears at about 0.55 s and the program is never ready, so at 1 s the switch is
    // in its ready wait.
    scheduler.advance(1000ms);
    ASSERT_EQ(toolbar->waitCount(), 1);
    // The close is refused for now and is only marked. The unload follows within 100 ms, with end
    // status 0 and Wexo/About/AppReady reading False.
    EXPECT_FALSE(toolbar->requestClose(false));
    EXPECT_TRUE(toolbar->unloadRequested());
    EXPECT_TRUE(host.endStatus.empty());
    scheduler.advance(100ms);
    EXPECT_EQ(host.endStatus, std::vector<int>{0});
    EXPECT_EQ(text("Wexo/About/AppReady"), "False");
    EXPECT_EQ(dax->requests, 0);
}

TEST_F(SwitchingTest, AStaleWindowCountsAsNotRunning)
{
    // A program that was killed: its handle is still published and its window is gone.
    dax->put("DAX/About/Hwnd", Variant::fromI4(999));
    dax->put("DAX/About/AppReady", Variant::fromBoolRaw(1));
    changeToApp("~DAX");
    scheduler.advance(100ms);
    // Handle 999 has no open window, so DAX counts as not running and is started.
    EXPECT_EQ(startsOf("DAX"), 1u);
    scheduler.advance(500ms);
    EXPECT_TRUE(windows.raised.empty()) << "the stale handle is not taken for the new window";
    scheduler.advance(3000ms);
    EXPECT_EQ(windows.raised, std::vector<std::int32_t>{100 + 30 + 'D'});
    EXPECT_EQ(dax->requests, 1);
}

TEST_F(SwitchingTest, AKilledProgramsStaleReadyFlagIsNotTakenForTheNewInstance)
{
    // The X server hands the new instance the killed one's window id, and its window exists
    // before it has published anything: the old "True" must not let the hand-over run early.
    const std::int32_t reused = 100 + 30 + 'D';
    dax->put("DAX/About/Hwnd", Variant::fromI4(reused));
    dax->put("DAX/About/AppReady", Variant::fromBoolRaw(1));
    host.onStart = [this, reused](const std::string&) {
        windows.open.insert(reused);
        scheduler.after(1000ms, [this, reused] { dax->put("DAX/About/Hwnd", Variant::fromI4(reused)); });
        scheduler.after(2000ms, [this] { dax->put("DAX/About/AppReady", Variant::fromBoolRaw(1)); });
    };
    changeToApp("~DAX");
    scheduler.advance(1900ms);
    EXPECT_EQ(startsOf("DAX"), 1u);
    EXPECT_EQ(dax->requests, 0) << "nothing handed over before the new instance is ready";
    // By 1.9 s the old True reads False, ahead of the new instance's own flag at about 2.05 s;
    // only that later flag brings the request.
    EXPECT_EQ(text("DAX/About/AppReady"), "False");
    scheduler.advance(1500ms);
    EXPECT_EQ(dax->requests, 1);
}

TEST_F(SwitchingTest, AProgramWhoseFileHasGoneIsDropped)
{
    // The registry entry stays but its file is gone, so the switch drops DAX from the clients and
    // from InstalledApps instead of starting it.
    std::filesystem::remove(vantor::nativePath("C:\\P\\DAX.EXE"));
    changeToApp("~DAX");
    scheduler.advance(200ms);
    EXPECT_TRUE(host.started.empty());
    EXPECT_EQ(toolbar->clients().Item("DAX"), nullptr);
    EXPECT_EQ(text("Wexo/About/InstalledApps"), "A,KVO");
    EXPECT_FALSE(toolbar->appLaunch());
}

TEST_F(SwitchingTest, AButtonPressTakesTheFocusedProgramAsPrevious)
{
    a->run(500, windows);
    dax->run(600, windows);
    publishContext("Vehicle/Model", {{"Vehicle/Model", Variant::fromBstr("K4")}});
    otherWrites("Wexo/Action/AppInFocus", Variant::fromBstr("A"));
    // A button press sets the current button at once and takes the program in focus, A, as the
    // previous one, so A's context reaches DAX.
    toolbar->requestSwitchFromButton("DAX");
    EXPECT_EQ(toolbar->currentButton(), "DAX");
    scheduler.advance(500ms);
    EXPECT_EQ(dax->received, "Vehicle/Model");
    // An unregistered key: a beep.
    toolbar->requestSwitchFromButton("NOBODY");
    scheduler.advance(100ms);
    // An unregistered target in Wexo/Action/ChangeToApp passes silently, but a button press for an
    // unregistered key beeps.
    EXPECT_EQ(host.beeps, 1);
    EXPECT_FALSE(toolbar->appLaunch());
}

} // namespace
} // namespace wexo::testing
