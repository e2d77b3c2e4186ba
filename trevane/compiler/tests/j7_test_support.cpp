/*
 * Test helpers around the lexer's message machinery. A recorder installs a process-wide handler
 * that collects every raised message into one shared list. lex reads a whole statement token by
 * token, gathers the messages left on it and then frees it. readAll returns everything written to
 * a stream from its start. The list and handler are global, so recorders alive at the same time
 * share them.
 */
#include "j7_test_support.h"

#include <cstdio>

namespace j7test {
namespace {

std::vector<Message> g_recorded;

void record(J7T_Statement*, int severity, const char* text)
{
    g_recorded.push_back({severity, text});
}

} // namespace

MessageRecorder::MessageRecorder()
{
    g_recorded.clear();
    J7T_ResetCounters();
    J7T_DefaultMessageHandler(record);
}
MessageRecorder::~MessageRecorder()
{
    J7T_DefaultMessageHandler(nullptr);
    g_recorded.clear();
}
const std::vector<Message>& MessageRecorder::messages() const
{
    return g_recorded;
}
std::vector<std::string> MessageRecorder::texts() const
{
    std::vector<std::string> out;
    for (const Message& m : g_recorded)
        out.push_back(m.text);
    return out;
}
void MessageRecorder::clear()
{
    g_recorded.clear();
}

// Number and quantity are kept only for NUMBER tokens. The loop ends at END_OF_LINE or after more
// than 4194304 tokens, so a lexer that never reports the end still returns.
std::vector<Token> lex(const std::string& text, std::vector<Message>* messages)
{
    J7T_Statement* s = J7T_NewStatement(text.c_str(), "t.j7", 1, 1);
    std::vector<Token> tokens;
    char buffer[J7T_TEXT_SIZE];
    for (;;) {
        int token = J7T_GetToken(s, buffer);
        int quantity = 0;
        int32_t number = J7T_GetNumber(s, &quantity);
        if (token != J7T_NUMBER)
            number = quantity = 0;
        tokens.push_back({token, buffer, number, quantity});
        if (token == J7T_END_OF_LINE || tokens.size() > (std::size_t(1) << 22))
            break;
    }
    if (messages != nullptr) {
        messages->clear();
        J7T_AllMessages(
            s,
            [](void* context, J7T_Statement*, int severity, const char* t) {
                static_cast<std::vector<Message>*>(context)->push_back({severity, t});
            },
            messages);
    }
    J7T_DelStatement(s);
    return tokens;
}

std::vector<int> tokenNumbers(const std::string& text)
{
    std::vector<int> out;
    for (const Token& t : lex(text))
        out.push_back(t.token);
    return out;
}

std::string readAll(FILE* file)
{
    // Flushes and rewinds so text just written through the same FILE is read from its start.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, n);
    return text;
}

} // namespace j7test
