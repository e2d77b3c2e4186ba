/*
 * Implements the server's event delivery: an epoll loop over the event connections, each with its
 * own queue of events to write and events awaiting answers. send and sendEncoded build a payload
 * and enqueue it on a live channel. serve writes the waiting events, reads the answers, which
 * answered matches to the oldest event in flight, and fails channels past their reply time. fail
 * is the one way a channel ends: it closes the socket and finishes its queued events with
 * RPC_E_DISCONNECTED. DeliveryThread owns an EventChannels and runs posted jobs between serve
 * rounds, woken by an eventfd that the same epoll watches.
 */
#include "com/delivery.h"

#include "base/error.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantor::com {

namespace {

// Epoll key of the wake-up descriptor; it lies above every 32-bit connection id, so serve never
// mistakes it for a channel.
constexpr std::uint64_t kDeliveryWakeKey = std::uint64_t(1) << 40;
// Written but unanswered events per connection, and bytes handed to one send: enough to keep a
// fast client busy, small enough that a stopped one is noticed by its queue, not its socket.
constexpr std::size_t kMaxInFlight = 1024;
// 256 KiB. A frame is appended while the output is still below this, so one large event may carry
// it past.
constexpr std::size_t kMaxOutputChunk = 256u << 10;

} // namespace

EventChannels::EventChannels(DeliveryLimits limits, Log log)
    : m_limits(limits), m_log(std::move(log)), m_epoll(::epoll_create1(EPOLL_CLOEXEC))
{
    if (!m_epoll.valid())
        throwErrno("cannot set up the delivery loop");
}

EventChannels::~EventChannels()
{
    // Each live channel is closed on the way out, so each event still queued there has its done
    // callback told RPC_E_DISCONNECTED.
    for (auto& [id, channel] : m_channels)
        if (channel.fd.valid())
            fail(channel, {});
}

std::string EventChannels::encodeArgs(const std::vector<Variant>& args)
{
    wire::Writer w;
    // The count is one byte, the form sendEncoded expects in front of the VARIANTs.
    w.u8(static_cast<std::uint8_t>(args.size()));
    for (const auto& arg : args)
        w.variant(arg);
    return std::move(w.data());
}

void EventChannels::send(std::uint32_t connection, std::uint32_t token, std::int32_t dispid,
                         const std::vector<Variant>& args, EventRetry retry, EventDone done)
{
    sendEncoded(connection, token, dispid, encodeArgs(args), retry, std::move(done));
}

void EventChannels::sendEncoded(std::uint32_t connection, std::uint32_t token, std::int32_t dispid,
                                std::string_view encodedArgs, EventRetry retry, EventDone done)
{
    Pending pending;
    wire::Writer w;
    w.u32(token).i32(dispid).bytes(encodedArgs);
    pending.payload = std::move(w.data());
    pending.repeatsLeft = retry.repeats;
    pending.pause = retry.pause;
    pending.done = std::move(done);
    // A gone connection still completes the event: done hears RPC_E_DISCONNECTED before
    // sendEncoded returns.
    Channel* channel = live(connection);
    if (!channel) {
        finish(pending, RPC_E_DISCONNECTED);
        return;
    }
    enqueue(*channel, std::move(pending));
}

void EventChannels::enqueue(Channel& channel, Pending pending)
{
    // Each event is charged its payload plus one frame header, and the charge stays until its
    // final answer, through any repetitions. Example: with maxQueuedEvents 10000, a channel
    // already holding 10000 events fails on the next one, and the whole connection is dropped, not
    // just the new event.
    const std::size_t size = pending.payload.size() + wire::kHeaderSize;
    if (channel.inFlight.size() + channel.waiting.size() >= m_limits.maxQueuedEvents ||
        channel.queuedBytes + size > m_limits.maxQueuedBytes) {
        fail(channel, "holds " + std::to_string(channel.inFlight.size() + channel.waiting.size()) +
                          " events it has not taken (" + std::to_string(channel.queuedBytes) +
                          " bytes); dropping it as a failed sink");
        finish(pending, RPC_E_DISCONNECTED);
        return;
    }
    channel.queuedBytes += size;
    channel.waiting.push_back(std::move(pending));
}

