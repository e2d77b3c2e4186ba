// Helpers for the compiler's tests: lexing a text into a list of tokens with the messages that
// reading them raised, and a message recorder installed as the handler.
#pragma once

#include <string>
#include <vector>

#include "trevane/j7t.h"

namespace j7test {

struct Token {
    int token;
    std::string text;
    int32_t number;
    int quantity;
};

struct Message {
    int severity;
    std::string text;
    bool operator==(const Message&) const = default;
};

// Records every message raised while it lives (through J7T_DefaultMessageHandler) and resets
// the counters on entry.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;
    const std::vector<Message>& messages() const;
    std::vector<std::string> texts() const;
    void clear();
};

// Every token of text up to and including the end of line.
std::vector<Token> lex(const std::string& text, std::vector<Message>* messages = nullptr);
// Only the token numbers.
std::vector<int> tokenNumbers(const std::string& text);

// What a function writes to a stream, through a temporary file.
template <typename F>
std::string captureStream(F&& write);
std::string readAll(FILE* file);

template <typename F>
std::string captureStream(F&& write)
{
    FILE* file = std::tmpfile();
    write(file);
    std::string text = readAll(file);
    std::fclose(file);
    return text;
}

} // namespace j7test
