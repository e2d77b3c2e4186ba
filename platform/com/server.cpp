/*
 * Runs the local server: start() takes a per-name lock file and listens on a Unix socket, then
 * run() or serveReady() drives one epoll set that holds the listener, a wake eventfd and every
 * accepted connection. Each connection must say hello first and becomes either a call connection
 * or an event connection; an event connection that matches a call connection's id and cookie is
 * handed to the delivery thread. Call frames are decoded in handleFrame and answered with replies
 * that are buffered per connection and flushed after the read or at the end of the round. Object
 * handles and lock-server counts add to m_locks, which drives the idle deadline that ends run().
 */
#include "com/server.h"

#include "base/error.h"
#include "base/prefix.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vantor::com {

namespace {

// Epoll keys: a connection's key is its 32-bit id, counted from 1, so key 0 names the listener and
// 2^40, above every 32-bit value, names the wake eventfd.
constexpr std::uint64_t kListenKey = 0;
constexpr std::uint64_t kServerWakeKey = std::uint64_t(1) << 40;
// A hello is a few dozen bytes; a connection that sends more before its welcome is not a client.
constexpr std::size_t kMaxHelloBytes = 4096;
// A client that lets this much of its replies pile up unread is dropped.
constexpr std::size_t kMaxPendingOutput = 16u << 20;

} // namespace

// --- Connections, calls and objects ---

struct ServerConnection {
    // New until a hello is handled; Call after a call hello; Closed once closed or once an event
    // connection's socket has gone to the delivery thread.
    enum class State { New, Call, Closed };
    // One entry per object handed to this client; refs counts how many times it was handed out,
    // and the shared_ptr keeps the object alive while the client holds it.
    struct Handle {
        std::shared_ptr<ServerObject> object;
        std::uint32_t refs = 0;
    };
    // Weak, so a record of an advise does not keep the object alive; closeConnection uses it to
    // unadvise objects that still exist.
    struct Advised {
        std::weak_ptr<ServerObject> object;
        std::uint32_t cookie = 0;
    };

    std::uint32_t id = 0;
    Fd fd;
    State state = State::New;
    PeerCredentials peer;
    // Bytes of frames not yet complete; their count is included in m_incompleteBytes.
    wire::FrameBuffer input;
    // Encoded replies that have not been sent yet.
    std::string output;
    // Whether EPOLLOUT is registered for this socket; watchForRoom keeps it in step with whether
    // output is empty.
    bool writeInterest = false;
    // Set while the id sits in m_dirty, so a connection is queued once per round however many
    // replies it gets.
    bool dirty = false;
    // True while counted in m_unintroduced; cleared by introduced() on hello or close.
    bool unintroduced = false;
    // Random secret sent in the welcome; an event connection must present it to attach to this
    // call connection.
    std::string cookie;
    std::map<std::uint32_t, Handle> handles;
    // Reverse of handles, so handing out the same object again reuses its handle.
    std::map<const ServerObject*, std::uint32_t> handleOf;
    // Handle 0 is the null dispatch value, so numbering starts at 1 and addHandle skips 0 if the
    // counter wraps.
    std::uint32_t nextHandle = 1;
    std::vector<Advised> advised;
    // Lock-server calls this connection holds; each also counts in m_locks and all are returned
    // when it closes.
    std::uint32_t serverLocks = 0;
    // Set once an event connection has attached, so a second one naming this call connection is
    // refused.
    bool eventAttached = false;
};

std::uint32_t CallContext::connectionId() const
{
    return m_connection.id;
}

pid_t CallContext::peerPid() const
{
    return m_connection.peer.pid;
}

// A null object becomes dispatch 0; otherwise addHandle gives the caller's handle, adding a
// reference if the connection already holds the object.
Variant CallContext::wrap(const std::shared_ptr<ServerObject>& object)
{
    if (!object)
        return Variant::fromDispatch(0);
    return Variant::fromDispatch(m_server.addHandle(m_connection, object));
}

// Default: the object has no connection point, so advise fails with cookie 0.
HRESULT ServerObject::advise(CallContext&, std::uint32_t, std::uint32_t& cookie)
{
    cookie = 0;
    return CONNECT_E_CANNOTCONNECT;
}

