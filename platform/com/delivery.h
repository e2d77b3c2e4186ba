// The delivery side of a server: one thread that owns every event connection and keeps one
// ordered queue of events per connection. Events are written to every connection as they come
// and the sinks' answers are collected as they arrive, so a client that is slow, stopped or gone
// delays only its own queue. A queue that grows past its bound, or whose oldest event stays
// unanswered past the reply time, makes its connection a failed sink: it is closed and its events
// end as RPC_E_DISCONNECTED.
#pragma once

#include "com/socket.h"
#include "com/variant.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantor::com {

struct DeliveryLimits {
    // How long the oldest unanswered event of a connection may wait for its answer.
    std::chrono::milliseconds replyTimeout{30000};
    // Events (unanswered or not yet written) and their bytes that one connection may hold.
    std::size_t maxQueuedEvents = 10000;
    std::size_t maxQueuedBytes = 64u << 20;
};

// How often an event is repeated while its sink answers DISP_E_EXCEPTION. A repetition goes out
// after its pause, ahead of every event of its connection not yet written; events that were
// already on their way when the failure came reach the client before it.
struct EventRetry {
    int repeats = 0;
    std::chrono::milliseconds pause{0};
};

// Called on the delivery thread with an event's final result: the sink's answer after any
// repetitions, or RPC_E_DISCONNECTED when its connection is gone or failed.
using EventDone = std::shared_ptr<const std::function<void(HRESULT)>>;

// Event connections by call-connection id. Used on the delivery thread only.
class EventChannels {
public:
    using Log = std::function<void(const std::string&)>;
    using Clock = std::chrono::steady_clock;

    EventChannels(DeliveryLimits limits, Log log);
    ~EventChannels();
    EventChannels(const EventChannels&) = delete;
    EventChannels& operator=(const EventChannels&) = delete;

    // Queues one event for the sink `token` of connection `connection`; events of one connection
    // reach it in the order they were queued. `done` (may be empty) learns the final result.
    void send(std::uint32_t connection, std::uint32_t token, std::int32_t dispid, const std::vector<Variant>& args,
              EventRetry retry = {}, EventDone done = {});
    // The same with the arguments already encoded (u8 count, then each VARIANT), so that one
    // notice to many sinks is encoded once.
    void sendEncoded(std::uint32_t connection, std::uint32_t token, std::int32_t dispid, std::string_view encodedArgs,
                     EventRetry retry = {}, EventDone done = {});
    static std::string encodeArgs(const std::vector<Variant>& args);

    void attach(std::uint32_t connection, Fd fd);
    void detach(std::uint32_t connection);
    bool isLive(std::uint32_t connection) const;

    // The descriptor that becomes readable when a connection has something to do.
    int pollFd() const { return m_epoll.get(); }
    // Writes what is queued, reads the answers that have come, repeats what is due and fails the
    // connections past their bounds; waits at most `timeout` for something to come.
    void serve(std::chrono::milliseconds timeout);
    // True while some connection still has events to write or answers to wait for.
    bool busy() const;
    // Makes serve() return when `fd` becomes readable (the owner's wake-up).
    void watch(int fd);

private:
    struct Pending {
        std::string payload; // token, dispid, argc, args
        std::uint32_t seq = 0;
        int repeatsLeft = 0;
        std::chrono::milliseconds pause{0};
        Clock::time_point sentAt{};
        Clock::time_point notBefore{};
        EventDone done;
    };
    struct Channel {
        std::uint32_t id = 0;
        Fd fd;
        wire::FrameBuffer input;
        std::string output;           // written frames not yet taken by the socket
        std::deque<Pending> inFlight; // written, answer awaited, in order
        std::deque<Pending> waiting;  // not yet written, in order
        std::size_t queuedBytes = 0;
        bool writeInterest = false;
    };

    Channel* live(std::uint32_t connection);
    void enqueue(Channel& channel, Pending pending);
    void write(Channel& channel, Clock::time_point now);
    void read(Channel& channel);
    void answered(Channel& channel, std::uint32_t seq, HRESULT result);
    void fail(Channel& channel, const std::string& why);
    static void finish(Pending& pending, HRESULT result);
    std::chrono::milliseconds nextWake(Clock::time_point now) const;

    DeliveryLimits m_limits;
    Log m_log;
    Fd m_epoll;
    std::map<std::uint32_t, Channel> m_channels;
    std::uint32_t m_seq = 0;
};

// Runs posted jobs in order on its own thread, between rounds of serving the event channels.
class DeliveryThread {
public:
    using Job = std::function<void(EventChannels&)>;

    DeliveryThread(DeliveryLimits limits, EventChannels::Log log);
    ~DeliveryThread();
    DeliveryThread(const DeliveryThread&) = delete;
    DeliveryThread& operator=(const DeliveryThread&) = delete;

    void post(Job job);
    // Runs the jobs already posted, gives the queued events a short time to go out, then ends
    // the thread. Idempotent.
    void stop();

private:
    void loop();

    EventChannels m_channels;
    Fd m_wake;
    std::mutex m_mutex;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace vantor::com
