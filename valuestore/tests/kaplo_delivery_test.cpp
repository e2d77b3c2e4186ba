// One change to many clients, each with its own queue: a stopped client holds up only itself, a
// client past its queue's bound is dropped, and connections that never become clients (no hello,
// frames never finished) are bounded. The server runs in this process with small bounds; the
// clients are vsctl processes, so that one can be stopped with SIGSTOP.
#include "process_helpers.h"

#include "com/socket.h"
#include "testing/test_prefix.h"
#include "base/prefix.h"
#include "valuestore/client/value_store_client.h"
#include "valuestore/server/kaplo_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <mutex>
#include <thread>

namespace vantor::valuestore {
namespace {

using namespace std::chrono_literals;
using namespace vantor::valuestore::testing;
using com::Variant;

class DeliveryServer : public ::testing::Test {
protected:
    // Starts the server with the test's bounds.
    void serve(const std::function<void(KaploOptions&)>& adjust = {})
    {
        KaploOptions options;
        options.server.idleTime = std::chrono::hours(1);
        options.server.startupTime = std::chrono::hours(1);
        options.server.delivery.replyTimeout = 60s;
        options.server.log = [this](const std::string& line) { record(line); };
        options.report = [this](const std::string& text) { record("report: " + text); };
        if (adjust)
            adjust(options);
        m_server = std::make_unique<KaploServer>(options);
        ASSERT_TRUE(m_server->start());
        m_thread = std::thread([this] { m_server->run(); });
    }

    void TearDown() override
    {
        if (!m_server)
            return;
        m_server->stop();
        m_thread.join();
        m_server.reset();
    }

    void record(const std::string& line)
    {
        std::lock_guard lock(m_mutex);
        m_log += line + "\n";
    }

    std::string log()
    {
        std::lock_guard lock(m_mutex);
        return m_log;
    }

    // A vsctl watching "k" for every change, ended after `count` notices.
    static std::unique_ptr<Child> watcher(int count)
    {
        auto child = std::make_unique<Child>(vantor::testing::program("vsctl"),
                                             std::vector<std::string>{"watch", "k", "--flags", "5", "--count",
                                                                      std::to_string(count), "--timeout", "60"});
        return child;
    }

    // What a watcher prints for the changes first..last.
    static std::string changes(int first, int last)
    {
        std::string text;
        for (int i = first; i <= last; ++i)
            text += "k\t" + std::to_string(i) + "\tchanged\n";
        return text;
    }

    std::unique_ptr<KaploServer> m_server;
    std::thread m_thread;
    std::mutex m_mutex;
    std::string m_log;
};

TEST_F(DeliveryServer, StoppedClientDelaysOnlyItsOwnQueueAndGetsEverythingAfterItGoesOn)
{
    serve();
    ValueStore writer;
    ASSERT_EQ(ValueStore::create(writer), com::S_OK);
    ASSERT_EQ(writer.putValue(0, "k", Variant::fromI4(0)), com::S_OK);

    constexpr int kClients = 10;
    constexpr int kChanges = 1000;
    std::vector<std::unique_ptr<Child>> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.push_back(watcher(kChanges));
        ASSERT_EQ(clients.back()->readLine(15s), "watching") << "client " << c;
    }
    // The first advised is the last in line: stopping it shows whether the others wait for it.
    Child& stopped = *clients.front();
    stopped.kill(SIGSTOP);
    for (int i = 1; i <= kChanges; ++i)
        ASSERT_EQ(writer.putValue(0, "k", Variant::fromI4(i)), com::S_OK);

    const std::string all = changes(1, kChanges);
    for (int c = 1; c < kClients; ++c) {
        EXPECT_EQ(clients[c]->readRest(20s), all) << "client " << c;
        EXPECT_EQ(clients[c]->wait(10s), 0) << "client " << c;
    }
    EXPECT_EQ(stopped.wait(0ms), std::nullopt) << "the stopped client ended while stopped";