HRESULT ServerObject::unadvise(CallContext&, std::uint32_t)
{
    return CONNECT_E_NOCONNECTION;
}

HRESULT ServerObject::idOfName(const std::string&, std::int32_t& dispid)
{
    dispid = -1;
    return DISP_E_UNKNOWNNAME;
}

// --- Starting, running and stopping ---

ComServer::ComServer(ServerOptions options) : m_options(std::move(options))
{
    // Default source is the socket's peer credentials, and default logging writes each line to
    // stderr.
    if (!m_options.credentials)
        m_options.credentials = socketPeerCredentials;
    if (!m_options.log)
        m_options.log = [](const std::string& line) { std::cerr << line << '\n'; };
}

ComServer::~ComServer()
{
    // Closing each connection unadvises sinks and drops handles while the delivery thread still
    // runs, so events the dying objects post can still be queued; the thread is stopped last.
    for (auto& [id, connection] : m_connections)
        closeConnection(*connection, nullptr);
    m_connections.clear();
    // Objects held by the class factories may post their last events while they go.
    m_classes.clear();
    if (m_delivery)
        m_delivery->stop();
}

void ComServer::registerClass(const Guid& classId, std::shared_ptr<ClassFactory> factory)
{
    m_classes[classId] = std::move(factory);
}

void ComServer::log(const std::string& line) const
{
    m_options.log(line);
}

std::size_t ComServer::connectionCount() const
{
    return m_connections.size();
}

// Needs start() to have run, since m_delivery is made there.
void ComServer::post(DeliveryThread::Job job)
{
    m_delivery->post(std::move(job));
}

bool ComServer::start()
{
    const std::filesystem::path dir = runtimeDir();
    const std::filesystem::path lockPath = dir / (m_options.name + ".lock");
    m_socketPath = dir / (m_options.name + ".sock");

    // The lock file, not the socket, decides which process serves this name; flock is released
    // when m_lock closes.
    m_lock.reset(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!m_lock.valid())
        throwErrno("cannot open server lock", lockPath.string());
    // A server that is just ending still holds the lock for a moment; a live one also answers.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // While another process holds the lock: if its socket answers, a live server exists and start
    // returns false; otherwise it is taken as a server that is ending, and the lock is retried
    // every 20 ms for up to 2 seconds.
    while (::flock(m_lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            throwErrno("cannot lock", lockPath.string());
        if (connectUnix(m_socketPath).valid() || std::chrono::steady_clock::now() > giveUp) {
            m_lock.reset();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    m_listen = listenUnix(m_socketPath);
    // The inode is recorded so shutDown unlinks this server's socket only, not one a successor has
    // since bound at the same path.
    struct stat st {};
    if (::stat(m_socketPath.c_str(), &st) == 0)
        m_socketInode = st.st_ino;

    m_epoll.reset(::epoll_create1(EPOLL_CLOEXEC));
    m_wake.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!m_epoll.valid() || !m_wake.valid())
        throwErrno("cannot set up the event loop");
    epoll_event ev{};
    ev.events = EPOLLIN;
    // Level-triggered EPOLLIN for both; a connection's key is its id, set in acceptAll.
    ev.data.u64 = kListenKey;
    ::epoll_ctl(m_epoll.get(), EPOLL_CTL_ADD, m_listen.get(), &ev);
    ev.data.u64 = kServerWakeKey;
    ::epoll_ctl(m_epoll.get(), EPOLL_CTL_ADD, m_wake.get(), &ev);

    m_delivery = std::make_unique<DeliveryThread>(m_options.delivery, m_options.log);
    // The reserved descriptor lets acceptAll answer a newcomer when the descriptor table is full.
    m_spareFd.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    // Until a handle or lock is taken, the server ends startupTime after starting.
    m_idleDeadline = std::chrono::steady_clock::now() + m_options.startupTime;
    return true;
}

void ComServer::stop()
{
    m_stopRequested = true;
    // Writing the eventfd wakes a blocked epoll_wait so run() sees the flag; handleEvents drains
    // the counter.
    const std::uint64_t one = 1;
    if (m_wake.valid()) [[maybe_unused]]
        auto n = ::write(m_wake.get(), &one, sizeof one);
}

void ComServer::run()
{
    while (!m_stopRequested) {
        // The wait is bounded by the idle deadline, if any, and by the next hello expiry; e.g.
        // idle due in 1500 ms and a hello due in 300 ms gives 300 ms, and with a lock held and no
        // pending hello it waits with no limit (-1).
        int timeout = -1;
        if (m_idleDeadline) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*m_idleDeadline - std::chrono::steady_clock::now());
            timeout = static_cast<int>(std::max<long long>(0, left.count()));
        }
        if (const auto hello = expireHellos()) {
            // Clamped to 2^30 ms so the cast to int cannot overflow.
            const int due = static_cast<int>(std::min<long long>(hello->count(), 1 << 30));
            timeout = timeout < 0 ? due : std::min(timeout, due);
        }
        handleEvents(timeout);
        // The deadline is checked after the round, since frames handled in it may have taken a
        // lock and cleared it.
        if (m_idleDeadline && m_locks == 0 && std::chrono::steady_clock::now() >= *m_idleDeadline)
            break;
    }
    shutDown();
}

