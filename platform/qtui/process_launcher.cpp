#include "qtui/process_launcher.h"

#include "qtui/service_slot.h"

namespace vantor::qtui {

namespace {

ServiceSlot<ProcessLauncher>& processLauncherSlot()
{
    static ServiceSlot<ProcessLauncher> s([] { return std::make_shared<SystemProcessLauncher>(); });
    return s;
}

} // namespace

std::optional<pid_t> SystemProcessLauncher::start(const process::Command& command, std::string* errorOut)
{
    return process::startDetached(command, errorOut);
}

process::RunResult SystemProcessLauncher::run(const process::Command& command, std::chrono::milliseconds bound)
{
    return process::runAndWait(command, bound);
}

std::shared_ptr<ProcessLauncher> setProcessLauncher(std::shared_ptr<ProcessLauncher> launcher)
{
    return processLauncherSlot().install(std::move(launcher));
}

std::shared_ptr<ProcessLauncher> processLauncher()
{
    return processLauncherSlot().get();
}

} // namespace vantor::qtui
