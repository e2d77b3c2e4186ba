/*
 * Client side of calls to a local server over two Unix sockets. A call connection carries numbered
 * request/reply round trips, and an event connection carries events to registered sinks.
 * Session::connect finds a running server or starts one under the activation lock, then open pairs
 * the two connections. ObjectRef copies share a Holder that keeps the Session alive and releases
 * the server handle when the last copy goes. Calls and event dispatch are taken only on the thread
 * that opened the session; events are read without blocking and their answers are batched.
 * createInstance caches one session per thread and server name.
 */
#include "com/client.h"

#include "base/error.h"
#include "base/prefix.h"
#include "com/activation.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantor::com {

namespace {

// A reply normally comes at once; this only bounds a server that has hung.
constexpr std::chrono::seconds kCallTimeout{120};
// Bounds the write of a client's answers to the events it dispatched: a server that does not read
// them has gone.
constexpr std::chrono::seconds kEventAnswerTimeout{5};

// A deadline `span` from now on the steady clock, so changes to the wall clock do not move it.
Deadline after(std::chrono::milliseconds span)
{
    return std::chrono::steady_clock::now() + span;
}

} // namespace

// Shared by all copies of one ObjectRef. The destructor sends a release only while the session is
// connected. Since release goes through roundTrip, it reaches the server only when the last copy
// is dropped on the session's thread.
struct ObjectRef::Holder {
    std::shared_ptr<Session> session;
    std::uint32_t handle = 0;

    ~Holder()
    {
        if (session && session->connected())
            session->release(handle);
    }
};

// An empty ref reports handle 0, the same value adopt refuses to wrap.
std::uint32_t ObjectRef::handle() const
{
    return m_holder ? m_holder->handle : 0;
}

Session* ObjectRef::session() const
{
    return m_holder ? m_holder->session.get() : nullptr;
}

// An empty ref answers E_UNEXPECTED without touching any connection; the methods below do the
// same.
CallResult ObjectRef::invoke(std::int32_t dispid, std::uint8_t kind, std::vector<Variant> args) const
{
    if (!m_holder)
        return CallResult{E_UNEXPECTED, {}, std::nullopt};
    return m_holder->session->invoke(m_holder->handle, dispid, kind, args);
}

HRESULT ObjectRef::idOfName(const std::string& name, std::int32_t& dispid) const
{
    return m_holder ? m_holder->session->idOfName(m_holder->handle, name, dispid) : E_UNEXPECTED;
}

HRESULT ObjectRef::advise(EventSink& sink, std::uint32_t& cookie) const
{
    return m_holder ? m_holder->session->advise(m_holder->handle, sink, cookie) : E_UNEXPECTED;
}

HRESULT ObjectRef::unadvise(std::uint32_t cookie) const
{
    return m_holder ? m_holder->session->unadvise(m_holder->handle, cookie) : E_UNEXPECTED;
}

Session::~Session() = default;

