// RENDEX.EXE /I|/U SYS=<system> SRC=<source folder> TAR=<target folder>
// The installer of one suite program; the arguments are joined with single blanks into the
// command line it parses.
#include "rendex.h"

#include <exception>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    try {
        return rendex::RunRendex(commandLine);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rendex: %s\n", e.what());
        return 1;
    }
}
