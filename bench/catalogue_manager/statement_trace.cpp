// A preloaded module that records the statements a program runs on its SQLite connections, as
// SQLite itself reports them (sqlite3_trace_v2), without a change to the program:
//
//   LD_PRELOAD=statement_trace.so VANTOR_STATEMENT_TRACE=OUT PROGRAM ...
//
// It stands in front of sqlite3_open_v2, so each connection the program opens is traced from its
// first statement. At the end of the process OUT holds each execution in the order they started,
// as "ROWS LENGTH" on a line, the database file on the next, then LENGTH bytes of its text with the
// bound values written in (sqlite3_expanded_sql), then a newline; ROWS is how many rows the program
// stepped. The statements
// that a trigger runs are its own statement's work and are not listed.
#include <sqlite3.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Execution {
    std::string database;
    std::string text;
    long rows = 0;
};

struct Trace {
    std::vector<Execution> executions;
    std::vector<std::pair<sqlite3_stmt*, std::size_t>> current; // statement -> its running execution

    ~Trace()
    {
        const char* path = std::getenv("VANTOR_STATEMENT_TRACE");
        if (!path)
            return;
        if (FILE* out = std::fopen(path, "wb")) {
            for (const auto& e : executions) {
                std::fprintf(out, "%ld %zu\n%s\n", e.rows, e.text.size(), e.database.c_str());
                std::fwrite(e.text.data(), 1, e.text.size(), out);
                std::fputc('\n', out);
            }
            std::fclose(out);
        }
    }
};

Trace& trace()
{
    static Trace t;
    return t;
}

int onTrace(unsigned type, void*, void* p, void* x)
{
    auto* stmt = static_cast<sqlite3_stmt*>(p);
    Trace& t = trace();
    if (type == SQLITE_TRACE_STMT) {
        const char* text = static_cast<const char*>(x);
        if (text && text[0] == '-' && text[1] == '-')
            return 0; // a trigger's statement
        char* expanded = sqlite3_expanded_sql(stmt);
        const char* database = sqlite3_db_filename(sqlite3_db_handle(stmt), "main");
        t.executions.push_back({database ? database : "", expanded ? expanded : (text ? text : ""), 0});
        sqlite3_free(expanded);
        const std::size_t at = t.executions.size() - 1;
        for (auto& c : t.current)
            if (c.first == stmt) {
                c.second = at;
                return 0;
            }
        t.current.emplace_back(stmt, at);
    } else if (type == SQLITE_TRACE_ROW) {
        for (auto& c : t.current)
            if (c.first == stmt) {
                ++t.executions[c.second].rows;
                break;
            }
    }
    return 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int sqlite3_open_v2(const char* path, sqlite3** db, int flags,
                                                                      const char* vfs)
{
    using Open = int (*)(const char*, sqlite3**, int, const char*);
    static const auto real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "sqlite3_open_v2"));
    const int rc = real(path, db, flags, vfs);
    if (rc == SQLITE_OK && db && *db)
        sqlite3_trace_v2(*db, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, onTrace, nullptr);
    return rc;
}
