// The local server's gate and object handles, with a server in this process: the peer-user check
// with an injected credential, and the reference counts behind the idle rule.
#include "base/prefix.h"
#include "com/client.h"
#include "com/server.h"
#include "com/socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>

namespace vantor::com {
namespace {

using namespace std::chrono_literals;

class Counted : public ServerObject {
public:
    explicit Counted(std::atomic<int>& alive) : m_alive(alive) { ++m_alive; }
    ~Counted() override { --m_alive; }
    InvokeResult invoke(CallContext&, std::int32_t, std::uint8_t, std::vector<Variant>&) override { return {}; }

private:
    std::atomic<int>& m_alive;
};

class CountedFactory : public ClassFactory {
public:
    explicit CountedFactory(std::atomic<int>& alive) : m_alive(alive) {}
    HRESULT createInstance(CallContext&, const Guid&, std::shared_ptr<ServerObject>& out) override
    {
        out = std::make_shared<Counted>(m_alive);
        return S_OK;
    }

private:
    std::atomic<int>& m_alive;
};

const Guid kClass = guidOf("{11111111-2222-3333-4444-555555555555}");

struct RunningServer {
    explicit RunningServer(CredentialSource credentials, std::atomic<int>& alive)
    {
        ServerOptions options;
        options.name = "gate";
        options.idleTime = std::chrono::hours(1);
        options.startupTime = std::chrono::hours(1);
        options.credentials = std::move(credentials);
        options.log = [](const std::string&) {};
        server = std::make_unique<ComServer>(options);
        server->registerClass(kClass, std::make_shared<CountedFactory>(alive));
        if (!server->start())
            throw std::runtime_error("server did not start");
        thread = std::thread([this] { server->run(); });
    }
    ~RunningServer()
    {
        server->stop();
        thread.join();
    }
    std::unique_ptr<ComServer> server;
    std::thread thread;
};

// HELLO on a new call connection: the server's WELCOME, or Eof when it refused us.
IoStatus hello(Fd& fd)
{
    fd = connectUnix(runtimeDir() / "gate.sock");
    wire::Writer w;
    w.u16(wire::kProtocolVersion).u8(wire::kCallConnection).u32(1);
    writeAll(fd.get(), wire::encodeFrame(wire::kHello, 1, w.data()), std::chrono::steady_clock::now() + 5s);
    wire::FrameBuffer in;
    wire::Frame f;
    return readFrame(fd.get(), in, f, std::chrono::steady_clock::now() + 5s);
}

TEST(ServerGate, OnlyTheServersOwnUserGetsIn)
{
    struct Case {
        const char* what;
        CredentialSource credentials;
        IoStatus expected;
    };
    const Case cases[] = {
        {"same user",
         [](int) {
             return PeerCredentials{1, ::geteuid(), 0};
         },
         IoStatus::Ok},
        {"another user",
         [](int) {
             return PeerCredentials{1, ::geteuid() + 1, 0};
         },
         IoStatus::Eof},
        {"credentials unknown", [](int) { return std::optional<PeerCredentials>(); }, IoStatus::Eof},
    };
    for (const auto& c : cases) {
        std::atomic<int> alive = 0;
        RunningServer running(c.credentials, alive);
        Fd fd;
        EXPECT_EQ(hello(fd), c.expected) << c.what;
    }
}

TEST(ServerHandles, AnObjectLivesWhileAConnectionHoldsIt)
{
    std::atomic<int> alive = 0;
    RunningServer running(socketPeerCredentials, alive);
    ActivationOptions options;
    options.serverName = "gate";
    options.classId = kClass;
    options.serverPath = "/nonexistent";
    std::shared_ptr<Session> session;
    ASSERT_EQ(Session::connect(options, session), S_OK);

    ObjectRef a, b;
    ASSERT_EQ(session->createInstance(kClass, guidOf("{00000000-0000-0000-C000-000000000046}"), a), S_OK);
    ASSERT_EQ(session->createInstance(kClass, guidOf("{00000000-0000-0000-C000-000000000046}"), b), S_OK);
    EXPECT_NE(a.handle(), b.handle());
    ObjectRef copy = a;
    a = ObjectRef();
    // Calls are served one by one, so after a round trip the release has been handled.
    EXPECT_EQ(session->lockServer(true), S_OK);
    EXPECT_EQ(alive, 2);
    copy = ObjectRef();
    EXPECT_EQ(session->lockServer(false), S_OK);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(session->invoke(12345, 1, wire::kMethod, {}).hr, RPC_E_DISCONNECTED);

    // A client that goes away gives up what it held.
    session.reset();
    b = ObjectRef();
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (alive != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(alive, 0);
}

} // namespace
} // namespace vantor::com
