// Several processes logging to one file at once: every line arrives whole.
#include "base/atomic_file.h"
#include "process/process.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>
#include <set>

using namespace std::chrono_literals;

namespace vantor::messages {
namespace {

TEST(HeadlessMessages, ProcessesSharingALogNeverMixTheirLines)
{
    constexpr int kProcesses = 4;
    constexpr int kMessages = 2000;
    // The helpers poll for this file and start writing only once it exists, so all writers run at
    // the same time.
    const std::filesystem::path go = vantor::testing::prefix() / "go";
    std::vector<pid_t> pids;
    for (int p = 0; p < kProcesses; ++p) {
        auto pid = process::startDetached(process::Command(
            MESSAGES_TEST_HELPER, {"writer" + std::to_string(p), std::to_string(kMessages), go.string()}));
        ASSERT_TRUE(pid);
        pids.push_back(*pid);
    }
    // This file is created only after every helper has been started.
    writeFileAtomically(go, "");
    // Detached children are not waited on, so their exit shows as their /proc entry disappearing.
    auto allGone = [&] {
        for (pid_t pid : pids)
            if (std::filesystem::exists("/proc/" + std::to_string(pid)))
                return false;
        return true;
    };
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!allGone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    // If a helper is still running after 30 seconds, the test stops here rather than reading a log
    // that is still growing.
    ASSERT_TRUE(allGone());

    const std::string log = readWholeFile(vantor::testing::prefix() / "messages.log");
    std::set<std::string> seen;
    std::size_t start = 0;
    // Every box ends with the 300-character filler, then the Yes/No buttons, no icon, the default
    // answer Yes and an empty string id. A line torn by another writer fails this comparison.
    const std::string tail = std::string(300, 'x') + "\tYes/No\tnone\tYes\t";
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        std::string line = log.substr(start, end - start);
        start = end + 1;
        std::size_t text = line.find("\tbox\tcaption\twriter");
        ASSERT_NE(text, std::string::npos) << line;
        ASSERT_EQ(line.compare(line.size() - tail.size(), tail.size(), tail), 0) << line;
        // The middle of the line carries the writer's name and the message number, which together
        // are unique per message.
        seen.insert(line.substr(text + 14, line.size() - tail.size() - text - 14));
    }
    // The set collapses duplicates, so 4 × 2000 = 8000 distinct entries shows that every message
    // arrived once and whole.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kProcesses * kMessages));
}

} // namespace
} // namespace vantor::messages
