// libFuzzer target over the Jexa7 lexer and module reader: any bytes are read as source lines,
// each line a statement read through every token call, and then as a whole module in modes 0
// and 2, and compiled into a QZM module that is reopened when it was kept, so that a read outside a
// statement's text or a module's records shows under AddressSanitizer. The module is written into a fresh folder that is also the search path.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>

#include "lex_lines.h"
#include "read_module.h"
#include "trevane/j7p.h"
#include "trevane/j7t.h"

namespace {

// A fresh folder, removed at exit (kept in a plain buffer, which outlives the exit handlers).
char g_folder[] = "/tmp/jexa7fuzzXXXXXX";

void removeFolder()
{
    std::remove((std::string(g_folder) + "/fuzz.j7").c_str());
    std::remove((std::string(g_folder) + "/fuzz.qzm").c_str());
    rmdir(g_folder);
}

const char* folder()
{
    static const bool made = [] {
        if (mkdtemp(g_folder) == nullptr)
            std::abort();
        setenv("Jexa7Include", g_folder, 1);
        std::atexit(removeFolder);
        return true;
    }();
    (void)made;
    return g_folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FILE* sink = std::fopen("/dev/null", "w");
    J7T_DefaultMessageHandler(nullptr);
    J7T_ResetCounters();
    jexa7fuzz::lexLines(data, size, sink);
    jexa7fuzz::readModule(data, size, folder());
    jexa7fuzz::compileModule(data, size, folder());
    return 0;
}