void ComServer::serveReady()
{
    // Does nothing before start() or after shutDown(), which resets m_listen.
    if (m_epoll.valid() && m_listen.valid()) {
        expireHellos();
        handleEvents(0);
    }
}

void ComServer::handleEvents(int timeoutMs)
{
    // At most 64 events per round; the rest stay ready and are reported by the next epoll_wait,
    // since all registrations are level-triggered.
    epoll_event events[64];
    const int n = ::epoll_wait(m_epoll.get(), events, 64, timeoutMs);
    if (n < 0 && errno != EINTR)
        throwErrno("epoll_wait");
    for (int i = 0; i < n; ++i) {
        const std::uint64_t key = events[i].data.u64;
        if (key == kListenKey) {
            acceptAll();
            continue;
        }
        if (key == kServerWakeKey) {
            std::uint64_t drained;
            [[maybe_unused]] auto r = ::read(m_wake.get(), &drained, sizeof drained);
            continue;
        }
        // The key is truncated back to the connection id; a connection closed earlier in this
        // round is still in the map until reapClosed.
        auto it = m_connections.find(static_cast<std::uint32_t>(key));
        if (it == m_connections.end())
            continue;
        ServerConnection& connection = *it->second;
        // An earlier handler in this round may have closed it.
        if (connection.state != ServerConnection::State::Closed &&
            (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR))) {
            // Hang-up and error also go through readFrom, where recv returns 0 or fails and the
            // connection is closed.
            readFrom(connection);
            // Everything this read asked for is answered in one send, at once: a client that waits
            // for its reply does not wait for the other connections of the round as well.
            if (connection.dirty && connection.state != ServerConnection::State::Closed) {
                connection.dirty = false;
                flush(connection);
            }
        }
        if (connection.state != ServerConnection::State::Closed && (events[i].events & EPOLLOUT))
            flush(connection);
    }
    // Checked once per round, after all reads, against the total over all connections.
    if (m_incompleteBytes > m_options.maxIncompleteBytes)
        boundIncompleteInput();
    // Replies not yet sent (a connection that was closed, or answered outside a read) go now.
    flushDirty();
    // Reaping last keeps the references taken inside the loop valid for the whole round.
    reapClosed();
}

void ComServer::shutDown()
{
    // Stop being findable first, so that a client arriving now starts a new server.
    struct stat st {};
    // Unlinks only if the path still names the inode this server created.
    if (!m_socketPath.empty() && ::stat(m_socketPath.c_str(), &st) == 0 && st.st_ino == m_socketInode)
        ::unlink(m_socketPath.c_str());
    // Resetting m_listen also makes later serveReady calls do nothing.
    m_listen.reset();
    m_lock.reset();
    for (auto& [id, connection] : m_connections)
        closeConnection(*connection, nullptr);
    reapClosed();
}

// --- Reading and writing connections ---

