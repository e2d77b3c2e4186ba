// Jet functions for SQLite. The like function keeps its compiled pattern as auxiliary data of the
// pattern argument, so a statement compiles each pattern once, not once per row.
#include "dao/jet_functions.h"

#include "dao/dao_exception.h"
#include "dao/jet_like.h"

#include "base/text.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantor::dao {

namespace {

std::string_view textOf(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

void resultText(sqlite3_context* ctx, const std::string& text)
{
    sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

struct CachedPattern {
    std::optional<char32_t> escape;
    JetLikePattern pattern;
};

void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL ||
        (argc == 3 && sqlite3_value_type(argv[2]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::optional<char32_t> escape;
    if (argc == 3) {
        std::vector<char32_t> cs;
        decodeUtf8Lenient(textOf(argv[2]), cs);
        if (cs.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = cs[0];
    }
    auto* cached = static_cast<CachedPattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!cached || cached->escape != escape) {
        try {
            auto fresh =
                std::make_unique<CachedPattern>(CachedPattern{escape, JetLikePattern(textOf(argv[0]), escape)});
            const bool matched = fresh->pattern.matches(textOf(argv[1]));
            // SQLite owns the pattern from here on; it frees it at once when the argument is not
            // constant for the statement.
            sqlite3_set_auxdata(ctx, 0, fresh.release(), [](void* p) { delete static_cast<CachedPattern*>(p); });
            sqlite3_result_int(ctx, matched ? 1 : 0);
            return;
        } catch (const CDaoException& e) {
            sqlite3_result_error(ctx, e.m_pErrorInfo->m_strDescription.c_str(), -1);
            return;
        } catch (const std::bad_alloc&) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
    }
    sqlite3_result_int(ctx, cached->pattern.matches(textOf(argv[1])) ? 1 : 0);
}

// jet_like_low(pattern [, escape]) and jet_like_high(pattern [, escape]): the NOCASE index range
// that holds every text the pattern matches (JetLikePattern::nocaseRange), so that
// "col >= jet_like_low(?1) AND col < jet_like_high(?1)" beside "col Like ?1" lets an index serve a
// bound pattern. Without a literal beginning the range is every text: '' up to an empty blob,
// which sorts after all text. A malformed pattern gets the same, so that the like function still
// meets it and reports it.
template <bool High>
void likeBoundFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || (argc == 2 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::optional<JetLikePattern::NocaseRange> range;
    try {
        std::optional<char32_t> escape;
        std::vector<char32_t> cs;
        if (argc == 2)
            decodeUtf8Lenient(textOf(argv[1]), cs);
        if (argc == 2 && cs.size() == 1)
            escape = cs[0];
        if (argc == 1 || escape)
            range = JetLikePattern(textOf(argv[0]), escape).nocaseRange();
    } catch (const CDaoException&) {
        range.reset();
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (!range) {
        if (High)
            sqlite3_result_zeroblob(ctx, 0);
        else
            sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
        return;
    }
    resultText(ctx, High ? range->high : range->low);
}

// Jet Int: the largest whole number not above the value.
void intFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    switch (sqlite3_value_numeric_type(argv[0])) {
    case SQLITE_NULL: sqlite3_result_null(ctx); return;
    case SQLITE_INTEGER: sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0])); return;
    case SQLITE_FLOAT: {
        const double d = std::floor(sqlite3_value_double(argv[0]));
        if (d >= -9.2e18 && d <= 9.2e18)
            sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(d));
        else
            sqlite3_result_double(ctx, d);
        return;
    }
    default: sqlite3_result_error(ctx, "Data type mismatch in criteria expression (Int)", -1); return;
    }
}

bool truthy(sqlite3_value* v)
{
    switch (sqlite3_value_numeric_type(v)) {
    case SQLITE_NULL: return false;
    case SQLITE_INTEGER: return sqlite3_value_int64(v) != 0;
    case SQLITE_FLOAT: return sqlite3_value_double(v) != 0.0;
    default: return false;
    }
}

void iifFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_result_value(ctx, truthy(argv[0]) ? argv[1] : argv[2]);
}

void nzFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL)
        sqlite3_result_value(ctx, argv[0]);
    else if (argc == 2)
        sqlite3_result_value(ctx, argv[1]);
    else
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
}

// Characters [from, from + count) of the value's text, counted in code points.
void substring(sqlite3_context* ctx, sqlite3_value* value, long long from, long long count)
{
    std::vector<char32_t> cs;
    decodeUtf8Lenient(textOf(value), cs);
    const auto n = static_cast<long long>(cs.size());
    from = std::max(0LL, std::min(from, n));
    count = std::max(0LL, std::min(count, n - from));
    std::string out;
    for (long long i = from; i < from + count; ++i)
        appendUtf8(out, cs[static_cast<std::size_t>(i)]);
    resultText(ctx, out);
}

bool nullArgument(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return true;
        }
    return false;
}

void leftFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (nullArgument(ctx, argc, argv))
        return;
    substring(ctx, argv[0], 0, sqlite3_value_int64(argv[1]));
}

void rightFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (nullArgument(ctx, argc, argv))
        return;
    std::vector<char32_t> cs;
    decodeUtf8Lenient(textOf(argv[0]), cs);
    const long long count = sqlite3_value_int64(argv[1]);
    substring(ctx, argv[0], static_cast<long long>(cs.size()) - std::max(0LL, count), count);
}

void midFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (nullArgument(ctx, argc, argv))
        return;
    const long long start = sqlite3_value_int64(argv[1]);
    if (start < 1) {
        sqlite3_result_error(ctx, "Invalid procedure call (Mid start below 1)", -1);
        return;
    }
    substring(ctx, argv[0], start - 1, argc == 3 ? sqlite3_value_int64(argv[2]) : (1LL << 40));
}

template <char32_t (*Map)(char32_t)>
void mapCaseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (nullArgument(ctx, argc, argv))
        return;
    std::vector<char32_t> cs;
    decodeUtf8Lenient(textOf(argv[0]), cs);
    std::string out;
    out.reserve(cs.size());
    for (char32_t c : cs)
        appendUtf8(out, Map(c));
    resultText(ctx, out);
}

char32_t lowerCase(char32_t c)
{
    return c == 0x3C2 ? c : foldCase(c); // LCase keeps a final sigma
}

void lenFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (nullArgument(ctx, argc, argv))
        return;
    std::vector<char32_t> cs;
    decodeUtf8Lenient(textOf(argv[0]), cs);
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(cs.size()));
}

// Jet Val: the number at the start of the text, blanks ignored; 0 when there is none.
void valFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (nullArgument(ctx, argc, argv))
        return;
    std::string s;
    for (char c : textOf(argv[0]))
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            s.push_back(c);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    const std::size_t digitsStart = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
        ++i;
    bool whole = true;
    if (i < s.size() && s[i] == '.') {
        whole = false;
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i;
    }
    if (i == digitsStart || (i == digitsStart + 1 && !whole)) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
                ++j;
            s[i] = 'e';
            i = j;
            whole = false;
        }
    }
    const std::string number = s.substr(0, i);
    if (whole && number.size() < 18)
        sqlite3_result_int64(ctx, std::stoll(number));
    else
        sqlite3_result_double(ctx, std::strtod(number.c_str(), nullptr));
}

// NOCASE as SQLite defines it (ASCII letters fold, then the shorter text sorts first), except
// that it compares every byte: SQLite's own stops at a NUL, so "a\0b" = "a\0c" there. Orders
// NUL-free text exactly as the built-in one does, so indexes made with it stay valid.
int nocaseCompare(void*, int n1, const void* a, int n2, const void* b)
{
    const auto* p = static_cast<const unsigned char*>(a);
    const auto* q = static_cast<const unsigned char*>(b);
    const int n = std::min(n1, n2);
    for (int i = 0; i < n; ++i) {
        if (p[i] == q[i])
            continue; // most bytes compared on an index seek are equal
        const int ca = (p[i] >= 'A' && p[i] <= 'Z') ? p[i] + 32 : p[i];
        const int cb = (q[i] >= 'A' && q[i] <= 'Z') ? q[i] + 32 : q[i];
        if (ca != cb)
            return ca - cb;
    }
    return n1 - n2;
}

} // namespace

void registerJetFunctions(sqlite3* db)
{
    struct Function {
        const char* name;
        int args;
        void (*impl)(sqlite3_context*, int, sqlite3_value**);
    };
    static const Function functions[] = {
        {"like", 2, likeFunction},
        {"like", 3, likeFunction},
        {"jet_like_low", 1, likeBoundFunction<false>},
        {"jet_like_low", 2, likeBoundFunction<false>},
        {"jet_like_high", 1, likeBoundFunction<true>},
        {"jet_like_high", 2, likeBoundFunction<true>},
        {"int", 1, intFunction},
        {"iif", 3, iifFunction},
        {"nz", 1, nzFunction},
        {"nz", 2, nzFunction},
        {"jet_left", 2, leftFunction},
        {"jet_right", 2, rightFunction},
        {"mid", 2, midFunction},
        {"mid", 3, midFunction},
        {"ucase", 1, mapCaseFunction<upperCase>},
        {"lcase", 1, mapCaseFunction<lowerCase>},
        {"len", 1, lenFunction},
        {"val", 1, valFunction},
    };
    for (const auto& f : functions) {
        const int rc =
            sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                       nullptr, f.impl, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throwDaoError(kDaoReservedError, "DAO.Database",
                          std::string("cannot register function ") + f.name + ": " + sqlite3_errstr(rc), {});
    }
    const int rc = sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, nocaseCompare, nullptr);
    if (rc != SQLITE_OK)
        throwDaoError(kDaoReservedError, "DAO.Database",
                      std::string("cannot register collation NOCASE: ") + sqlite3_errstr(rc), {});
}

} // namespace vantor::dao