    stopped.kill(SIGCONT);
    EXPECT_EQ(stopped.readRest(20s), all);
    EXPECT_EQ(stopped.wait(10s), 0);
    EXPECT_EQ(log().find("failed sink"), std::string::npos) << log();
}

TEST_F(DeliveryServer, ClientStoppedPastItsQueueBoundIsDroppedAndTheOthersLoseNothing)
{
    constexpr int kBound = 200;
    constexpr int kChanges = 500;
    serve([](KaploOptions& options) { options.server.delivery.maxQueuedEvents = kBound; });
    ValueStore writer;
    ASSERT_EQ(ValueStore::create(writer), com::S_OK);
    ASSERT_EQ(writer.putValue(0, "k", Variant::fromI4(0)), com::S_OK);

    std::vector<std::unique_ptr<Child>> clients;
    for (int c = 0; c < 3; ++c) {
        clients.push_back(watcher(kChanges));
        ASSERT_EQ(clients.back()->readLine(15s), "watching");
    }
    Child& stopped = *clients[1];
    stopped.kill(SIGSTOP);
    // In steps of half the bound, each taken by the running clients before the next, so that
    // only the stopped one can fall behind by the bound, however loaded the machine.
    constexpr int kStep = kBound / 2;
    for (int first = 1; first <= kChanges; first += kStep) {
        for (int i = first; i < first + kStep; ++i)
            ASSERT_EQ(writer.putValue(0, "k", Variant::fromI4(i)), com::S_OK);
        for (int c : {0, 2}) {
            std::string got;
            for (int i = first; i < first + kStep; ++i)
                got += clients[c]->readLine(20s).value_or("(nothing)") + "\n";
            ASSERT_EQ(got, changes(first, first + kStep - 1)) << "client " << c;
        }
    }
    for (int c : {0, 2}) {
        EXPECT_EQ(clients[c]->readRest(20s), "") << "client " << c;
        EXPECT_EQ(clients[c]->wait(10s), 0) << "client " << c;
    }
    EXPECT_NE(log().find("dropping it as a failed sink"), std::string::npos) << log();

    // Woken, the dropped client has what was queued before its bound, in order, and then
    // finds its events ended.
    stopped.kill(SIGCONT);
    const std::string got = stopped.readRest(20s);
    EXPECT_NE(stopped.wait(10s), 0);
    const std::size_t lines = static_cast<std::size_t>(std::count(got.begin(), got.end(), '\n'));
    EXPECT_LT(lines, static_cast<std::size_t>(kBound) + 1);
    const std::string expected = changes(1, static_cast<int>(lines));
    EXPECT_EQ(got.substr(0, expected.size()), expected);

    // Delivery goes on for the living.
    auto late = watcher(1);
    ASSERT_EQ(late->readLine(15s), "watching");
    ASSERT_EQ(writer.putValue(0, "k", Variant::fromI4(kChanges + 1)), com::S_OK);
    EXPECT_EQ(late->readRest(20s), changes(kChanges + 1, kChanges + 1));
}

// A raw connection to the server that says nothing, or only part of a frame.
com::Fd rawConnection()
{
    return com::connectUnix(runtimeDir() / "kaplo.sock");
}

// True when the server has closed `fd` (a read gives end of file) within the bound.
bool closedByServer(int fd, std::chrono::milliseconds bound)
{
    com::wire::FrameBuffer input;
    com::wire::Frame frame;
    return com::readFrame(fd, input, frame, std::chrono::steady_clock::now() + bound) == com::IoStatus::Eof;
}

void sendHello(int fd)
{
    com::wire::Writer w;
    w.u16(com::wire::kProtocolVersion).u8(com::wire::kCallConnection).u32(1);
    com::writeAll(fd, com::wire::encodeFrame(com::wire::kHello, 1, w.data()), std::chrono::steady_clock::now() + 5s);
}

TEST_F(DeliveryServer, ConnectionsWithoutHelloAreClosedAndNeverCrowdOutClients)
{
    serve([](KaploOptions& options) {
        options.server.helloTime = 300ms;
        options.server.maxUnintroduced = 8;
    });
    // Silent past the hello time: closed.
    com::Fd silent = rawConnection();
    ASSERT_TRUE(silent.valid());
    EXPECT_TRUE(closedByServer(silent.get(), 5s));

    // More silent ones than the bound: the oldest make room, and clients that have said hello
    // are served however many there are.
    std::vector<com::Fd> crowd;
    for (int i = 0; i < 8; ++i)
        crowd.push_back(rawConnection());
    std::vector<ValueStore> stores;
    for (int i = 0; i < 20; ++i) {
        // A session of its own each: two connections per client, far past the bound of eight.
        std::shared_ptr<com::Session> session;
        ASSERT_EQ(com::Session::connect(activationOptions(CLSID_ValueStoreAsync), session), com::S_OK) << i;
        com::ObjectRef ref;
        ASSERT_EQ(session->createInstance(CLSID_ValueStoreAsync, IID_IValueStoreAsync, ref), com::S_OK) << i;
        stores.emplace_back(ref);
        ASSERT_EQ(stores.back().putValue(0, "n", Variant::fromI4(i)), com::S_OK) << i;
    }
    for (auto& fd : crowd)
        EXPECT_TRUE(closedByServer(fd.get(), 5s));
    Variant v;
    ASSERT_EQ(stores.front().value(0, "n", v), com::S_OK);
    EXPECT_EQ(v.i4(), 19);
}

TEST_F(DeliveryServer, UnfinishedFramesAreBoundedOverAllConnections)
{
    constexpr std::size_t kBound = 1u << 20;
    serve([](KaploOptions& options) { options.server.maxIncompleteBytes = kBound; });
    ValueStore store;
    ASSERT_EQ(ValueStore::create(store), com::S_OK);

    // Each announces a 4 MiB frame and sends 400 KiB of it: the third crosses the bound.
    std::vector<com::Fd> senders;
    for (int i = 0; i < 3; ++i) {
        senders.push_back(rawConnection());
        sendHello(senders.back().get());
        com::wire::FrameBuffer input;
        com::wire::Frame welcome;
        ASSERT_EQ(com::readFrame(senders.back().get(), input, welcome, std::chrono::steady_clock::now() + 5s),
                  com::IoStatus::Ok);
        com::wire::Writer header;
        header.u32(com::wire::kMaxPayload).u16(com::wire::kInvoke).u16(0).u32(2);
        com::writeAll(senders.back().get(), header.data() + std::string(400u << 10, 'x'),
                      std::chrono::steady_clock::now() + 5s);
    }
    int closed = 0;
    for (auto& fd : senders)
        closed += closedByServer(fd.get(), 500ms) ? 1 : 0;
    EXPECT_GE(closed, 1) << "1.2 MiB of unfinished frames kept under a bound of 1 MiB";
    EXPECT_LE(closed, 2);
    EXPECT_NE(log().find("frame not yet complete"), std::string::npos) << log();

    // A client that finishes its frames is served as before.
    ASSERT_EQ(store.putValue(0, "k", Variant::fromBstr(std::string(300000, 'v'))), com::S_OK);
    Variant v;
    ASSERT_EQ(store.value(0, "k", v), com::S_OK);
    EXPECT_EQ(v.bstr().size(), 300000u);
}

} // namespace
} // namespace vantor::valuestore
