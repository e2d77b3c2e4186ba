// Thin RAII owners of a SQLite connection and prepared statements for the sample generator, with
// every failure turned into vantor::Error naming the statement and the file.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sampledata {

class Statement;

class Database {
public:
    // Creates a new database in file, which must be absent or empty (a FileReplacement's
    // temporary).
    explicit Database(const std::filesystem::path& file);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(std::string_view sql);
    Statement prepare(std::string_view sql);
    sqlite3* handle() const { return m_db; }
    const std::string& file() const { return m_file; }
    [[noreturn]] void fail(std::string_view what) const;

private:
    sqlite3* m_db = nullptr;
    std::string m_file;
};

// A prepared statement bound by position (1-based) and stepped to completion by run().
class Statement {
public:
    Statement(Database& db, sqlite3_stmt* stmt) : m_db(&db), m_stmt(stmt) {}
    ~Statement();
    Statement(Statement&& other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt) { other.m_stmt = nullptr; }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, std::int64_t(value)); }
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Statement& bindNull(int index);
    Statement& bind(int index, std::optional<int> value) { return value ? bind(index, *value) : bindNull(index); }

    // Steps until done, then resets the statement and clears its bindings.
    void run();

private:
    Database* m_db;
    sqlite3_stmt* m_stmt;
};

} // namespace sampledata
