// The Jexa7 compiler from source to QZM module: every module of the test corpus (goal: under 1 s
// for all of them), and a generated 10,000-line module of functions with statements of every
// kind (goal: under 50 ms, 200,000 lines a second). Modules are written into a temporary folder
// and removed at the end.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "trevane/j7cg.h"
#include "trevane/j7p.h"
#include "trevane/j7t.h"
#include "trevane/qzm.h"

namespace {

namespace fs = std::filesystem;

// The generated module has exactly this many lines, padding included, and the lines counter
// reported for the benchmark is this value.
constexpr int kLines = 10000;

// Public declarations, statics, then functions with loops, conditions and a SWITCH until kLines.
std::string generatedModule()
{
    std::string m = "MODULE GEN\nCONST INT LIMIT = 100\n";
    // Starts at 2 for the MODULE and CONST lines already in m; the lambda counts every later line
    // it appends.
    int lines = 2;
    auto line = [&](const std::string& text) {
        m += text + "\n";
        ++lines;
    };
    // Declares F0 to F199 publicly; the bodies below reuse these names and then go past them, so
    // functions numbered 200 and up have no public declaration.
    for (int i = 0; i < 200; ++i)
        line("FUNCTION INT F" + std::to_string(i) + "(INT a, INT b)");
    line("PRIVATE");
    line("VAR INT total, table[64]");
    // Each pass adds 22 lines. The header, declarations and statics make 204 lines, so passes
    // start while lines < 9980: 445 functions end at 204 + 22 * 445 = 9994, still under kLines.
    for (int f = 0; lines < kLines - 20; ++f) {
        line("FUNCTION INT F" + std::to_string(f) + "(INT a, INT b)");
        line("VAR INT i, r");
        line("BEGIN");
        line("  r = 0");
        line("  FOR i FROM 0 TO 63");
        line("    IF table[i] > a");
        line("      r = r + table[i]");
        line("    ELSEIF table[i] == b");
        line("      r = r - 1");
        line("    ELSE");
        line("      table[i] = a * b");
        line("  WHILE r > LIMIT");
        line("    r = r / 2");
        line("  SWITCH a");
        line("  CASE 1, 2");
        line("    total = total + r");
        line("  CASE 4");
        line("    RETURN 0");
        line("  DEFAULT");
        line("    total = 0");
        line("  RETURN r");
        line("END");
    }
    // Comment lines fill the rest up to exactly kLines, six of them with the numbers above.
    while (lines < kLines)
        line("; padding");
    return m;
}

// Owns one uniquely named temporary folder; path() stays empty when it could not be made, which
// callers treat as a reason to skip. Copying is deleted so only one object removes the folder.
class Folder {
public:
    Folder()
    {
        std::string pattern = (fs::temp_directory_path() / "jexa7compileXXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX inside the string itself, so pattern holds the real
        // folder name only on success.
        if (mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~Folder()
    {
        // Removes the folder and everything compiled into it.
        if (!m_path.empty())
            fs::remove_all(m_path);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Reads and compiles one module: true when a module file was kept.
bool compile(const fs::path& source, const fs::path& output)
{
    J7P_Module* module = nullptr;
    // Success of the read is judged only by whether a module came back.
    J7P_ReadModule2(nullptr, source.c_str(), &module, nullptr, 0, J7P_MODE_PARSE, nullptr, nullptr);
    if (module == nullptr)
        return false;
    int status = J7CG_GenerateQZMCode(module, 0, output.c_str(), QZM_TOOL_JEXA7, "bench");
    J7P_DelModule(module);
    // Output counts as kept only when generation returns 0 and the flags read after it carry no
    // error flag.
    return status == 0 && (J7CG_LastModuleFlags() & J7CG_FLAG_ERRORS) == 0;
}

void compileCorpus(benchmark::State& state)
{
    Folder out;
    // Only .j7 files directly in the corpus folder are compiled; subfolders are not walked.
    const fs::path corpus = fs::path(VANTOR_SOURCE_DIR) / "trevane/compiler/tests/fixtures/corpus";
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(corpus))
        if (entry.path().extension() == ".j7")
            sources.push_back(entry.path());
    if (out.path().empty() || sources.empty()) {
        state.SkipWithError("no corpus or no temporary folder");
        return;
    }
    // Points Jexa7Include at the corpus while timing; it is unset once the loop ends.
    setenv("Jexa7Include", corpus.c_str(), 1);
    J7CG_Initialise();
    J7T_DefaultMessageHandler(nullptr);
    int kept = 0;
    for (auto _ : state) {
        // Reset on every pass, so the kept counter reports the last pass alone.
        kept = 0;
        for (const fs::path& source : sources)
            kept += compile(source, out.path() / (source.stem().string() + ".qzm")) ? 1 : 0;
    }
    unsetenv("Jexa7Include");
    state.counters["modules"] = double(sources.size());
    state.counters["kept"] = kept;
}
BENCHMARK(compileCorpus)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void compileTenThousandLines(benchmark::State& state)
{
    Folder folder;
    if (folder.path().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    // The source is written once, before timing, so only compilation is measured.
    std::ofstream(folder.path() / "gen.j7", std::ios::binary) << generatedModule();
    J7CG_Initialise();
    J7T_DefaultMessageHandler(nullptr);
    bool kept = false;
    for (auto _ : state)
        kept = compile(folder.path() / "gen.j7", folder.path() / "gen.qzm");
    // Kept reflects only the last pass.
    if (!kept)
        state.SkipWithError("the generated module was not kept");
    state.counters["lines"] = kLines;
}
BENCHMARK(compileTenThousandLines)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
