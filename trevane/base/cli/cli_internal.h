// Records of the command tree and the interpreter state shared by the CLI source files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "trevane/cli.h"

namespace trevane::cli {

// The first field of every record, so that a parameter's owner can be told apart.
enum class Tag : uint32_t { Command = 0x434c4943, Qualifier = 0x434c4951, Parameter = 0x434c4950, Choice = 0x434c4948 };

} // namespace trevane::cli

struct CLI_ChoiceDef {
    trevane::cli::Tag tag = trevane::cli::Tag::Choice;
    std::string name;
    std::string help;
    TRV_Value value = 0;
};

// A value never holds more than bufferSize - 1 characters.
struct CLI_ParameterDef {
    trevane::cli::Tag tag = trevane::cli::Tag::Parameter;
    int kind = CLI_KIND_CHARACTER;
    std::string name;
    std::string help;
    int mode = CLI_OPTIONAL;
    int minimumLength = 0;
    int bufferSize = 0;
    std::string value;
    TRV_Value number = 0; // integer kind: the number; choice kind: the chosen choice's value
    std::vector<CLI_ChoiceDef*> choices;
    char separator = ',';
    int32_t minimum = 0;
    int32_t maximum = 0;
};

struct CLI_QualifierDef {
    trevane::cli::Tag tag = trevane::cli::Tag::Qualifier;
    CLI_Command* owner = nullptr;
    std::string name;
    std::string help;
    CLI_ParameterDef* value = nullptr;
    int mode = CLI_OPTIONAL;
    bool given = false;
    uint32_t exclusionMask = 0;
};

struct CLI_Command {
    trevane::cli::Tag tag = trevane::cli::Tag::Command;
    CLI_Command* parent = nullptr;
    std::string name;
    std::string help;
    std::vector<CLI_Command*> subcommands;
    std::vector<CLI_QualifierDef*> qualifiers;
    std::vector<CLI_ParameterDef*> parameters;
    CLI_Action action = nullptr;
    TRV_Value argument = 0;
};

namespace trevane::cli {

// A source of command lines; the top of the stack is read.
struct Source {
    enum class Kind { Console, File, Pending } kind = Kind::Console;
    FILE* file = nullptr;
    std::string name; // command file: the name that opened
    bool quiet = false;
    std::string line; // pending command
};

struct State {
    std::vector<Source> sources;
    bool running = false;
    CLI_Command* current = nullptr;
    size_t cursor = 0;
};

State& state();

// True when the top source is a command file (prompting is then impossible).
bool readingCommandFile();

// Reads one line of stream without its "\n" or "\r\n". False at the end of the stream when nothing
// was read. A line longer than CLI_MAX_LINE is read to its end and flagged; its text is cut.
bool readLine(FILE* stream, std::string& line, bool& tooLong);

// Empties the values of command's parameters and of its qualifiers' values, and clears the
// qualifiers' given flags.
void resetCommand(CLI_Command* command);

// Parses line against root. Strict: text beyond the last parameter is an error; otherwise it is
// left in rest. The command to run, or null (any message already printed).
CLI_Command* parseLine(const std::string& line, CLI_Command* root, bool strict, std::string* rest);

// Help texts.
void printParameterHelp(const char* label, const CLI_ParameterDef* parameter);
const char* modeName(int mode);

// The value of parameter as CLI_GetParameter hands it out.
int parameterValue(const CLI_ParameterDef* parameter, TRV_Value* value);

} // namespace trevane::cli
