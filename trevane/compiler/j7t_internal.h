// The statement record and the lexer's tables, shared by the J7T sources and the later parts of
// the compiler. A statement owns all of its texts; positions are byte offsets into its text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "trevane/j7t.h"

struct J7T_Statement {
    struct Message {
        int severity;
        std::string text;
    };

    std::string moduleName;
    int32_t sourceLine = 0;
    int32_t line = 0;
    std::string text;           // tabs expanded; physical lines separated by '\n'
    int highest = J7T_OK;       // highest severity since the last reset
    std::size_t readPos = 0;    // the lexer's next character
    std::size_t afterToken = 0; // after the last consumed token and the blanks behind it
    int lookahead = J7T_NO_TOKEN;
    int indent = 0;
    std::string tokenText; // uncut; cut when handed out
    bool tokenTextCutReported = false;
    int32_t number = 0;
    int quantity = 0;
    std::vector<Message> messages; // oldest first
};

namespace vantor::jexa7 {

// Reads the statement's remaining tokens, up to its end of line.
inline void skipRest(J7T_Statement* statement)
{
    while (J7T_GetToken(statement, nullptr) != J7T_END_OF_LINE) {
    }
}

// Unit suffix: value in base units = (number - offset) * scale, rounded to single precision.
struct Unit {
    const char* name;
    float scale;
    float offset;
    int quantity;
};

// The keyword or symbol token named exactly by text, or -1.
int findKeyword(std::string_view text);
// The unit named exactly by text (case-sensitive), or null.
const Unit* findUnit(std::string_view text);
// All units in table order, for tests and listings.
std::span<const Unit> allUnits();

// Lexer character classes: fixed tables, independent of the host's locale.
bool isLetter(unsigned char c); // ASCII and Windows-1252 letters
bool isDigit(unsigned char c);
bool isBlank(unsigned char c); // space, tab, carriage return, form feed (not newline)

// Reads one token at statement->readPos into lookahead, token text, number and quantity, then
// skips the blanks and comments behind it.
void readToken(J7T_Statement* statement);
// Skips blanks, newlines and comments from statement->readPos.
void skipBlanks(J7T_Statement* statement);

// The severity's printed name; "" for other numbers.
const char* severityName(int severity);
// Raises a message (as J7T_Error and its kin do); returns the severity's new count.
int raise(J7T_Statement* statement, int severity, const std::string& text);

} // namespace vantor::jexa7