void ComServer::acceptAll()
{
    // Accepts until the backlog is empty (EAGAIN), as the listener is level-triggered.
    for (;;) {
        Fd fd(::accept4(m_listen.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.valid()) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE) {
                // Out of descriptors: connections that never said hello make room first; with
                // none of those, the newcomer is taken and closed, so it is told at once.
                if (m_unintroduced > 0) {
                    closeOldestUnintroduced("no descriptors left");
                    continue;
                }
                // With nothing to close, the spare descriptor is freed so the newcomer can be
                // accepted and closed at once, and then reserved again; if it cannot be reopened
                // the loop stops rather than spin.
                if (m_spareFd.valid()) {
                    m_spareFd.reset();
                    Fd refused(::accept4(m_listen.get(), nullptr, nullptr, SOCK_CLOEXEC));
                    refused.reset();
                    m_spareFd.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
                    log("refused a connection: no descriptors left");
                    if (m_spareFd.valid())
                        continue;
                }
                // No spare left: the pending connection keeps the listener readable and is retried
                // in a later round.
                return;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                log(std::string("accept: ") + std::strerror(errno));
            return;
        }
        const auto peer = m_options.credentials(fd.get());
        // A peer whose credentials cannot be read is refused like one of another user.
        if (!peer || peer->uid != ::geteuid()) {
            log("refused a connection of another user (uid " +
                (peer ? std::to_string(peer->uid) : std::string("unknown")) + ")");
            continue;
        }
        // Only connections that have not said hello are limited in number: a client that has
        // is served however many there are.
        if (m_unintroduced >= m_options.maxUnintroduced)
            closeOldestUnintroduced("too many connections that have not said hello");
        auto connection = std::make_unique<ServerConnection>();
        connection->id = m_nextConnectionId++;
        connection->peer = *peer;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = connection->id;
        // If the socket cannot be watched the connection is dropped; its id has already been used
        // up.
        if (::epoll_ctl(m_epoll.get(), EPOLL_CTL_ADD, fd.get(), &ev) != 0)
            continue;
        connection->fd = std::move(fd);
        connection->unintroduced = true;
        ++m_unintroduced;
        // Appended in accept order with a constant helloTime, so the front entry is always the one
        // due soonest.
        m_helloDue.emplace_back(std::chrono::steady_clock::now() + m_options.helloTime, connection->id);
        m_connections[connection->id] = std::move(connection);
    }
}

void ComServer::readFrom(ServerConnection& connection)
{
    // Reads in 64 KiB chunks; every byte read counts in m_incompleteBytes until its frame
    // completes.
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::recv(connection.fd.get(), chunk, sizeof chunk, 0);
        if (n > 0) {
            connection.input.append(chunk, static_cast<std::size_t>(n));
            m_incompleteBytes += static_cast<std::size_t>(n);
            wire::Frame frame;
            for (;;) {
                const auto result = connection.input.next(frame);
                if (result == wire::FrameBuffer::kNeedMore)
                    break;
                if (result == wire::FrameBuffer::kTooLarge) {
                    closeConnection(connection, "frame beyond the maximum size");
                    return;
                }
                // A complete frame's header and payload no longer count as incomplete.
                m_incompleteBytes -= wire::kHeaderSize + frame.payload.size();
                handleFrame(connection, frame);
                // The handler may have closed the connection, or an event hello may have released
                // its socket to the delivery thread.
                if (connection.state == ServerConnection::State::Closed || !connection.fd.valid())
                    return;
            }
            // Only checked before hello: bytes left over after parsing every complete frame, past
            // 4096, show a peer that is not a client.
            if (connection.state == ServerConnection::State::New && connection.input.buffered() > kMaxHelloBytes) {
                closeConnection(connection, "hello beyond its size");
                return;
            }
            connection.input.shrinkIfEmpty();
            // A short read took all there was; epoll reports anything newer (level-triggered).
            if (static_cast<std::size_t>(n) < sizeof chunk)
                return;
            continue;
        }
        // recv returning 0 means the peer closed its end.
        if (n == 0) {
            closeConnection(connection, nullptr);
            return;
        }
        if (errno == EINTR)
            continue;
        // Any error other than would-block closes the connection; would-block means the socket is
        // drained.
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            closeConnection(connection, nullptr);
        return;
    }
}

