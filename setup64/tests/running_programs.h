// Programs a test starts under a given file name (copies of sleep), ended when the test ends.
#pragma once

#include "base/error.h"
#include "base/atomic_file.h"
#include "process/process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace rendex {

inline bool isAlive(pid_t pid)
{
    std::string text;
    try {
        text = vantor::readWholeFile("/proc/" + std::to_string(pid) + "/stat");
    } catch (const vantor::Error&) {
        return false;
    }
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// Waits up to three seconds for the process to end.
inline bool gone(pid_t pid)
{
    for (int i = 0; i < 600 && isAlive(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !isAlive(pid);
}

class Programs {
public:
    Programs() = default;
    Programs(const Programs&) = delete;
    Programs& operator=(const Programs&) = delete;
    ~Programs()
    {
        for (pid_t pid : m_pids)
            ::kill(pid, SIGKILL);
    }
    // Starts a copy of sleep named `file` (created), and waits until it runs as that file.
    pid_t start(const std::filesystem::path& file)
    {
        namespace fs = std::filesystem;
        fs::create_directories(file.parent_path());
        fs::copy_file("/bin/sleep", file, fs::copy_options::overwrite_existing);
        const auto pid = vantor::process::startDetached(vantor::process::Command(file, {"60"}));
        EXPECT_TRUE(pid);
        if (!pid)
            return -1;
        m_pids.push_back(*pid);
        for (int i = 0; i < 1000 && fs::read_symlink("/proc/" + std::to_string(*pid) + "/exe") != file; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return *pid;
    }

private:
    std::vector<pid_t> m_pids;
};

} // namespace rendex
