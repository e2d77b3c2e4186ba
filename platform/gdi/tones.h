// Beep(frequency, duration) tones through one replaceable, process-wide sink, so that tests can check
// which tone a widget played and no test makes a sound.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace vantor::gdi {

class ToneSink {
public:
    virtual ~ToneSink() = default;
    virtual void tone(int frequency, int durationMs) = 0;
};

// Installs the sink (nullptr: back to the default, which hands a plain beep to the message service);
// returns the previous one.
std::shared_ptr<ToneSink> setToneSink(std::shared_ptr<ToneSink> sink);
// Beep: plays a tone through the sink in use.
void beep(int frequency, int durationMs);

// A sink that keeps every tone, for tests.
class RecordingToneSink : public ToneSink {
public:
    struct Tone {
        int frequency = 0;
        int durationMs = 0;
        friend bool operator==(const Tone&, const Tone&) = default;
    };
    void tone(int frequency, int durationMs) override;
    std::vector<Tone> tones() const;

private:
    mutable std::mutex m_mutex;
    std::vector<Tone> m_tones;
};

} // namespace vantor::gdi
