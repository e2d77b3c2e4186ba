// Jet LIKE patterns, the escape for user text, and the Jet functions as SQL sees them.
#include "dao/jet_like.h"

#include "dao/dao.h"
#include "dao/jet_functions.h"
#include "dao_test_util.h"
#include "testing/test_prefix.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantor::dao {
namespace {

using testing::daoErrorOf;

struct LikeCase {
    std::string pattern;
    std::string text;
    bool matches;
};

TEST(JetLike, WildcardsSetsAndCase)
{
    const LikeCase cases[] = {
        {"abc", "abc", true},
        {"abc", "ABC", true},
        {"abc", "abcd", false},
        {"a*", "a", true},
        {"a*", "abc", true},
        {"a*", "ba", false},
        {"*c", "abc", true},
        {"*b*", "abc", true},
        {"a*c", "abxbc", true},
        {"a*c", "abcb", false},
        {"a**c", "ac", true},
        {"*a*a*", "banana", true},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a?c",
         "a\xC3\xA4"
         "c",
         true},
        {"#", "7", true},
        {"#", "x", false},
        {"1#3", "123", true},
        {"##*", "9746686", true},
        {"974668*", "974668", true},
        {"974668#*", "974668", false},
        {"[a-c]x", "bx", true},
        {"[a-c]x", "dx", false},
        {"[a-c]x", "Bx", true},
        {"[xyz]", "Y", true},
        {"[a-]", "-", true},
        {"ab[]c", "abc", true},
        {"[!a]b", "ab", false},
        {"[!a]b", "cb", true},
        {"[!a-c]", "d", true},
        {"[!a-c]", "B", false},
        // Escaped wildcards stand for themselves.
        {"[*]", "*", true},
        {"[*]", "a", false},
        {"a[?]", "a?", true},
        {"a[?]", "ab", false},
        {"[#]", "#", true},
        {"[#]", "1", false},
        {"[[]x", "[x", true},
        {"a]", "a]", true},
        // SQL wildcards are ordinary characters in Jet.
        {"%", "%", true},
        {"%", "abc", false},
        {"a_c", "abc", false},
        {"a_c", "a_c", true},
        // Empty pattern and empty text.
        {"", "", true},
        {"", "a", false},
        {"*", "", true},
        {"?", "", false},
        // Letters beyond ASCII fold too (simple one-to-one folding: "ß" is not "SS").
        {"\xC3\xA4*", "\xC3\x84pfel", true}, // ä* / Äpfel
        {"\xC3\x96L", "\xC3\xB6l", true},    // ÖL / öl
        {"\xC5\x81*",
         "\xC5\x82\xC3\xB3"
         "d\xC5\xBA",
         true},                                                         // Ł* / łódź
        {"\xD0\x9F\xD0\xA0\xD0\x98", "\xD0\xBF\xD1\x80\xD0\xB8", true}, // ПРИ / при
        {"\xCE\xA9", "\xCF\x89", true},                                 // Ω / ω
        {"[\xC3\xA4-\xC3\xB6]", "\xC3\x96", true},                      // [ä-ö] / Ö
        {"stra\xC3\x9F"
         "e",
         "STRASSE", false},
        // Bytes that are not UTF-8 read as Windows-1252 letters.
        {"\xC3\xA4", "\xE4", true},
        // Text is compared whole, embedded NULs included.
        {"a*", std::string("a\0b", 3), true},
        {"a", std::string("a\0", 2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("pattern \"" + c.pattern + "\" text \"" + c.text + "\"");
        EXPECT_EQ(JetLikePattern(c.pattern).matches(c.text), c.matches);
    }
}

// "*text*" patterns of ASCII literals take a byte search of their own; it must agree with the
// general rules, beyond ASCII and with escaped characters too.
TEST(JetLike, ContainsPatternsMatchAnywhereInEitherCase)
{
    const LikeCase cases[] = {
        {"*brake*", "Brake disc", true},
        {"*brake*", "Front BRAKE", true},
        {"*brake*", "brak", false},
        {"*brake*", "", false},
        {"*disc*", "Brake disc", true},
        {"*brake*", "b r a k e", false},
        {"*aab*", "aaab", true},
        {"*abab*", "abaabab", true},
        {"*abc*", "ab", false},
        {"*c*", "abc", true},
        {"*BREMSE*", "Bremsscheibe f\xC3\xBCr Bremse", true}, // text beyond ASCII
        {"*bremse*",
         "\xC3\x84"
         "BREMSE",
         true},
        {"*fur*", "f\xC3\xBCr", false},
        {"*ab*",
         "\xFF"
         "AB",
         true}, // not UTF-8
        {"*a*", std::string("\0a", 2), true},
        {"*[#]1*", "Seal #1", true},
        {"*[#]1*", "Seal 11", false},
        {"*[[]kit*", "Seal [kit]", true},
        {"*[[]kit*", "Seal kit", false},
        {"*[*]*", "a*b", true},
        {"*[*]*", "ab", false},
        {"*50%*", "50% off", true},
        {"*_*", "a_b", true},
        {"*_*", "ab", false},
        // "İ" (U+0130) folds to "i": a needle with "i" matches it, one without never does.
        {"*li*", "x L\xC4\xB0 x", true},
        {"*oil*", "O\xC4\xB0L", true},
        {"*lx*", "L\xC4\xB0x", false},
        {"*filter*",
         "\xC3\x96"
         "lfilter",
         true},
        {"*filter*", "Oil FILTER", true},
        {"*filter*", "filte", false},
        // Not this form: the general matcher decides.
        {"*b?ake*", "Brake", true},
        {"*\xC3\xA4*", "\xC3\x84pfel", true},
        {"*a*b*", "xaxbx", true},
        {"*[ab]*", "xbx", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("pattern \"" + c.pattern + "\" text \"" + c.text + "\"");
        EXPECT_EQ(JetLikePattern(c.pattern).matches(c.text), c.matches);
    }
}

TEST(JetLike, MalformedPatternsAreErrors)
{
    for (const char* pattern : {"[abc", "a[", "[c-a]", "[!"}) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(daoErrorOf([&] { JetLikePattern p(pattern); }), 3075);
    }
}

TEST(JetLike, EscapedUserTextMatchesOnlyItself)
{
    EXPECT_EQ(escapeJetLike("a*b?c#d[e]f%_"), "a[*]b[?]c[#]d[[]e]f%_");
    const std::string texts[] = {"*", "?", "#", "[", "[*]", "12*", "a?c", "[!a]", "50%", "x_y", "it's"};
    const std::string others[] = {"", "x", "12", "123", "abc", "a", "!", "50", "xzy", "its", "**"};
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        const JetLikePattern exact(escapeJetLike(text));
        EXPECT_TRUE(exact.matches(text));
        for (const auto& other : others)
            EXPECT_FALSE(exact.matches(other)) << other;
        // The caller adds the wildcard: a prefix search keeps the user's characters literal.
        const JetLikePattern prefix(escapeJetLike(text) + "*");
        EXPECT_TRUE(prefix.matches(text + "tail"));
        EXPECT_FALSE(prefix.matches("x" + text));
    }
}

TEST(JetLike, NocaseRangeCoversTheLiteralBeginningOnly)
{
    struct Case {
        std::string pattern;
        std::optional<char32_t> escape;
        bool bounded;
        std::string low, high;
    };
    const Case cases[] = {
        {"9746*", {}, true, "9746", "9747"},
        {"AbC*", {}, true, "abc", "abd"}, // folded: NOCASE reads either case alike
        {"abz*", {}, true, "abz", "ab{"},
        {"ab#c", {}, true, "ab", "ac"}, // a digit wildcard ends the run
        {"ab?", {}, true, "ab", "ac"},
        {"ab[!c]", {}, true, "ab", "ac"},
        {"ab[c-d]", {}, true, "ab", "ac"},
        {"ab[cd]", {}, true, "ab", "ac"},
        {"ab[*]cd*", {}, true, "ab*cd", "ab*ce"}, // an escaped wildcard is literal
        {"99[[]*", {}, true, "99[", "99\\"},
        {"99[#]1", {}, true, "99#1", std::string("99#1\0", 5)}, // no wildcard: equality
        {"ab[]c", {}, true, "abc", std::string("abc\0", 4)},    // "[]" matches the empty text
        {"a[!]b", {}, true, "a!b", std::string("a!b\0", 4)},    // "[!]" stands for "!"
        {"a!*b", U'!', true, "a*b", std::string("a*b\0", 4)},
        {"a@*", {}, true, "a@", "aA"}, // "A" reads as "a": wider, never narrower
        {"AbC", {}, true, "abc", std::string("abc\0", 4)},
        {"x\x7F*", {}, true, "x\x7F", "x\x80"},
        {"FIL*", {}, true, "f", "g"},          // "İ" matches "I"
        {"x\xC4\xB0y", {}, true, "x", "y"},    // and "İ" itself folds to "i"
        {"ab\xC3\xA4*", {}, true, "ab", "ac"}, // beyond ASCII
        {std::string("ab\0c", 4), {}, true, "ab", "ac"},
        {"\xC3\x84pfel", {}, false, "", ""},
        {"*brake*", {}, false, "", ""},
        {"?abc", {}, false, "", ""},
        {"#1", {}, false, "", ""},
        {"[ab]x", {}, false, "", ""},
        {"i*", {}, false, "", ""},
        {"", {}, true, "", std::string(1, '\0')}, // only the empty text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pattern \"" + c.pattern + "\"");
        const auto range = JetLikePattern(c.pattern, c.escape).nocaseRange();
        ASSERT_EQ(range.has_value(), c.bounded);
        if (range) {
            EXPECT_EQ(range->low, c.low);
            EXPECT_EQ(range->high, c.high);
            EXPECT_EQ(range->exact, c.high.size() == c.low.size() + 1 && c.high.back() == '\0');
        }
    }
}

// A NOCASE-keyed table queried with the like function alone and with the range added: the
// index serves the bounded form, and both give the same rows for texts chosen to sit on the
// edges of the range (other case, "İ", the character after the last one, text beyond ASCII).
TEST(JetLike, BoundedLikeIsServedByTheIndexAndLosesNoRow)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    registerJetFunctions(db);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE P(PART_NO TEXT COLLATE NOCASE PRIMARY KEY);"
                           "INSERT INTO P VALUES ('ab1'), ('AB2'), ('aB[3'), ('ab{'), ('ac'), ('aa9'), ('ab'),"
                           " ('FIL1'), ('f\xC4\xB0L2'), ('fil3'), ('fjx'), ('Ab\xC3\xA4'), ('ab*x'), ('99[7'),"
                           " ('99\\1'), ('99Z');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const auto rows = [&](const std::string& sql, const std::vector<std::string>& values) {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        for (std::size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(stmt, static_cast<int>(i + 1), values[i].data(), static_cast<int>(values[i].size()),
                              SQLITE_TRANSIENT);
        std::vector<std::string> out;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return out;
    };
    const std::string plain = "SELECT PART_NO FROM P WHERE PART_NO LIKE ?1 ORDER BY PART_NO";
    const std::string bounded = "SELECT PART_NO FROM P WHERE PART_NO LIKE ?1 AND PART_NO >= ?2 COLLATE NOCASE "
                                "AND PART_NO < ?3 COLLATE NOCASE ORDER BY PART_NO";
    using Rows = std::vector<std::string>;
    const std::pair<std::string, Rows> cases[] = {
        {"ab*", {"ab", "ab*x", "ab1", "AB2", "aB[3", "ab{", "Ab\xC3\xA4"}},
        {"AB#", {"ab1", "AB2"}},
        {"ab[[]*", {"aB[3"}},
        {"ab[*]*", {"ab*x"}},
        {"f?l*", {"FIL1", "fil3", "f\xC4\xB0L2"}},
        {"fi*", {"FIL1", "fil3", "f\xC4\xB0L2"}},
        {"99[[]*", {"99[7"}},
        {"99?*", {"99[7", "99\\1", "99Z"}},
    };
    for (const auto& [pattern, expected] : cases) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(rows(plain, {pattern}), expected);
        const auto range = JetLikePattern(pattern).nocaseRange();
        ASSERT_TRUE(range.has_value());
        EXPECT_EQ(rows(bounded, {pattern, range->low, range->high}), expected);
    }
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + bounded).c_str(), -1, &stmt, nullptr), SQLITE_OK);
    std::string detail;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        detail += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)) + std::string("\n");
    sqlite3_finalize(stmt);
    EXPECT_NE(detail.find("PART_NO>? AND PART_NO<?"), std::string::npos) << detail;
    EXPECT_EQ(detail.find("TEMP B-TREE"), std::string::npos) << detail;
    sqlite3_close(db);
}

