// The command line of kvoquery: the command, its numbers and the vehicle filter options.
#pragma once

#include "base/program_usage.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kvoquery {

struct Options {
    std::string edition = "KVO";
    std::optional<std::string> language;
    std::optional<std::string> database;
    std::string command;
    std::vector<std::string> arguments;        // words after the command that are not options
    std::map<std::string, std::string> values; // "--name value" pairs after the command
};

// Parses argv; throws std::runtime_error with a one-line reason for a bad command line, and
// vantor::UsageError for an option it does not know.
Options ParseOptions(int argc, char** argv);

// The option's value as a whole number; throws std::runtime_error when it is missing (and
// required) or not a number in range.
std::optional<long> NumberOption(const Options& options, const std::string& name, bool required);
// A value given for option `name` (or in its place) as a whole number; throws as NumberOption.
long NumberValue(const std::string& text, const std::string& name);

extern const vantor::ProgramUsage kUsage;

} // namespace kvoquery
