// What every program of the suite answers on its command line: "--help" and "-h" print its usage
// on standard output with status 0; a command line it does not accept prints the reason and the
// usage on standard error with status 2; anything it cannot do at start ends it with one line on
// standard error and status 1 (through guardedMain). Window programs also check for a display
// before they make their QApplication, whose platform plugin would otherwise abort with a core.
#pragma once

#include <stdexcept>
#include <string>

namespace vantor {

// Thrown by a program's option reading for a command line it does not accept.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ProgramUsage {
    const char* name; // as the program names itself in its messages
    const char* text; // "usage: NAME ..." and the lines that explain it, ending in a newline
};

// Whether argument `arg` asks for the usage.
bool isHelpOption(const char* arg);

// Whether the command line asks for the usage: "--help" anywhere before a "--", or "-h" as the
// first argument (later, "-h" may be a value: vreg's data, a text to search for).
bool asksForHelp(int argc, char** argv);

// Prints "NAME: why" and the usage on standard error; returns the usage error's status, 2.
int reportUsageError(const ProgramUsage& usage, const std::string& why);

// Throws UsageError("unknown option ARG") when `arg` looks like an option ("-x", "--x"), the
// usual last branch of an option loop.
void rejectUnknownOption(const std::string& arg);

// Runs `body` for a program with a usage: "--help"/"-h" print the usage (status 0); a UsageError
// prints its reason and the usage (status 2); any other exception is one line (status 1).
int guardedMain(const ProgramUsage& usage, int argc, char** argv, int (*body)(int, char**));

// Whether a window can be shown: an X or Wayland display is named, or Qt is told which platform
// to use (QT_QPA_PLATFORM, e.g. "offscreen").
bool displayAvailable();

// For a window program without a display: prints "NAME: no display ..." and returns 1.
int reportNoDisplay(const char* programName);

} // namespace vantor