// The call hello sends protocol version, connection kind and pid. The welcome must hold exactly a
// connection id and a cookie of kCookieSize bytes. The event hello repeats both, so the server can
// pair the second socket with the first. m_thread is recorded first because every later call and
// dispatch compares against it.
HRESULT Session::open(const std::filesystem::path& socketPath, Deadline helloDeadline)
{
    m_thread = std::this_thread::get_id();
    m_call = connectUnix(socketPath);
    if (!m_call.valid())
        return RPC_S_SERVER_UNAVAILABLE;
    wire::Writer hello;
    hello.u16(wire::kProtocolVersion).u8(wire::kCallConnection).u32(static_cast<std::uint32_t>(::getpid()));
    wire::Frame welcome;
    IoStatus status = writeAll(m_call.get(), wire::encodeFrame(wire::kHello, 0, hello.data()), helloDeadline);
    if (status == IoStatus::Ok)
        status = readFrame(m_call.get(), m_callInput, welcome, helloDeadline);
    if (status != IoStatus::Ok || welcome.type != wire::kWelcome) {
        m_call.reset();
        // A timeout is kept apart from other failures: connect treats RPC_E_TIMEOUT as a server
        // that listens but has hung.
        return status == IoStatus::Timeout ? RPC_E_TIMEOUT : CO_E_SERVER_STOPPING;
    }
    wire::Reader in(welcome.payload);
    const std::uint32_t connectionId = in.u32();
    const std::string cookie(in.bytes(wire::kCookieSize));
    if (!in.atEnd()) {
        m_call.reset();
        return RPC_S_SERVER_UNAVAILABLE;
    }

    m_event = connectUnix(socketPath);
    wire::Writer eventHello;
    eventHello.u16(wire::kProtocolVersion).u8(wire::kEventConnection).u32(static_cast<std::uint32_t>(::getpid()));
    eventHello.u32(connectionId).bytes(cookie);
    wire::Frame eventWelcome;
    if (!m_event.valid() ||
        writeAll(m_event.get(), wire::encodeFrame(wire::kHello, 0, eventHello.data()), helloDeadline) != IoStatus::Ok ||
        readFrame(m_event.get(), m_eventInput, eventWelcome, helloDeadline) != IoStatus::Ok ||
        eventWelcome.type != wire::kWelcome) {
        m_call.reset();
        m_event.reset();
        return CO_E_SERVER_STOPPING;
    }
    ::fcntl(m_event.get(), F_SETFL, ::fcntl(m_event.get(), F_GETFL) | O_NONBLOCK);
    return S_OK;
}

HRESULT Session::connect(const ActivationOptions& options, std::shared_ptr<Session>& out)
{
    const std::filesystem::path dir = runtimeDir();
    const std::filesystem::path socketPath = dir / (options.serverName + ".sock");

    // Connects to a server that is listening. True when that settles the matter: connected, or a
    // server listens but does not answer, which means it has hung and a second one would not help.
    std::shared_ptr<Session> session;
    HRESULT opened = S_OK;
    // Each try uses a fresh Session, and `out` is set only when it opened; a failed one is simply
    // dropped on the next reset.
    auto foundRunning = [&] {
        session.reset(new Session());
        opened = session->open(socketPath, after(options.welcomeTimeout));
        if (opened == S_OK)
            out = std::move(session);
        return opened == S_OK || opened == RPC_E_TIMEOUT;
    };
    if (foundRunning())
        return opened;

    // Only one client starts the server; the others wait here and then find it running.
    ActivationLock lock(dir / (options.serverName + ".activate.lock"));
    // A client that waits here while another starts the server gets the lock after it, and the
    // second foundRunning then finds the server listening.
    if (!lock.acquire(options.startTimeout))
        return CO_E_SERVER_EXEC_FAILURE;
    if (foundRunning())
        return opened;
    // An explicit serverPath is used as given; only without one is the registry consulted.
    std::optional<std::filesystem::path> program = options.serverPath;
    if (!program)
        program = registeredLocalServer(options.classId);
    if (!program)
        return REGDB_E_CLASSNOTREG;
    const std::optional<pid_t> server = startServerProgram(*program);
    if (!server)
        return CO_E_SERVER_EXEC_FAILURE;
    // Waits for the server to answer, for as long as it runs and the bound allows; a server that
    // ended has one more try, for it may have handed its clients to another running copy.
    const Deadline deadline = after(options.startTimeout);
    bool running = true;
    // Polls every 10 ms. kill with signal 0 only tests that the process exists, and EPERM still
    // means it does. Once it has ended, the open in that same pass is the last try, and each open
    // may wait until the overall deadline.
    while (running && std::chrono::steady_clock::now() < deadline) {
        ::usleep(10000);
        running = ::kill(*server, 0) == 0 || errno == EPERM;
        session.reset(new Session());
        if (session->open(socketPath, deadline) == S_OK) {
            out = std::move(session);
            return S_OK;
        }
    }
    return CO_E_SERVER_EXEC_FAILURE;
}

