// Switching from one program to another: the request, the deferred click and the switch itself,
// with its waits for the target's window, its ready flag and its focus announcement, and the
// hand-over of the previous program's context.
//
// Each switch is an object that moves through its states on the scheduler's timers. A new request
// supersedes every running switch (the generation counter stands for the cancel flag); a
// superseded switch stops at its next turn and does nothing further, except that a start wait
// notices it only after 5 s. A request for the target of a running switch joins that switch.
//
// The states of a switch (Switch::State) and what moves it on. Each wait polls on a timer. After
// each step the switch stops where it is once the bar has ended, and a superseded switch ends
// (Done) at its next step instead of the move shown.
//
//   state         event                                               next state
//   ------------  --------------------------------------------------  ---------------------------
//   Begun         the target's window runs                            WaitingReady (raised)
//                 it does not, and its program cannot be started      Done (the bar is rebuilt)
//                 it does not, and its program was started            Starting
//   Starting      a new window handle is published                    WaitingReady (raised)
//                 20 s pass, or unload is asked (no window to raise)  WaitingFocus, not ready
//   WaitingReady  "AppReady" becomes True: the context and            WaitingFocus, ready
//                 "RequestedApp" are handed over
//                 the handle is cleared, unload is asked, or 60 s     WaitingFocus, not ready
//                 pass ("AppInFocus" cleared then)
//   WaitingFocus  "AppInFocus" names the target (its button goes      Done
//                 down), 10 s pass, or the switch is not ready
//   Done          the target takes requests again                     -
#include "toolbar/core/toolbar.h"

#include "base/text.h"
#include "process/process.h"