void EventChannels::attach(std::uint32_t connection, Fd fd)
{
    // A new id gets a fresh Channel; an id still holding a live socket has it failed first, which
    // finishes its old events with RPC_E_DISCONNECTED.
    Channel& channel = m_channels[connection];
    if (channel.fd.valid())
        fail(channel, {});
    channel.id = connection;
    channel.fd = std::move(fd);
    channel.input = {};
    channel.output.clear();
    channel.writeInterest = false;
    ::fcntl(channel.fd.get(), F_SETFL, ::fcntl(channel.fd.get(), F_GETFL) | O_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    // The connection id is the epoll key serve uses to find the channel again.
    ev.data.u64 = connection;
    if (::epoll_ctl(m_epoll.get(), EPOLL_CTL_ADD, channel.fd.get(), &ev) != 0)
        fail(channel, "cannot be watched");
}

void EventChannels::detach(std::uint32_t connection)
{
    auto it = m_channels.find(connection);
    if (it == m_channels.end())
        return;
    if (it->second.fd.valid())
        fail(it->second, {});
    // Unlike fail, which leaves a dead Channel in the map, detach forgets the id entirely.
    m_channels.erase(it);
}

bool EventChannels::isLive(std::uint32_t connection) const
{
    auto it = m_channels.find(connection);
    return it != m_channels.end() && it->second.fd.valid();
}

EventChannels::Channel* EventChannels::live(std::uint32_t connection)
{
    auto it = m_channels.find(connection);
    return (it == m_channels.end() || !it->second.fd.valid()) ? nullptr : &it->second;
}

bool EventChannels::busy() const
{
    // Unsent output counts too, so stop keeps serving until bytes already framed have left, not
    // only until the queues are empty.
    for (const auto& [id, channel] : m_channels)
        if (channel.fd.valid() && (!channel.inFlight.empty() || !channel.waiting.empty() || !channel.output.empty()))
            return true;
    return false;
}

void EventChannels::finish(Pending& pending, HRESULT result)
{
    // done may be null or hold an empty function; either way nothing is called.
    if (pending.done && *pending.done)
        (*pending.done)(result);
}

void EventChannels::fail(Channel& channel, const std::string& why)
{
    if (!why.empty())
        m_log("event connection " + std::to_string(channel.id) + " " + why);
    if (channel.fd.valid()) {
        ::epoll_ctl(m_epoll.get(), EPOLL_CTL_DEL, channel.fd.get(), nullptr);
        // Closing is what the client sees: its events end, as when the server goes.
        channel.fd.reset();
    }
    // The queues are moved out and the channel emptied before any callback runs, so a done
    // callback that sends to this connection finds it closed and is finished at once rather than
    // queued.
    auto inFlight = std::move(channel.inFlight);
    auto waiting = std::move(channel.waiting);
    channel.inFlight.clear();
    channel.waiting.clear();
    channel.output.clear();
    channel.output.shrink_to_fit();
    channel.input = {};
    channel.queuedBytes = 0;
    for (auto& pending : inFlight)
        finish(pending, RPC_E_DISCONNECTED);
    for (auto& pending : waiting)
        finish(pending, RPC_E_DISCONNECTED);
}

void EventChannels::write(Channel& channel, Clock::time_point now)
{
    // Everything that may go now goes in one send: the events of this round coalesced.
    while (!channel.waiting.empty() && channel.inFlight.size() < kMaxInFlight &&
           channel.output.size() < kMaxOutputChunk) {
        Pending& next = channel.waiting.front();
        // A repetition waits for its pause, and every later event waits behind it.
        if (next.notBefore > now)
            break;
        // Sequence numbers are given when a frame is written, not when it is queued, so a
        // repetition goes out under a new number, the one its answer must carry.
        next.seq = ++m_seq;
        next.sentAt = now;
        wire::Writer header;
        // Frame header: payload size, type kEvent, a zero field and the sequence number.
        header.u32(static_cast<std::uint32_t>(next.payload.size())).u16(wire::kEvent).u16(0).u32(next.seq);
        channel.output += header.data();
        channel.output += next.payload;
        channel.inFlight.push_back(std::move(next));
        channel.waiting.pop_front();
    }
    // Whatever the socket does not take stays in output for a later round; a send error fails the
    // channel silently, as for a gone client.
    if (!sendWithoutWaiting(channel.fd.get(), channel.output)) {
        fail(channel, {});
        return;
    }
    watchForRoom(m_epoll.get(), channel.fd.get(), channel.id, !channel.output.empty(), channel.writeInterest);
}

void EventChannels::read(Channel& channel)
{
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::recv(channel.fd.get(), chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            channel.input.append(chunk, static_cast<std::size_t>(n));
            wire::Frame frame;
            for (;;) {
                const auto next = channel.input.next(frame);
                // A partial frame stays in input until the next recv completes it.
                if (next == wire::FrameBuffer::kNeedMore)
                    break;
                wire::Reader r(frame.payload);
                const HRESULT result = r.i32();
                // An answer must be an event-result frame whose payload is exactly one 32-bit
                // HRESULT; anything else closes the connection.
                if (next == wire::FrameBuffer::kTooLarge || frame.type != wire::kEventResult || !r.atEnd()) {
                    fail(channel, "sent a bad answer; closing it");
                    return;
                }
                answered(channel, frame.seq, result);
                // answered may have failed the channel, which also reset its input, so reading
                // stops.
                if (!channel.fd.valid())
                    return;
            }
            // A read shorter than the buffer means the socket is drained for now; a full one may
            // have left more, so recv runs again.
            if (static_cast<std::size_t>(n) < sizeof chunk)
                return;
            continue;
        }
        // An interrupted read is retried; 0 bytes (the client closed) and any error other than
        // EAGAIN fall through to fail.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // The client has gone: its events end as undeliverable, silently.
        fail(channel, {});
        return;
    }
}

