// The command loop: sources of lines, command files, the program's arguments, running commands and
// the calls an action makes for its values.
#include <cstdio>
#include <string>

#include "cli_internal.h"
#include "trevane/f.h"
#include "trevane/sm.h"

namespace trevane::cli {

State& state()
{
    static State s;
    return s;
}

bool readingCommandFile()
{
    const State& s = state();
    return !s.sources.empty() && s.sources.back().kind == Source::Kind::File;
}

// Returns false only when the stream is already at end of file, so a final line with no newline is
// still returned. At most CLI_MAX_LINE + 1 characters are kept; anything further only sets
// tooLong. The one spare character lets a CRLF line of exactly CLI_MAX_LINE characters lose its
// '\r' and still be accepted. For example, with a maximum of 4095, 4095 characters plus "\r\n"
// store 4096 and strip back to 4095, while 4096 characters plus "\n" stay at 4096 and are marked
// too long.
bool readLine(FILE* stream, std::string& line, bool& tooLong)
{
    line.clear();
    tooLong = false;
    int c = std::getc(stream);
    if (c == EOF)
        return false;
    for (; c != EOF && c != '\n'; c = std::getc(stream)) {
        if (line.size() <= CLI_MAX_LINE)
            line += static_cast<char>(c);
        else
            tooLong = true;
    }
    // The '\r' is stripped only when nothing was dropped, because after an overflow the last
    // stored character is not the line's real end.
    if (!line.empty() && line.back() == '\r' && !tooLong)
        line.pop_back();
    if (line.size() > CLI_MAX_LINE) {
        tooLong = true;
        line.resize(CLI_MAX_LINE);
    }
    return true;
}

// Returns 0 when the parameter holds no text, meaning it was not given. Otherwise it returns 1
// and, if value is non-null, writes the parsed number for integer and choice kinds, or a pointer
// to the text for the other kinds. That pointer stays usable only while p->value is unchanged. A
// null value just reports presence.
int parameterValue(const CLI_ParameterDef* p, TRV_Value* value)
{
    if (p->value.empty())
        return 0;
    if (value != nullptr) {
        if (p->kind == CLI_KIND_INTEGER || p->kind == CLI_KIND_CHOICE)
            *value = p->number;
        else
            *value = reinterpret_cast<TRV_Value>(p->value.c_str());
    }
    return 1;
}

namespace {

// Setting the handle to null after closing makes a second call on the same source do nothing, and
// a source without a file is left alone.
void closeSource(Source& source)
{
    if (source.file != nullptr)
        F_CloseFile(source.file);
    source.file = nullptr;
}

void reportLongLine()
{
    std::printf("** Line too long (max %d chars)\n", CLI_MAX_LINE);
}

// The next line from the top source, popping sources that are used up. False when none is left.
bool nextLine(const char* prompt, std::string& line)
{
    State& s = state();
    while (!s.sources.empty()) {
        Source& top = s.sources.back();
        bool tooLong = false;
        switch (top.kind) {
        // The console prompt is preceded by a newline, which is why each console prompt in the
        // transcripts starts with "\n". At end of input the console source is popped, and the loop
        // then moves to whatever lies below it, or ends.
        case Source::Kind::Console:
            std::printf("\n%s", prompt);
            std::fflush(stdout);
            if (!readLine(stdin, line, tooLong)) {
                s.sources.pop_back();
                continue;
            }
            // An over-long console line is thrown away whole and the prompt is shown again, so no
            // part of it runs.
            if (tooLong) {
                reportLongLine();
                continue;
            }
            return true;
        // When a file runs out it is closed and popped, and reading resumes in the source beneath
        // it. A nested "@" file therefore finishes before the file that named it goes on.
        case Source::Kind::File:
            if (!readLine(top.file, line, tooLong)) {
                closeSource(top);
                if (!top.quiet)
                    std::printf("<< End of command file %s\n", top.name.c_str());
                s.sources.pop_back();
                continue;
            }
            // Empty lines, including a lone "\r" after stripping, are skipped without being
            // echoed.
            if (line.empty())
                continue;
            if (tooLong) {
                reportLongLine();
                continue;
            }
            // A file line is echoed after the prompt with no leading newline, so the transcript
            // shows what was run.
            if (!top.quiet)
                std::printf("%s%s\n", prompt, line.c_str());
            return true;
        // The line left over from the program's arguments is always echoed and popped at once, so
        // it runs exactly once.
        case Source::Kind::Pending:
            line = top.line;
            std::printf("%s%s\n", prompt, line.c_str());
            s.sources.pop_back();
            return true;
        }
    }
    return false;
}

// Sets the current command and rewinds the cursor so the action's CLI_GetParameter calls start at
// its first parameter. The abort flag is cleared first, so an earlier ^C is not reported against
// this command. It is checked only after the action returns, so an interrupted action still runs
// to its end before the report.
void runCommand(CLI_Command* command)
{
    State& s = state();
    s.current = command;
    s.cursor = 0;
    SM_ClearAbort();
    command->action(command->argument);
    if (SM_Aborted())
        std::printf("** Aborted with ^C\n");
    std::fflush(stdout);
}

// Parameters are handed out in the order they were declared, one per call. Asking past the last
// one calls SM_Exception with the caller's message; the transcript tests show this ends the
// process with SIGABRT.
const CLI_ParameterDef* takeParameter(const char* failure)
{
    State& s = state();
    if (s.current == nullptr || s.cursor >= s.current->parameters.size())
        SM_Exception(failure);
    return s.current->parameters[s.cursor++];
}

// The options root of CLI_ParseCommandLine is given this action so that it counts as complete.
void optionsMarker(TRV_Value) {}

// A space, a double quote or a single quote would split the argument or start a quoted field when
// the joined line is parsed again.
bool needsQuotes(const std::string& text)
{
    return text.find_first_of(" \"'") != std::string::npos;
}

// Only double quotes are doubled; a single quote inside the double quotes is kept as is. For
// example, say "hi" becomes "say ""hi""".
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + '"';
}

// An argument holding a space or a quote keeps its "name=" part and has the rest quoted, embedded
// double quotes doubled, so that it stays one value.
std::string joinedArgument(const std::string& argument)
{
    if (!needsQuotes(argument))
        return argument;
    // For example, "/OUT=my file" keeps "/OUT=" and becomes /OUT="my file". An argument with no
    // '=', such as "'quoted", is quoted whole. So is one whose text before the '=' itself needs
    // quotes.
    const size_t equals = argument.find('=');
    if (equals != std::string::npos && !needsQuotes(argument.substr(0, equals)))
        return argument.substr(0, equals + 1) + quoted(argument.substr(equals + 1));
    return quoted(argument);
}

} // namespace

} // namespace trevane::cli

