// Starting other programs from a window program, behind a seam that tests replace.
//
// Usage: vantor::qtui::processLauncher()->start(process::Command(program, {"-x", file})) starts a
// program detached (argument vector, never a shell); ->run(command, bound) starts one and waits.
// Tests install a FakeProcessLauncher, which records the commands and answers as scripted.
#pragma once

#include "process/process.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace vantor::qtui {

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // The started program's process id; std::nullopt (and the reason in errorOut) when it could
    // not be started.
    virtual std::optional<pid_t> start(const process::Command& command, std::string* errorOut = nullptr) = 0;
    virtual process::RunResult run(const process::Command& command, std::chrono::milliseconds bound) = 0;
};

class SystemProcessLauncher final : public ProcessLauncher {
public:
    std::optional<pid_t> start(const process::Command& command, std::string* errorOut = nullptr) override;
    process::RunResult run(const process::Command& command, std::chrono::milliseconds bound) override;
};

std::shared_ptr<ProcessLauncher> setProcessLauncher(std::shared_ptr<ProcessLauncher> launcher);
std::shared_ptr<ProcessLauncher> processLauncher();

} // namespace vantor::qtui