void EventChannels::answered(Channel& channel, std::uint32_t seq, HRESULT result)
{
    // A sink answers in the order it was sent to.
    if (channel.inFlight.empty() || channel.inFlight.front().seq != seq) {
        fail(channel, "sent a bad answer; closing it");
        return;
    }
    Pending pending = std::move(channel.inFlight.front());
    channel.inFlight.pop_front();
    // DISP_E_EXCEPTION with repeats left sends the same payload again after its pause, ahead of
    // every waiting event, with its bytes still charged. Example: repeats 2 lets an event go out
    // three times, the third answer being final whatever it is.
    if (result == DISP_E_EXCEPTION && pending.repeatsLeft > 0) {
        --pending.repeatsLeft;
        pending.notBefore = Clock::now() + pending.pause;
        channel.waiting.push_front(std::move(pending));
        return;
    }
    // Only a final answer releases the charge taken in enqueue.
    channel.queuedBytes -= pending.payload.size() + wire::kHeaderSize;
    finish(pending, result);
}

std::chrono::milliseconds EventChannels::nextWake(Clock::time_point now) const
{
    // Only the oldest event in flight and the first waiting event matter: later ones in flight
    // were sent no earlier, and later waiting ones queue behind the first.
    auto wake = Clock::time_point::max();
    for (const auto& [id, channel] : m_channels) {
        if (!channel.fd.valid())
            continue;
        if (!channel.inFlight.empty())
            wake = std::min(wake, channel.inFlight.front().sentAt + m_limits.replyTimeout);
        if (!channel.waiting.empty() && channel.waiting.front().notBefore > now)
            wake = std::min(wake, channel.waiting.front().notBefore);
    }
    if (wake == Clock::time_point::max())
        return std::chrono::milliseconds(-1);
    // Rounded up so the wait does not end just short of the deadline, and 0 once it has passed; -1
    // means no deadline. Example: a deadline 2.3 ms ahead gives 3 ms.
    return std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(wake - now));
}

