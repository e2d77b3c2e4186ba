// Like served by an index: the range added beside "column Like pattern" must never change the
// rows, must be left out where the column is not text or the Like is not the plain form, and must
// let SQLite search the column's index.
#include "dao/dao.h"

#include "fixture_db.h"
#include "testing/test_prefix.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace vantor::dao {
namespace {

using testing::runRawSql;

class JetLikeIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto file = vantor::testing::prefix() / "like.mdb";
        // K is an indexed NOCASE text column; N an integer column whose values Like reads as text, and a
        // text column of the same name in Q.
        runRawSql(file, "CREATE TABLE P(K TEXT COLLATE NOCASE PRIMARY KEY, N INTEGER, NOTE VARCHAR(20));"
                        "CREATE TABLE Q(N TEXT);"
                        "INSERT INTO P VALUES ('ab', 1, 'x'), ('AB2', 12, 'y'), ('ab1', 123, NULL), ('aB[3', 2, ''),"
                        " ('ab{', 21, 'ab'), ('ac', NULL, 'AB'), ('aa9', NULL, 'i'), ('ab*x', NULL, NULL),"
                        " ('', NULL, NULL), ('FIL1', NULL, NULL), ('f\xC4\xB0L2', NULL, NULL), ('fil3', NULL, NULL),"
                        " ('fjx', NULL, NULL), ('Ab\xC3\xA4', NULL, NULL), ('\xC3\x84pfel', NULL, NULL),"
                        " ('\xC3\xA4PFEL', NULL, NULL), ('99[7', NULL, NULL), ('99\\1', NULL, NULL),"
                        " ('99Z', NULL, NULL), ('it''s', NULL, NULL), ('IT''S ME', NULL, NULL), ('a!b', NULL, NULL),"
                        " ('abc', NULL, NULL), ('ABCD', NULL, NULL);");
        m_db.Open(file.string());
    }

    std::vector<std::string> rows(const std::string& sql, const std::vector<std::string>& values = {})
    {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db.handle(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK)
            << sqlite3_errmsg(m_db.handle()) << " in " << sql;
        for (std::size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(stmt, int(i + 1), values[i].data(), int(values[i].size()), SQLITE_TRANSIENT);
        std::vector<std::string> out;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            out.emplace_back(text ? text : "NULL");
        }
        sqlite3_finalize(stmt);
        return out;
    }

    std::string plan(const std::string& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db.handle(), ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &stmt, nullptr),
                  SQLITE_OK);
        std::string detail;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            detail += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)) + std::string("\n");
        sqlite3_finalize(stmt);
        return detail;
    }

    std::string ranged(const std::string& jet)
    {
        return translateJetSql(jet, JetTextKind::Statement, 0,
                               [this](std::string_view t, std::string_view c) { return m_db.isTextColumn(t, c); })
            .sql;
    }

    CDaoDatabase m_db;
};

std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// Every pattern, as a literal and as a bound parameter, gives the same rows with and without the
// range; where the pattern has a literal beginning the index serves it.
TEST_F(JetLikeIndexTest, RangeKeepsTheRowsOfEveryPattern)
{
    struct Case {
        std::string pattern;
        bool indexed; // a literal beginning: the index on K is searched
    };
    const Case cases[] = {
        {"ab*", true},        {"AB", true},
        {"ab", true},         {"abc", true},
        {"", true},           {"*b", false},
        {"?b*", false},       {"#1", false},
        {"fi*", true},        {"F*", true},
        {"FIL1", true},       {"f\xC4\xB0*", true},
        {"\xC3\xA4*", false}, {"\xC3\x84PFEL", false},
        {"ab[*]*", true},     {"[a]b*", true},
        {"99[[]*", true},     {"99?*", true},
        {"ab[]", true},       {"a[!]b", true},
        {"it's*", false},     {"IT'S ME", false},
        {"9*", true},         {"a*", true},
    };
    const std::string base = "SELECT K FROM P WHERE K Like ";
    for (const Case& c : cases) {
        SCOPED_TRACE("pattern \"" + c.pattern + "\"");
        const auto expected = rows(base + quoted(c.pattern) + " ORDER BY K");
        for (const bool literal : {true, false}) {
            const std::string jet = base + (literal ? quoted(c.pattern) : "?") + " ORDER BY K";
            const std::string sql = ranged(jet);
            EXPECT_EQ(rows(sql, literal ? std::vector<std::string>{} : std::vector{c.pattern}), expected) << sql;
            if (c.indexed || !literal)
                EXPECT_NE(plan(sql).find("SEARCH P USING"), std::string::npos) << sql << "\n" << plan(sql);
            else
                EXPECT_EQ(sql, jet); // no literal beginning: nothing to narrow
        }
    }
}