using trevane::cli::Source;
using trevane::cli::state;

extern "C" {

// Returns 0 for a null name, or when neither the name as given nor the name with ".com" added can
// be opened. Otherwise the file is pushed on top of the sources and 1 is returned. Its lines are
// read from the next call to nextLine onward, and it is closed when it runs out or when
// CLI_ParseCommandLine clears the sources. The message names the file that actually opened, for
// example "setup.com" for "@setup".
int CLI_DoCommandFile(const char* name, int quiet) noexcept
{
    if (name == nullptr)
        return 0;
    // F_OpenFile also finds a file whose name differs only in case, and takes "\" separators.
    std::string used = name;
    FILE* file = nullptr;
    if (F_OpenFile(&file, used.c_str(), F_MODE_READ) != F_OK) {
        used += ".com";
        if (F_OpenFile(&file, used.c_str(), F_MODE_READ) != F_OK)
            return 0;
    }
    if (!quiet)
        std::printf("<< Reading commands from %s\n", used.c_str());
    Source source;
    source.kind = Source::Kind::File;
    source.file = file;
    source.name = used;
    source.quiet = quiet != 0;
    state().sources.push_back(source);
    return 1;
}

int CLI_DoCommands(const char* prompt, CLI_Command* root) noexcept
{
    if (prompt == nullptr)
        prompt = "";
    auto& s = state();
    // A default Source is pushed only when nothing is queued. A pending line left by
    // CLI_ParseCommandLine is therefore the only input, and the loop ends once it has run.
    if (s.sources.empty())
        s.sources.push_back(Source{});
    s.running = true;
    std::string line;
    while (s.running && trevane::cli::nextLine(prompt, line)) {
        // Leading spaces are skipped. Blank lines and lines starting with '!' do nothing, although
        // a line from a file has already been echoed by nextLine.
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line[start] == '!')
            continue;
        if (line[start] == '@') {
            // The file name is trimmed of spaces at both ends, so "@ inner " opens "inner".
            std::string name = line.substr(start + 1);
            const size_t first = name.find_first_not_of(' ');
            const size_t last = name.find_last_not_of(' ');
            name = first == std::string::npos ? "" : name.substr(first, last - first + 1);
            if (!CLI_DoCommandFile(name.c_str(), 0))
                std::printf("** Failed to open command file %s\n", name.c_str());
            continue;
        }
        // With no tree, only comments and "@" lines have any effect.
        if (root == nullptr)
            continue;
        CLI_Command* command = trevane::cli::parseLine(line, root, true, nullptr);
        // A null result means there is nothing to run; the transcripts show such lines either
        // reporting a parse error or printing help.
        if (command != nullptr)
            trevane::cli::runCommand(command);
    }
    std::fflush(stdout);
    return 0;
}

