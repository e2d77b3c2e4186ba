/*
 * Runs a program's body so that each outcome has its own output and status: 0 for a help request,
 * 2 for a UsageError, and 1 for anything else through the name-based guardedMain. The help check
 * runs before the body. usageCheckedBody turns a UsageError from the stored body into the usage
 * report.
 */
#include "base/program_usage.h"

#include "base/guarded_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vantor {

namespace {

bool envSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// guardedMain's body takes no context, so the usage for the UsageError branch is kept here for the
// one program this process runs.
const ProgramUsage* g_usage = nullptr;
int (*g_body)(int, char**) = nullptr;

int usageCheckedBody(int argc, char** argv)
{
    try {
        return g_body(argc, argv);
    } catch (const UsageError& e) {
        return reportUsageError(*g_usage, e.what());
    }
}

} // namespace

bool isHelpOption(const char* arg)
{
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

bool asksForHelp(int argc, char** argv)
{
    if (argc > 1 && isHelpOption(argv[1]))
        return true;
    // From the second argument on, only "--help" counts, and only until a "--"; "-h" counts only
    // at argv[1]. For example, {prog, add, -h} returns false and runs the body.
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], "--help") == 0)
            return true;
    }
    return false;
}

int reportUsageError(const ProgramUsage& usage, const std::string& why)
{
    // Standard output is flushed first so that the message on standard error comes after whatever
    // the program already printed.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n%s", usage.name, why.c_str(), usage.text);
    return 2;
}

void rejectUnknownOption(const std::string& arg)
{
    // A lone "-" is not rejected, because the size must exceed 1.
    if (arg.size() > 1 && arg[0] == '-')
        throw UsageError("unknown option " + arg);
}

int guardedMain(const ProgramUsage& usage, int argc, char** argv, int (*body)(int, char**))
{
    if (asksForHelp(argc, argv)) {
        std::fputs(usage.text, stdout);
        return 0;
    }
    g_usage = &usage;
    g_body = body;
    return guardedMain(usage.name, argc, argv, usageCheckedBody);
}

bool displayAvailable()
{
    return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY") || envSet("QT_QPA_PLATFORM");
}

int reportNoDisplay(const char* programName)
{
    std::fprintf(stderr,
                 "%s: no display to show windows on (set DISPLAY or WAYLAND_DISPLAY, or "
                 "QT_QPA_PLATFORM=offscreen)\n",
                 programName);
    return 1;
}

} // namespace vantor
