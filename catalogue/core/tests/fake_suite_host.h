// A recording ISuiteHost for tests of registration and key dispatch: every call the protocol makes
// on the catalogue's windows, pages and automation functions lands in `calls` as a short text.
#pragma once

#include "core/suite_host.h"

#include "base/prefix.h"
#include "path/path.h"

#include <string>
#include <vector>

namespace kvo::testing {

// The program path the catalogue publishes when it runs as `name` from the folder of this test.
inline std::string ownProgram(const std::string& name)
{
    return vantor::windowsPath(vantor::executablePath().parent_path()) + "\\" + name + ".exe";
}

struct FakeSuiteHost : ISuiteHost {
    bool firstEdition = true;
    bool automationStart = false;
    std::vector<std::string> calls;
    int left = 0;
    // What StartProgram answers after recording the call; a test may start the program for real.
    bool (*starter)(const std::string& path) = nullptr;

    bool IsFirstEdition() const override { return firstEdition; }
    bool IsAutomationStart() const override { return automationStart; }
    std::int32_t GetMainHwnd() override { return 4242; }
    std::string GetAppDirectory() override { return "/opt/vantor"; }
    std::string GetAppName() override { return "KVO"; }
    std::string GetResourceString(int id) override { return "S" + std::to_string(id); }
    std::string GetRegistryVersion() override { return "5.1\r\n"; }
    bool SetLanguage(const std::string& code) override { return record("SetLanguage " + code); }
    void SetModel(const std::string& model) override { record("SetModel " + model); }
    void SetYear(std::int16_t year) override { record("SetYear " + std::to_string(year)); }
    std::int16_t SetServcat(const std::string& category) override
    {
        record("SetServcat " + category);
        return 3;
    }
    void Navigate() override { record("Navigate"); }
    void Hide(bool hide) override { record(hide ? "Hide" : "Show"); }
    void BringToForeground() override { record("Foreground"); }
    int GetWindowLeft() override { return left; }
    void RestoreWindowPosition() override { record("RestoreWindowPosition"); }
    void QuitApplication() override { record("Quit"); }
    void ApplyContext(const std::string& appKey) override { record("ApplyContext " + appKey); }
    void ClearPickList() override { record("ClearPickList"); }
    void ReportBadKey(const std::string& key) override { record("BadKey " + key); }
    void SendNextQelRequest(bool) override { record("NextQel"); }
    void OnQelAnswer(bool found) override { record(found ? "QelAnswer TRUE" : "QelAnswer FALSE"); }
    void SendNextPriceRequest(bool) override { record("NextPrice"); }
    void OnPriceAnswer(const std::string& price) override { record("PriceAnswer " + price); }
    bool StartProgram(const std::string& path) override
    {
        record("Start " + path);
        return starter ? starter(path) : true;
    }

    bool record(const std::string& call)
    {
        calls.push_back(call);
        return true;
    }
};

} // namespace kvo::testing
