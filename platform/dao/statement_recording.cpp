// Statement recording through SQLite's trace hook, and its replay.
#include "dao/statement_recording.h"

#include "dao/database.h"

#include <sqlite3.h>

#include <cctype>
#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace vantor::dao {

namespace {

// Lets unique_ptr free the text of sqlite3_expanded_sql with sqlite3_free, the allocator that text
// comes from.
struct ExpandedFree {
    void operator()(char* p) const { sqlite3_free(p); }
};

// The length of a quoted run ('...', "...", `...` or [...]) at `at`, or 0 when none starts there.
std::size_t quotedLength(std::string_view s, std::size_t at)
{
    // A doubled closing quote is part of the run, except for brackets. An unterminated run takes
    // the rest of the text. Example: 'it''s' at 0 gives 7.
    const char c = s[at];
    if (c != '\'' && c != '"' && c != '`' && c != '[')
        return 0;
    const char close = c == '[' ? ']' : c;
    std::size_t i = at + 1;
    while (i < s.size()) {
        if (s[i] == close) {
            if (close != ']' && i + 1 < s.size() && s[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1 - at;
        }
        ++i;
    }
    return s.size() - at;
}

// The literal SQLite wrote for a bound value at `at` of an expanded text; `at` moves past it.
Value readLiteral(std::string_view s, std::size_t& at)
{
    if (s.substr(at, 4) == "NULL") {
        at += 4;
        return Value();
    }
    // Reads quoted text or an x'..' blob, where a doubled quote inside stands for one quote.
    if (s[at] == '\'' || ((s[at] == 'x' || s[at] == 'X') && at + 1 < s.size() && s[at + 1] == '\'')) {
        const bool blob = s[at] != '\'';
        std::size_t i = at + (blob ? 2 : 1);
        std::string text;
        for (; i < s.size(); ++i) {
            if (s[i] == '\'') {
                if (i + 1 < s.size() && s[i + 1] == '\'') {
                    text.push_back('\'');
                    ++i;
                    continue;
                }
                break;
            }
            text.push_back(s[i]);
        }
        if (i >= s.size())
            throw std::runtime_error("unterminated literal in expanded statement");
        at = i + 1;
        if (blob) {
            std::string bytes;
            // Hex digits are taken in pairs, so an odd last digit is dropped.
            for (std::size_t k = 0; k + 1 < text.size(); k += 2)
                bytes.push_back(static_cast<char>(std::stoi(text.substr(k, 2), nullptr, 16)));
            return Value(std::move(bytes));
        }
        return Value(std::move(text));
    }
    std::size_t i = at;
    bool real = false;
    while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '-' || s[i] == '+' ||
                            s[i] == '.' || s[i] == 'e' || s[i] == 'E' || s[i] == 'I' || s[i] == 'n' || s[i] == 'f')) {
        // Any character other than a digit or a leading minus marks the number as real. So -42 is
        // read as an integer, and 1.5 and 1e3 as reals.
        real = real || (!std::isdigit(static_cast<unsigned char>(s[i])) && !(i == at && s[i] == '-'));
        ++i;
    }
    if (i == at)
        throw std::runtime_error("no literal where a parameter stood in expanded statement");
    const std::string number(s.substr(at, i - at));
    at = i;
    if (!real)
        return Value(static_cast<std::int64_t>(std::stoll(number)));
    return Value(std::stod(number));
}

} // namespace

std::vector<Value> boundValues(sqlite3_stmt* stmt)
{
    std::vector<Value> values(static_cast<std::size_t>(sqlite3_bind_parameter_count(stmt)));
    // With no parameters there is nothing to read, and the expanded text is never built.
    if (values.empty())
        return values;
    const char* text = sqlite3_sql(stmt);
    std::unique_ptr<char, ExpandedFree> expanded(sqlite3_expanded_sql(stmt));
    if (!text || !expanded)
        throw std::runtime_error("no statement text");
    const std::string_view sql(text), out(expanded.get());
    std::size_t i = 0, j = 0;
    // Walks the statement text with i and the expanded text with j side by side. The two texts may
    // differ only where a parameter stood.
    while (i < sql.size()) {
        // Quoted runs must match unchanged, so a ? inside a string literal is not taken for a
        // parameter.
        if (const std::size_t n = quotedLength(sql, i)) {
            if (out.substr(j, n) != sql.substr(i, n))
                throw std::runtime_error("expanded statement differs from its text");
            i += n;
            j += n;
            continue;
        }
        const char c = sql[i];
        if (c == '?' || c == ':' || c == '@' || c == '$') {
            std::size_t end = i + 1;
            // A parameter's name runs through letters, digits and underscores, so ?3, :id, @id and
            // $id each end at the first other character.
            while (end < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_'))
                ++end;
            const std::string name(sql.substr(i, end - i));
            const int index = sqlite3_bind_parameter_index(stmt, name.c_str());
            // The literal is read even when no index is found, so j keeps pace with i. A name used
            // twice writes the same slot again.
            const Value value = readLiteral(out, j);
            if (index >= 1)
                values[static_cast<std::size_t>(index - 1)] = value;
            i = end;
            continue;
        }
        // Outside quotes and parameters, every character must match one for one.
        if (j >= out.size() || out[j] != c)
            throw std::runtime_error("expanded statement differs from its text");
        ++i;
        ++j;
    }
    return values;
}

StatementRecorder::StatementRecorder(sqlite3* db) : m_db(db)
{
    // Passing this as the context is how the static onTrace reaches the recorder.
    sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, &StatementRecorder::onTrace, this);
}