// A SQLite connection with the Jet functions, for expressions evaluated by SQL.
class JetFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        registerJetFunctions(m_db);
    }
    void TearDown() override { sqlite3_close(m_db); }

    // The expression's value as text ("NULL" for NULL), translated from Jet first.
    std::string eval(const std::string& jetExpression)
    {
        const auto t = translateJetSql("SELECT " + jetExpression);
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, t.sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db);
        std::string result = "ERROR";
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            result = sqlite3_column_type(stmt, 0) == SQLITE_NULL
                         ? "NULL"
                         : reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        else
            result = std::string("ERROR ") + sqlite3_errmsg(m_db);
        sqlite3_finalize(stmt);
        return result;
    }

    sqlite3* m_db = nullptr;
};

TEST_F(JetFunctionsTest, LikeOperatorUsesJetRulesInBothForms)
{
    EXPECT_EQ(eval("'Brake Disc' Like 'b*DISC'"), "1");
    EXPECT_EQ(eval("'100%' Like '100%'"), "1");
    EXPECT_EQ(eval("'1000' Like '100%'"), "0");
    EXPECT_EQ(eval("'a*' Like 'a!*' ESCAPE '!'"), "1");
    EXPECT_EQ(eval("'ab' Like 'a!*' ESCAPE '!'"), "0");
    EXPECT_EQ(eval("'ab' Like 'a*' ESCAPE '!'"), "1");
    EXPECT_EQ(eval("NULL Like 'a*'"), "NULL");
    EXPECT_EQ(eval("'a' Like NULL"), "NULL");
    EXPECT_EQ(eval("'a' Like 'a' ESCAPE 'xy'").rfind("ERROR", 0), 0u);
    EXPECT_EQ(eval("'a' Like '[a'").rfind("ERROR", 0), 0u);
}

