/*
 * Decides for each reported error whether to retry, restart the toolbar or end it, and runs
 * guarded steps in a retry loop around that decision. Two error numbers have fixed answers. All
 * other errors share a three-second window counted from its first error, and a run of retries in
 * that window ends in a restart. Once ending is set, every later report is skipped and guarded
 * stops looping.
 */
#include "toolbar/core/error_handler.h"

#include "base/error.h"

#include <cstdio>

namespace wexo {

namespace {

// Retries of an error that the handler always retries at once (0x800706D3) within one step.
constexpr int kMaxImmediateRetries = 20;
constexpr std::int32_t kErrGeneric = 5; // "Invalid procedure call or argument"

} // namespace

// "%012.4f" pads to twelve characters with four decimals, so 3661.5 seconds becomes
// "0003661.5000".
std::string formatTimeOfDay(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%012.4f", seconds);
    return text;
}

ErrorAction ErrorHandler::HandleError(const std::string& location, std::int32_t number, const std::string& description)
{
    if (m_ending)
        return ErrorAction::Skip;
    ErrorAction action;
    std::string status;
    // This error is always retried, without counting and without the pause below.
    if (number == kErrUnknownAuthnService) {
        action = ErrorAction::Retry;
        status = "Retried";
    } else if (number == kErrCantCallOutInInputSync) {
        action = ErrorAction::Terminate;
        status = "Terminated";
    } else {
        const double t = m_scheduler.timeOfDay();
        // A retry window that began "later" in the day began before midnight: it is over too.
        if (t > m_lastErrorTime + 3 || t < m_lastErrorTime) {
            m_retryCount = 0;
            m_lastErrorMessage.clear();
            m_lastErrorTime = t;
        }
        // Counts 0 to 10 are retried, so the twelfth counted error within one window abandons.
        if (m_retryCount > 10) {
            action = ErrorAction::Abandon;
            status = "Abandoned";
        } else {
            action = ErrorAction::Retry;
            status = "Retried 10 times";
        }
    }
    const std::string message = "An error has occurred in " + location + " Error Number " + std::to_string(number) +
                                " " + description + ", " + status;
    // A retry whose message repeats the previous one is not logged again, so a looping step writes
    // one line.
    if (action != ErrorAction::Retry || message != m_lastErrorMessage)
        m_log.write(message);
    m_lastErrorMessage = message;

    if (action == ErrorAction::Abandon) {
        endWithNotice("Wexo Toolbar error. Restarting");
        // The crash time is recorded before the new instance starts, and the restart count is
        // handed to that instance.
        m_ini.write("Crash", "Time", formatTimeOfDay(m_scheduler.timeOfDay()));
        m_host.startNewInstance(m_restartCount);
        m_host.endProgram(0);
    } else if (action == ErrorAction::Terminate) {
        endWithNotice("Wexo Toolbar terminating");
        m_host.endProgram(0);
    } else if (number != kErrUnknownAuthnService) {
        ++m_retryCount;
        // Counted retries wait 250 ms before guarded runs the step again.
        m_scheduler.pause(std::chrono::milliseconds(250));
    }
    return action;
}

void ErrorHandler::endWithNotice(const std::string& notice)
{
    // The flag is set before the notice, so any report made during the pause is skipped.
    m_ending = true;
    m_host.showNotice(notice);
    m_scheduler.pause(std::chrono::milliseconds(1000));
    m_host.hideNotice();
}

bool ErrorHandler::guarded(const std::string& location, const std::function<void()>& step)
{
    int immediate = 0;
    while (!m_ending) {
        std::int32_t number = 0;
        std::string description;
        try {
            step();
            return true;
        } catch (const ToolbarError& error) {
            number = error.number();
            description = error.what();
        } catch (const vantor::Error& error) {
            number = kErrGeneric;
            description = error.what();
        } catch (const std::exception& error) {
            number = kErrGeneric;
            description = error.what();
        }
        if (HandleError(location, number, description) != ErrorAction::Retry)
            return false;
        // The error retried without a pause is given up after its twentieth failure within one
        // call.
        if (number == kErrUnknownAuthnService && ++immediate >= kMaxImmediateRetries)
            return false;
    }
    return false;
}

} // namespace wexo
