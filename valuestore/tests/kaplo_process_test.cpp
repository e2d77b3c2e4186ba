// KAPLO as a real process with real clients (vsctl and this test through the client library):
// delivery order across processes, activation, idle shutdown, dead clients, other users and bad
// bytes on the wire; and its registration switches as its help names them.
#include "process_helpers.h"
#include "pump_until.h"

#include "base/atomic_file.h"
#include "base/prefix.h"
#include "com/socket.h"
#include "registry/registry.h"
#include "testing/test_prefix.h"
#include "valuestore/client/value_store_client.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/fsuid.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vantor::valuestore {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace vantor::valuestore::testing;
using com::Variant;

class KaploProcess : public ::testing::Test {
protected:
    void SetUp() override { registerKaplo(); }

    void TearDown() override
    {
        // Every server a test started must end by itself once its clients are gone.
        if (!endKaploOfTest())
            ADD_FAILURE() << "KAPLO did not end after its last client";
    }

    std::string messagesLog() const
    {
        try {
            return readWholeFile(vantor::testing::prefix() / "messages.log");
        } catch (const std::exception&) {
            return {};
        }
    }

    static int countOf(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

// Records the events of this process's own store sink.
class Recorder : public ValueStoreEvents {
public:
    void valueChanged(const std::string& name, const Variant& value, Status change) override
    {
        lines.push_back(name + "=" + com::toText(value) + "/" + std::to_string(change));
    }
    void connected(std::int32_t connectedId) override { id = connectedId; }

    std::int32_t id = -1;
    std::vector<std::string> lines;
};

TEST_F(KaploProcess, EveryWatcherSeesEveryWriteOnceInWriteOrder)
{
    // Watcher a hears every write (flags 39 includes on-write), b only changes (flags 5).
    Child a(vantor::testing::program("vsctl"), {"watch", "k", "--flags", "39", "--count", "41", "--timeout", "30"});
    ASSERT_EQ(a.readLine(15s), "watching");
    Child b(vantor::testing::program("vsctl"), {"watch", "k", "--flags", "5", "--count", "40", "--timeout", "30"});
    ASSERT_EQ(b.readLine(15s), "watching");

    std::string expectA, expectB;
    {
        ValueStore store;
        ASSERT_EQ(ValueStore::create(store), com::S_OK);
        for (int i = 1; i <= 40; ++i) {
            const std::string v = "v" + std::to_string(i);
            ASSERT_EQ(store.putValue(0, "k", Variant::fromBstr(v)), com::S_OK);
            expectA += "k\t" + v + "\tchanged\n";
            expectB += "k\t" + v + "\tchanged\n";
        }
        ASSERT_EQ(store.putValue(0, "k", Variant::fromBstr("v40")), com::S_OK);
        expectA += "k\tv40\trewritten\n";
        // Only a rewrite: b is not told; a write of another type tells nobody.
        ASSERT_EQ(store.putValue(0, "k", Variant::fromI4(7)), com::S_OK);

        EXPECT_EQ(a.readRest(20s), expectA);
        EXPECT_EQ(b.readRest(20s), expectB);
        EXPECT_EQ(a.wait(10s), 0);
        EXPECT_EQ(b.wait(10s), 0);
    }
}

TEST_F(KaploProcess, ClientsStartingAtOnceStartOneServer)
{
    std::vector<std::unique_ptr<Child>> clients;
    for (int i = 0; i < 4; ++i)
        clients.push_back(std::make_unique<Child>(vantor::testing::program("vsctl"),
                                                  std::vector<std::string>{"watch", "k", "--flags", "39"}));
    for (auto& c : clients)
        ASSERT_EQ(c->readLine(15s), "watching");
    EXPECT_EQ(kaploProcesses().size(), 1u);
    const std::string log = messagesLog();
    EXPECT_EQ(countOf(log, "KAPLO["), countOf(log, "serving")) << log;
    EXPECT_EQ(countOf(log, "serving"), 1) << log;
    for (auto& c : clients) {
        c->kill(SIGTERM);
        c->wait(5s);
    }
}

TEST_F(KaploProcess, ServerOutlivesAShortGapAndEndsAfterALongOne)
{
    pid_t first = 0;
    {
        StoreManager manager;
        ASSERT_EQ(StoreManager::create(manager), com::S_OK);
        ASSERT_EQ(kaploProcesses().size(), 1u);
        first = kaploProcesses()[0];
    }
    // Back within the 2 s of idle time: the same server serves, and its idle time starts anew.
    std::this_thread::sleep_for(1000ms);
    {
        StoreManager manager;
        ASSERT_EQ(StoreManager::create(manager), com::S_OK);
        EXPECT_EQ(kaploProcesses(), std::vector<pid_t>{first});
    }
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(kaploProcesses(), std::vector<pid_t>{first}) << "idle time did not restart";

    ASSERT_TRUE(waitForExit(first, 10s)) << "server still running 10 s after its last client";
    EXPECT_FALSE(std::filesystem::exists(runtimeDir() / "kaplo.sock"));

    // A later client starts a fresh server.
    {
        StoreManager manager;
        ASSERT_EQ(StoreManager::create(manager), com::S_OK);
        const auto now = kaploProcesses();
        ASSERT_EQ(now.size(), 1u);
        EXPECT_NE(now[0], first);
    }
}

TEST_F(KaploProcess, KilledClientFreesItsObjectsAndOthersAreStillServed)
{
    ValueStore store;
    ASSERT_EQ(ValueStore::create(store), com::S_OK);
    Recorder sink;
    std::uint32_t cookie = 0;
    ASSERT_EQ(store.advise(sink, cookie), com::S_OK);
    ASSERT_TRUE(pumpUntil(*store.session(), 10s, [&] { return sink.id > 0; }));

    // One watcher shares our key; the other alone holds the store "X".
    Child shared(vantor::testing::program("vsctl"), {"watch", "k", "--flags", "39"});
    ASSERT_EQ(shared.readLine(15s), "watching");
    Child alone(vantor::testing::program("vsctl"), {"--store", "X", "watch", "k", "--flags", "39"});
    ASSERT_EQ(alone.readLine(15s), "watching");
    ASSERT_EQ(store.setupAdvise(sink.id, "k", vsAdviseContinuous | vsAdviseOnWrite), com::S_OK);

    shared.kill(SIGKILL);
    alone.kill(SIGKILL);
    shared.wait(5s);
    alone.wait(5s);

    StoreManager manager;
    ASSERT_EQ(StoreManager::create(manager), com::S_OK);
    std::vector<std::string> names;
    const auto end = std::chrono::steady_clock::now() + 5s;
    do {
        ASSERT_EQ(manager.stores(names), com::S_OK);
    } while (names != std::vector<std::string>{"DEFAULT"} && std::chrono::steady_clock::now() < end);
    EXPECT_EQ(names, std::vector<std::string>{"DEFAULT"}) << "the killed client's store was not freed";

    // The dead watcher's advice comes first in line; delivery passes over it at once.
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(store.putValue(0, "k", Variant::fromBstr("after")), com::S_OK);
    ASSERT_TRUE(pumpUntil(*store.session(), 10s, [&] { return !sink.lines.empty(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 4s) << "delivery waited for the dead client";
    EXPECT_EQ(sink.lines, std::vector<std::string>{"k=after/5"});
}

// Sends raw bytes on a fresh connection and reports whether the server answered with a frame.
struct RawConnection {
    com::Fd fd = com::connectUnix(runtimeDir() / "kaplo.sock");
    com::wire::FrameBuffer input;

    void send(const std::string& bytes) { com::writeAll(fd.get(), bytes, std::chrono::steady_clock::now() + 5s); }
    void hello()
    {
        com::wire::Writer w;
        w.u16(com::wire::kProtocolVersion).u8(com::wire::kCallConnection).u32(1);
        send(com::wire::encodeFrame(com::wire::kHello, 1, w.data()));
        com::wire::Frame f;
        ASSERT_EQ(com::readFrame(fd.get(), input, f, std::chrono::steady_clock::now() + 5s), com::IoStatus::Ok);
        ASSERT_EQ(f.type, com::wire::kWelcome);
    }
    // Ok with the frame, or Eof when the server closed the connection.
    com::IoStatus answer(com::wire::Frame& f)
    {
        return com::readFrame(fd.get(), input, f, std::chrono::steady_clock::now() + 5s);
    }
};

TEST_F(KaploProcess, BadBytesOnTheWireCostOnlyTheirOwnConnection)
{
    ValueStore store;
    ASSERT_EQ(ValueStore::create(store), com::S_OK);
    Recorder sink;
    std::uint32_t cookie = 0;
    ASSERT_EQ(store.advise(sink, cookie), com::S_OK);
    ASSERT_TRUE(pumpUntil(*store.session(), 10s, [&] { return sink.id > 0; }));
    ASSERT_EQ(store.putValue(sink.id, "k", Variant::fromI4(0)), com::S_OK);
    ASSERT_EQ(store.setupAdvise(sink.id, "k", vsAdviseContinuous | vsAdviseOnChange), com::S_OK);

    using namespace com::wire;
    auto invokeWith = [](const std::string& argument) {
        Writer w;
        w.u32(1).i32(1).u8(kPropertyGet).u8(1).bytes(argument);
        return encodeFrame(kInvoke, 2, w.data());
    };
    struct Case {
        const char* what;
        bool helloFirst;
        std::string bytes;
    };
    Writer huge;
    huge.u32(0x7fffffff).u16(kInvoke).u16(0).u32(1);
    const Case closing[] = {
        {"half a header", false, std::string("\x05\x00\x00", 3)},
        {"frame cut short", true, encodeFrame(kInvoke, 2, std::string(40, 'x')).substr(0, 30)},
        {"length beyond the maximum", true, huge.data()},
        {"request before hello", false, invokeWith(std::string("\x03\x00\x01\x00\x00\x00", 6))},
        {"unknown frame type", true, encodeFrame(0x33, 2, "")},
        {"variant cut short", true,
         invokeWith(std::string("\x08\x00\x10\x00\x00\x00"
                                "ab",
                                8))},
        {"argument count beyond the maximum", true,
         encodeFrame(kInvoke, 2, std::string("\x01\x00\x00\x00\x01\x00\x00\x00\x02\xff", 10))},
        {"hello of an event connection with a forged cookie", false,
         encodeFrame(kHello, 1,
                     std::string("\x01\x00\x02\x01\x00\x00\x00\x01\x00\x00\x00", 11) + std::string(16, 'c'))},
    };
    for (const auto& c : closing) {
        RawConnection raw;
        ASSERT_TRUE(raw.fd.valid()) << c.what;
        if (c.helloFirst)
            raw.hello();
        raw.send(c.bytes);
        if (std::string(c.what) == "frame cut short" || std::string(c.what) == "half a header") {
            raw.fd.reset(); // the sender goes away in the middle of its frame
            continue;
        }
        Frame f;
        EXPECT_EQ(raw.answer(f), com::IoStatus::Eof) << c.what;
    }

    {
        // A type that is not carried fails that call only; the connection stays usable.
        RawConnection raw;
        raw.hello();
        raw.send(invokeWith(std::string("\x0e\x00", 2)));
        Frame f;
        ASSERT_EQ(raw.answer(f), com::IoStatus::Ok);
        EXPECT_EQ(Reader(f.payload).i32(), com::DISP_E_BADVARTYPE);
        raw.send(invokeWith(std::string("\x08\x00\x01\x00\x00\x00"
                                        "k",
                                        7)));
        ASSERT_EQ(raw.answer(f), com::IoStatus::Ok);
        EXPECT_EQ(Reader(f.payload).i32(), com::RPC_E_DISCONNECTED) << "handle 1 is not this connection's";
    }

    for (int i = 0; i < 10000; ++i) {
        RawConnection raw;
        ASSERT_TRUE(raw.fd.valid()) << "connection " << i;
        if (i % 2)
            raw.hello();
    }

    // The well-behaved client lost nothing.
    ASSERT_EQ(store.putValue(0, "k", Variant::fromI4(1)), com::S_OK);
    ASSERT_TRUE(pumpUntil(*store.session(), 10s, [&] { return !sink.lines.empty(); }));
    EXPECT_EQ(sink.lines, std::vector<std::string>{"k=1/5"});
    Variant v;
    EXPECT_EQ(store.value(0, "k", v), com::S_OK);
    EXPECT_EQ(v.i4(), 1);
    EXPECT_EQ(kaploProcesses().size(), 1u);
}

// The soft descriptor limit of a process, and its hard one, from /proc/PID/limits.
std::pair<std::string, std::string> openFilesLimits(pid_t pid)
{
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(limits, line)) {
        if (line.rfind("Max open files", 0) != 0)
            continue;
        std::istringstream fields(line.substr(14));
        std::pair<std::string, std::string> both;
        fields >> both.first >> both.second;
        return both;
    }
    return {};
}

TEST_F(KaploProcess, ThousandSilentConnectionsLeaveANewClientsStartQuick)
{
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    if (own.rlim_max < 1200)
        GTEST_SKIP() << "the hard descriptor limit is below what this test holds";
    const rlimit before = own;
    own.rlim_cur = own.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &own), 0);
    {
        StoreManager manager;
        ASSERT_EQ(StoreManager::create(manager), com::S_OK);
        ASSERT_EQ(kaploProcesses().size(), 1u);
        const auto [soft, hard] = openFilesLimits(kaploProcesses()[0]);
        EXPECT_FALSE(soft.empty());
        EXPECT_EQ(soft, hard) << "the server did not raise its descriptor limit to the hard limit";

        std::vector<com::Fd> silent;
        for (int i = 0; i < 1000; ++i) {
            silent.push_back(com::connectUnix(runtimeDir() / "kaplo.sock"));
            ASSERT_TRUE(silent.back().valid()) << "connection " << i;
        }
        const auto start = std::chrono::steady_clock::now();
        std::shared_ptr<com::Session> session;
        ASSERT_EQ(com::Session::connect(activationOptions(CLSID_ValueStoreAsync), session), com::S_OK);
        com::ObjectRef ref;
        ASSERT_EQ(session->createInstance(CLSID_ValueStoreAsync, IID_IValueStoreAsync, ref), com::S_OK);
        ValueStore store(ref);
        ASSERT_EQ(store.putValue(0, "k", Variant::fromI4(1)), com::S_OK);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
        EXPECT_EQ(kaploProcesses().size(), 1u);
    }
    ::setrlimit(RLIMIT_NOFILE, &before);
}

TEST_F(KaploProcess, ClientOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    StoreManager manager;
    ASSERT_EQ(StoreManager::create(manager), com::S_OK);
    const std::string socketPath = (runtimeDir() / "kaplo.sock").string();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another user as the kernel records the peer (effective uid), while file look-ups still
        // pass the private runtime folder (file-system uid 0): only the server's check can refuse.
        if (::seteuid(65534) != 0)
            ::_exit(10);
        ::setfsuid(0);
        com::Fd fd = com::connectUnix(socketPath);
        if (!fd.valid())
            ::_exit(11);
        com::wire::Writer w;
        w.u16(com::wire::kProtocolVersion).u8(com::wire::kCallConnection).u32(1);
        com::writeAll(fd.get(), com::wire::encodeFrame(com::wire::kHello, 1, w.data()),
                      std::chrono::steady_clock::now() + 5s);
        com::wire::FrameBuffer in;
        com::wire::Frame f;
        const auto status = com::readFrame(fd.get(), in, f, std::chrono::steady_clock::now() + 5s);
        ::_exit(status == com::IoStatus::Eof ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: seteuid failed, 11: no connection, 12: not refused";
    EXPECT_NE(messagesLog().find("refused a connection of another user (uid 65534)"), std::string::npos);

    std::vector<std::string> names;
    EXPECT_EQ(manager.stores(names), com::S_OK);
}

// The program StoreManager's registration names as its server, as a client finds it through the
// class's ProgID; empty when it is not registered.
std::string registeredStoreManagerServer()
{
    const auto classId = registry::readString(HKEY_CLASSES_ROOT, "KAPLO.StoreManager\\CLSID", "");
    if (!classId)
        return {};
    return registry::readString(HKEY_CLASSES_ROOT, "CLSID\\" + *classId + "\\LocalServer32", "").value_or("");
}

// What the help says of the command line: the switches it names, after "/" or "-" and in any case,
// write or remove the registration and end with status 0; the bare words serve and register nothing.
TEST(KaploCommandLine, HelpSwitchesRegisterAndTheBareWordsServe)
{
    const fs::path kaplo = vantor::testing::program("KAPLO.EXE");
    Child help(kaplo, {"--help"});
    const std::string text = help.readRest(20s);
    ASSERT_EQ(help.wait(20s), 0);
    EXPECT_EQ(text.substr(0, text.find('\n')), "usage: KAPLO.EXE [/RegServer | /UnregServer]");
    EXPECT_NE(text.find("\"-\" for \"/\""), std::string::npos) << text;

    const std::string program = fs::canonical(kaplo).string();
    const struct {
        std::vector<std::string> args;
        std::string registered; // the server StoreManager's registration names afterwards
    } switches[] = {
        {{"/RegServer"}, program},
        {{"/UnregServer"}, ""},
        {{"-regserver"}, program},
        {{"-UNREGSERVER"}, ""},
        {{"-Embedding", "/RegServer"}, program},
        {{"/unregserver"}, ""},
    };
    for (const auto& s : switches) {
        Child child(kaplo, s.args);
        EXPECT_EQ(child.wait(20s), 0) << s.args.back();
        EXPECT_EQ(registeredStoreManagerServer(), s.registered) << s.args.back();
    }

    // The bare word: the server runs (it logs "serving"), and nothing is registered.
    Child bare(kaplo, {"RegServer"});
    const fs::path log = vantor::testing::prefix() / "messages.log";
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (vantor::testing::readFile(log).find("serving") == std::string::npos &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    EXPECT_NE(vantor::testing::readFile(log).find("serving"), std::string::npos) << vantor::testing::readFile(log);
    EXPECT_EQ(registeredStoreManagerServer(), "");
    bare.kill(SIGTERM);
    EXPECT_TRUE(bare.wait(20s).has_value());
}

} // namespace
} // namespace vantor::valuestore