void EventChannels::serve(std::chrono::milliseconds timeout)
{
    auto now = Clock::now();
    // Everything queued since the last round goes out before waiting, so the events a round's jobs
    // queued share one send.
    for (auto& [id, channel] : m_channels)
        if (channel.fd.valid() && (!channel.waiting.empty() || !channel.output.empty()))
            write(channel, now);

    const auto due = nextWake(now);
    // A negative timeout means no limit, so the nearest deadline replaces it; otherwise the
    // shorter wins. Example: timeout -1 with a deadline in 200 ms waits 200 ms; timeout 50 with no
    // deadline (-1) waits 50.
    if (timeout.count() < 0 || (due.count() >= 0 && due < timeout))
        timeout = due;
    epoll_event events[64];
    // The cap keeps the milliseconds within epoll_wait's int argument.
    const int n =
        ::epoll_wait(m_epoll.get(), events, 64, static_cast<int>(std::min<long long>(timeout.count(), 1 << 30)));
    for (int i = 0; i < n; ++i) {
        // The wake-up descriptor only ends the wait; its counter is read by its owner.
        if (events[i].data.u64 == kDeliveryWakeKey)
            continue;
        // An event whose channel has been failed or detached since it was reported is dropped.
        Channel* channel = live(static_cast<std::uint32_t>(events[i].data.u64));
        if (!channel)
            continue;
        if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR))
            read(*channel);
        // read may have failed the channel, so writing waits on its socket still being open.
        if (channel->fd.valid() && (events[i].events & EPOLLOUT))
            write(*channel, Clock::now());
    }

    now = Clock::now();
    // Checked after the wait with a fresh clock: only the oldest event in flight is timed, and
    // missing its deadline fails the whole connection.
    for (auto& [id, channel] : m_channels) {
        if (channel.fd.valid() && !channel.inFlight.empty() &&
            now - channel.inFlight.front().sentAt >= m_limits.replyTimeout)
            fail(channel, "gave no answer within " + std::to_string(m_limits.replyTimeout.count()) +
                              " ms; treating its client as gone");
    }
}

void EventChannels::watch(int fd)
{
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kDeliveryWakeKey;
    ::epoll_ctl(m_epoll.get(), EPOLL_CTL_ADD, fd, &ev);
}

DeliveryThread::DeliveryThread(DeliveryLimits limits, EventChannels::Log log)
    : m_channels(limits, std::move(log)), m_wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (!m_wake.valid())
        throwErrno("cannot set up the delivery thread");
    // Watched before the thread starts, so the first post already ends its serve.
    m_channels.watch(m_wake.get());
    // Started last, once the channels and the eventfd exist.
    m_thread = std::thread([this] { loop(); });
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
    const std::uint64_t one = 1;
    // Adds one to the eventfd counter; posts made before the loop drains it share one wake-up.
    [[maybe_unused]] auto n = ::write(m_wake.get(), &one, sizeof one);
}

void DeliveryThread::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(m_wake.get(), &one, sizeof one);
    // After the first join the thread is no longer joinable, so a second stop only writes to the
    // eventfd.
    if (m_thread.joinable())
        m_thread.join();
}

void DeliveryThread::loop()
{
    for (;;) {
        // Drained before the jobs are taken: a job posted after this wakes the next round.
        std::uint64_t drained;
        [[maybe_unused]] auto r = ::read(m_wake.get(), &drained, sizeof drained);
        std::deque<Job> jobs;
        bool stopping = false;
        {
            std::lock_guard lock(m_mutex);
            jobs.swap(m_jobs);
            stopping = m_stopping;
        }
        // Every job of this round queues its events; the round's serve writes them together.
        for (auto& job : jobs)
            job(m_channels);
        // On stop, busy channels get up to one second, in 50 ms rounds, for their events to go out
        // and be answered; whatever remains is finished when m_channels is destroyed.
        if (stopping) {
            const auto giveUp = EventChannels::Clock::now() + std::chrono::seconds(1);
            while (m_channels.busy() && EventChannels::Clock::now() < giveUp)
                m_channels.serve(std::chrono::milliseconds(50));
            return;
        }
        // Without a limit: an answer, a post, room to write or a deadline from nextWake ends the
        // wait.
        m_channels.serve(std::chrono::milliseconds(-1));
    }
}

} // namespace vantor::com
