// A program's main body, guarded: whatever it lets escape (a vantor::Error for a prefix folder that
// cannot be made, a std::bad_alloc, anything) ends the program with one line on standard error,
// "name: what", and exit status 1, instead of std::terminate's abort.
#pragma once

namespace vantor {

int guardedMain(const char* programName, int argc, char** argv, int (*body)(int, char**));

} // namespace vantor
