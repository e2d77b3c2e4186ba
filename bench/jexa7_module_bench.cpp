// The Jexa7 module reader over a generated 10,000-line module that uses five others: every
// statement read, joined, split into sections and parsed (declarations entered, bodies kept).
// Goal: under 300 ms. The sources are written into a temporary folder, found through
// "Jexa7Include", and removed at the end.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "trevane/j7p.h"
#include "trevane/j7t.h"

namespace {

namespace fs = std::filesystem;

// Number of library modules LIB0 to LIB4; the main module spreads its references over them with i
// % kUsed.
constexpr int kUsed = 5;
constexpr int kLines = 10000;

void write(const fs::path& file, const std::string& text)
{
    // Binary mode keeps each newline as a single byte.
    std::ofstream(file, std::ios::binary) << text;
}

// A used module: constants, an enumeration, a record and function declarations.
std::string usedModule(int n)
{
    // Each library holds constants Ln_0 to Ln_39 with values 0, 3, 6 and so on, then MODEn, RECn
    // and functions Libn_0 to Libn_19.
    std::string m = "MODULE LIB" + std::to_string(n) + "\n";
    for (int i = 0; i < 40; ++i)
        m += "CONST INT L" + std::to_string(n) + "_" + std::to_string(i) + " = " + std::to_string(i * 3) + "\n";
    m += "ENUM MODE" + std::to_string(n) + " = OFF" + std::to_string(n) + " ON" + std::to_string(n) + "\n";
    m += "TYPEDEF RECORD REC" + std::to_string(n) + " ( INT a, VOLTAGE v, TIME t )\n";
    for (int i = 0; i < 20; ++i)
        m += "FUNCTION INT Lib" + std::to_string(n) + "_" + std::to_string(i) + "(INT a, VAR INT b)\n";
    return m + "PRIVATE\n";
}

// The main module: a public part of declarations, then functions until kLines lines.
std::string mainModule()
{
    std::string m = "MODULE BIG\n; generated\nUSES LIB0 LIB1 LIB2 LIB3 LIB4\n";
    // The three header lines are already in m.
    int lines = 3;
    auto line = [&](const std::string& text) {
        m += text + "\n";
        ++lines;
    };
    for (int i = 0; i < 300; ++i)
        line("CONST INT K" + std::to_string(i) + " = L" + std::to_string(i % kUsed) + "_" + std::to_string(i % 40) +
             " + " + std::to_string(i));
    line("CONST VOLTAGE VLOW = 11500mV, VHIGH = 14.8V");
    line("CONST INT TABLE[] = 1, 2, 3, 4, 5, 6, 7, 8");
    for (int i = 0; i < 50; ++i)
        line("TYPEDEF RECORD R" + std::to_string(i) + " ( INT a, REC" + std::to_string(i % kUsed) +
             " inner, CHAR c[8] )");
    int functions = 0;
    for (; functions < 300; ++functions)
        line("FUNCTION INT F" + std::to_string(functions) + "(INT a, VAR INT b, CONST STRING s)");
    line("ASSERT K10 > 0");
    line("PRIVATE");
    for (int i = 0; i < 200; ++i)
        line("VAR INT v" + std::to_string(i) + ", w" + std::to_string(i) + "[K" + std::to_string(i % 300) + "]");
    for (int f = 0; lines < kLines - 8; ++f) {
        std::string name = "F" + std::to_string(f);
        // F0 to F299 keep their declared signature; later functions take no parameters.
        if (f < functions)
            line("FUNCTION INT " + name + "(INT a, VAR INT b, CONST STRING s)");
        else
            line("FUNCTION INT " + name + "()");
        line("VAR INT i, total, buffer[16]");
        line("BEGIN");
        line("  total = 0");
        line("  FOR i FROM 0 TO 15");
        line("    total = total + buffer[i] * " + std::to_string(f % 7));
        line("  RETURN total");
        line("END");
    }
    while (lines < kLines)
        line("; padding");
    return m;
}

class Sources {
public:
    // Writes the libraries and the main module, then sets Jexa7Include only if the folder was
    // made; made() tells the benchmark whether it was.
    Sources()
    {
        std::string pattern = (fs::temp_directory_path() / "jexa7benchXXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        m_folder = pattern;
        for (int n = 0; n < kUsed; ++n)
            write(m_folder / ("lib" + std::to_string(n) + ".j7"), usedModule(n));
        write(m_folder / "big.j7", mainModule());
        setenv("Jexa7Include", m_folder.c_str(), 1);
    }
    ~Sources()
    {
        if (!m_folder.empty())
            fs::remove_all(m_folder);
        // Unset whether or not the folder was made.
        unsetenv("Jexa7Include");
    }
    Sources(const Sources&) = delete;
    Sources& operator=(const Sources&) = delete;
    fs::path main() const { return m_folder / "big.j7"; }
    bool made() const { return !m_folder.empty(); }

private:
    fs::path m_folder;
};

void readTenThousandLines(benchmark::State& state)
{
    Sources sources;
    if (!sources.made()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    J7P_Initialise();
    J7T_DefaultMessageHandler(nullptr);
    int result = 0;
    for (auto _ : state) {
        // A fresh module is read and deleted on every pass, so no state carries between passes.
        J7P_Module* module = nullptr;
        result =
            J7P_ReadModule2(nullptr, sources.main().c_str(), &module, nullptr, 0, J7P_MODE_PARSE, nullptr, nullptr);
        J7P_DelModule(module);
    }
    // Only the last pass's result is checked; its message becomes the skip reason.
    if (result != J7P_SUCCESSFUL)
        state.SkipWithError(J7P_Message(result));
    state.counters["lines"] = kLines;
}
BENCHMARK(readTenThousandLines)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
