// The catalogue's automation object "KVO.AppAutomation": a host starts the catalogue without a
// user, sets language, model and year, counts the sections of a service category and shows them.
// CAppAutomation holds no state of its own: the members act on the running catalogue and on the
// process-wide hit list, search record and service category. The value-store dispatch reaches the
// same functions through the main frame; AutomationServer serves them to other programs by
// DISPID and by name.
#pragma once

#include "core/records.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vantor::com {
class QtComServer;
} // namespace vantor::com

namespace kvo::ui {

class CKVOApp;

// Members in DISPID order (1 to 10).
enum AutomationDispid : std::int32_t {
    DISPID_LANGUAGE = 1,
    DISPID_START,
    DISPID_STOP,
    DISPID_HIDE,
    DISPID_SET_LANGUAGE,
    DISPID_GET_MAIN_HWND,
    DISPID_SET_MODEL,
    DISPID_SET_YEAR,
    DISPID_SET_SERVCAT,
    DISPID_NAVIGATE,
};
inline constexpr const char* kAutomationMemberNames[] = {
    "Language", "Start", "Stop", "Hide", "SetLanguage", "GetMainHwnd", "SetModel", "SetYear", "SetServcat", "Navigate"};
inline constexpr std::string_view kAutomationInterfaceId = "{6814E7CA-0EC1-11D4-8952-00C04F9D7066}";

// The state the members share; it outlives every automation object.
struct AutomationState {
    std::vector<CSectionRecord> hits;
    CSectionRecord search; // model code in m_catalogue, year in m_modelYear
    std::string serviceCategory;
};
AutomationState& SharedAutomationState();

// Each member of the dispatch interface as a plain function. Without the document and main window
// (before Start in a program that automation started, or after Stop) the members change nothing
// and return FALSE, 0 or "Error".
class CAppAutomation {
public:
    explicit CAppAutomation(CKVOApp& app) : m_app(app) {}

    std::string GetLanguage() const;
    bool SetLanguage(const std::string& code);
    bool Start();
    bool Stop();
    bool Hide(bool hide);
    std::int32_t GetMainHwnd() const;
    bool SetModel(const std::string& modelName);
    bool SetYear(std::int16_t year);
    std::int16_t SetServcat(const std::string& serviceCategory);
    bool Navigate();

private:
    CKVOApp& m_app;
};

// The server name of an edition's automation object: "kvo-automation-KVO" or "kvo-automation-YRN"
// (its socket "<name>.sock" in the runtime folder).
std::string AutomationServerName(const std::string& edition);

// Serves the automation object of the running catalogue from its event loop; null when another
// process of the edition already serves it.
std::unique_ptr<vantor::com::QtComServer> StartAutomationServer(CKVOApp& app);
// Ends the serving; the objects clients still hold are released without reaching the application.
void StopAutomationServer(std::unique_ptr<vantor::com::QtComServer>& server);
// The automation objects that clients hold now, and all that were made in this process.
int LiveAutomationObjects();
int MadeAutomationObjects();

} // namespace kvo::ui
