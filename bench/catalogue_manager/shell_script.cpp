// Writes, for the sqlite3 command-line shell, the statements a program ran (as statement_trace
// recorded them), as a user of the shell who knows them would write them, so that the shell's time
// for the same work can be set beside the program's:
//
//   catalogue_shell_script TRACE EXTENSION OUT.sql
//   sqlite3 < OUT.sql > ANSWER
//
// Each execution is its text with its values written in, in the order the program ran them, on the
// database the program ran it on (".open" where that changes: the registry, then the catalogue); a
// query that the program left before its end is limited to the rows it stepped, so the shell reads
// what the program read and no more. The query that gave the most rows with the columns LINE_NO and
// PART_NO (the walk of the part lines) prints its rows between the lines "-- lines" and "-- end",
// with a header row, as the answer to set beside the program's. EXTENSION (jet_functions_ext, the
// Jet functions and the NOCASE collation) is loaded only when a statement names one of them: the
// texts are prepared on a connection without them first, and it is loaded into that database's
// connection.
#include "base/program_usage.h"
#include "dao/jet_functions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Execution {
    std::string database;
    std::string text;
    long rows = 0;
};

std::vector<Execution> readTrace(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::vector<Execution> executions;
    long rows = 0;
    std::size_t length = 0;
    while (in >> rows >> length) {
        in.get();
        Execution e{std::string(), std::string(length, '\0'), rows};
        if (!std::getline(in, e.database) || !in.read(e.text.data(), static_cast<std::streamsize>(length)))
            throw std::runtime_error(path + ": a text ends early");
        executions.push_back(std::move(e));
    }
    if (executions.empty())
        throw std::runtime_error(path + ": no statement");
    return executions;
}

// The database, opened read-only for preparing the recorded texts: without the Jet functions, to
// tell whether the shell needs them, and with them, to step each query to its end.
class Connection {
public:
    Connection(const std::string& path, bool jetFunctions)
    {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
        if (jetFunctions)
            vantor::dao::registerJetFunctions(m_db);
    }
    ~Connection() { sqlite3_close(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Null where the text does not prepare.
    sqlite3_stmt* prepare(const std::string& text)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, text.c_str(), static_cast<int>(text.size()), &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return nullptr;
        }
        return stmt;
    }

private:
    sqlite3* m_db = nullptr;
};

bool isQuery(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    std::string head;
    for (char c : text.substr(i, 6))
        head += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return head == "SELECT";
}

std::string withoutTrailingSemicolon(std::string text)
{
    while (!text.empty() && (std::isspace(static_cast<unsigned char>(text.back())) || text.back() == ';'))
        text.pop_back();
    return text;
}

bool hasColumn(sqlite3_stmt* stmt, const std::string& name)
{
    for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        if (const char* n = sqlite3_column_name(stmt, c); n && name == n)
            return true;
    return false;
}

long rowsToEnd(sqlite3_stmt* stmt)
{
    long rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        ++rows;
    return rows;
}

// Returns whether the script loads the extension.
bool writeScript(std::ostream& out, const std::vector<Execution>& executions, const std::string& extension)
{
    // The databases in the order the program first used them, each with whether a statement on it
    // needs the extension.
    std::vector<std::pair<std::string, bool>> databases;
    const auto databaseOf = [&](const Execution& e) -> std::pair<std::string, bool>& {
        for (auto& d : databases)
            if (d.first == e.database)
                return d;
        return databases.emplace_back(e.database, false);
    };
    for (const auto& e : executions) {
        Connection plain(e.database, false);
        sqlite3_stmt* stmt = plain.prepare(e.text);
        databaseOf(e).second = databaseOf(e).second || !stmt;
        sqlite3_finalize(stmt);
    }
    std::vector<bool> limited(executions.size(), false);
    std::size_t answer = executions.size();
    for (std::size_t i = 0; i < executions.size(); ++i) {
        if (!isQuery(executions[i].text))
            continue;
        Connection connection(executions[i].database, true);
        sqlite3_stmt* stmt = connection.prepare(executions[i].text);
        if (!stmt)
            throw std::runtime_error("cannot prepare " + executions[i].text);
        limited[i] = executions[i].rows < rowsToEnd(stmt);
        if (hasColumn(stmt, "LINE_NO") && hasColumn(stmt, "PART_NO") &&
            (answer == executions.size() || executions[i].rows > executions[answer].rows))
            answer = i;
        sqlite3_finalize(stmt);
    }
    if (answer == executions.size())
        throw std::runtime_error("no query of part lines among the statements");
    out << ".bail on\n.mode tabs\n";
    bool loads = false;
    std::string current;
    for (std::size_t i = 0; i < executions.size(); ++i) {
        if (executions[i].database != current) {
            current = executions[i].database;
            out << ".open '" << current << "'\n";
            if (databaseOf(executions[i]).second) {
                out << ".load " << extension << "\n";
                loads = true;
            }
        }
        const std::string text = withoutTrailingSemicolon(executions[i].text);
        if (i == answer)
            out << ".print -- lines\n.headers on\n";
        if (limited[i])
            out << "SELECT * FROM (" << text << ") LIMIT " << std::max(1L, executions[i].rows) << ";\n";
        else
            out << text << ";\n";
        if (i == answer)
            out << ".headers off\n.print -- end\n";
    }
    return loads;
}

const vantor::ProgramUsage kUsage{"catalogue_shell_script",
                                  R"(usage: catalogue_shell_script TRACE EXTENSION OUT.sql

Writes into OUT.sql, for the sqlite3 shell, the statements that a program ran as statement_trace
recorded them into TRACE, on the databases it ran them on, with their values written in, so that
the shell's time for the same work can be set beside the program's: sqlite3 < OUT.sql. EXTENSION is the
loadable module that gives the shell the Jet functions (jet_functions_ext), loaded only when a
statement names one.
  -h, --help   print this help
)"};

int run(int argc, char** argv)
{
    if (argc != 4)
        throw vantor::UsageError("three arguments");
    for (int i = 1; i < argc; ++i)
        vantor::rejectUnknownOption(argv[i]);
    const auto executions = readTrace(argv[1]);
    std::ofstream out(argv[3], std::ios::binary);
    const bool loads = writeScript(out, executions, argv[2]);
    out.close();
    if (!out)
        throw std::runtime_error(std::string("cannot write ") + argv[3]);
    std::cerr << executions.size() << " executions written to " << argv[3] << (loads ? ", with" : ", without")
              << " the extension\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return vantor::guardedMain(kUsage, argc, argv, run);
}
