// Parsing a command line against the command tree: fields, abbreviations, values, prompting for
// missing values and exclusive qualifiers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli_internal.h"
#include "trevane/st.h"

namespace trevane::cli {

namespace {

// A list value may be as long as a line.
constexpr int kListBufferSize = CLI_MAX_LINE + 1;

// The result of reading a field. Ok means text was read; Empty means the field ended, or the line
// did, before any character; TooLong means the limit was passed, with the message set.
enum class Field { Ok, Empty, TooLong };

// One less than bufferSize, leaving room as the header's rule requires; a bufferSize of 9 allows 8
// characters, and 0 or less allows none.
int maxLength(const CLI_ParameterDef* p)
{
    return std::max(p->bufferSize - 1, 0);
}

void clearValue(CLI_ParameterDef* p)
{
    p->value.clear();
    p->number = 0;
    // List parameters have their buffer widened back to a full line, so a list value can be as
    // long as the line it came from.
    if (p->kind == CLI_KIND_LIST)
        p->bufferSize = kListBufferSize;
}

// Finds word among names without regard to case: an equal name at once, else the one name that
// begins with it. -1 with message set otherwise.
template <typename T>
int lookUp(const std::vector<T*>& items, const std::string& word, const char* label, std::string& message)
{
    // Exact matches are tried first so that a name which is also the start of another still wins.
    // With "SET" and "SETUP", the word "set" picks SET.
    for (size_t i = 0; i < items.size(); ++i) {
        if (ST_CompareCI(items[i]->name.c_str(), word.c_str()) == 0)
            return static_cast<int>(i);
    }
    int found = -1;
    int candidates = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        // An empty word starts no name here, so it ends as "not recognised".
        if (!word.empty() && ST_StartsCI(items[i]->name.c_str(), word.c_str())) {
            found = static_cast<int>(i);
            ++candidates;
        }
    }
    if (candidates == 1)
        return found;
    // The message is the label plus the reason, for example "Qualifier is ambiguous" or "Command
    // not recognised".
    message = std::string(label) + (candidates > 1 ? " is ambiguous" : " not recognised");
    return -1;
}

// Checks text as a value of p and stores what it stands for. False with message set when invalid.
bool validate(CLI_ParameterDef* p, std::string& message)
{
    // Integers are read in decimal, must use the whole text and must lie within the inclusive
    // bounds; with minimum 1 and maximum 10, "11" is out of range. A choice is matched as names
    // are, and its value goes to number while value keeps the text as typed. Other kinds check
    // only the minimum length.
    switch (p->kind) {
    case CLI_KIND_INTEGER: {
        int32_t number = 0;
        const char* end = ST_CharInt(p->value.c_str(), &number, ST_BASE_DECIMAL);
        if (end == nullptr || *end != '\0') {
            message = "Bad Number";
            return false;
        }
        if (number < p->minimum || number > p->maximum) {
            message = "Number out of range";
            return false;
        }
        p->number = number;
        return true;
    }
    case CLI_KIND_CHOICE: {
        const int index = lookUp(p->choices, p->value, "Choice Value", message);
        if (index < 0)
            return false;
        p->number = p->choices[index]->value;
        return true;
    }
    default:
        if (static_cast<int>(p->value.size()) < p->minimumLength) {
            message = "Not enough characters in this field";
            return false;
        }
        return true;
    }
}

// Declared ahead because promptFor, defined first, calls it.
bool askFor(CLI_ParameterDef* p, const std::string& prompt);

// Asks at the console for a value of p. False, with the value left empty, when no value came
// (always from a command file).
bool promptFor(CLI_ParameterDef* p, const std::string& prompt)
{
    if (askFor(p, prompt))
        return true;
    clearValue(p); // an answer refused on the way must not stay behind
    return false;
}

// Asks until a valid answer arrives, the line is empty or input ends. "?" prints the parameter's
// help and asks again. A too-long or invalid answer prints why and asks again, but the refused
// text stays in value, which is why promptFor clears it.
bool askFor(CLI_ParameterDef* p, const std::string& prompt)
{
    if (readingCommandFile())
        return false;
    for (;;) {
        std::printf("%s", prompt.c_str());
        std::fflush(stdout);
        std::string answer;
        bool tooLong = false;
        if (!readLine(stdin, answer, tooLong))
            return false;
        if (answer == "?") {
            printParameterHelp("         ", p);
            continue;
        }
        if (answer.empty())
            return false;
        // Both a line readLine flagged and one that fills the buffer are refused. With bufferSize
        // 9, an answer of 9 characters prints "max 8 chars".
        if (tooLong || static_cast<int>(answer.size()) >= p->bufferSize) {
            std::printf("** Too long (max %d chars)\n", maxLength(p));
            continue;
        }
        p->value = answer;
        std::string message;
        if (validate(p, message))
            return true;
        std::printf("** %s\n", message.c_str());
    }
}

// One Parser reads one line. It holds a reference to that line, so the string must outlive it.
// m_pos is the read position, m_current moves down through subcommands and m_fill counts the
// positional parameters already read.
class Parser {
public:
    Parser(const std::string& line, bool strict) : m_line(line), m_strict(strict) {}

