/*
 * Runs the lifetime of a KAPLO test. SetUp registers the server, and connectClient builds the
 * client and connects it through KaploValueStore. TearDown stops the monitor, releases the store
 * and then the client, and finally checks that the server has ended.
 */
#include "kaplo_suite_fixture.h"

#include "testing/test_prefix.h"

#include <csignal>

namespace kvo::testing {

namespace vt = vantor::valuestore::testing;
using namespace std::chrono_literals;

void KaploSuiteTest::SetUp()
{
    vt::registerKaplo();
}

void KaploSuiteTest::TearDown()
{
    if (monitor) {
        monitor->kill(SIGTERM);
        // A monitor that ignores SIGTERM for five seconds is killed outright.
        if (!monitor->wait(5s)) {
            monitor->kill(SIGKILL);
            monitor->wait(5s);
        }
        monitor.reset();
    }
    // The store and client are released first so that the server has no client left when
    // endKaploOfTest checks it.
    store.reset();
    client.reset();
    if (!vt::endKaploOfTest())
        ADD_FAILURE() << "KAPLO did not end after its last client";
}

void KaploSuiteTest::connectClient(const std::string& appKey, const KaploConnectOptions& options)
{
    client.emplace(appKey);
    client->SetHost(&host);
    const HRESULT hr = KaploValueStore::connect(*client, options, store);
    // These fatal assertions return only from this helper, so a caller keeps running after a
    // failed connect.
    ASSERT_EQ(hr, vantor::com::S_OK) << vantor::com::hresultText(hr);
    ASSERT_TRUE(store);
    ASSERT_TRUE(client->IsConnected());
    ASSERT_GT(client->GetClientId(), 0);
}

bool KaploSuiteTest::pumpUntilHostCalls(std::size_t count, std::chrono::milliseconds bound)
{
    // count is a total over host.calls, so tests clear the list first when they want to count only
    // new calls.
    return store->pumpUntil(bound, [&] { return host.calls.size() >= count; });
}

void KaploSuiteTest::vsctl(const std::vector<std::string>& args)
{
    const vt::RunOutput run = vt::vsctl(args);
    ASSERT_EQ(run.status, 0) << "vsctl " << ::testing::PrintToString(args) << ": " << run.out;
}

void KaploSuiteTest::startMonitor()
{
    monitor = std::make_unique<vt::Child>(vantor::testing::program("vsctl"), std::vector<std::string>{"monitor"});
    ASSERT_EQ(monitor->readLine(15s), "monitoring");
}

std::vector<std::string> KaploSuiteTest::monitorLinesUntil(const std::string& sentinel)
{
    std::vector<std::string> lines;
    while (auto line = monitor->readLine(10s)) {
        // Matches a line that starts with the sentinel followed by a tab; that line itself is left
        // out of the result.
        if (line->rfind(sentinel + "\t", 0) == 0)
            return lines;
        lines.push_back(*line);
    }
    ADD_FAILURE() << "the monitor never reported " << sentinel;
    return lines;
}

void KaploSuiteTest::killKaplo()
{
    for (pid_t pid : vt::kaploProcesses())
        ::kill(pid, SIGKILL);
    ASSERT_TRUE(vt::waitForNoKaplo(10s));
}

} // namespace kvo::testing