// Only the call connection is dropped; after this, roundTrip refuses with RPC_S_SERVER_UNAVAILABLE
// without writing.
void Session::lost()
{
    m_call.reset();
}

// Each request gets the next sequence number, and the reply must be a kReply with that number. Any
// write or read failure, timeout or mismatch leaves the stream out of step, so the connection is
// dropped rather than reused.
HRESULT Session::roundTrip(std::uint16_t type, std::string_view payload, wire::Frame& reply)
{
    if (std::this_thread::get_id() != m_thread)
        return RPC_E_WRONG_THREAD;
    if (!m_call.valid())
        return RPC_S_SERVER_UNAVAILABLE;
    const std::uint32_t seq = ++m_seq;
    if (writeAll(m_call.get(), wire::encodeFrame(type, seq, payload), after(kCallTimeout)) != IoStatus::Ok ||
        readFrame(m_call.get(), m_callInput, reply, after(kCallTimeout)) != IoStatus::Ok ||
        reply.type != wire::kReply || reply.seq != seq) {
        lost();
        return RPC_S_SERVER_UNAVAILABLE;
    }
    return S_OK;
}

// The reply's first int32 is the call's HRESULT; a transport failure is returned in its place.
HRESULT Session::statusCall(std::uint16_t type, std::string_view payload)
{
    wire::Frame reply;
    HRESULT result = roundTrip(type, payload, reply);
    if (result == S_OK)
        result = wire::Reader(reply.payload).i32();
    return result;
}

// The reply is the HRESULT and the new handle; extra bytes make the whole reply unusable. The
// handle is wrapped only on success.
HRESULT Session::createInstance(const Guid& classId, const Guid& interfaceId, ObjectRef& out)
{
    wire::Writer w;
    w.guid(classId).guid(interfaceId);
    wire::Frame reply;
    if (HRESULT transport = roundTrip(wire::kCreate, w.data(), reply); failed(transport))
        return transport;
    wire::Reader in(reply.payload);
    const HRESULT result = in.i32();
    const std::uint32_t handle = in.u32();
    if (!in.atEnd())
        return RPC_S_SERVER_UNAVAILABLE;
    if (succeeded(result))
        out = adopt(Variant::fromDispatch(handle));
    return result;
}

// Refuses anything but a non-zero VT_DISPATCH, giving an empty ref. shared_from_this requires the
// Session to be owned by a shared_ptr, as connect always arranges.
ObjectRef Session::adopt(const Variant& dispatch)
{
    ObjectRef ref;
    if (dispatch.type() != VT_DISPATCH || dispatch.dispatch() == 0)
        return ref;
    ref.m_holder = std::make_shared<ObjectRef::Holder>();
    ref.m_holder->session = shared_from_this();
    ref.m_holder->handle = dispatch.dispatch();
    return ref;
}

CallResult Session::invoke(std::uint32_t handle, std::int32_t dispid, std::uint8_t kind,
                           const std::vector<Variant>& args)
{
    CallResult result;
    // The argument count goes out in one byte, so more than kMaxArguments is refused before
    // anything is sent.
    if (args.size() > wire::kMaxArguments) {
        result.hr = DISP_E_BADPARAMCOUNT;
        return result;
    }
    wire::Writer w;
    w.u32(handle).i32(dispid).u8(kind).u8(static_cast<std::uint8_t>(args.size()));
    for (const auto& arg : args)
        w.variant(arg);
    wire::Frame reply;
    if ((result.hr = roundTrip(wire::kInvoke, w.data(), reply)) != S_OK)
        return result;
    // Reply layout: HRESULT, count of out values, the values, then a flag byte followed by three
    // error strings when set. If a value fails to decode the loop stops early; bytes left over
    // then mark the stream as broken and drop the connection.
    wire::Reader in(reply.payload);
    result.hr = in.i32();
    const std::uint8_t count = in.u8();
    result.out.resize(count);
    for (auto& v : result.out)
        if (in.variant(v) != S_OK)
            break;
    if (in.u8()) {
        ErrorInfo info;
        info.description = in.str();
        info.source = in.str();
        info.interfaceId = in.str();
        result.error = std::move(info);
    }
    if (!in.atEnd()) {
        lost();
        return CallResult{RPC_S_SERVER_UNAVAILABLE, {}, std::nullopt};
    }
    return result;
}

