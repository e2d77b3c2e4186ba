// Statement records, the process-wide message counters and handler, and the printed form of a
// message under its statement.
#include <algorithm>
#include <array>
#include <cstring>

#include "j7t_internal.h"

namespace vantor::jexa7 {
namespace {

// Indexed by severity from 0 to J7T_FATAL. The static_assert fails the build if a severity is
// added without a name here.
constexpr const char* kSeverityNames[] = {"OK", "-- INFORMATION", "?? WARNING", "** ERROR", "** FATAL ERROR **"};
static_assert(std::size(kSeverityNames) == J7T_FATAL + 1);

// Tab stops fall every 8 columns when expandTabs widens a statement's text.
constexpr int kTabWidth = 8;
constexpr int kContinuationPrefix = 5; // blanks before a continued line in a printout
// Worked out: ', Line ' is 7 characters, %-4d prints at least 4, and one blank follows, so 7 + 4 +
// 1 = 12 columns follow the module name.
constexpr int kHeaderExtra = 12;       // ", Line %-4d " around the module name

// Per-severity counts for the whole process. raise bumps them and only J7T_ResetCounters zeroes
// them; statements keep their own message lists apart from these.
std::array<int, J7T_FATAL + 1> g_counters{};
// Called on every message that raise accepts, with or without a statement. Null means messages are
// only stored and counted.
J7T_MessageHandler g_handler = nullptr;

// Copies text with each tab widened to the next multiple of kTabWidth, counting columns from the
// last newline. For example 'ab\tc' becomes 'ab', six blanks and 'c', putting 'c' at column 8.
std::string expandTabs(const char* text)
{
    std::string out;
    int column = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\t') {
            // The do-while gives a tab already on a tab stop a full 8 blanks instead of none.
            do {
                out.push_back(' ');
                ++column;
            } while (column % kTabWidth != 0);
        } else {
            out.push_back(*p);
            // A newline restarts the column so the tabs of each physical line line up on their
            // own.
            column = *p == '\n' ? 0 : column + 1;
        }
    }
    return out;
}

// The text's physical lines.
std::vector<std::string_view> physicalLines(const std::string& text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        // Each '\n' ends a line, so a text ending in '\n' yields a last empty line and empty text
        // yields one empty line. The views point into text, which must outlive them.
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.emplace_back(text.data() + start, text.size() - start);
            return lines;
        }
        lines.emplace_back(text.data() + start, end - start);
        start = end + 1;
    }
}

} // namespace

// Out-of-range severities give an empty string rather than reading outside the table.
const char* severityName(int severity)
{
    return severity >= 0 && severity <= J7T_FATAL ? kSeverityNames[severity] : "";
}

// Drops a severity outside 0..J7T_FATAL and returns 0. Otherwise it stores the message on the
// statement and lifts its highest severity before the handler runs, so the handler already sees it
// there. It then returns the new process-wide count for that severity, so the third warning
// returns 3.
int raise(J7T_Statement* statement, int severity, const std::string& text)
{
    if (severity < 0 || severity > J7T_FATAL)
        return 0;
    if (statement != nullptr) {
        statement->messages.push_back({severity, text});
        statement->highest = std::max(statement->highest, severity);
    }
    if (g_handler != nullptr)
        g_handler(statement, severity, text.c_str());
    return ++g_counters[std::size_t(severity)];
}

} // namespace vantor::jexa7

using namespace vantor::jexa7;

