// The client side of calls to a local server: a session per server and process (a call connection
// and an event connection), counted references to the server's objects, and event sinks that the
// caller's own loop dispatches. A session is used from the thread that made it; events are
// dispatched only from dispatchPendingEvents()/pumpEvents(), never while a call waits for its reply.
#pragma once

#include "com/guid.h"
#include "com/socket.h"
#include "com/variant.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace vantor::com {

class Session;

// Receives the events of the objects it is advised to.
class EventSink {
public:
    virtual ~EventSink() = default;
    // The sink's answer goes back to the server: S_OK, or DISP_E_EXCEPTION when handling failed
    // (the server then repeats the event).
    virtual HRESULT onEvent(std::int32_t dispid, std::vector<Variant>& args) = 0;
};

struct CallResult {
    HRESULT hr = S_OK;
    std::vector<Variant> out;
    std::optional<ErrorInfo> error;
};

// A counted reference to one server object; the last copy releases it on the server.
class ObjectRef {
public:
    ObjectRef() = default;

    explicit operator bool() const { return m_holder != nullptr; }
    std::uint32_t handle() const;
    Session* session() const;

    CallResult invoke(std::int32_t dispid, std::uint8_t kind, std::vector<Variant> args) const;
    // The DISPID the object gives a member name.
    HRESULT idOfName(const std::string& name, std::int32_t& dispid) const;
    HRESULT advise(EventSink& sink, std::uint32_t& cookie) const;
    HRESULT unadvise(std::uint32_t cookie) const;

private:
    friend class Session;
    struct Holder;
    std::shared_ptr<Holder> m_holder;
};

// How a client finds and starts its server.
struct ActivationOptions {
    // Socket and lock names in the runtime folder ("kaplo" for the value store).
    std::string serverName;
    // The class whose LocalServer32 registration names the program to start.
    Guid classId;
    // A program to start instead of the registered one (tests, tools run from the build tree).
    std::optional<std::filesystem::path> serverPath;
    // How long to wait for a started server to answer while it runs: long enough for the
    // catalogue's start-up on a crowded machine (a server that ends is given up at once).
    std::chrono::milliseconds startTimeout{120000};
    // How long a server that is listening may take to welcome a client (it answers from its
    // event loop, which is busy while it starts); past it the server is taken to have hung.
    std::chrono::milliseconds welcomeTimeout{120000};
};

class Session : public std::enable_shared_from_this<Session> {
public:
    ~Session();

    // Connects to the running server, or starts it under the activation lock and connects.
    // REGDB_E_CLASSNOTREG when no program is registered for the class, CO_E_SERVER_EXEC_FAILURE
    // when the started server ends or does not answer in time, RPC_E_TIMEOUT when a running
    // server does not answer.
    static HRESULT connect(const ActivationOptions& options, std::shared_ptr<Session>& out);

    HRESULT createInstance(const Guid& classId, const Guid& interfaceId, ObjectRef& out);
    // The object a VT_DISPATCH result names; takes over the reference the server gave with it.
    ObjectRef adopt(const Variant& dispatch);

    CallResult invoke(std::uint32_t handle, std::int32_t dispid, std::uint8_t kind, const std::vector<Variant>& args);
    HRESULT idOfName(std::uint32_t handle, const std::string& name, std::int32_t& dispid);
    HRESULT advise(std::uint32_t handle, EventSink& sink, std::uint32_t& cookie);
    HRESULT unadvise(std::uint32_t handle, std::uint32_t cookie);
    HRESULT release(std::uint32_t handle);
    HRESULT lockServer(bool lock);

    // The event connection's descriptor, for a poll loop or a socket notifier.
    int eventFd() const { return m_event.get(); }
    // Dispatches every event that has arrived, without waiting. Returns the number dispatched.
    int dispatchPendingEvents();
    // Waits up to `timeout` for events and dispatches them; returns the number dispatched.
    int pumpEvents(std::chrono::milliseconds timeout);
    // False once the server has gone (every call then fails with RPC_S_SERVER_UNAVAILABLE).
    bool connected() const { return m_call.valid(); }
    bool eventsConnected() const { return m_event.valid(); }

private:
    Session() = default;
    // RPC_S_SERVER_UNAVAILABLE when nothing listens at socketPath, RPC_E_TIMEOUT when the server
    // listening there gives no welcome by helloDeadline, CO_E_SERVER_STOPPING when it refuses.
    HRESULT open(const std::filesystem::path& socketPath, Deadline helloDeadline);
    HRESULT roundTrip(std::uint16_t type, std::string_view payload, wire::Frame& reply);
    // A call whose reply is the server's HRESULT alone.
    HRESULT statusCall(std::uint16_t type, std::string_view payload);
    HRESULT dispatchOne(wire::Frame& frame);
    int dispatchArrived();
    void sendEventAnswers();
    void lost();

    std::thread::id m_thread;
    Fd m_call;
    Fd m_event;
    wire::FrameBuffer m_callInput;
    wire::FrameBuffer m_eventInput;
    std::string m_eventAnswers;
    std::uint32_t m_seq = 0;
    std::uint32_t m_nextToken = 1;
    std::map<std::uint32_t, EventSink*> m_sinks;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> m_tokenOfCookie;
};

// Creates an object of `classId`, through the process's session with its server (made or
// remade as needed, with activation).
HRESULT createInstance(const ActivationOptions& options, const Guid& interfaceId, ObjectRef& out);

// The program registered for a class: HKEY_CLASSES_ROOT\CLSID\{id}\LocalServer32, mapped to a
// native path; nullopt when the class is not registered.
std::optional<std::filesystem::path> registeredLocalServer(const Guid& classId);

} // namespace vantor::com