HRESULT Session::idOfName(std::uint32_t handle, const std::string& name, std::int32_t& dispid)
{
    // dispid stays -1 unless the server reports success.
    dispid = -1;
    wire::Writer w;
    w.u32(handle).str(name);
    wire::Frame reply;
    HRESULT result = roundTrip(wire::kIdOfName, w.data(), reply);
    if (result != S_OK)
        return result;
    wire::Reader in(reply.payload);
    result = in.i32();
    const std::int32_t id = in.i32();
    if (!in.atEnd()) {
        lost();
        return RPC_S_SERVER_UNAVAILABLE;
    }
    if (succeeded(result))
        dispid = id;
    return result;
}

// The server is given a token, not the sink; the cookie it returns is mapped back to that token by
// handle, and a failed advise removes the sink again.
HRESULT Session::advise(std::uint32_t handle, EventSink& sink, std::uint32_t& cookie)
{
    const std::uint32_t token = m_nextToken++;
    // Registered before the call: the server may send the first event right after its reply.
    m_sinks[token] = &sink;
    wire::Writer w;
    w.u32(handle).u32(token);
    wire::Frame reply;
    HRESULT result = roundTrip(wire::kAdvise, w.data(), reply);
    if (result == S_OK) {
        wire::Reader in(reply.payload);
        result = in.i32();
        cookie = in.u32();
        if (!in.atEnd())
            result = RPC_S_SERVER_UNAVAILABLE;
    }
    if (failed(result)) {
        m_sinks.erase(token);
        return result;
    }
    m_tokenOfCookie[{handle, cookie}] = token;
    return result;
}

// The local registration is removed whatever the server answers, so no event reaches the sink
// after this call.
HRESULT Session::unadvise(std::uint32_t handle, std::uint32_t cookie)
{
    wire::Writer w;
    w.u32(handle).u32(cookie);
    const HRESULT result = statusCall(wire::kUnadvise, w.data());
    if (auto it = m_tokenOfCookie.find({handle, cookie}); it != m_tokenOfCookie.end()) {
        m_sinks.erase(it->second);
        m_tokenOfCookie.erase(it);
    }
    return result;
}

// Asks the server to drop one reference to the handle.
HRESULT Session::release(std::uint32_t handle)
{
    wire::Writer w;
    w.u32(handle).u32(1);
    return statusCall(wire::kRelease, w.data());
}

HRESULT Session::lockServer(bool lock)
{
    wire::Writer w;
    w.u8(lock ? 1 : 0);
    return statusCall(wire::kLockServer, w.data());
}

// An argument count over kMaxArguments makes the vector empty, so no oversized allocation is made.
// Such a frame, or one with bytes left over, is answered E_INVALIDARG. An unknown token gives
// DISP_E_MEMBERNOTFOUND, and an exception from the sink gives DISP_E_EXCEPTION, so every event
// gets an answer. The answer carries the event's seq so the server can match it.
HRESULT Session::dispatchOne(wire::Frame& frame)
{
    wire::Reader in(frame.payload);
    const std::uint32_t token = in.u32();
    const std::int32_t dispid = in.i32();
    const std::uint8_t argc = in.u8();
    std::vector<Variant> args(argc <= wire::kMaxArguments ? argc : 0);
    for (auto& arg : args)
        if (in.variant(arg) != S_OK)
            break;
    HRESULT result = E_INVALIDARG;
    if (in.atEnd() && argc <= wire::kMaxArguments) {
        auto it = m_sinks.find(token);
        if (it == m_sinks.end()) {
            result = DISP_E_MEMBERNOTFOUND;
        } else {
            try {
                result = it->second->onEvent(dispid, args);
            } catch (...) {
                result = DISP_E_EXCEPTION;
            }
        }
    }
    // Answers go out together when the events that have arrived are all dispatched.
    wire::Writer w;
    w.i32(result);
    m_eventAnswers += wire::encodeFrame(wire::kEventResult, frame.seq, w.data());
    return result;
}

