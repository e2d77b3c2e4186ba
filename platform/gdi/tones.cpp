/*
 * Plays each beep through a sink held in one mutex-guarded slot; with none installed, a fresh
 * default sink is made for that call, ignores frequency and duration, and asks the message service
 * for a simple beep.
 */
#include "gdi/tones.h"

#include "messages/messages.h"

namespace vantor::gdi {

namespace {

class MessageServiceToneSink : public ToneSink {
public:
    void tone(int, int) override { messages::beep(messages::Beep::Simple); }
};

struct SinkSlot {
    std::mutex mutex;
    std::shared_ptr<ToneSink> sink;
};

SinkSlot& slot()
{
    static SinkSlot s;
    return s;
}

} // namespace

std::shared_ptr<ToneSink> setToneSink(std::shared_ptr<ToneSink> sink)
{
    SinkSlot& s = slot();
    std::lock_guard lock(s.mutex);
    // After the swap the parameter holds the previous sink, which is what gets returned.
    std::swap(s.sink, sink);
    return sink;
}

void beep(int frequency, int durationMs)
{
    std::shared_ptr<ToneSink> sink;
    {
        SinkSlot& s = slot();
        std::lock_guard lock(s.mutex);
        sink = s.sink;
    }
    if (!sink)
        sink = std::make_shared<MessageServiceToneSink>();
    // Played outside the lock on a copy of the pointer, so a sink swapped out meanwhile stays
    // alive until this tone ends.
    sink->tone(frequency, durationMs);
}

void RecordingToneSink::tone(int frequency, int durationMs)
{
    std::lock_guard lock(m_mutex);
    m_tones.push_back({frequency, durationMs});
}

std::vector<RecordingToneSink::Tone> RecordingToneSink::tones() const
{
    std::lock_guard lock(m_mutex);
    return m_tones;
}

} // namespace vantor::gdi
