// WexoBar without its window: start-up and shut-down, the store routines and the dispatch of the
// advised keys, the client list with its registry mirror, the model of the button strip, and the
// switching between programs with the hand-over of the working context.
//
// Everything runs on one thread: store events, timers and the window's requests arrive from its
// event loop. A switch is a state machine driven by the scheduler's timers, one object per switch;
// nothing here runs a nested event loop.
#pragma once

#include "toolbar/core/captions.h"
#include "toolbar/core/client_collection.h"
#include "toolbar/core/error_handler.h"
#include "toolbar/core/seams.h"
#include "toolbar/core/toolbar_files.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wexo {

struct ToolbarConfig {
    // "WexoBar.INI" and "LOGBOOK.TXT".
    std::string iniPath;
    std::filesystem::path logBook;
    // The toolbar's own program path as it is published ("Wexo/About/AppPath").
    std::string appPath;
    std::string commandLine;
    // The number of automatic restarts since the last ordinary start, when this start is one.
    std::optional<int> restartCount;
    std::string codePage = "CP1252";
};

// A cell of the strip, in strip order.
struct BarButton {
    std::string key;
    std::int16_t style = kGroupButton;
};

inline constexpr const char* kAdviseKeys[] = {"Wexo/Action/ClientRegister", "Wexo/Action/UnClientRegister",
                                              "Wexo/Action/ChangeToApp",    "Wexo/Action/SetTopHwnd",
                                              "Wexo/Action/AppInFocus",     "NavCurrentLanguage"};
inline constexpr std::int32_t kToolbarAdviseFlags = 3;

class Toolbar : private StoreEvents {
public:
    Toolbar(ToolbarConfig config, Scheduler& scheduler, WindowOps& windows, ToolbarHost& host, StoreFactory stores);
    ~Toolbar() override;
    Toolbar(const Toolbar&) = delete;
    Toolbar& operator=(const Toolbar&) = delete;

    // Start-up: the crash guard, the INI tidy and the "Run" switch at once, then the connection to
    // the store and the rest from the event loop. `otherInstanceRunning` is asked only for an
    // ordinary start. Returns false when the program ends without connecting.
    bool start(const std::function<bool()>& otherInstanceRunning);

    // The window asks to close: false (refused) while a switch waits; `sessionEnding` ends the
    // program at once without the unload steps.
    bool requestClose(bool sessionEnding);
    // Unloads: stores the position, removes the advices, clears the toolbar's keys and ends.
    void unload();

    // A press of a program's button (on release over it).
    void requestSwitchFromButton(const std::string& key);

    // The store routines: a missing key reads as the text "0"; nothing happens without a store.
    Variant GetValueStore(const std::string& field);
    void WriteValueStore(const std::string& field, const Variant& value);

    // The client list and its registry mirror.
    void ReadRegistry();
    void ClientRegister(const std::string& appKey);
    void AddClientToToolBar(const std::string& appKey, const std::string& appPath, const std::string& iconPath,
                            const std::string& toolTipText, std::int16_t toolBarOrder, const std::string& isServer,
                            bool save);
    void RemoveClientFromToolBar(const std::string& appKey);
    void SaveRegistry(const std::string& appKey);
    // Rebuilds the strip from the list and publishes the installed programs and servers.
    void ShowToolBar();
    // Shows the button of `key` as the current one (none when no program button has that key).
    void ToolBarButtonChange(const std::string& key);

    // The window's side.
    // The tidy tick without its tool-tip step: nothing while a program is being launched, while the
    // bar is not running (state 1) or while it is minimised; otherwise drops clients whose program
    // file has gone (rebuilding the bar) and shows the focused program's button as the current one.
    // False when it did nothing.
    bool tidyTick();
    // "ICONS": 32 pixels when the size is below 32, else 20; stored in "About/IconSize" and the bar
    // rebuilt.
    void toggleIconSize();
    // The menu window closes: from its taskbar button (state 2) or because the session ends (3).
    void menuWindowClosing(bool sessionEnding) { m_barState = sessionEnding ? 3 : 2; }
    int barState() const { return m_barState; }
    // Whether the hovered button may show its tool tip; a click clears it until the mouse has been off
    // the buttons for a tick.
    bool toolTipShow() const { return m_toolTipShow; }
    void setToolTipShow(bool show) { m_toolTipShow = show; }

