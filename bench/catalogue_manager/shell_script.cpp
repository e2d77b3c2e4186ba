// Writes, for the sqlite3 command-line shell, the statements that `kvoquery lines` runs on the
// large sample (the open, then one section's part lines), so the shell's time for the same work
// can be set beside the program's:
//
//   catalogue_shell_script OUT.sql EXTENSION [CATALOGUE GROUP SECTION YEAR]
//   sqlite3 -bail LARGE.db < OUT.sql > /dev/null
//
// Each execution is recorded with its bound values and the rows the catalogue stepped. In the
// script the values are set as shell parameters and a query is limited to those rows, so the
// shell reads what the program read and no more; statements of other kinds run as they stand.
// EXTENSION is the loadable module that gives the shell the Jet functions and collation the
// statements name (jet_functions_ext).
#include "large_sample.h"

#include "core/catalogue_database.h"

#include "base/program_usage.h"
#include "dao/database.h"
#include "dao/statement_recording.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

constexpr int kEnglish = 2;

struct SectionChoice {
    short catalogue = 1, group = 1, section = 1, year = 1988;
};

// Records the open and the walk of one section's lines as `kvoquery lines` does them (filter on,
// no other filter set).
vantor::dao::StatementRecording recordLines(const SectionChoice& choice)
{
    kvo::CCatalogueDatabase manager;
    std::optional<vantor::dao::StatementRecorder> recorder;
    const bool opened = manager.OpenCatalogue(bench::largeCatalogue().string(), kEnglish, [&](int) {
        sqlite3* handle = manager.GetDatabase() ? manager.GetDatabase()->handle() : nullptr;
        if (!recorder && handle)
            recorder.emplace(handle);
    });
    if (!opened || !recorder)
        throw std::runtime_error("cannot open " + bench::largeCatalogue().string());
    manager.m_filterOn = 1;
    manager.SetYear(choice.year);
    kvo::CKVOTextline line;
    line.m_catalogue = choice.catalogue;
    line.m_group = choice.group;
    line.m_section = choice.section;
    long lines = 0;
    for (bool more = manager.GetFirstLine(&line); more; more = manager.GetNextLine(&line))
        ++lines;
    std::cerr << "section " << choice.catalogue << "/" << choice.group << "/" << choice.section << " year "
              << choice.year << ": " << lines << " lines\n";
    return recorder->take();
}

// The SQL literal of a value, as SQLite's quote() writes it for the value bound as the catalogue
// binds it.
class Quoter {
public:
    Quoter()
    {
        if (sqlite3_open(":memory:", &m_db) != SQLITE_OK ||
            sqlite3_prepare_v2(m_db, "SELECT quote(?1)", -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot prepare quote()");
    }
    ~Quoter()
    {
        sqlite3_finalize(m_stmt);
        sqlite3_close(m_db);
    }
    Quoter(const Quoter&) = delete;
    Quoter& operator=(const Quoter&) = delete;

    std::string operator()(const vantor::dao::Value& value)
    {
        sqlite3_reset(m_stmt);
        vantor::dao::bindValue(m_stmt, 1, value);
        if (sqlite3_step(m_stmt) != SQLITE_ROW)
            throw std::runtime_error("quote() gave no row");
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, 0));
        return text ? text : "NULL";
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

bool isQuery(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    const std::string head = text.substr(i, 6);
    std::string upper;
    for (char c : head)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == "SELECT";
}

std::string withoutTrailingSemicolon(std::string text)
{
    while (!text.empty() && (std::isspace(static_cast<unsigned char>(text.back())) || text.back() == ';'))
        text.pop_back();
    return text;
}

void writeScript(std::ostream& out, const vantor::dao::StatementRecording& recording, const std::string& extension)
{
    Quoter quote;
    out << ".bail on\n.load " << extension << "\n.parameter init\n";
    for (const auto& execution : recording.executions) {
        out << ".parameter clear\n";
        for (std::size_t k = 0; k < execution.values.size(); ++k)
            out << ".parameter set ?" << (k + 1) << " " << quote(execution.values[k]) << "\n";
        const std::string text = withoutTrailingSemicolon(recording.texts[execution.text]);
        if (isQuery(text))
            out << "SELECT * FROM (" << text << ") LIMIT " << std::max(1L, execution.rows) << ";\n";
        else
            out << text << ";\n";
    }
}

short number(const char* text)
{
    return static_cast<short>(std::stoi(text));
}

const vantor::ProgramUsage kUsage{"catalogue_shell_script",
                                  R"(usage: catalogue_shell_script OUT.sql EXTENSION [CATALOGUE GROUP SECTION YEAR]

Writes into OUT.sql, for the sqlite3 shell, the statements that `kvoquery lines` runs on the large
sample (the open, then one section's part lines), so that the shell's time for the same work can be
set beside the program's: sqlite3 -bail LARGE.db < OUT.sql. EXTENSION is the loadable module that
gives the shell the Jet functions (jet_functions_ext).
  -h, --help   print this help
)"};

int run(int argc, char** argv)
{
    if (argc != 3 && argc != 7)
        throw vantor::UsageError("two or six arguments");
    for (int i = 1; i < argc; ++i)
        vantor::rejectUnknownOption(argv[i]);
    SectionChoice choice;
    if (argc == 7)
        choice = {number(argv[3]), number(argv[4]), number(argv[5]), number(argv[6])};
    const auto recording = recordLines(choice);
    std::ofstream out(argv[1], std::ios::binary);
    writeScript(out, recording, argv[2]);
    out.close();
    if (!out)
        throw std::runtime_error(std::string("cannot write ") + argv[1]);
    std::cerr << recording.executions.size() << " executions of " << recording.texts.size() << " statements written to "
              << argv[1] << "\n"
              << "catalogue: " << bench::largeCatalogue().string() << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return vantor::guardedMain(kUsage, argc, argv, run);
}
