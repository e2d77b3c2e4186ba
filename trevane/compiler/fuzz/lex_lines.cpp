/*
 * Feeds arbitrary bytes to the J7T lexer one statement at a time. lexLines cuts the input at line
 * feeds, turns NUL bytes into spaces, joins a line ending in a backslash with the next by turning
 * the backslash into a line feed, and hands each statement to lexStatement. lexStatement reads
 * tokens in rounds that rotate among the token calls until end of line, then checks for leftovers,
 * splits the statement into physical lines, prints its messages, resets and rereads a token before
 * deleting it.
 */
#include "lex_lines.h"

#include <string>

#include "trevane/j7t.h"

namespace jexa7fuzz {
namespace {

// Every physical line of a statement is handed out; nothing is kept.
int countLine(void* context, const char* line)
{
    *static_cast<std::size_t*>(context) += std::string(line).size();
    return 1;
}

void printMessage(void* sink, J7T_Statement* statement, int severity, const char* text)
{
    J7T_PrintMessage(static_cast<FILE*>(sink), statement, severity, text);
}

std::size_t lexStatement(const std::string& text, FILE* sink)
{
    J7T_Statement* s = J7T_NewStatement(text.c_str(), "fuzz.j7", 1, 1);
    std::size_t tokens = 0;
    char buffer[J7T_TEXT_SIZE];
    const char* own = nullptr;
    // Alternate the ways of reading so that each path sees every kind of token.
    for (int round = 0;; ++round) {
        // Every third round gives J7T_NextToken a buffer; round % 4 then picks ExpectNoCopy,
        // PossibleToken or GetToken, and only GetToken's result replaces token. The loop stops
        // only on J7T_END_OF_LINE.
        int token = J7T_NextToken(s, round % 3 == 0 ? buffer : nullptr);
        if (round % 4 == 1)
            J7T_ExpectNoCopy(s, token, &own);
        else if (round % 4 == 2)
            J7T_PossibleToken(s, token, buffer);
        else
            token = J7T_GetToken(s, buffer);
        int quantity = 0;
        J7T_GetNumber(s, &quantity);
        ++tokens;
        if (token == J7T_END_OF_LINE)
            break;
    }
    J7T_ExpectEmpty(s);
    std::size_t length = 0;
    J7T_SplitStatement(s, countLine, &length);
    if (sink != nullptr)
        J7T_AllMessages(s, printMessage, sink);
    J7T_ResetStatement(s, 1);
    J7T_GetToken(s, nullptr);
    J7T_DelStatement(s);
    return tokens;
}

} // namespace

std::size_t lexLines(const unsigned char* data, std::size_t size, FILE* sink)
{
    J7T_Initialise();
    std::size_t tokens = 0;
    std::string statement;
    // The end of input is taken as one more line feed, so a last unterminated statement is still
    // lexed, and empty input lexes one empty statement; a backslash at the very end is not joined.
    for (std::size_t at = 0; at <= size; ++at) {
        char c = at < size ? static_cast<char>(data[at]) : '\n';
        if (c != '\n') {
            statement.push_back(c == '\0' ? ' ' : c); // a statement is a C text
            continue;
        }
        if (!statement.empty() && statement.back() == '\\' && at < size) {
            statement.back() = '\n';
            continue;
        }
        tokens += lexStatement(statement, sink);
        statement.clear();
    }
    return tokens;
}

} // namespace jexa7fuzz