void ComServer::flush(ServerConnection& connection)
{
    // A failed send closes the connection.
    if (!sendWithoutWaiting(connection.fd.get(), connection.output)) {
        closeConnection(connection, nullptr);
        return;
    }
    // Checked after the send attempt, so only output the client has not taken counts toward the 16
    // MiB limit.
    if (connection.output.size() > kMaxPendingOutput) {
        closeConnection(connection, "client does not read its replies");
        return;
    }
    watchForRoom(m_epoll.get(), connection.fd.get(), connection.id, !connection.output.empty(),
                 connection.writeInterest);
}

void ComServer::reply(ServerConnection& connection, std::uint16_t type, std::uint32_t seq, std::string_view payload)
{
    // Replies are only buffered here; handleEvents or flushDirty sends them.
    connection.output += wire::encodeFrame(type, seq, payload);
    if (!connection.dirty) {
        connection.dirty = true;
        m_dirty.push_back(connection.id);
    }
}

void ComServer::flushDirty()
{
    // Skips connections reaped since, and those already flushed right after their read in
    // handleEvents.
    for (const std::uint32_t id : m_dirty) {
        auto it = m_connections.find(id);
        if (it == m_connections.end())
            continue;
        ServerConnection& connection = *it->second;
        if (!connection.dirty)
            continue;
        connection.dirty = false;
        if (connection.state != ServerConnection::State::Closed && connection.fd.valid())
            flush(connection);
    }
    m_dirty.clear();
}

void ComServer::introduced(ServerConnection& connection)
{
    // Safe to call twice: the counter is decremented only once per connection.
    if (connection.unintroduced) {
        connection.unintroduced = false;
        --m_unintroduced;
    }
}

std::optional<std::chrono::milliseconds> ComServer::expireHellos()
{
    const auto now = std::chrono::steady_clock::now();
    // Entries for connections that are gone or have said hello are dropped on the way; the walk
    // stops at the first pending hello that is not yet due.
    while (!m_helloDue.empty()) {
        const auto [due, id] = m_helloDue.front();
        auto it = m_connections.find(id);
        if (it == m_connections.end() || !it->second->unintroduced) {
            m_helloDue.pop_front();
            continue;
        }
        if (due > now)
            return std::chrono::ceil<std::chrono::milliseconds>(due - now);
        m_helloDue.pop_front();
        closeConnection(*it->second, "no hello in time");
    }
    // Reached only when no hello is pending; otherwise closed connections wait for the reap at the
    // end of handleEvents.
    reapClosed();
    return std::nullopt;
}

void ComServer::closeOldestUnintroduced(const char* why)
{
    // Pops stale entries until it finds a connection still without hello and closes that one; with
    // none, nothing is closed.
    while (!m_helloDue.empty()) {
        const std::uint32_t id = m_helloDue.front().second;
        m_helloDue.pop_front();
        auto it = m_connections.find(id);
        if (it != m_connections.end() && it->second->unintroduced) {
            closeConnection(*it->second, why);
            return;
        }
    }
}

void ComServer::boundIncompleteInput()
{
    std::vector<std::pair<std::size_t, ServerConnection*>> holders;
    for (auto& [id, connection] : m_connections)
        if (connection->state != ServerConnection::State::Closed && connection->input.buffered() > 0)
            holders.emplace_back(connection->input.buffered(), connection.get());
    // Largest holders first, so the fewest connections are closed; e.g. limit 64 MiB with holders
    // of 40, 20 and 10 MiB (70 total) closes only the 40 MiB one.
    std::sort(holders.begin(), holders.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [bytes, connection] : holders) {
        if (m_incompleteBytes <= m_options.maxIncompleteBytes)
            break;
        closeConnection(*connection, "holds more of a frame not yet complete than the server can keep");
    }
}

// --- Frames ---