// Only clears the flag. The loop tests it before reading the next line, so the current action
// finishes and the rest of the input is left unread. A later CLI_DoCommands sets the flag again.
void CLI_Exit(void) noexcept
{
    state().running = false;
}

int CLI_ParseCommandLine(int argc, const char* const* argv, CLI_Command* root) noexcept
{
    if (root == nullptr)
        return 1;
    std::string line;
    // Each argument from argv[1] onward is followed by a space. For example, {"run", "two words"}
    // becomes run "two words" with a trailing space, which the pending echo in the tests shows.
    for (int i = 1; i < argc && argv != nullptr; ++i) {
        if (argv[i] != nullptr)
            line += trevane::cli::joinedArgument(argv[i]) + " ";
    }
    if (root->action == nullptr)
        root->action = trevane::cli::optionsMarker;
    std::string rest;
    if (trevane::cli::parseLine(line, root, false, &rest) == nullptr)
        return 0;
    auto& s = state();
    // Leaving the options root as the current command, with the cursor at 0, lets the program read
    // the options through CLI_GetParameter and CLI_GetQualifier straight after this returns.
    s.current = root;
    s.cursor = 0;
    // Whatever follows the options replaces every source, and each file is closed first. The
    // leftover then runs once in place of reading the console. When nothing is left, the sources
    // are untouched.
    if (!rest.empty()) {
        for (Source& source : s.sources)
            trevane::cli::closeSource(source);
        s.sources.clear();
        Source pending;
        pending.kind = Source::Kind::Pending;
        pending.line = rest;
        s.sources.push_back(pending);
    }
    return 1;
}

int CLI_GetParameter(TRV_Value* value) noexcept
{
    // Returns 0 for a parameter that was not given, yet still uses it up. For example, "set 3"
    // with no colour leaves SET's second call returning 0.
    return trevane::cli::parameterValue(trevane::cli::takeParameter("CLI_GetParameter : Too many requests"), value);
}

// Uses up one parameter and splits its text on spaces and on the parameter's separator, skipping
// empty pieces. For example, "a, b,,c" with ',' gives a, b and c. The single static buffer is
// overwritten for each item, so a callback must copy what it keeps. The parameter is used up even
// when the callback is null.
int CLI_AllListParameterValues(CLI_ListCallback callback, void* context) noexcept
{
    const CLI_ParameterDef* p = trevane::cli::takeParameter("CLI_AllListParameterValues : Too many requests");
    static std::string item; // handed to the callback; valid until its next call
    const std::string& text = p->value;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == p->separator))
            ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != p->separator)
            ++i;
        if (i > start && callback != nullptr) {
            item.assign(text, start, i - start);
            callback(context, item.c_str());
        }
    }
    return 0;
}

// Rewinding lets an action read its parameters again from the first one. It returns null if no
// command has run and no options have been parsed.
CLI_Command* CLI_ResetCommand(void) noexcept
{
    state().cursor = 0;
    return state().current;
}

int CLI_GetQualifier(const char* name, TRV_Value* value) noexcept
{
    const CLI_Command* command = state().current;
    if (command == nullptr || name == nullptr)
        return 0;
    for (const CLI_QualifierDef* q : command->qualifiers) {
        // The comparison is an exact std::string match, so case counts: "Verbose" is found but
        // "VERBOSE" is not. The first qualifier with the name decides the result.
        if (q->name != name)
            continue;
        if (!q->given)
            return 0;
        // The result of parameterValue is ignored, so *value is left untouched when the value
        // parameter holds no text. That is why callers preset it to 0.
        if (q->value != nullptr && value != nullptr)
            trevane::cli::parameterValue(q->value, value);
        return 1;
    }
    return 0;
}

} // extern "C"