    // State, for the window and for tests.
    bool started() const { return m_barState >= 1; }
    bool ended() const { return m_ended; }
    std::int32_t vsConnect() const { return m_vsConnect; }
    const ClientCollection& clients() const { return m_clients; }
    const std::vector<BarButton>& buttons() const { return m_buttons; }
    const std::string& currentButton() const { return m_currentButton; }
    const Captions& captions() const { return m_captions; }
    bool appLaunch() const { return m_appLaunch; }
    bool tidyEnabled() const { return m_tidyEnabled; }
    int waitCount() const { return m_waitCount; }
    bool unloadRequested() const { return m_unloadRequested; }
    int iconSize() const { return m_iconSize; }
    int isDoubleByte() const { return m_isDoubleByte; }
    ErrorHandler& errors() { return m_errors; }
    const ToolbarIni& ini() const { return m_ini; }
    const LogBook& logBook() const { return m_log; }
    // The window position in twips and the minimised flag, kept in the registry.
    double formLeft = 0;
    double formTop = 0;
    int formMin = 0;

private:
    struct Switch;

    // StoreEvents
    void connected(std::int32_t id) override;
    void valueChanged(const std::string& name, const Variant& value) override;

    // Start-up.
    bool crashGuard(const std::function<bool()>& otherInstanceRunning);
    void connectAttempt();
    void pollConnected();
    bool storeAnswersText();
    void publish();
    void readSettings();
    void prepareAdvisedKeys();
    void finishStart();
    void end(int status);
    void cancelTimers();

    // Store helpers: failures throw ToolbarError.
    bool exists(const std::string& field);
    void check(HRESULT result, const char* call);

    // Dispatch.
    void dispatch(const std::string& name, const Variant& value);
    void changeLanguage();
    // The previous program of a button press: the focused client when its window exists.
    std::string GetPrevAppKey();
    std::shared_ptr<ClientRecord> findExact(const std::string& key) const;

    // Switching.
    void requestSwitch(const std::string& target, const std::string& previous);
    void onButtonClickTimer();
    void startSwitch(const std::shared_ptr<Switch>& sw);
    void takeContext(Switch& sw);
    void forgetKilledInstance(const std::string& key);
    void afterRunningCheck(const std::shared_ptr<Switch>& sw, const std::string& path);
    void pollStarting(const std::shared_ptr<Switch>& sw);
    void afterStarting(const std::shared_ptr<Switch>& sw);
    void pollReady(const std::shared_ptr<Switch>& sw);
    void afterReady(const std::shared_ptr<Switch>& sw);
    void pollFocus(const std::shared_ptr<Switch>& sw);
    void endSwitchNormally(const std::shared_ptr<Switch>& sw);
    void finishSwitch(const std::shared_ptr<Switch>& sw);
    bool superseded(const Switch& sw) const;
    // Unloads when a close was refused and no switch waits any more; true when the toolbar ended.
    bool checkpoint();
    std::chrono::milliseconds elapsed(const Switch& sw) const;

    ToolbarConfig m_config;
    Scheduler& m_scheduler;
    WindowOps& m_windows;
    ToolbarHost& m_host;
    StoreFactory m_storeFactory;
    ToolbarIni m_ini;
    LogBook m_log;
    ErrorHandler m_errors;
    Captions m_captions;

    std::unique_ptr<ToolbarStore> m_store;
    std::int32_t m_vsConnect = 0;
    int m_connectAttempts = 0;
    std::chrono::milliseconds m_connectStart{0};
    Scheduler::TimerId m_connectTimer = 0;

    ClientCollection m_clients;
    std::vector<BarButton> m_buttons;
    std::string m_currentButton;
    int m_barState = 0;
    int m_iconSize = 32;
    int m_isDoubleByte = 0;
    bool m_tidyEnabled = false;
    bool m_ended = false;

    // Switching.
    bool m_appLaunch = false;
    bool m_toolTipShow = false;
    int m_waitCount = 0;
    bool m_unloadRequested = false;
    std::string m_requestedAppKey;
    std::string m_previousAppKey;
    std::uint64_t m_generation = 0;
    Scheduler::TimerId m_clickTimer = 0;
    bool m_clickPending = false;
    std::vector<std::shared_ptr<Switch>> m_switches;
};

// Lenient conversions of stored values as the toolbar reads them: a window handle or order as a
// number (text of digits included; 0 or nothing otherwise), and a flag as true when it is a non-zero
// boolean or number or the text "True".
std::optional<std::int32_t> longOf(const Variant& value);
bool isTrue(const Variant& value);

} // namespace wexo
