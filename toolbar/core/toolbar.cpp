// Start-up, shut-down, the store routines and the dispatch of the advised keys.
#include "toolbar/core/toolbar.h"

#include "base/error.h"
#include "base/text.h"
#include "messages/messages.h"

#include <cmath>

namespace wexo {

using vantor::com::VT_BOOL;
using vantor::com::VT_BSTR;

namespace {

// Together with the two constants below, this sets how long start-up waits for an id. Each attempt
// creates a store object and waits 2.5 s, polling every 50 ms. The fifth attempt that times out
// logs "Value Store ID not returned" and ends the program, so the wait lasts at most about 12.5 s.
constexpr int kMaxConnectAttempts = 5;
constexpr std::chrono::milliseconds kConnectWait{2500};
constexpr std::chrono::milliseconds kConnectPoll{50};
// The write-and-read test of a new connection; the store ignores a write of another type, so a
// key of another type is deleted before each try.
constexpr int kMaxStoreTests = 20;

// publish stores this as the value of "Wexo/About", and then writes each key named here below it.
const char* const kAboutList = "AppPath,Hwnd,AppReady,InstalledApps,Servers";
// finishStart stores this as the value of "Wexo/Action"; it is the list of action keys the toolbar
// serves.
const char* const kActionList = "ClientRegister,UnClientRegister,ChangeToApp,AppInFocus,SetTopHwnd";

Variant text(std::string value)
{
    return Variant::fromBstr(std::move(value));
}

// A registry setting as a whole number: its numeric text rounded, or nothing.
std::optional<long> settingNumber(const std::string& name)
{
    const auto stored = settings::read(name);
    if (!stored)
        return std::nullopt;
    const auto number = numberOf(*stored);
    if (!number || std::fabs(*number) > 1e9)
        return std::nullopt;
    return std::lround(*number);
}

} // namespace

// VT_BOOL is read through i2, so a COM true (-1) gives -1. Floating and text values are rounded:
// "12.5" gives 13, while "3e9" is out of range and gives nothing.
std::optional<std::int32_t> longOf(const Variant& value)
{
    using namespace vantor::com;
    switch (value.type()) {
    case VT_I2:
    case VT_BOOL: return value.i2();
    case VT_I4: return value.i4();
    case VT_UI1: return value.ui1();
    case VT_R4:
    case VT_R8:
        if (std::fabs(value.r8()) < 2147483647.0)
            return static_cast<std::int32_t>(std::lround(value.r8()));
        return std::nullopt;
    case VT_BSTR:
        if (const auto number = numberOf(value.bstr()); number && std::fabs(*number) < 2147483647.0)
            return static_cast<std::int32_t>(std::lround(*number));
        return std::nullopt;
    default: return std::nullopt;
    }
}

// The text "True" counts as true in any letter case. Otherwise the value is true only when longOf
// reads a non-zero number, so "-1", 1 and a COM true all count.
bool isTrue(const Variant& value)
{
    if (value.type() == VT_BSTR && vantor::iequalsAscii(value.bstr(), "True"))
        return true;
    const auto number = longOf(value);
    return number && *number != 0;
}

Toolbar::Toolbar(ToolbarConfig config, Scheduler& scheduler, WindowOps& windows, ToolbarHost& host, StoreFactory stores)
    : m_config(std::move(config)), m_scheduler(scheduler), m_windows(windows), m_host(host),
      m_storeFactory(std::move(stores)), m_ini(m_config.iniPath), m_log(m_config.logBook),
      m_errors(scheduler, host, m_log, m_ini), m_captions(m_ini)
{}

Toolbar::~Toolbar()
{
    // Every pending timer captures this object; cancelling them keeps any poll from running after
    // destruction.
    cancelTimers();
}

// --- start-up ---

bool Toolbar::crashGuard(const std::function<bool()>& otherInstanceRunning)
{
    // A start counts as a restart in two cases: the configuration carries a restart count, or the
    // stored crash time lies less than a second before now.
    const double now = m_scheduler.timeOfDay();
    bool restart = m_config.restartCount.has_value();
    std::optional<long> count;
    if (restart) {
        count = *m_config.restartCount;
    } else if (const auto time = numberOf(m_ini.read("Crash", "Time")); time && *time < now && now < *time + 1) {
        restart = true;
        if (const auto stored = numberOf(m_ini.read("Crash", "Count")))
            count = std::lround(*stored);
    }
    // Without a count, the restart count becomes 1. A count of 0 or 1 is raised by one, so 1
    // becomes 2. A count of 2 or more gives up with a message box.
    if (restart) {
        if (!count) {
            m_ini.write("Crash", "Count", "1");
            m_errors.setRestartCount(1);
        } else if (*count <= 1) {
            m_ini.write("Crash", "Count", std::to_string(*count + 1));
            m_errors.setRestartCount(static_cast<int>(*count + 1));
        } else {
            vantor::messages::messageBox("Wexo Toolbar failed to start", "Wexo Toolbar", vantor::messages::Buttons::Ok,
                                         vantor::messages::Icon::Error);
            return false;
        }
        return true;
    }
    // An ordinary start resets the crash count. It then refuses to run only when another instance
    // is running.
    m_ini.write("Crash", "Count", "0");
    return !otherInstanceRunning();
}

bool Toolbar::start(const std::function<bool()>& otherInstanceRunning)
{
    // A file too large to read would keep every start from its crash guard and its tidy.
    if (const auto aside = m_ini.setAsideWhenTooLarge())
        m_log.write("WexoBar.INI too large: set aside as " + *aside);
    if (!crashGuard(otherInstanceRunning)) {
        end(0);
        return false;
    }
    // The crash time is cleared only after the guard has read it.
    m_ini.write("Crash", "Time", "");
    m_errors.guarded("Common_BigINI", [&] { m_ini.tidy(); });
    // The error handler may have decided to end the program during the tidy; nothing more must
    // start then.
    if (m_errors.ending())
        return false;

    // The rounded value of "About/Run" is written back under "About/run". A value of 1 together
    // with the exact command line "1" ends the program at once.
    const auto run = settingNumber("About/Run").value_or(0);
    settings::write("About/run", std::to_string(run));
    if (run == 1 && m_config.commandLine == "1") {
        end(0);
        return false;
    }
    // The connection completes on timers, so start returns true before the store answers.
    connectAttempt();
    return true;
}

void Toolbar::connectAttempt()
{
    // The toolbar itself receives the store's events, so connected() fills m_vsConnect. A null
    // object simply waits out the 2.5 s and is replaced.
    m_store = m_storeFactory(*this);
    m_connectStart = m_scheduler.now();
    m_connectTimer = m_scheduler.after(kConnectPoll, [this] { pollConnected(); });
}

void Toolbar::pollConnected()
{
    m_connectTimer = 0;
    if (m_ended)
        return;
    // Any id of 1 or more counts as connected. The captions are filled before the store test runs.
    if (m_store && m_vsConnect >= 1) {
        m_captions.fill();
        for (int attempt = 0; attempt < kMaxStoreTests; ++attempt) {
            if (storeAnswersText()) {
                finishStart();
                return;
            }
            // The identity received stays in use with the new object.
            m_store = m_storeFactory(*this);
            if (!m_store)
                break;
        }
        m_log.write("Value Store test failed");
        end(0);
        return;
    }
    // A timeout drops the object before the next attempt creates another.
    if (m_scheduler.now() - m_connectStart > kConnectWait) {
        m_store.reset();
        if (++m_connectAttempts >= kMaxConnectAttempts) {
            m_log.write("Value Store ID not returned");
            end(0);
            return;
        }
        connectAttempt();
        return;
    }
    m_connectTimer = m_scheduler.after(kConnectPoll, [this] { pollConnected(); });
}

bool Toolbar::storeAnswersText()
{
    std::int16_t type = 0;
    // The result of putValue is ignored. Only the type read back decides, and it must be VT_BSTR.
    m_store->deleteValue("Wexo/About");
    m_store->putValue(m_vsConnect, "Wexo/About", text(""));
    return m_store->typeOf("Wexo/About", type) >= 0 && type == VT_BSTR;
}

void Toolbar::publish()
{
    WriteValueStore("Wexo/About", text(kAboutList));
    WriteValueStore("Wexo/About/AppPath", text(m_config.appPath));
    settings::write("About/AppPath", m_config.appPath);
    WriteValueStore("Wexo/About/Hwnd", Variant::fromI4(m_windows.ownWindow()));
    // AppReady stays false until finishStart has shown the bar.
    WriteValueStore("Wexo/About/AppReady", Variant::fromBool(false));
    WriteValueStore("Wexo/About/InstalledApps", text(""));
    WriteValueStore("Wexo/About/Servers", text(""));
}

void Toolbar::readSettings()
{
    // A missing or non-numeric size is first replaced by "32". A rounded size outside 16 to 48,
    // such as 50, is then also reset to 32 and saved.
    const auto stored = settings::read("About/IconSize");
    if (!stored || !numberOf(*stored))
        settings::write("About/IconSize", "32");
    m_iconSize = static_cast<int>(settingNumber("About/IconSize").value_or(32));
    if (m_iconSize < 16 || m_iconSize > 48) {
        m_iconSize = 32;
        settings::write("About/IconSize", "32");
    }
    const auto number = [](const char* name) {
        const auto setting = settings::read(name);
        const auto value = setting ? numberOf(*setting) : std::nullopt;
        return value.value_or(0);
    };
    // Positions are taken unrounded, and 0 is used when a position is missing. unload rounds them
    // when it saves them.
    formLeft = number("About/Left");
    formTop = number("About/Top");
    formMin = static_cast<int>(settingNumber("About/Minimized").value_or(0));
    settings::write("About/Minimized", std::to_string(formMin));
    const std::string language = settings::read("About/Language").value_or("");
    m_captions.setLanguage(language.empty() ? "ENG" : language);
}

void Toolbar::prepareAdvisedKeys()
{
    for (const char* key : kAdviseKeys) {
        const std::string name = key;
        // SetTopHwnd starts at 0. A stored language is kept and applied. Every other key is
        // cleared to an empty string.
        if (name == "Wexo/Action/SetTopHwnd") {
            WriteValueStore(name, Variant::fromI4(0));
        } else if (name == "Wexo/Action/AppInFocus") {
            // A focus left from before naming a program whose window has gone is stale.
            bool keep = false;
            if (exists(name)) {
                const std::string focused = vantor::com::toText(GetValueStore(name));
                const std::string hwndKey = focused + "/About/Hwnd";
                const std::string readyKey = focused + "/About/AppReady";
                keep = !focused.empty() && exists(hwndKey) &&
                       m_windows.windowExists(longOf(GetValueStore(hwndKey)).value_or(0)) && exists(readyKey) &&
                       isTrue(GetValueStore(readyKey));
            }
            if (!keep)
                WriteValueStore(name, text(""));
        } else if (name == "NavCurrentLanguage") {
            if (exists(name))
                m_captions.setLanguage(vantor::com::toText(GetValueStore(name)));
            else
                WriteValueStore(name, text(""));
        } else {
            WriteValueStore(name, text(""));
        }
        // Advising is attempted for each key even when its write failed. Without a store, S_OK
        // stands in for the call, so check passes.
        m_errors.guarded("Wexo_Form_Load", [&] {
            check(m_store ? m_store->setupAdvise(m_vsConnect, name, kToolbarAdviseFlags) : vantor::com::S_OK,
                  "SetupAdvise");
        });
    }
}

void Toolbar::finishStart()
{
    m_tidyEnabled = false;
    m_appLaunch = false;
    // A bar state of 0 makes button clicks be ignored until the bar has been built below.
    m_barState = 0;
    m_waitCount = 0;
    m_unloadRequested = false;
    m_toolTipShow = false;
    publish();
    readSettings();
    m_isDoubleByte = CheckDoubleByte(m_config.codePage);
    WriteValueStore("Wexo/Context", text(""));
    WriteValueStore("Wexo/RequestedApp", text(""));
    WriteValueStore("Wexo/Action", text(kActionList));
    prepareAdvisedKeys();
    // A failure while setting up the advises may have ended the program.
    if (m_ended)
        return;
    const struct {
        const char* key;
        std::int16_t style;
        std::int16_t order;
        const char* kind;
    } fixed[] = {{"S1", kSpacerButton, 0, "Spacer"},
                 {"MINIMIZE", kDropDownButton, 10, "Drop"},
                 {"S4", kSpacerButton, 10, "Spacer"}};
    for (const auto& entry : fixed) {
        // When Add gives no record, the entry is skipped.
        if (auto record = m_clients.Add(entry.key)) {
            record->ButtonType = entry.style;
            record->ToolBarOrder = entry.order;
            record->IsServer = entry.kind;
        }
    }
    ReadRegistry();
    m_host.showMenuWindow();
    m_barState = 1;
    ShowToolBar();
    // Other programs see the toolbar as ready only after its bar is shown.
    WriteValueStore("Wexo/About/AppReady", Variant::fromBool(true));
}

void Toolbar::end(int status)
{
    // Repeated calls do nothing. Cancelling the timers stops every poll, and the host ends the
    // program only once the event loop regains control.
    if (m_ended)
        return;
    m_ended = true;
    cancelTimers();
    m_host.endProgram(status);
}

// --- closing ---

bool Toolbar::requestClose(bool sessionEnding)
{
    // While any switch waits for a start or a ready flag, closing is refused. m_unloadRequested
    // then makes the waits stop, and checkpoint unloads once the wait count reaches zero.
    const bool refused = m_waitCount > 0;
    if (refused)
        m_unloadRequested = true;
    settings::write("About/Minimized", std::to_string(formMin));
    // When the session ends, the program ends at once, without removing the advises or clearing
    // the published handle.
    if (sessionEnding) {
        end(0);
        return true;
    }
    if (refused)
        return false;
    unload();
    return true;
}

void Toolbar::unload()
{
    if (m_ended)
        return;
    auto twips = [](double value) {
        std::string textValue = std::to_string(std::lround(value));
        return textValue;
    };
    settings::write("About/Left", twips(formLeft));
    settings::write("About/Top", twips(formTop));
    // Clearing AppReady and Hwnd tells the other programs that this window is gone. The store is
    // released only afterwards, because writes without a store do nothing.
    if (m_store) {
        for (const char* key : kAdviseKeys)
            m_errors.guarded("Wexo_Form_Unload",
                             [&] { check(m_store->removeAdvise(m_vsConnect, key), "RemoveAdviseOnChange"); });
        WriteValueStore("Wexo/About/AppReady", Variant::fromBool(false));
        WriteValueStore("Wexo/About/Hwnd", Variant::fromI4(0));
    }
    m_store.reset();
    end(0);
}

// --- store routines ---

void Toolbar::check(HRESULT result, const char* call)
{
    // A negative HRESULT is a failure. The thrown error is caught by the m_errors.guarded call
    // that wraps each store call.
    if (result < 0)
        throw ToolbarError(result, std::string(call) + " failed");
}

bool Toolbar::exists(const std::string& field)
{
    std::int16_t type = 0;
    if (!m_store)
        return false;
    if (!m_errors.guarded("frmToolbar_GetValueStore", [&] { check(m_store->typeOf(field, type), "TypeOf"); }))
        return false;
    // A type of 0 means the key is absent. A failed call also reads as absent.
    return type >= 1;
}

Variant Toolbar::GetValueStore(const std::string& field)
{
    // With no store, a missing key or a failed call, the result is the text "0", not an empty
    // value.
    Variant result = text("0");
    if (!m_store)
        return result;
    m_errors.guarded("frmToolbar_GetValueStore", [&] {
        std::int16_t type = 0;
        check(m_store->typeOf(field, type), "TypeOf");
        if (type >= 1) {
            Variant value;
            check(m_store->value(m_vsConnect, field, value), "Value");
            result = value;
        }
    });
    return result;
}

void Toolbar::WriteValueStore(const std::string& field, const Variant& value)
{
    // After end, or without a store, writes are dropped silently.
    if (!m_store || m_ended)
        return;
    m_errors.guarded("frmToolbar_WriteValueStore",
                     [&] { check(m_store->putValue(m_vsConnect, field, value), "Value"); });
}

// --- events ---

void Toolbar::connected(std::int32_t id)
{
    m_vsConnect = id;
}

void Toolbar::valueChanged(const std::string& name, const Variant& value)
{
    if (m_ended)
        return;
    m_errors.guarded("WexoToolBar_vs_ValueChanged", [&] { dispatch(name, value); });
}

void Toolbar::dispatch(const std::string& name, const Variant& value)
{
    // The focus key moves the button directly only when no switch runs; during a switch, pollFocus
    // watches it. With a switch running, the key matches no branch below and is ignored.
    if (name == "Wexo/Action/AppInFocus" && !m_appLaunch) {
        ToolBarButtonChange(vantor::com::toText(value));
        return;
    }
    // Empty text is skipped, so the keys cleared at start-up trigger nothing.
    if (value.type() == VT_BSTR && value.bstr().empty())
        return;
    const std::string valueText = vantor::com::toText(value);
    if (name == "Wexo/Action/ClientRegister") {
        ClientRegister(valueText);
    } else if (name == "Wexo/Action/UnClientRegister") {
        RemoveClientFromToolBar(valueText);
    } else if (name == "Wexo/Action/ChangeToApp") {
        // The value has the form "previous~target": "A~B" switches from A to B, and "~B" from no
        // program. A value without a tilde, or naming an unknown target, is ignored.
        const auto tilde = valueText.find('~');
        if (tilde == std::string::npos)
            return;
        const std::string to = valueText.substr(tilde + 1);
        if (!to.empty() && m_clients.Item(to))
            requestSwitch(to, valueText.substr(0, tilde));
    } else if (name == "Wexo/Action/SetTopHwnd") {
        // The toolbar is raised first, so a given window is then restored above it.
        m_windows.raiseOwnWindow();
        const std::int32_t hwnd = longOf(value).value_or(0);
        if (hwnd > 0)
            m_windows.restoreAndRaise(hwnd);
    } else if (name == "NavCurrentLanguage") {
        changeLanguage();
    }
}

void Toolbar::changeLanguage()
{
    // The language is read back from the store rather than taken from the event. It is saved to
    // the settings, and the drop-down's tooltip is translated again.
    const std::string language = vantor::com::toText(GetValueStore("NavCurrentLanguage"));
    m_captions.setLanguage(language);
    settings::write("About/Language", language);
    if (auto drop = m_clients.Item("MINIMIZE"))
        drop->ToolTipText = m_captions.xlate(kCaptionMinimise);
    m_host.captionsChanged();
}

} // namespace wexo
