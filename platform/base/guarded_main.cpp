/*
 * Runs a program body under a catch-all, so that an escaping exception becomes one "name: what"
 * line on standard error and exit status 1.
 */
#include "base/guarded_main.h"

#include <cstdio>
#include <exception>

namespace vantor {

int guardedMain(const char* programName, int argc, char** argv, int (*body)(int, char**))
{
    try {
        return body(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", programName, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unexpected failure\n", programName);
    }
    std::fflush(stdout);
    return 1;
}

} // namespace vantor
