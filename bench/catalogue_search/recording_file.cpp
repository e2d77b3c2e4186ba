/*
 * Writes a StatementRecording as text and reads it back. The file holds the number of statement
 * texts, then each text as "length:bytes" followed by a newline. Next comes the number of
 * executions, and for each one its statement index, its row count, its value count and every value
 * as a tag letter (N, I, D or T) with its payload. saveRecording builds the whole text in memory
 * and writes it in one call. loadRecording reads the whole file and walks it with RecordingReader,
 * which throws std::runtime_error on any token that does not fit. largestExecution cuts a
 * recording down to its one execution with the most rows.
 */
#include "recording_file.h"

#include "base/atomic_file.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <variant>

namespace bench {

using vantor::dao::RecordedExecution;
using vantor::dao::StatementRecording;
using vantor::dao::Value;

namespace {

// Text is written as its length and its bytes, so that any byte (a newline, a space) survives.
void putText(std::string& out, std::string_view text)
{
    // For example, the text "disc\nbrake" is written as "10:disc\nbrake\n": 4 + 1 + 5 bytes.
    out += std::to_string(text.size());
    out += ':';
    out += text;
    out += '\n';
}

void putValue(std::string& out, const Value& value)
{
    const auto& v = value.variant();
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        out += "I" + std::to_string(*i) + '\n';
    } else if (const auto* d = std::get_if<double>(&v)) {
        char buffer[64];
        // %a writes the double in hexadecimal, so strtod reads back the exact value. For example,
        // 1.5 is written as "D0x1.8p+0".
        std::snprintf(buffer, sizeof buffer, "D%a\n", *d);
        out += buffer;
    } else if (const auto* s = std::get_if<std::string>(&v)) {
        out += 'T';
        putText(out, *s);
    } else if (value.isNull()) {
        out += "N\n";
    } else {
        throw std::runtime_error("a recorded value of a type the recording file does not hold");
    }
}

class RecordingReader {
public:
    // m_at is the offset of the next unread byte. Each read moves it past the token and the
    // token's terminator.
    explicit RecordingReader(std::string bytes) : m_bytes(std::move(bytes)) {}

    long number()
    {
        const std::string token = until('\n');
        char* end = nullptr;
        const long n = std::strtol(token.c_str(), &end, 10);
        // The whole line must be a number. An empty line or "12x" fails.
        if (token.empty() || *end != '\0')
            fail();
        return n;
    }

    std::string text()
    {
        const std::string length = until(':');
        const auto n = static_cast<std::size_t>(std::strtoul(length.c_str(), nullptr, 10));
        // The n bytes and the newline after them must lie inside the file. For "4:disc\n" with
        // m_at at 'd', the byte at m_at + 4 must be '\n'.
        if (m_at + n + 1 > m_bytes.size() || m_bytes[m_at + n] != '\n')
            fail();
        std::string out = m_bytes.substr(m_at, n);
        m_at += n + 1;
        return out;
    }

    Value value()
    {
        if (m_at >= m_bytes.size())
            fail();
        const char kind = m_bytes[m_at++];
        switch (kind) {
        case 'N': until('\n'); return Value();
        case 'I': return Value(static_cast<std::int64_t>(std::strtoll(until('\n').c_str(), nullptr, 10)));
        case 'D': return Value(std::strtod(until('\n').c_str(), nullptr));
        case 'T': return Value(text());
        // fail is [[noreturn]], so no return is needed after the switch.
        default: fail();
        }
    }

private:
    [[noreturn]] static void fail() { throw std::runtime_error("not a statement recording file"); }

    std::string until(char end)
    {
        // A missing delimiter means a truncated file. The delimiter itself is consumed but not
        // returned.
        const auto stop = m_bytes.find(end, m_at);
        if (stop == std::string::npos)
            fail();
        std::string out = m_bytes.substr(m_at, stop - m_at);
        m_at = stop + 1;
        return out;
    }

    std::string m_bytes;
    std::size_t m_at = 0;
};

} // namespace

void saveRecording(const std::filesystem::path& file, const StatementRecording& recording)
{
    std::string out = std::to_string(recording.texts.size()) + '\n';
    for (const auto& text : recording.texts)
        putText(out, text);
    out += std::to_string(recording.executions.size()) + '\n';
    for (const RecordedExecution& e : recording.executions) {
        // Each of these three numbers sits on its own line, which is what number() expects when
        // reading back.
        out += std::to_string(e.text) + '\n' + std::to_string(e.rows) + '\n' + std::to_string(e.values.size()) + '\n';
        for (const Value& v : e.values)
            putValue(out, v);
    }
    vantor::writeFileAtomically(file, out);
}

StatementRecording loadRecording(const std::filesystem::path& file)
{
    RecordingReader in(vantor::readWholeFile(file));
    StatementRecording recording;
    // A zero or negative count reads nothing.
    for (long n = in.number(); n > 0; --n)
        recording.texts.push_back(in.text());
    for (long n = in.number(); n > 0; --n) {
        RecordedExecution e;
        e.text = static_cast<std::size_t>(in.number());
        // The index is checked here, so largestExecution can use texts[largest->text] without a
        // bounds check.
        if (e.text >= recording.texts.size())
            throw std::runtime_error("a recorded execution of an unknown statement");
        e.rows = in.number();
        for (long k = in.number(); k > 0; --k)
            e.values.push_back(in.value());
        recording.executions.push_back(std::move(e));
    }
    return recording;
}

StatementRecording largestExecution(const StatementRecording& recording)
{
    StatementRecording out;
    const RecordedExecution* largest = nullptr;
    for (const auto& e : recording.executions)
        if (!largest || e.rows > largest->rows)
            largest = &e;
    // An empty recording gives an empty result, with no texts and no executions.
    if (largest) {
        out.texts.push_back(recording.texts[largest->text]);
        out.executions.push_back(*largest);
        // The index becomes 0 because the single text kept now sits at position 0.
        out.executions.back().text = 0;
    }
    return out;
}

} // namespace bench