StatementRecorder::~StatementRecorder()
{
    // Clearing the hook before the recorder is destroyed keeps SQLite from calling onTrace on a
    // dead object.
    sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
}

StatementRecording StatementRecorder::take()
{
    // Returns a copy, so m_recording keeps growing.
    return m_recording;
}

int StatementRecorder::onTrace(unsigned type, void* self, void* p, void* x)
{
    auto* recorder = static_cast<StatementRecorder*>(self);
    auto* stmt = static_cast<sqlite3_stmt*>(p);
    if (type == SQLITE_TRACE_STMT) {
        const char* text = static_cast<const char*>(x);
        if (!(text && text[0] == '-' && text[1] == '-')) // not a trigger's part
            recorder->started(stmt);
    } else if (type == SQLITE_TRACE_ROW) {
        // The row goes to the execution its statement last started. Rows of a statement with no
        // recorded start are not counted.
        for (auto it = recorder->m_current.rbegin(); it != recorder->m_current.rend(); ++it)
            if (it->first == stmt) {
                ++recorder->m_recording.executions[it->second].rows;
                break;
            }
    }
    return 0;
}

void StatementRecorder::started(sqlite3_stmt* stmt)
{
    const char* sql = sqlite3_sql(stmt);
    const std::string text = sql ? sql : "";
    std::size_t index = 0;
    // Texts are matched by linear search, so each distinct text is kept once and executions refer
    // to it by index.
    while (index < m_recording.texts.size() && m_recording.texts[index] != text)
        ++index;
    if (index == m_recording.texts.size())
        m_recording.texts.push_back(text);
    RecordedExecution execution;
    execution.text = index;
    try {
        execution.values = boundValues(stmt);
    } catch (const std::exception&) {
        execution.values.clear(); // replayed with NULLs; a trace callback cannot throw
    }
    m_recording.executions.push_back(std::move(execution));
    const std::size_t at = m_recording.executions.size() - 1;
    // There is one entry per statement. Running the statement again points its entry at the new
    // execution, so later rows count there.
    for (auto& current : m_current)
        if (current.first == stmt) {
            current.second = at;
            return;
        }
    m_current.emplace_back(stmt, at);
}

ReplayCounts replayRecording(sqlite3* db, const StatementRecording& recording)
{
    ReplayCounts counts;
    // Statements are prepared lazily, one slot per distinct text. The finalizer releases them even
    // when a prepare throws, and slots never prepared stay null.
    std::vector<sqlite3_stmt*> prepared(recording.texts.size(), nullptr);
    struct Finalizer {
        std::vector<sqlite3_stmt*>& stmts;
        ~Finalizer()
        {
            for (auto* s : stmts)
                sqlite3_finalize(s);
        }
    } finalizer{prepared};
    for (const RecordedExecution& execution : recording.executions) {
        sqlite3_stmt*& stmt = prepared.at(execution.text);
        if (!stmt) {
            const std::string& text = recording.texts[execution.text];
            if (sqlite3_prepare_v2(db, text.c_str(), static_cast<int>(text.size()), &stmt, nullptr) != SQLITE_OK)
                throw std::runtime_error(std::string("cannot prepare: ") + sqlite3_errmsg(db) + " in " + text);
            ++counts.prepares;
        } else {
            // Resetting and clearing the bindings leaves every parameter absent from this
            // execution's values as NULL. This includes executions recorded with no values.
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
        for (std::size_t k = 0; k < execution.values.size(); ++k)
            bindValue(stmt, static_cast<int>(k + 1), execution.values[k]);
        ++counts.executions;
        const int columns = sqlite3_column_count(stmt);
        long stepped = 0;
        // The do-while steps at least once, so a statement recorded with no rows still runs. It
        // stops at the recorded count, without the step that would report done, or at the first
        // result that is not a row. Example: rows 3 steps three times.
        do {
            if (sqlite3_step(stmt) != SQLITE_ROW)
                break;
            ++stepped;
            // Each column read as what it holds, as a program that knows its columns would.
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                // Integers and floats add 1 when nonzero. Text and blobs add their byte count,
                // plus 1 when the blob pointer is non-null.
                case SQLITE_INTEGER: counts.bytes += sqlite3_column_int64(stmt, c) != 0; break;
                case SQLITE_FLOAT: counts.bytes += sqlite3_column_double(stmt, c) != 0.0; break;
                case SQLITE_NULL: break;
                default:
                    counts.bytes += (sqlite3_column_blob(stmt, c) != nullptr) + sqlite3_column_bytes(stmt, c);
                    break;
                }
            }
        } while (stepped < execution.rows);
        counts.rows += stepped;
    }
    return counts;
}

} // namespace vantor::dao
