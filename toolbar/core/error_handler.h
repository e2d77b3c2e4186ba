// The toolbar's common error handler: every procedure that meets a run-time failure reports it
// here with its location, and the handler retries the failing step, skips it, restarts the toolbar
// or ends it. Restarts are counted across instances (the crash guard of start-up).
#pragma once

#include "toolbar/core/seams.h"
#include "toolbar/core/toolbar_files.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace wexo {

// A run-time failure of a toolbar step: an error number (an HRESULT, or a VB error number) and its
// description.
class ToolbarError : public std::runtime_error {
public:
    ToolbarError(std::int32_t number, const std::string& description)
        : std::runtime_error(description), m_number(number)
    {}
    std::int32_t number() const { return m_number; }

private:
    std::int32_t m_number;
};

inline constexpr std::int32_t kErrUnknownAuthnService = static_cast<std::int32_t>(0x800706D3);
inline constexpr std::int32_t kErrCantCallOutInInputSync = static_cast<std::int32_t>(0x8001010D);

// HandleError's results.
enum class ErrorAction : std::int16_t { Abandon = 3, Retry = 4, Terminate = 6, Skip = 0 };

class ErrorHandler {
public:
    // `restartCount` is the number of automatic restarts since the last ordinary start, which a
    // restart hands on to the new instance.
    ErrorHandler(Scheduler& scheduler, ToolbarHost& host, const LogBook& log, const ToolbarIni& ini)
        : m_scheduler(scheduler), m_host(host), m_log(log), m_ini(ini)
    {}

    void setRestartCount(int count) { m_restartCount = count; }
    // True once the handler has restarted or ended the program: nothing more must run.
    bool ending() const { return m_ending; }

    // HandleError: Retry, or (after restarting or ending the program) Abandon or Terminate.
    ErrorAction HandleError(const std::string& location, std::int32_t number, const std::string& description);

    // Runs `step`, reporting a ToolbarError (or vantor::Error, or any other exception) to
    // HandleError and running it again while the answer is Retry. False when the step did not
    // complete. An error that keeps asking for immediate retries is given up after a bound.
    bool guarded(const std::string& location, const std::function<void()>& step);

private:
    void endWithNotice(const std::string& notice);

    Scheduler& m_scheduler;
    ToolbarHost& m_host;
    const LogBook& m_log;
    const ToolbarIni& m_ini;
    double m_lastErrorTime = 0;
    int m_retryCount = 0;
    std::string m_lastErrorMessage;
    int m_restartCount = 0;
    bool m_ending = false;
};

// The time of day as the crash guard records it: "0000000.0000".
std::string formatTimeOfDay(double seconds);

} // namespace wexo