TEST_F(JetFunctionsTest, JetFunctionsFollowJetSemantics)
{
    const std::pair<const char*, const char*> cases[] = {
        {"int(3.7)", "3"},
        {"int(-3.2)", "-4"},
        {"int (7 / 4)", "1"},
        {"int(NULL)", "NULL"},
        {"(2 * int(12 / 8)) = int (12 / 4)", "0"}, // bit of value 4 set in 12
        {"(2 * int(9 / 8)) = int (9 / 4)", "1"},   // clear in 9
        {"IIf(1 > 0, 'y', 'n')", "y"},
        {"IIf(NULL, 'y', 'n')", "n"},
        {"Nz(NULL, 'd')", "d"},
        {"Nz(NULL)", ""},
        {"Nz(5, 'd')", "5"},
        {"Mid('abcdef', 2, 3)", "bcd"},
        {"Mid('abc', 2)", "bc"},
        {"Mid('abc', 5)", ""},
        {"Left('\xC3\xA4"
         "bc', 1)",
         "\xC3\xA4"},
        {"Right('abc', 2)", "bc"},
        {"Right('abc', 5)", "abc"},
        {"Left(NULL, 1)", "NULL"},
        {"UCase('\xC3\xB6l')", "\xC3\x96L"},
        {"LCase('\xC3\x84\xC3\x96')", "\xC3\xA4\xC3\xB6"},
        {"Len('\xC3\xA4\xC3\xB6')", "2"},
        {"Val(' 12 34abc')", "1234"},
        {"Val('3.5e2')", "350.0"},
        {"Val('-2.5x')", "-2.5"},
        {"Val('x')", "0"},
        {"\"a\" & \"b\"", "ab"},
    };
    for (const auto& [expression, expected] : cases) {
        SCOPED_TRACE(expression);
        EXPECT_EQ(eval(expression), expected);
    }
}

} // namespace
} // namespace vantor::dao
