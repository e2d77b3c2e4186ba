// Tests of the catalogue's client against a running KAPLO: the server registered in the test's
// prefix and started by the first client, vsctl as the other programs of the suite, and a teardown
// that ends, bounded, every process the test started (the monitor, then the server, which ends by
// itself once its last client has gone and is killed when it does not).
#pragma once

#include "core/kaplo_value_store.h"
#include "core/kvo_value_store_client.h"

#include "fake_suite_host.h"
#include "process_helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kvo::testing {

class KaploSuiteTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes `client` (application key KVO unless given), connects it to the store, waits for its
    // Connected and gives it the fake host.
    void connectClient(const std::string& appKey = "KVO", const KaploConnectOptions& options = {});
    // Pumps the client's events until the host has recorded `count` calls; false after the bound.
    bool pumpUntilHostCalls(std::size_t count, std::chrono::milliseconds bound = std::chrono::seconds(10));

    // vsctl with these arguments, which must succeed.
    void vsctl(const std::vector<std::string>& args);
    // Starts "vsctl monitor" and waits until it reports that it monitors.
    void startMonitor();
    // The monitor's lines ("name<TAB>type<TAB>text<TAB>change") up to the write of `sentinel`,
    // which the caller makes after the writes it wants to see.
    std::vector<std::string> monitorLinesUntil(const std::string& sentinel);
    // Kills every KAPLO of this prefix and waits until they have gone.
    void killKaplo();

    FakeSuiteHost host;
    std::optional<CKVOValueStoreClient> client;
    std::shared_ptr<KaploValueStore> store;
    std::unique_ptr<vantor::valuestore::testing::Child> monitor;
};

} // namespace kvo::testing