void ComServer::handleHello(ServerConnection& connection, wire::Reader& in, std::uint32_t seq)
{
    // The connection leaves the unintroduced count as soon as any hello arrives, even one rejected
    // below.
    introduced(connection);
    const std::uint16_t protocol = in.u16();
    const std::uint8_t kind = in.u8();
    in.u32(); // the client's pid, for logs; the kernel's record is what counts
    if (!in.ok() || protocol != wire::kProtocolVersion) {
        closeConnection(connection, "bad hello");
        return;
    }
    // A call hello must end after the kind; the welcome carries the connection id and cookie that
    // an event connection must send back.
    if (kind == wire::kCallConnection && in.atEnd()) {
        connection.state = ServerConnection::State::Call;
        connection.cookie = randomCookie();
        wire::Writer out;
        out.u32(connection.id).bytes(connection.cookie);
        reply(connection, wire::kWelcome, seq, out.data());
        return;
    }
    if (kind != wire::kEventConnection) {
        closeConnection(connection, "bad hello");
        return;
    }
    const std::uint32_t callId = in.u32();
    const std::string cookie(in.bytes(wire::kCookieSize));
    auto call = m_connections.find(callId);
    // The event connection must name a call connection that is in Call state, has no event
    // connection yet, holds the same cookie and belongs to the same uid.
    if (!in.atEnd() || call == m_connections.end() || call->second->state != ServerConnection::State::Call ||
        call->second->eventAttached || call->second->cookie != cookie ||
        call->second->peer.uid != connection.peer.uid) {
        closeConnection(connection, "event connection that matches no call connection");
        return;
    }
    // From here on the delivery thread owns this socket; it takes it blocking.
    ::epoll_ctl(m_epoll.get(), EPOLL_CTL_DEL, connection.fd.get(), nullptr);
    auto fd = std::make_shared<Fd>(connection.fd.release());
    // Closed with no descriptor: reapClosed removes the entry, and closeConnection returns early
    // on it.
    connection.state = ServerConnection::State::Closed;
    m_incompleteBytes -= connection.input.buffered();
    connection.input = {};
    // The welcome is written blocking with a 1 second deadline; on failure the call connection
    // stays without events and a new event connection may still attach.
    if (writeAll(fd->get(), wire::encodeFrame(wire::kWelcome, seq, {}),
                 std::chrono::steady_clock::now() + std::chrono::seconds(1)) != IoStatus::Ok)
        return;
    call->second->eventAttached = true;
    // The descriptor travels in a shared_ptr so the job can be copied; the delivery thread moves
    // it out when the job runs.
    post([callId, fd](EventChannels& channels) { channels.attach(callId, std::move(*fd)); });
}

