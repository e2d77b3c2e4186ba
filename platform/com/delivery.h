// The delivery side of a server: one thread that owns every event connection and sends events
// one at a time, waiting for each sink's answer with a bound, so that one client that stops
// reading costs only its own events.
#pragma once

#include "com/socket.h"
#include "com/variant.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace vantor::com {

// Event connections by call-connection id. Used on the delivery thread only.
class EventChannels {
public:
    using Log = std::function<void(const std::string&)>;

    EventChannels(std::chrono::milliseconds replyTimeout, Log log);

    // Sends one event to the sink `token` of connection `connection` and returns the sink's result.
    // RPC_E_DISCONNECTED when the connection has no live event channel; a channel that fails or
    // gives no answer within the reply time-out is closed and reported the same way from then on.
    HRESULT send(std::uint32_t connection, std::uint32_t token, std::int32_t dispid, const std::vector<Variant>& args);

    void attach(std::uint32_t connection, Fd fd);
    void detach(std::uint32_t connection);
    bool isLive(std::uint32_t connection) const;

private:
    struct Channel {
        Fd fd;
        wire::FrameBuffer input;
    };

    std::chrono::milliseconds m_replyTimeout;
    Log m_log;
    std::map<std::uint32_t, Channel> m_channels;
    std::uint32_t m_seq = 0;
};

// Runs posted jobs in order on its own thread; jobs reach the event channels through it.
class DeliveryThread {
public:
    using Job = std::function<void(EventChannels&)>;

    DeliveryThread(std::chrono::milliseconds replyTimeout, EventChannels::Log log);
    ~DeliveryThread();
    DeliveryThread(const DeliveryThread&) = delete;
    DeliveryThread& operator=(const DeliveryThread&) = delete;

    void post(Job job);
    // Runs the jobs already posted, then ends the thread. Idempotent.
    void stop();

private:
    void loop();

    EventChannels m_channels;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace vantor::com