// Answers are cleared even when the write fails; the event connection is then dropped, and later
// answers are discarded since it is no longer valid.
void Session::sendEventAnswers()
{
    if (m_eventAnswers.empty())
        return;
    if (m_event.valid() && writeAll(m_event.get(), m_eventAnswers, after(kEventAnswerTimeout)) != IoStatus::Ok)
        m_event.reset();
    m_eventAnswers.clear();
}

int Session::dispatchPendingEvents()
{
    // Other threads dispatch nothing, so sinks run only on the session's thread.
    if (std::this_thread::get_id() != m_thread)
        return 0;
    const int dispatched = dispatchArrived();
    sendEventAnswers();
    return dispatched;
}

// First drains complete frames already buffered; frames other than events are skipped. Before each
// read, the answers gathered so far go out. A read with nothing waiting (EAGAIN) ends the pass; an
// end of stream, any other error or an oversized frame drops the event connection.
int Session::dispatchArrived()
{
    int dispatched = 0;
    for (;;) {
        wire::Frame frame;
        const auto next = m_eventInput.next(frame);
        if (next == wire::FrameBuffer::kComplete) {
            if (frame.type == wire::kEvent) {
                dispatchOne(frame);
                ++dispatched;
            }
            continue;
        }
        if (next == wire::FrameBuffer::kTooLarge || !m_event.valid()) {
            m_event.reset();
            return dispatched;
        }
        // One write answers everything that one read brought.
        sendEventAnswers();
        if (!m_event.valid())
            return dispatched;
        char chunk[16384];
        const ssize_t n = ::recv(m_event.get(), chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            m_eventInput.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            m_event.reset();
        return dispatched;
    }
}

// Waits only when nothing was pending. Example: with no events buffered and a timeout of 50 ms,
// poll waits up to 50 ms for the socket to become readable, then dispatches once more.
int Session::pumpEvents(std::chrono::milliseconds timeout)
{
    int dispatched = dispatchPendingEvents();
    if (dispatched || !m_event.valid())
        return dispatched;
    pollfd p{m_event.get(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) > 0)
        dispatched = dispatchPendingEvents();
    return dispatched;
}

// The cache holds weak pointers, so it never keeps a session alive; a session lives as long as
// some ObjectRef refers to it.
HRESULT createInstance(const ActivationOptions& options, const Guid& interfaceId, ObjectRef& out)
{
    // One session per server and thread; a session whose server has gone is replaced.
    thread_local std::map<std::string, std::weak_ptr<Session>> sessions;
    HRESULT result = CO_E_SERVER_EXEC_FAILURE;
    // Up to three tries, each possibly reconnecting; only RPC_S_SERVER_UNAVAILABLE leads to
    // another, and any connect failure is returned at once.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::shared_ptr<Session> session = sessions[options.serverName].lock();
        if (!session || !session->connected()) {
            result = Session::connect(options, session);
            if (failed(result))
                return result;
            sessions[options.serverName] = session;
        }
        result = session->createInstance(options.classId, interfaceId, out);
        // The server ended between our connecting and our request: start over.
        if (result != RPC_S_SERVER_UNAVAILABLE)
            return result;
    }
    return result;
}

} // namespace vantor::com