// Forms where a range would be wrong or cannot be placed: the statement stays as it was.
TEST_F(JetLikeIndexTest, RangeIsLeftOutWhereItCouldChangeTheResult)
{
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        // An integer column: its values sort before every text, a text range would lose them all.
        {"SELECT K FROM P WHERE N Like '1*' ORDER BY K", {"ab", "ab1", "AB2"}},
        {"SELECT K FROM P WHERE P.N Like '2' ORDER BY K", {"aB[3"}},
        // NOT Like, and operands that bind tighter than Like.
        {"SELECT K FROM P WHERE K Not Like 'a*' AND K Like '9*' ORDER BY K", {"99[7", "99\\1", "99Z"}},
        {"SELECT K FROM P WHERE K Like 'a' & 'b' ORDER BY K", {"ab"}},
        {"SELECT K FROM P WHERE NOTE & K Like 'xab' ORDER BY K", {"ab"}},
        {"SELECT K FROM P WHERE K Like 'a*' AND N > 1 ORDER BY K", {"ab1", "AB2", "aB[3", "ab{"}},
    };
    for (const auto& [jet, expected] : cases) {
        SCOPED_TRACE(jet);
        EXPECT_EQ(rows(ranged(jet)), expected);
    }
    EXPECT_EQ(ranged("SELECT K FROM P WHERE N Like '1*'").find(">="), std::string::npos);
    EXPECT_EQ(ranged("SELECT K FROM P WHERE K Not Like 'a*'").find(">="), std::string::npos);
    EXPECT_EQ(ranged("SELECT K FROM P WHERE NOTE & K Like 'xab'").find(">="), std::string::npos);
}

// Which columns are text: by table when the qualifier names one, else by name over every table.
TEST_F(JetLikeIndexTest, TextColumnsAreKnownFromTheSchema)
{
    struct Case {
        std::string table, column;
        bool text;
    };
    const Case cases[] = {
        {"P", "K", true},        {"p", "k", true},    {"P", "N", false},    {"P", "NOTE", true},
        {"Q", "N", true},        {"", "N", false},    {"", "K", true},      {"X", "K", true},
        {"alias", "NOTE", true}, {"", "NONE", false}, {"P", "NONE", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_db.isTextColumn(c.table, c.column), c.text) << c.table << "." << c.column;
    // A changed schema is read again.
    m_db.Execute("CREATE TABLE R(W TEXT)");
    EXPECT_TRUE(m_db.isTextColumn("", "W"));
}

// The same database object opened on another file learns that file's columns: a Like on a column
// that was text in the first file and is an integer in the second must not keep the first file's
// text range (integers sort before all text, so the range would find no row), neither through the
// column test nor through a translation kept from the first file.
TEST_F(JetLikeIndexTest, AnotherFileOpenedOnTheSameDatabaseIsReadAfresh)
{
    const std::string jet = "SELECT K FROM P WHERE K Like '1*' ORDER BY K";
    const auto keys = [&] {
        CDaoRecordset set(&m_db);
        set.Open(dbOpenSnapshot, jet);
        std::vector<std::string> out;
        for (; !set.IsEOF(); set.MoveNext())
            out.push_back(set.GetFieldValue(0).toText());
        set.Close();
        return out;
    };
    EXPECT_TRUE(m_db.isTextColumn("P", "K"));
    EXPECT_EQ(keys(), std::vector<std::string>{});
    m_db.Close();
    // As many schema changes as the first file had, so that both are at the same schema version.
    const auto other = vantor::testing::prefix() / "other.mdb";
    runRawSql(other, "CREATE TABLE P(K INTEGER, N INTEGER, NOTE VARCHAR(20)); CREATE TABLE Q(N TEXT);"
                     "INSERT INTO P VALUES (1, 0, ''), (12, 0, ''), (2, 0, ''), (31, 0, '');");
    m_db.Open(other.string());
    EXPECT_FALSE(m_db.isTextColumn("P", "K"));
    EXPECT_EQ(keys(), (std::vector<std::string>{"1", "12"}));
}

} // namespace
} // namespace vantor::dao
