// libFuzzer target over the Jexa7 lexer: any bytes are read as source lines, each line a
// statement read through every token call, so that a read outside a statement's text shows
// under AddressSanitizer.
#include <cstdint>
#include <cstdio>

#include "lex_lines.h"
#include "trevane/j7t.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FILE* sink = std::fopen("/dev/null", "w");
    J7T_ResetCounters();
    jexa7fuzz::lexLines(data, size, sink);
    return 0;
}