void ComServer::handleFrame(ServerConnection& connection, wire::Frame& frame)
{
    wire::Reader in(frame.payload);
    // Only a hello is accepted before the handshake; anything else closes the connection.
    if (connection.state == ServerConnection::State::New) {
        if (frame.type != wire::kHello) {
            closeConnection(connection, "request before hello");
            return;
        }
        handleHello(connection, in, frame.seq);
        return;
    }
    CallContext context(*this, connection);
    wire::Writer out;
    auto objectOf = [&](std::uint32_t handle) -> std::shared_ptr<ServerObject> {
        auto it = connection.handles.find(handle);
        return it == connection.handles.end() ? nullptr : it->second.object;
    };

    // Each case checks that the payload was read exactly to its end; a short or long payload
    // breaks out to the malformed-request close below.
    switch (frame.type) {
    case wire::kCreate: {
        const Guid classId = in.guid();
        const Guid interfaceId = in.guid();
        if (!in.atEnd())
            break;
        std::shared_ptr<ServerObject> object;
        // An unregistered class gives REGDB_E_CLASSNOTREG; a factory that succeeds without an
        // object gives E_UNEXPECTED; handle 0 is returned on any failure.
        HRESULT result = REGDB_E_CLASSNOTREG;
        if (auto it = m_classes.find(classId); it != m_classes.end())
            result = it->second->createInstance(context, interfaceId, object);
        std::uint32_t handle = 0;
        if (succeeded(result) && object)
            handle = addHandle(connection, object);
        else if (succeeded(result))
            result = E_UNEXPECTED;
        reply(connection, wire::kReply, frame.seq, out.i32(result).u32(handle).data());
        return;
    }
    case wire::kRelease: {
        const std::uint32_t handle = in.u32();
        // Releases count references at once; an unknown handle gives RPC_E_DISCONNECTED.
        const std::uint32_t count = in.u32();
        if (!in.atEnd())
            break;
        HRESULT result = S_OK;
        dropHandle(connection, handle, count, result);
        reply(connection, wire::kReply, frame.seq, out.i32(result).data());
        return;
    }
    case wire::kInvoke: {
        const std::uint32_t handle = in.u32();
        const std::int32_t dispid = in.i32();
        const std::uint8_t kind = in.u8();
        const std::uint8_t argc = in.u8();
        // The argument count is capped at wire::kMaxArguments before the vector is sized.
        if (!in.ok() || argc > wire::kMaxArguments)
            break;
        std::vector<Variant> args(argc);
        for (auto& arg : args) {
            const HRESULT decoded = in.variant(arg);
            if (decoded == DISP_E_BADVARTYPE) {
                // The frame's length still holds, so only this call fails.
                reply(connection, wire::kReply, frame.seq, out.i32(DISP_E_BADVARTYPE).u8(0).u8(0).data());
                return;
            }
            // Any other decode failure leaves the frame's layout unknown, so the request is
            // treated as malformed.
            if (decoded != S_OK)
                break;
        }
        if (!in.atEnd())
            break;
        InvokeResult result;
        if (auto object = objectOf(handle))
            result = object->invoke(context, dispid, kind, args);
        else
            result.hr = RPC_E_DISCONNECTED;
        // If the call led to this connection being closed, no reply is written.
        if (connection.state == ServerConnection::State::Closed)
            return;
        // Reply layout: HRESULT, count of out values, the values, an error flag, and when set the
        // description, source and interface id.
        out.i32(result.hr).u8(static_cast<std::uint8_t>(result.out.size()));
        for (const auto& v : result.out)
            out.variant(v);
        out.u8(result.error ? 1 : 0);
        if (result.error)
            out.str(result.error->description).str(result.error->source).str(result.error->interfaceId);
        reply(connection, wire::kReply, frame.seq, out.data());
        return;
    }
    case wire::kIdOfName: {
        const std::uint32_t handle = in.u32();
        const std::string name = in.str();
        if (!in.atEnd())
            break;
        std::int32_t dispid = -1;
        HRESULT result = RPC_E_DISCONNECTED;
        if (auto object = objectOf(handle))
            result = object->idOfName(name, dispid);
        // The DISPID is -1 whenever the lookup fails.
        reply(connection, wire::kReply, frame.seq, out.i32(result).i32(succeeded(result) ? dispid : -1).data());
        return;
    }
    case wire::kAdvise:
    case wire::kUnadvise: {
        const std::uint32_t handle = in.u32();
        // On advise this field carries the sink token and is replaced by the cookie the object
        // returns.
        std::uint32_t cookie = in.u32();
        if (!in.atEnd())
            break;
        HRESULT result = RPC_E_DISCONNECTED;
        if (auto object = objectOf(handle)) {
            if (frame.type == wire::kAdvise) {
                result = object->advise(context, cookie, cookie);
                // Successful advises are recorded so closeConnection can unadvise them if the
                // client goes away.
                if (succeeded(result))
                    connection.advised.push_back({object, cookie});
            } else {
                result = object->unadvise(context, cookie);
                // The record is removed whatever unadvise returned.
                std::erase_if(connection.advised, [&](const ServerConnection::Advised& a) {
                    return a.cookie == cookie && a.object.lock() == object;
                });
            }
        }
        if (frame.type == wire::kAdvise)
            out.i32(result).u32(succeeded(result) ? cookie : 0);
        else
            out.i32(result);
        reply(connection, wire::kReply, frame.seq, out.data());
        return;
    }
    case wire::kLockServer: {
        const std::uint8_t lock = in.u8();
        if (!in.atEnd())
            break;
        if (lock) {
            ++connection.serverLocks;
            ++m_locks;
            lockChanged();
        } else if (connection.serverLocks) {
            --connection.serverLocks;
            --m_locks;
            lockChanged();
        }
        reply(connection, wire::kReply, frame.seq, out.i32(S_OK).data());
        return;
    }
    default: closeConnection(connection, "unknown frame type"); return;
    }
    closeConnection(connection, "malformed request");
}

