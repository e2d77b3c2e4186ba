// A local server in the manner of a COM local server: a listening Unix socket in the runtime
// folder, a main thread that executes every call one at a time, per-connection object handles with
// reference counts, connection points whose events a delivery thread sends, the peer-user check,
// and the idle rule that ends the server when nobody holds an object.
#pragma once

#include "com/delivery.h"
#include "com/guid.h"
#include "com/socket.h"
#include "com/variant.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantor::com {

class ComServer;
class ServerObject;
struct ServerConnection;

// The connection a call came on; valid for the duration of that call.
class CallContext {
public:
    std::uint32_t connectionId() const;
    pid_t peerPid() const;
    ComServer& server() { return m_server; }

    // Hands `object` to the caller: one more reference on the caller's connection, as the
    // VT_DISPATCH value that names it there.
    Variant wrap(const std::shared_ptr<ServerObject>& object);

private:
    friend class ComServer;
    CallContext(ComServer& server, ServerConnection& connection) : m_server(server), m_connection(connection) {}

    ComServer& m_server;
    ServerConnection& m_connection;
};

struct InvokeResult {
    HRESULT hr = S_OK;
    std::vector<Variant> out;
    std::optional<ErrorInfo> error;
};

// An object served to clients: members by DISPID, and one connection point.
class ServerObject {
public:
    virtual ~ServerObject() = default;

    // kind is wire::InvokeKind; args in declaration order, left-out optionals as Variant::missing().
    virtual InvokeResult invoke(CallContext& caller, std::int32_t dispid, std::uint8_t kind,
                                std::vector<Variant>& args) = 0;
    // A sink of the caller (named by the caller's token) connects to the object's events.
    virtual HRESULT advise(CallContext& caller, std::uint32_t sinkToken, std::uint32_t& cookie);
    virtual HRESULT unadvise(CallContext& caller, std::uint32_t cookie);
    // The DISPID of a member name, for clients that bind by name; DISP_E_UNKNOWNNAME by default.
    virtual HRESULT idOfName(const std::string& name, std::int32_t& dispid);
};

class ClassFactory {
public:
    virtual ~ClassFactory() = default;
    virtual HRESULT createInstance(CallContext& caller, const Guid& interfaceId,
                                   std::shared_ptr<ServerObject>& out) = 0;
};

struct ServerOptions {
    // Socket "<name>.sock" and lock "<name>.lock" in the runtime folder.
    std::string name;
    // With no object held by anybody for this long, the server ends.
    std::chrono::milliseconds idleTime{2000};
    // A server that nobody has used this long after its start ends.
    std::chrono::milliseconds startupTime{10000};
    // A connection that has not said hello this long after it was accepted is closed.
    std::chrono::milliseconds helloTime{3000};
    // Connections that have not said hello yet; past this many the oldest of them is closed.
    // Connections of clients that have said hello are never refused for their number.
    std::size_t maxUnintroduced = 256;
    // Bytes held for frames not yet complete, over all connections; past it the connections
    // holding the most are closed.
    std::size_t maxIncompleteBytes = 64u << 20;
    // Each client's event queue: how long its oldest event may wait for an answer and how much
    // may pile up before the client is dropped as a failed sink.
    DeliveryLimits delivery;
    // Who is on the other end of an accepted connection; SO_PEERCRED unless a test injects one.
    CredentialSource credentials;
    std::function<void(const std::string&)> log;
};

class ComServer {
public:
    explicit ComServer(ServerOptions options);
    ~ComServer();
    ComServer(const ComServer&) = delete;
    ComServer& operator=(const ComServer&) = delete;

    void registerClass(const Guid& classId, std::shared_ptr<ClassFactory> factory);

    // Takes the server lock and listens. False when another live server of this name holds the
    // lock. Throws vantor::Error when the socket cannot be made.
    bool start();
    // Serves until the idle rule ends the server or stop() is called; then stops listening and
    // releases every connection's objects.
    void run();
    // Thread-safe: ends run() at its next turn.
    void stop();

    // Serving from another event loop (see QtComServer): the descriptor that becomes readable
    // when anything is to be done, and one round of the work that is ready, without waiting. The
    // idle rule does not apply; shutDown() ends the serving.
    int readyFd() const { return m_epoll.get(); }
    void serveReady();
    void shutDown();

    // Hands a job to the delivery thread; jobs run in posting order.
    void post(DeliveryThread::Job job);
    void log(const std::string& line) const;
    std::size_t lockCount() const { return m_locks; }
    std::size_t connectionCount() const;

private:
    friend class CallContext;

    void acceptAll();
    void readFrom(ServerConnection& connection);
    void flush(ServerConnection& connection);
    void handleFrame(ServerConnection& connection, wire::Frame& frame);
    void handleHello(ServerConnection& connection, wire::Reader& in, std::uint32_t seq);
    void reply(ServerConnection& connection, std::uint16_t type, std::uint32_t seq, std::string_view payload);
    void closeConnection(ServerConnection& connection, const char* why);
    void reapClosed();
    std::uint32_t addHandle(ServerConnection& connection, const std::shared_ptr<ServerObject>& object);
    void dropHandle(ServerConnection& connection, std::uint32_t handle, std::uint32_t count, HRESULT& result);
    void lockChanged();
    // Closes connections that have not said hello in time; the time until the next one is due.
    std::optional<std::chrono::milliseconds> expireHellos();
    // Makes room for one more connection that has not said hello.
    void closeOldestUnintroduced(const char* why);
    // Closes the connections holding the most incomplete bytes until the total is in bounds.
    void boundIncompleteInput();
    void flushDirty();
    void introduced(ServerConnection& connection);
    // Handles what epoll_wait reported; the work of one round.
    void handleEvents(int timeoutMs);

    ServerOptions m_options;
    std::map<Guid, std::shared_ptr<ClassFactory>> m_classes;
    std::unique_ptr<DeliveryThread> m_delivery;
    Fd m_lock;
    Fd m_listen;
    Fd m_epoll;
    Fd m_wake;
    std::filesystem::path m_socketPath;
    ino_t m_socketInode = 0;
    std::map<std::uint32_t, std::unique_ptr<ServerConnection>> m_connections;
    std::uint32_t m_nextConnectionId = 1;
    // Connections in accept order with the time their hello is due (only those still New count).
    std::deque<std::pair<std::chrono::steady_clock::time_point, std::uint32_t>> m_helloDue;
    std::size_t m_unintroduced = 0;
    // Bytes of frames not yet complete, over all connections.
    std::size_t m_incompleteBytes = 0;
    // Connections with replies written this round, flushed together at its end.
    std::vector<std::uint32_t> m_dirty;
    // Kept open so that a full descriptor table can still be answered (by accepting and closing).
    Fd m_spareFd;
    std::size_t m_locks = 0;
    std::optional<std::chrono::steady_clock::time_point> m_idleDeadline;
    std::atomic<bool> m_stopRequested{false};
};

} // namespace vantor::com