extern "C" {

// First makes sure the lexer tables exist, then builds a statement with tabs expanded and a null
// text or module name treated as empty. indent counts leading blanks, clamped so '   ' gives 3 and
// '' gives 0 rather than npos. Any exception inside yields nullptr.
J7T_Statement* J7T_NewStatement(const char* text, const char* module_name, int32_t source_line, int32_t line) noexcept
{
    J7T_Initialise();
    try {
        auto* s = new J7T_Statement;
        s->text = expandTabs(text != nullptr ? text : "");
        s->moduleName = module_name != nullptr ? module_name : "";
        s->sourceLine = source_line;
        s->line = line;
        s->indent = int(std::min(s->text.find_first_not_of(' '), s->text.size()));
        J7T_ResetStatement(s, 0);
        return s;
    } catch (...) {
        return nullptr;
    }
}

// delete on nullptr does nothing, so a null statement is accepted.
void J7T_DelStatement(J7T_Statement* statement) noexcept
{
    delete statement;
}

// Rewinds reading to the start and resets the highest severity to J7T_OK, even when keep_messages
// keeps the list. Returns the first character skipBlanks stops at, or 0 at the end, read on a
// separate probe so the statement itself stays at position 0.
int J7T_ResetStatement(J7T_Statement* statement, int keep_messages) noexcept
{
    if (statement == nullptr)
        return 0;
    statement->lookahead = J7T_NO_TOKEN;
    statement->readPos = statement->afterToken = 0;
    statement->highest = J7T_OK;
    if (!keep_messages)
        statement->messages.clear();
    J7T_Statement probe;
    probe.text = statement->text;
    skipBlanks(&probe);
    return probe.readPos < probe.text.size() ? static_cast<unsigned char>(probe.text[probe.readPos]) : 0;
}

const char* J7T_StatementModuleName(const J7T_Statement* statement) noexcept
{
    return statement != nullptr ? statement->moduleName.c_str() : "";
}
int32_t J7T_StatementSourceLineNumber(const J7T_Statement* statement) noexcept
{
    return statement != nullptr ? statement->sourceLine : 0;
}
void J7T_SetStatementSourceLineNumber(J7T_Statement* statement, int32_t line) noexcept
{
    if (statement != nullptr)
        statement->sourceLine = line;
}
int32_t J7T_StatementLineNumber(const J7T_Statement* statement) noexcept
{
    return statement != nullptr ? statement->line : 0;
}
void J7T_SetStatementLineNumber(J7T_Statement* statement, int32_t line) noexcept
{
    if (statement != nullptr)
        statement->line = line;
}
const char* J7T_StatementChars(const J7T_Statement* statement) noexcept
{
    return statement != nullptr ? statement->text.c_str() : "";
}
int J7T_StatementError(const J7T_Statement* statement) noexcept
{
    return statement != nullptr ? statement->highest : J7T_OK;
}
// Reports afterToken, not readPos.
int J7T_StatementReadPosition(const J7T_Statement* statement) noexcept
{
    return statement != nullptr ? int(statement->afterToken) : 0;
}
int J7T_StatementIndent(const J7T_Statement* statement) noexcept
{
    return statement != nullptr ? statement->indent : 0;
}

// Passes each physical line to function. Every line but the last is cut to J7T_LINE_LENGTH - 1
// characters and gets a trailing backslash. Only the last callback's result is returned, and 0 for
// null arguments.
int J7T_SplitStatement(J7T_Statement* statement, J7T_LineCallback function, void* context) noexcept
{
    if (statement == nullptr || function == nullptr)
        return 0;
    std::vector<std::string_view> lines = physicalLines(statement->text);
    int result = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        bool continued = i + 1 < lines.size();
        std::size_t room = continued ? J7T_LINE_LENGTH - 1 : J7T_LINE_LENGTH;
        std::string line(lines[i].substr(0, room));
        if (continued)
            line.push_back('\\');
        result = function(context, line.c_str());
    }
    return result;
}

int J7T_Information(J7T_Statement* statement, const char* text) noexcept
{
    return raise(statement, J7T_INFORMATION, text != nullptr ? text : "");
}
int J7T_Warning(J7T_Statement* statement, const char* text) noexcept
{
    return raise(statement, J7T_WARNING, text != nullptr ? text : "");
}
int J7T_Error(J7T_Statement* statement, const char* text) noexcept
{
    return raise(statement, J7T_ERROR, text != nullptr ? text : "");
}
int J7T_FatalError(J7T_Statement* statement, const char* text) noexcept
{
    return raise(statement, J7T_FATAL, text != nullptr ? text : "");
}

void J7T_DefaultMessageHandler(J7T_MessageHandler handler) noexcept
{
    g_handler = handler;
}

void J7T_ResetCounters(void) noexcept
{
    g_counters.fill(0);
}

// Returns 1 only while no fatal message has been counted since the last reset.
int J7T_GetCounters(int* information, int* warnings, int* errors) noexcept
{
    if (information != nullptr)
        *information = g_counters[J7T_INFORMATION];
    if (warnings != nullptr)
        *warnings = g_counters[J7T_WARNING];
    if (errors != nullptr)
        *errors = g_counters[J7T_ERROR];
    return g_counters[J7T_FATAL] == 0 ? 1 : 0;
}

void J7T_AllMessages(J7T_Statement* statement, J7T_MessageCallback function, void* context) noexcept
{
    if (statement == nullptr || function == nullptr)
        return;
    // A callback may raise further messages on the statement: walk by index over those present.
    std::size_t count = statement->messages.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Copied because a callback that raises a message may reallocate the vector and leave a
        // reference dangling.
        const std::string text = statement->messages[i].text;
        function(context, statement, statement->messages[i].severity, text.c_str());
    }
}

// start is the text offset of line i, so the caret goes under the first line whose span holds
// column. A module 'M' gives prefix 13, and column 4 then right-aligns '^' in a field of 17.
void J7T_PrintStatement(FILE* stream, J7T_Statement* statement, int column) noexcept
{
    if (stream == nullptr || statement == nullptr)
        return;
    std::fprintf(stream, "%s, Line %-4d ", statement->moduleName.c_str(), int(statement->sourceLine));
    int start = 0;
    bool caretDone = false;
    std::vector<std::string_view> lines = physicalLines(statement->text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int length = int(lines[i].size());
        int prefix = i == 0 ? int(statement->moduleName.size()) + kHeaderExtra : kContinuationPrefix;
        std::fprintf(stream, "%s%.*s\n", i == 0 ? "" : "     ", length, lines[i].data());
        if (!caretDone && column >= start && column <= start + length) {
            std::fprintf(stream, "%*s\n", prefix + column - start, "^");
            caretDone = true;
        }
        // The +1 counts the newline that physicalLines dropped.
        start += length + 1;
    }
}

void J7T_PrintMessage(FILE* stream, J7T_Statement* statement, int severity, const char* text) noexcept
{
    if (stream == nullptr)
        return;
    if (statement != nullptr)
        J7T_PrintStatement(stream, statement, int(statement->readPos));
    std::fprintf(stream, "%s : %s\n\n", severityName(severity), text != nullptr ? text : "");
}

} // extern "C"
