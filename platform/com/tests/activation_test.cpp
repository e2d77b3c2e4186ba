// How a client finds its server: a running server that is slow to welcome it is waited for, one
// that listens but never answers is not replaced by a second, and a started server that ends at
// once is given up without waiting out the bound.
#include "base/prefix.h"
#include "com/client.h"
#include "com/server.h"
#include "com/socket.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace vantor::com {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const Guid kActivatedClass = guidOf("{11111111-2222-3333-4444-666666666666}");

// A server program that only leaves a mark that it was started.
fs::path markingServer(const fs::path& mark)
{
    const fs::path script = ensurePrefixDir() / "marking-server.sh";
    std::ofstream(script) << "#!/bin/sh\n: > '" << mark.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

ActivationOptions optionsFor(const std::string& name, const fs::path& serverPath)
{
    ActivationOptions options;
    options.serverName = name;
    options.classId = kActivatedClass;
    options.serverPath = serverPath;
    return options;
}

TEST(Activation, AServerSlowToWelcomeIsWaitedFor)
{
    // The server's loop is busy for 6 s when the client comes, as the catalogue's is while it
    // starts: longer than a client once waited before it started a second server.
    ServerOptions serverOptions;
    serverOptions.name = "slow";
    serverOptions.idleTime = std::chrono::hours(1);
    serverOptions.startupTime = std::chrono::hours(1);
    serverOptions.log = [](const std::string&) {};
    serverOptions.credentials = [busy = true](int fd) mutable {
        if (std::exchange(busy, false))
            std::this_thread::sleep_for(6s);
        return socketPeerCredentials(fd);
    };
    ComServer server(serverOptions);
    ASSERT_TRUE(server.start());
    std::thread loop([&] { server.run(); });

    const fs::path mark = ensurePrefixDir() / "started";
    std::shared_ptr<Session> session;
    EXPECT_EQ(Session::connect(optionsFor("slow", markingServer(mark)), session), S_OK);
    EXPECT_TRUE(session && session->connected());
    EXPECT_FALSE(fs::exists(mark)) << "a second server was started";
    session.reset();
    server.stop();
    loop.join();
}

TEST(Activation, AServerThatNeverAnswersIsNotReplaced)
{
    // Listening, but never accepting: the state of a server that has hung.
    fs::create_directories(runtimeDir());
    const fs::path socketPath = runtimeDir() / "hung.sock";
    Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    socketPath.string().copy(addr.sun_path, sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener.get(), 8), 0);

    const fs::path mark = ensurePrefixDir() / "started";
    ActivationOptions options = optionsFor("hung", markingServer(mark));
    options.welcomeTimeout = 200ms;
    std::shared_ptr<Session> session;
    EXPECT_EQ(Session::connect(options, session), RPC_E_TIMEOUT);
    EXPECT_EQ(session, nullptr);
    EXPECT_FALSE(fs::exists(mark)) << "a second server was started";
}

TEST(Activation, AStartedServerThatEndsIsGivenUpAtOnce)
{
    const fs::path mark = ensurePrefixDir() / "started";
    ActivationOptions options = optionsFor("gone", markingServer(mark));
    options.startTimeout = std::chrono::hours(1);
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<Session> session;
    EXPECT_EQ(Session::connect(options, session), CO_E_SERVER_EXEC_FAILURE);
    // Far below the hour it would otherwise wait, on any machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10min);
    EXPECT_TRUE(fs::exists(mark));
}

} // namespace
} // namespace vantor::com
