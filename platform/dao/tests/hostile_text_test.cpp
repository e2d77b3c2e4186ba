// Hostile text bound to parameters, filter values and Find values never changes a statement:
// compared with "=" it matches only itself; as a Jet LIKE pattern it keeps Jet's wildcards, and
// escaped with escapeJetLike it matches only itself.
#include "dao/dao.h"

#include "dao_test_util.h"
#include "fixture_db.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace vantor::dao {
namespace {

using testing::createFixtureDatabase;
using testing::rawColumn;
using testing::runRawSql;

// GetDefaultSQL returns m_query, so each test sets the statement, or a bracketed stored-query
// name, before Open. PARTNUMBER is bound from m_PARTNUMBER.
class CPartSet : public CDaoRecordset {
public:
    using CDaoRecordset::CDaoRecordset;
    std::string GetDefaultSQL() override { return m_query; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override
    {
        pFX->SetFieldType(CDaoFieldExchange::outputColumn);
        DFX_Text(pFX, "[PART_NO]", m_PART_NO);
        pFX->SetFieldType(CDaoFieldExchange::param);
        DFX_Text(pFX, "PARTNUMBER", m_PARTNUMBER);
    }
    // Collects PART_NO from the current row to EOF, using up the set.
    std::vector<std::string> all()
    {
        std::vector<std::string> rows;
        for (; !IsEOF(); MoveNext())
            rows.push_back(m_PART_NO);
        return rows;
    }
    std::string m_query;
    std::string m_PART_NO, m_PARTNUMBER;
};

// The NUL entry is built with an explicit length of 3. Built from a plain C string, it would end
// at the NUL and be just "a".
const std::string kHostile[] = {
    "O'Hara",
    "a\"b",
    "50%",
    "a_b",
    "[x",
    "x]",
    "--",
    "; DROP TABLE PARTNO",
    std::string("a\0b", 3),
    "' OR '1'='1",
    "\" OR \"\"=\"",
    "*",
    "?",
    "#",
    "[!a]",
    "12*",
    ")); DELETE FROM PARTNO; --",
};
// Rows that a wildcard or a cut-off value would wrongly reach.
const std::string kDecoys[] = {"O", "axb", "50x", "500", "x", "a", "12", "123", "!", "OHara", "b"};

class HostileTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = createFixtureDatabase();
        // Two stored queries that compare PART_NO with [PARTNUMBER], one with = and one with Like.
        runRawSql(m_path, "INSERT INTO MSysQueries VALUES ('PARTBYNO', 'PARAMETERS PARTNUMBER Text; SELECT PART_NO "
                          "FROM PARTNO WHERE PART_NO = [PARTNUMBER] ORDER BY PART_NO;'), ('PARTLIKE', 'PARAMETERS "
                          "PARTNUMBER Text; SELECT PART_NO FROM PARTNO WHERE PART_NO Like [PARTNUMBER] ORDER BY "
                          "PART_NO;')");
        m_db.Open(m_path.string());
        // All texts are inserted as bound values, so each is stored exactly as written.
        for (const auto& text : kHostile)
            m_db.Execute("INSERT INTO PARTNO (PART_NO) VALUES (?)", {text});
        for (const auto& text : kDecoys)
            m_db.Execute("INSERT INTO PARTNO (PART_NO) VALUES (?)", {text});
        // Recorded after the inserts, as text. TearDown checks it so that any statement that
        // deleted rows would show.
        m_rowCount = rawColumn(m_path, "SELECT count(*) FROM PARTNO").at(0);
    }

    void TearDown() override
    {
        EXPECT_EQ(rawColumn(m_path, "SELECT count(*) FROM PARTNO").at(0), m_rowCount);
        // The stored-query count must still be 10, the two added in SetUp included.
        EXPECT_EQ(rawColumn(m_path, "SELECT count(*) FROM MSysQueries").at(0), "10");
    }

    std::filesystem::path m_path;
    CDaoDatabase m_db;
    std::string m_rowCount;
};

TEST_F(HostileTextTest, EqualsMatchesOnlyTheTextItself)
{
    for (const auto& text : kHostile) {
        SCOPED_TRACE(text);
        CPartSet byParameter(&m_db);
        byParameter.m_query = "[PARTBYNO]";
        byParameter.m_PARTNUMBER = text;
        byParameter.Open();
        EXPECT_EQ(byParameter.all(), std::vector<std::string>{text});

        CPartSet byFilter(&m_db);
        // PARAMETERS is declared, but the filter's ? is bound from m_filterValues.
        byFilter.m_query = "PARAMETERS PARTNUMBER Text; SELECT PART_NO FROM PARTNO ";
        byFilter.m_strFilter = "PART_NO = ?";
        byFilter.m_filterValues = {text};
        byFilter.Open();
        EXPECT_EQ(byFilter.all(), std::vector<std::string>{text});

        CDaoRecordset everything(&m_db);
        everything.Open(dbOpenDynaset, "SELECT PART_NO FROM PARTNO");
        // FindFirst must find the row, and FindNext must find no second one: exactly one row holds
        // the text.
        ASSERT_TRUE(everything.FindFirst("PART_NO = ?", {text}));
        EXPECT_EQ(everything.GetFieldValue("PART_NO"), Value(text));
        EXPECT_FALSE(everything.FindNext("PART_NO = ?", {text}));
    }
}

TEST_F(HostileTextTest, EscapedLikePatternMatchesOnlyTheTextItself)
{
    for (const auto& text : kHostile) {
        SCOPED_TRACE(text);
        CPartSet set(&m_db);
        set.m_query = "[PARTLIKE]";
        // escapeJetLike turns wildcard characters into literals, so "12*" reaches only "12*" and
        // not "12" or "123".
        set.m_PARTNUMBER = escapeJetLike(text);
        set.Open();
        EXPECT_EQ(set.all(), std::vector<std::string>{text});
    }
}

TEST_F(HostileTextTest, LikeParameterKeepsJetWildcardsOnly)
{
    struct Case {
        const char* pattern;
        std::vector<std::string> rows; // in PART_NO order, without case
    };
    // "[[]*" uses a bracket class to match a literal "[" at the start, reaching "[!a]" and "[x".
    const Case cases[] = {
        {"12*", {"12", "12*", "123", "123456", "1234567"}},
        {"50%", {"50%"}},                                        // "%" is no wildcard in Jet
        {"a_b", {"a_b"}},                                        // nor is "_"
        {"a?b", {std::string("a\0b", 3), "a\"b", "a_b", "axb"}}, // "?" is any character, NUL too
        {"O'*", {"O'Hara"}},
        {"[[]*", {"[!a]", "[x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        CPartSet set(&m_db);
        set.m_query = "[PARTLIKE]";
        set.m_PARTNUMBER = c.pattern;
        set.Open();
        EXPECT_EQ(set.all(), c.rows);
    }
}

} // namespace
} // namespace vantor::dao