namespace wexo {

namespace {

constexpr std::chrono::milliseconds kClickDelay{50};
constexpr std::chrono::milliseconds kStartPoll{100};
constexpr std::chrono::milliseconds kStartLimit{20000};
constexpr std::chrono::milliseconds kStartCancelAfter{5000};
constexpr std::chrono::milliseconds kReadyPoll{100};
constexpr std::chrono::milliseconds kReadyLimit{60000};
constexpr std::chrono::milliseconds kFocusPoll{50};
constexpr std::chrono::milliseconds kFocusLimit{10000};

} // namespace

struct Toolbar::Switch {
    enum class State { Begun, Starting, WaitingReady, WaitingFocus, Done };
    std::uint64_t generation = 0;
    std::shared_ptr<ClientRecord> target;
    std::string previous;
    State state = State::Begun;
    std::chrono::milliseconds waitStart{0};
    std::int32_t hwnd = 0;
    // A handle published by an instance that has gone; the started program must publish another.
    std::int32_t staleHwnd = 0;
    bool ready = false;
    std::vector<ContextItem> context;
    Scheduler::TimerId timer = 0;
};

void Toolbar::cancelTimers()
{
    m_scheduler.cancel(m_connectTimer);
    m_scheduler.cancel(m_clickTimer);
    for (const auto& sw : m_switches)
        m_scheduler.cancel(sw->timer);
}

bool Toolbar::superseded(const Switch& sw) const
{
    return sw.generation != m_generation;
}

std::chrono::milliseconds Toolbar::elapsed(const Switch& sw) const
{
    return m_scheduler.now() - sw.waitStart;
}

bool Toolbar::checkpoint()
{
    if (m_unloadRequested && m_waitCount == 0)
        unload();
    return m_ended;
}

std::string Toolbar::GetPrevAppKey()
{
    const std::string focused = vantor::com::toText(GetValueStore("Wexo/Action/AppInFocus"));
    if (focused.empty() || !m_clients.Item(focused))
        return {};
    const std::string hwndKey = focused + "/About/Hwnd";
    if (!exists(hwndKey) || !m_windows.windowExists(longOf(GetValueStore(hwndKey)).value_or(0)))
        return {};
    return focused;
}

void Toolbar::requestSwitchFromButton(const std::string& key)
{
    if (m_ended || m_barState < 1)
        return;
    m_appLaunch = true;
    m_tidyEnabled = false;
    const std::string previous = GetPrevAppKey();
    ++m_generation;
    ToolBarButtonChange(key);
    m_previousAppKey = previous;
    m_requestedAppKey = key;
    if (!m_clickPending) {
        m_clickPending = true;
        m_clickTimer = m_scheduler.after(kClickDelay, [this] { onButtonClickTimer(); });
    }
}

void Toolbar::requestSwitch(const std::string& target, const std::string& previous)
{
    m_appLaunch = true;
    m_tidyEnabled = false;
    m_toolTipShow = false;
    m_host.hideNotice();
    ++m_generation;
    m_requestedAppKey = target;
    m_previousAppKey = previous;
    if (!m_clickPending) {
        m_clickPending = true;
        m_clickTimer = m_scheduler.after(kClickDelay, [this] { onButtonClickTimer(); });
    }
}

void Toolbar::onButtonClickTimer()
{
    m_clickPending = false;
    m_clickTimer = 0;
    if (m_ended)
        return;
    m_host.busyChanged(true);
    const std::string requested = m_requestedAppKey;
    const std::string previous = m_previousAppKey;
    const auto target = requested.empty() ? nullptr : m_clients.Item(requested);
    if (!target) {
        m_tidyEnabled = true;
        m_appLaunch = false;
        if (!requested.empty())
            m_host.beep();
        m_host.busyChanged(false);
        return;
    }
    m_toolTipShow = false;
    m_host.hideNotice();
    if (target->DoingClick) {
        // The running switch to this program becomes the newest one instead of being cancelled.
        for (const auto& sw : m_switches)
            if (sw->target == target)
                sw->generation = m_generation;
    } else {
        auto sw = std::make_shared<Switch>();
        sw->generation = m_generation;
        sw->target = target;
        sw->previous = previous;
        m_switches.push_back(sw);
        startSwitch(sw);
    }
    m_host.busyChanged(false);
}

void Toolbar::takeContext(Switch& sw)
{
    sw.context.clear();
    const std::string& from = sw.previous;
    if (from.empty() || from == sw.target->AppKey)
        return;
    const std::string listKey = from + "/Context";
    if (!exists(listKey))
        return;
    const std::string list = vantor::com::toText(GetValueStore(listKey));
    if (list.empty())
        return;
    for (const std::string& name : vantor::split(list, ',')) {
        const std::string itemKey = listKey + "/" + name;
        ContextItem item{name, Variant::fromBstr("")};
        if (exists(itemKey))
            item.value = GetValueStore(itemKey);
        sw.context.push_back(std::move(item));
    }
}

void Toolbar::startSwitch(const std::shared_ptr<Switch>& sw)
{
    sw->target->DoingClick = true;
    takeContext(*sw);
    if (checkpoint())
        return;
    if (superseded(*sw))
        return finishSwitch(sw);

    const std::string& key = sw->target->AppKey;
    std::string path;
    const std::string hwndKey = key + "/About/Hwnd";
    if (exists(hwndKey))
        sw->hwnd = longOf(GetValueStore(hwndKey)).value_or(0);
    if (!(sw->hwnd > 0 && m_windows.programRunning(sw->hwnd))) {
        path = sw->target->AppPath;
        sw->staleHwnd = sw->hwnd;
        sw->hwnd = 0;
        forgetKilledInstance(key);
    }
    if (checkpoint())
        return;
    afterRunningCheck(sw, path);
}

// A killed program leaves its handle and ready flag published. The new instance may get the same
// window id from the X server and have its window before it publishes anything, so the stale
// "True" would hand the request over before it listens: clear both, as its own exit would have.
void Toolbar::forgetKilledInstance(const std::string& key)
{
    const std::string readyKey = key + "/About/AppReady";
    if (exists(readyKey) && isTrue(GetValueStore(readyKey)))
        WriteValueStore(readyKey, Variant::fromBool(false));
    const std::string hwndKey = key + "/About/Hwnd";
    if (exists(hwndKey) && longOf(GetValueStore(hwndKey)).value_or(0) != 0)
        WriteValueStore(hwndKey, Variant::fromI4(0));
}

void Toolbar::afterRunningCheck(const std::shared_ptr<Switch>& sw, const std::string& path)
{
    if (path.empty() || m_unloadRequested)
        return afterStarting(sw);
    const auto program = vantor::process::checkProgramPath(path);
    if (!program || !m_host.startProgram(program->string())) {
        // The program has gone: the rebuild drops it with its button.
        ShowToolBar();
        if (!superseded(*sw)) {
            m_tidyEnabled = true;
            m_appLaunch = false;
        }
        return finishSwitch(sw);
    }
    sw->state = Switch::State::Starting;
    sw->waitStart = m_scheduler.now();
    ++m_waitCount;
    pollStarting(sw);
}

void Toolbar::pollStarting(const std::shared_ptr<Switch>& sw)
{
    sw->timer = 0;
    if (m_ended)
        return;
    bool stop = m_unloadRequested || (elapsed(*sw) > kStartCancelAfter && superseded(*sw));
    if (!stop) {
        const std::string hwndKey = sw->target->AppKey + "/About/Hwnd";
        if (exists(hwndKey)) {
            const std::int32_t hwnd = longOf(GetValueStore(hwndKey)).value_or(0);
            if (hwnd > 0 && (hwnd != sw->staleHwnd || m_windows.programRunning(hwnd))) {
                sw->hwnd = hwnd;
                stop = true;
            }
        }
    }
    if (!stop && elapsed(*sw) > kStartLimit)
        stop = true;
    if (!stop) {
        sw->timer = m_scheduler.after(kStartPoll, [this, sw] { pollStarting(sw); });
        return;
    }
    --m_waitCount;
    afterStarting(sw);
}

void Toolbar::afterStarting(const std::shared_ptr<Switch>& sw)
{
    if (checkpoint())
        return;
    if (superseded(*sw))
        return finishSwitch(sw);
    if (sw->hwnd < 1 || m_unloadRequested) {
        sw->ready = false;
        return afterReady(sw);
    }
    m_windows.restoreAndRaise(sw->hwnd);
    sw->state = Switch::State::WaitingReady;
    sw->waitStart = m_scheduler.now();
    ++m_waitCount;
    pollReady(sw);
}

void Toolbar::pollReady(const std::shared_ptr<Switch>& sw)
{
    sw->timer = 0;
    if (m_ended)
        return;
    const std::string& key = sw->target->AppKey;
    bool stop = m_unloadRequested || superseded(*sw);
    if (!stop) {
        const std::string hwndKey = key + "/About/Hwnd";
        if (!exists(hwndKey) || longOf(GetValueStore(hwndKey)).value_or(0) == 0)
            stop = true;
    }
    if (!stop) {
        const std::string readyKey = key + "/About/AppReady";
        if (exists(readyKey) && isTrue(GetValueStore(readyKey))) {
            sw->ready = true;
            stop = true;
        }
    }
    if (!stop && elapsed(*sw) > kReadyLimit) {
        WriteValueStore("Wexo/Action/AppInFocus", Variant::fromBstr(""));
        stop = true;
    }
    if (!stop) {
        sw->timer = m_scheduler.after(kReadyPoll, [this, sw] { pollReady(sw); });
        return;
    }
    --m_waitCount;
    afterReady(sw);
}

void Toolbar::afterReady(const std::shared_ptr<Switch>& sw)
{
    if (checkpoint())
        return;
    const std::string& key = sw->target->AppKey;
    if (!superseded(*sw) && sw->ready && !m_unloadRequested) {
        std::string list;
        for (const auto& item : sw->context) {
            list += item.name + ",";
            WriteValueStore("Wexo/Context/" + item.name, item.value);
        }
        if (!list.empty())
            list.pop_back();
        WriteValueStore("Wexo/Context", Variant::fromBstr(list));
        sw->context.clear();
        WriteValueStore("Wexo/RequestedApp", Variant::fromBstr(key));
    }
    if (superseded(*sw))
        return finishSwitch(sw);
    sw->state = Switch::State::WaitingFocus;
    sw->waitStart = m_scheduler.now();
    pollFocus(sw);
}

void Toolbar::pollFocus(const std::shared_ptr<Switch>& sw)
{
    sw->timer = 0;
    if (m_ended)
        return;
    bool stop = elapsed(*sw) > kFocusLimit || !sw->ready || m_unloadRequested || superseded(*sw);
    if (!stop && vantor::com::toText(GetValueStore("Wexo/Action/AppInFocus")) == sw->target->AppKey) {
        ToolBarButtonChange(sw->target->AppKey);
        stop = true;
    }
    if (!stop) {
        sw->timer = m_scheduler.after(kFocusPoll, [this, sw] { pollFocus(sw); });
        return;
    }
    endSwitchNormally(sw);
}

void Toolbar::endSwitchNormally(const std::shared_ptr<Switch>& sw)
{
    if (!superseded(*sw)) {
        m_tidyEnabled = true;
        m_appLaunch = false;
    }
    finishSwitch(sw);
}

void Toolbar::finishSwitch(const std::shared_ptr<Switch>& sw)
{
    sw->state = Switch::State::Done;
    sw->target->DoingClick = false;
    std::erase(m_switches, sw);
    checkpoint();
}

} // namespace wexo