// --- Handles and closing ---

std::uint32_t ComServer::addHandle(ServerConnection& connection, const std::shared_ptr<ServerObject>& object)
{
    // One handle per object per connection: handing out the same object again only adds to refs.
    auto known = connection.handleOf.find(object.get());
    if (known != connection.handleOf.end()) {
        ++connection.handles[known->second].refs;
        return known->second;
    }
    std::uint32_t handle = connection.nextHandle++;
    if (handle == 0)
        handle = connection.nextHandle++;
    connection.handles[handle] = {object, 1};
    connection.handleOf[object.get()] = handle;
    // Each distinct handle counts as one lock, however many refs it carries.
    ++m_locks;
    lockChanged();
    return handle;
}

void ComServer::dropHandle(ServerConnection& connection, std::uint32_t handle, std::uint32_t count, HRESULT& result)
{
    auto it = connection.handles.find(handle);
    if (it == connection.handles.end()) {
        result = RPC_E_DISCONNECTED;
        return;
    }
    // E.g. refs 3: count 2 leaves refs 1; count 3 or more removes the handle and its lock.
    if (count < it->second.refs) {
        it->second.refs -= count;
        return;
    }
    // Keep the object alive until the tables are consistent: its destructor may post events.
    std::shared_ptr<ServerObject> last = std::move(it->second.object);
    connection.handleOf.erase(last.get());
    connection.handles.erase(it);
    --m_locks;
    // The last reference goes before lockChanged, after both maps have forgotten the object.
    last.reset();
    lockChanged();
}

void ComServer::lockChanged()
{
    // Any lock cancels the idle deadline; when the count falls to zero the idle window of idleTime
    // starts again.
    if (m_locks > 0)
        m_idleDeadline.reset();
    else
        m_idleDeadline = std::chrono::steady_clock::now() + m_options.idleTime;
}

void ComServer::closeConnection(ServerConnection& connection, const char* why)
{
    // Already closed with no descriptor: a second close does nothing, and nothing is logged.
    if (connection.state == ServerConnection::State::Closed && !connection.fd.valid())
        return;
    if (why)
        log("closing connection " + std::to_string(connection.id) + ": " + why);
    const bool wasCall = connection.state == ServerConnection::State::Call;
    connection.state = ServerConnection::State::Closed;
    introduced(connection);
    // Its buffered partial frames no longer count toward the server-wide limit.
    m_incompleteBytes -= connection.input.buffered();
    connection.input = {};
    if (connection.fd.valid()) {
        ::epoll_ctl(m_epoll.get(), EPOLL_CTL_DEL, connection.fd.get(), nullptr);
        connection.fd.reset();
    }
    // Only call connections can hold sinks, handles or locks.
    if (!wasCall)
        return;
    // A client that goes away (or dies) gives up its sinks and objects at once.
    CallContext context(*this, connection);
    // Moved out first, so an unadvise that runs code touching this connection sees an empty list.
    auto advised = std::move(connection.advised);
    for (auto& a : advised)
        if (auto object = a.object.lock())
            object->unadvise(context, a.cookie);
    auto handles = std::move(connection.handles);
    connection.handleOf.clear();
    // Each handle is one lock, regardless of its refs, plus every lock-server count this
    // connection held.
    const std::size_t dropped = handles.size() + connection.serverLocks;
    connection.serverLocks = 0;
    m_locks -= dropped;
    // Clearing the moved-out map releases the connection's references to its objects.
    handles.clear();
    if (connection.eventAttached) {
        const std::uint32_t id = connection.id;
        // The delivery thread drops this client's event channel.
        post([id](EventChannels& channels) { channels.detach(id); });
    }
    if (dropped)
        lockChanged();
}

void ComServer::reapClosed()
{
    // Removes connections that are closed and hold no descriptor, including event connections
    // handed to the delivery thread.
    std::erase_if(m_connections, [](const auto& entry) {
        return entry.second->state == ServerConnection::State::Closed && !entry.second->fd.valid();
    });
}

} // namespace vantor::com