    CLI_Command* parse(CLI_Command* root, std::string* rest);

private:
    enum class Step { Ok, Failed, Stop };

    bool atEnd() const { return m_pos >= m_line.size(); }
    void skipSpaces()
    {
        while (!atEnd() && m_line[m_pos] == ' ')
            ++m_pos;
    }
    // Prints the line with a caret under the last character consumed, then the message.
    Step fail(const std::string& message)
    {
        // "%*s" right-aligns "^" in m_pos columns, putting the caret under the character at index
        // m_pos-1. With m_pos 5 it sits under the fifth character.
        std::printf("%s\n%*s\n", m_line.c_str(), static_cast<int>(m_pos), "^");
        std::printf("** %s\n", message.c_str());
        return Step::Failed;
    }

    Field readField(std::string& out, int limit, const char* enders, std::string& message);
    Step readSubcommand();
    Step readQualifier();
    Step readParameter(CLI_ParameterDef* p);
    bool promptMissing();
    bool checkExclusions();
    // Only commands with an action are reset, so values left from an earlier line are gone before
    // this one fills them. Positional filling restarts at the first parameter.
    void enter(CLI_Command* command)
    {
        m_current = command;
        m_fill = 0;
        if (command->action != nullptr)
            resetCommand(command);
    }

    const std::string& m_line;
    bool m_strict;
    size_t m_pos = 0;
    CLI_Command* m_current = nullptr;
    size_t m_fill = 0; // next parameter of m_current to receive a value
};

// A field in quotes (" or ') runs to the same quote, two of them standing for one; any other field
// runs to one of enders outside brackets. Either ends at the end of the line.
Field Parser::readField(std::string& out, int limit, const char* enders, std::string& message)
{
    out.clear();
    if (atEnd())
        return Field::Empty;
    const char quote = m_line[m_pos];
    // A quoted field loses its quotes, and a doubled quote inside gives one, so 'it''s' gives
    // it's. Enders do not apply inside quotes, and an unclosed quote runs to the end of the line
    // and still counts as Ok.
    if (quote == '"' || quote == '\'') {
        ++m_pos;
        while (!atEnd()) {
            const char c = m_line[m_pos++];
            if (c == quote) {
                if (atEnd() || m_line[m_pos] != quote)
                    return Field::Ok;
                ++m_pos;
            }
            if (static_cast<int>(out.size()) >= limit) {
                message = "String is too long";
                return Field::TooLong;
            }
            out += c;
        }
        return Field::Ok;
    }
    // Brackets nest, so enders inside them do not end the field: with enders " /", the text "(a
    // b)/x" yields "(a b)". A closing bracket at depth 0 is kept as a plain character.
    int depth = 0;
    while (!atEnd()) {
        const char c = m_line[m_pos];
        if (depth == 0 && std::strchr(enders, c) != nullptr)
            break;
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        else if ((c == ')' || c == ']' || c == '}') && depth > 0)
            --depth;
        ++m_pos;
        // The character is consumed before the limit is checked, so at most limit characters are
        // stored and the offending one is passed over.
        if (static_cast<int>(out.size()) >= limit) {
            message = "Field is too long";
            return Field::TooLong;
        }
        out += c;
    }
    return out.empty() ? Field::Empty : Field::Ok;
}

// The name ends at a space, "/" or "?". In "show?" the parser enters show, and the main loop then
// prints show's help.
Parser::Step Parser::readSubcommand()
{
    std::string word;
    std::string message;
    if (readField(word, CLI_NAME_MAX, " /?", message) != Field::Ok)
        return fail("Format of subcommand not recognised");
    const int index = lookUp(m_current->subcommands, word, "Command", message);
    if (index < 0)
        return fail(message);
    enter(m_current->subcommands[index]);
    return Step::Ok;
}

Parser::Step Parser::readQualifier()
{
    std::string name;
    std::string message;
    const Field field = readField(name, CLI_NAME_MAX, " /=", message);
    if (field == Field::TooLong)
        return fail(message);
    // "/help" in any case prints the current command's help and stops the parse. It is checked
    // before the lookup, so it also works on commands with no such qualifier.
    if (ST_CompareCI(name.c_str(), "help") == 0) {
        CLI_Help(m_current);
        return Step::Stop;
    }
    if (field == Field::Empty)
        return fail("Qualifier not recognised");
    const int index = lookUp(m_current->qualifiers, name, "Qualifier", message);
    if (index < 0)
        return fail(message);
    CLI_QualifierDef* q = m_current->qualifiers[index];
    // The qualifier is marked given before its value is checked; a failure returns null from the
    // parse anyway.
    q->given = true;
    skipSpaces();
    // Spaces before "=" are skipped but not those after it, so "/q= x" fails with "Missing
    // qualifier value".
    if (!atEnd() && m_line[m_pos] == '=') {
        if (q->value == nullptr)
            return fail("Qualifier may not have a value");
        ++m_pos;
        const Field valueField = readField(q->value->value, maxLength(q->value), " /", message);
        if (valueField == Field::TooLong)
            return fail(message);
        if (valueField == Field::Empty)
            return fail("Missing qualifier value");
        if (!validate(q->value, message))
            return fail(message);
    } else if (q->value != nullptr && q->value->mode == CLI_MANDATORY) {
        return fail("This qualifier must have a value");
    }
    return Step::Ok;
}

Parser::Step Parser::readParameter(CLI_ParameterDef* p)
{
    std::string message;
    // Spaces and "/" end the field, so "a/b" gives the parameter "a" followed by the qualifier b.
    const Field field = readField(p->value, maxLength(p), " /", message);
    if (field == Field::TooLong)
        return fail(message);
    if (field == Field::Empty) {
        clearValue(p);
        return p->mode == CLI_MANDATORY ? fail("Missing Parameter") : Step::Ok;
    }
    return validate(p, message) ? Step::Ok : fail(message);
}

// Prompts for the parameters and qualifiers still missing. False when a mandatory one got no value.
bool Parser::promptMissing()
{
    // The message is printed only for a command file; at the console the empty answer has already
    // ended the prompt.
    auto missing = []() {
        if (readingCommandFile())
            std::printf("** Mandatory parameters missing\n");
        return false;
    };
    // Prompting starts at m_fill, covering only parameters the line did not reach, and optional
    // ones are never asked for. A prompting parameter shows "(Optional)", as in "FILE(Optional) =
    // ", and takes an empty answer.
    for (size_t i = m_fill; i < m_current->parameters.size(); ++i) {
        CLI_ParameterDef* p = m_current->parameters[i];
        if (p->mode == CLI_OPTIONAL)
            continue;
        const std::string prompt = p->name + (p->mode == CLI_PROMPTING ? "(Optional)" : "") + " = ";
        if (!promptFor(p, prompt) && p->mode == CLI_MANDATORY)
            return missing();
    }
    for (CLI_QualifierDef* q : m_current->qualifiers) {
        if (q->given || q->mode == CLI_OPTIONAL || q->value == nullptr)
            continue;
        const std::string prompt = "/" + q->name + (q->mode == CLI_PROMPTING ? "(Optional)" : "") + " = ";
        if (!promptFor(q->value, prompt) && q->mode == CLI_MANDATORY)
            return missing();
        // A prompting qualifier counts as given even when its answer was empty, so it takes part
        // in the exclusion check.
        q->given = true;
    }
    return true;
}

// Two given qualifiers conflict when their masks share a bit: masks 0x1 and 0x3 clash, and a mask
// of 0 never does. The first clashing pair in qualifier order is reported.
bool Parser::checkExclusions()
{
    for (const CLI_QualifierDef* q : m_current->qualifiers) {
        if (!q->given)
            continue;
        for (const CLI_QualifierDef* other : m_current->qualifiers) {
            if (other != q && other->given && (other->exclusionMask & q->exclusionMask) != 0) {
                std::printf("** %c%s cannot be specified with %c%s\n", '/', other->name.c_str(), '/', q->name.c_str());
                return false;
            }
        }
    }
    return true;
}

// "?" anywhere prints the help of the command reached so far. While the current command has
// subcommands, every word names one; after that, words fill the parameters in order. Extra words
// are an error when strict, or else left in rest starting at the first extra word.
CLI_Command* Parser::parse(CLI_Command* root, std::string* rest)
{
    enter(root);
    for (;;) {
        skipSpaces();
        if (atEnd())
            break;
        Step step;
        const char c = m_line[m_pos];
        if (c == '?') {
            CLI_Help(m_current);
            return nullptr;
        }
        if (c == '/') {
            ++m_pos;
            step = readQualifier();
        } else if (!m_current->subcommands.empty()) {
            step = readSubcommand();
        } else if (m_fill < m_current->parameters.size()) {
            step = readParameter(m_current->parameters[m_fill]);
            ++m_fill;
        } else if (m_strict) {
            step = fail("Extra parameters supplied");
        } else {
            if (rest != nullptr)
                *rest = m_line.substr(m_pos);
            break;
        }
        if (step != Step::Ok)
            return nullptr;
    }
    // A line that stops at a command with no action returns null. An empty line at the root does
    // so silently; a partial path prints "Incomplete command".
    if (m_current->action == nullptr) {
        if (m_current != root)
            fail("Incomplete command");
        return nullptr;
    }
    // Prompting comes first so that qualifiers given at a prompt are also checked for exclusions.
    if (!promptMissing() || !checkExclusions())
        return nullptr;
    return m_current;
}

} // namespace

// Puts every parameter and qualifier value back to empty and clears the given flags, so a
// command's fields hold only what the latest line supplied.
void resetCommand(CLI_Command* command)
{
    for (CLI_ParameterDef* p : command->parameters)
        clearValue(p);
    for (CLI_QualifierDef* q : command->qualifiers) {
        q->given = false;
        if (q->value != nullptr)
            clearValue(q->value);
    }
}

CLI_Command* parseLine(const std::string& line, CLI_Command* root, bool strict, std::string* rest)
{
    Parser parser(line, strict);
    CLI_Command* command = parser.parse(root, rest);
    // Flushes so that every prompt and message printed during the parse appears before the caller
    // acts on the result.
    std::fflush(stdout);
    return command;
}

} // namespace trevane::cli
