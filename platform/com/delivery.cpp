#include "com/delivery.h"

namespace vantor::com {

EventChannels::EventChannels(std::chrono::milliseconds replyTimeout, Log log)
    : m_replyTimeout(replyTimeout), m_log(std::move(log))
{
}

void EventChannels::attach(std::uint32_t connection, Fd fd)
{
    m_channels[connection].fd = std::move(fd);
}

void EventChannels::detach(std::uint32_t connection)
{
    m_channels.erase(connection);
}

bool EventChannels::isLive(std::uint32_t connection) const
{
    auto it = m_channels.find(connection);
    return it != m_channels.end() && it->second.fd.valid();
}

HRESULT EventChannels::send(std::uint32_t connection, std::uint32_t token, std::int32_t dispid,
                            const std::vector<Variant>& args)
{
    auto it = m_channels.find(connection);
    if (it == m_channels.end() || !it->second.fd.valid())
        return RPC_E_DISCONNECTED;
    Channel& channel = it->second;

    wire::Writer payload;
    payload.u32(token).i32(dispid).u8(static_cast<std::uint8_t>(args.size()));
    for (const auto& arg : args)
        payload.variant(arg);
    const std::uint32_t seq = ++m_seq;
    const Deadline deadline = std::chrono::steady_clock::now() + m_replyTimeout;

    IoStatus status = writeAll(channel.fd.get(), wire::encodeFrame(wire::kEvent, seq, payload.data()), deadline);
    wire::Frame reply;
    if (status == IoStatus::Ok)
        status = readFrame(channel.fd.get(), channel.input, reply, deadline);
    if (status == IoStatus::Ok && reply.type == wire::kEventResult && reply.seq == seq) {
        wire::Reader r(reply.payload);
        const HRESULT result = r.i32();
        if (r.ok())
            return result;
    }
    if (status == IoStatus::Timeout)
        m_log("event connection " + std::to_string(connection) + " gave no answer within " +
              std::to_string(m_replyTimeout.count()) + " ms; treating its client as gone");
    else if (status == IoStatus::Ok || status == IoStatus::Error)
        m_log("event connection " + std::to_string(connection) + " sent a bad answer; closing it");
    // Whatever went wrong, this channel is out of step now: close it so the client sees the end.
    channel.fd.reset();
    return RPC_E_DISCONNECTED;
}

DeliveryThread::DeliveryThread(std::chrono::milliseconds replyTimeout, EventChannels::Log log)
    : m_channels(replyTimeout, std::move(log)), m_thread([this] { loop(); })
{
}

DeliveryThread::~DeliveryThread()
{
    stop();
}

void DeliveryThread::post(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void DeliveryThread::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void DeliveryThread::loop()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job(m_channels);
    }
}

} // namespace vantor::com
