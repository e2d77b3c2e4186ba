// What the suite protocol asks of the running catalogue: its windows, its document and pages, its
// automation functions and the starting of programs. The application implements it; tests use a
// recording fake.
#pragma once

#include <cstdint>
#include <string>

namespace kvo {

class ISuiteHost {
public:
    virtual ~ISuiteHost() = default;

    virtual bool IsFirstEdition() const = 0;
    // True when a host program started the catalogue through automation, false for a user's start.
    virtual bool IsAutomationStart() const = 0;
    virtual std::int32_t GetMainHwnd() = 0;
    virtual std::string GetAppDirectory() = 0;
    virtual std::string GetAppName() = 0;
    virtual std::string GetResourceString(int id) = 0;
    virtual std::string GetRegistryVersion() = 0;

    virtual bool SetLanguage(const std::string& code) = 0;
    // The running language's code ("DEU"), which the registration gives the suite when no program
    // has named a language yet; empty: none to give.
    virtual std::string GetLanguageCode() { return {}; }
    virtual void SetModel(const std::string& model) = 0;
    virtual void SetYear(std::int16_t year) = 0;
    virtual std::int16_t SetServcat(const std::string& category) = 0;
    virtual void Navigate() = 0;
    virtual void Hide(bool hide) = 0;
    virtual void BringToForeground() = 0;
    virtual int GetWindowLeft() = 0;
    virtual void RestoreWindowPosition() = 0;
    virtual void QuitApplication() = 0;
    virtual void ApplyContext(const std::string& appKey) = 0;
    virtual void ClearPickList() = 0;
    virtual void ReportBadKey(const std::string& key) = 0;

    // The illustration page's part-line list and its two question queues.
    virtual void SendNextQelRequest(bool fromStart) = 0;
    virtual void OnQelAnswer(bool found) = 0;
    virtual void SendNextPriceRequest(bool fromStart) = 0;
    virtual void OnPriceAnswer(const std::string& price) = 0;

    // Starts a checked program file (a native absolute path naming an existing executable, see
    // CKVOValueStoreClient::CheckServerPath) by its argument vector, without a shell, detached and
    // without arguments; false when it fails. StartSuiteProgram does it.
    virtual bool StartProgram(const std::string& path) = 0;
};

} // namespace kvo
