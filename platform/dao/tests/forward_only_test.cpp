// Record sets over more rows than one chunk of the row cache: a scrollable set keeps every row it
// read, across chunks, long texts and NULLs; a forward-only set lets go of the rows behind it,
// refuses to move back or start again from the top, and is not updatable.
#include "dao/dao.h"

#include "dao_test_util.h"
#include "fixture_db.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vantor::dao {
namespace {

using testing::createFixtureDatabase;
using testing::daoErrorOf;
using testing::runRawSql;

constexpr long kWalkRows = 1000; // about four chunks of the row cache

// Row n of the WALK table: its text is "row n " and then 2 * k letters z, where k is 1500 for
// every fourth row (a text longer than a text block of the cache) and n % 13 otherwise; every
// seventh row's text is NULL. Its number R is n / 2.
std::string walkText(long n)
{
    const std::size_t k = n % 4 == 0 ? 1500 : static_cast<std::size_t>(n % 13);
    return "row " + std::to_string(n) + " " + std::string(2 * k, 'z');
}

class CWalkSet : public CDaoRecordset {
public:
    using CDaoRecordset::CDaoRecordset;
    std::string GetDefaultSQL() override { return "SELECT N, T, R FROM WALK ORDER BY N"; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override
    {
        pFX->SetFieldType(CDaoFieldExchange::outputColumn);
        DFX_Long(pFX, "[N]", m_N);
        DFX_Text(pFX, "[T]", m_T);
        DFX_Double(pFX, "[R]", m_R);
    }
    std::int32_t m_N = 0;
    std::string m_T;
    double m_R = 0;
};

class ForwardOnlyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = createFixtureDatabase();
        runRawSql(m_path, "CREATE TABLE WALK(N INTEGER PRIMARY KEY, T TEXT, R REAL);"
                          "WITH RECURSIVE C(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM C WHERE N < " +
                              std::to_string(kWalkRows) +
                              ") INSERT INTO WALK SELECT N, CASE WHEN N % 7 = 0 THEN NULL ELSE 'row ' || N || ' ' || "
                              "replace(hex(zeroblob(CASE WHEN N % 4 = 0 THEN 1500 ELSE N % 13 END)), '0', 'z') END, "
                              "N / 2.0 FROM C;");
        m_db.Open(m_path.string());
    }

    // The set is on row n, as the WALK table holds it.
    static void expectRow(const CWalkSet& set, long n)
    {
        SCOPED_TRACE("row " + std::to_string(n));
        ASSERT_FALSE(set.IsEOF());
        EXPECT_EQ(set.m_N, n);
        EXPECT_EQ(set.m_R, double(n) / 2);
        if (n % 7 == 0) {
            EXPECT_TRUE(set.IsFieldNull(&set.m_T));
            EXPECT_EQ(set.m_T, "");
            EXPECT_TRUE(set.GetFieldValue("T").isNull());
        } else {
            EXPECT_FALSE(set.IsFieldNull(&set.m_T));
            EXPECT_EQ(set.m_T, walkText(n));
            EXPECT_EQ(set.GetFieldValue("T"), Value(walkText(n)));
        }
    }

    std::filesystem::path m_path;
    CDaoDatabase m_db;
};

TEST_F(ForwardOnlyTest, ScrollableSetKeepsEveryRowAcrossChunks)
{
    CWalkSet set(&m_db);
    set.Open();
    EXPECT_FALSE(set.IsForwardOnly());
    for (long n = 1; n <= kWalkRows; ++n, set.MoveNext())
        expectRow(set, n);
    EXPECT_TRUE(set.IsEOF());
    EXPECT_EQ(set.GetRecordCount(), kWalkRows);
    // Back over every row, from the last chunk into the first.
    for (long n = kWalkRows; n >= 1; --n) {
        set.MovePrev();
        expectRow(set, n);
    }
    set.MovePrev();
    EXPECT_TRUE(set.IsBOF());
    set.MoveLast();
    expectRow(set, kWalkRows);
    EXPECT_TRUE(set.FindPrev("N = ?", {3}));
    expectRow(set, 3);
    EXPECT_TRUE(set.FindNext("T LIKE ?", {"row 900 *"}));
    expectRow(set, 900);
}

TEST_F(ForwardOnlyTest, ForwardOnlyWalkHoldsOnlyTheRowsNearTheCurrentOne)
{
    // Read-only, as the catalogue is opened: rows are read as the set moves.
    CDaoDatabase readOnly;
    readOnly.Open(m_path.string(), false, true);
    CWalkSet set(&readOnly);
    set.Open(dbOpenDynaset, {}, dbForwardOnly);
    EXPECT_TRUE(set.IsForwardOnly());
    std::size_t mostChunks = 0;
    for (long n = 1; n <= kWalkRows; ++n, set.MoveNext()) {
        expectRow(set, n);
        mostChunks = std::max(mostChunks, set.GetHeldRowChunks());
    }
    EXPECT_TRUE(set.IsEOF());
    EXPECT_EQ(set.GetRecordCount(), kWalkRows);
    // The chunk of the current row, and the next one while it is being read.
    EXPECT_LE(mostChunks, 2u);
    EXPECT_EQ(daoErrorOf([&] { set.MoveNext(); }), 3021);

    // Requery runs the query again from its first row.
    set.Requery();
    expectRow(set, 1);
    EXPECT_TRUE(set.FindNext("N = ?", {700}));
    expectRow(set, 700);
    // FindNext looks only ahead: a row behind is not found and the set stays where it was.
    EXPECT_FALSE(set.FindNext("N = ?", {5}));
    expectRow(set, 700);
    set.MoveNext();
    expectRow(set, 701);
}

TEST_F(ForwardOnlyTest, ForwardOnlySetOnASharedWritableDatabaseReadsAllAtOnceAndLetsGoAsItWalks)
{
    // Such a set reads every row when it runs, so that it holds no read lock a writer would wait
    // for; what it walks past is let go all the same.
    CWalkSet set(&m_db);
    set.Open(dbOpenDynaset, {}, dbForwardOnly);
    const std::size_t all = set.GetHeldRowChunks();
    EXPECT_GE(all, 4u);
    for (long n = 1; n <= kWalkRows; ++n, set.MoveNext())
        expectRow(set, n);
    EXPECT_EQ(set.GetHeldRowChunks(), 1u);
    EXPECT_EQ(set.GetRecordCount(), kWalkRows);
}

TEST_F(ForwardOnlyTest, ForwardOnlySetRefusesToMoveBackRatherThanShowRowsItLetGo)
{
    struct Case {
        const char* operation;
        std::function<void(CWalkSet&)> act;
    };
    const Case cases[] = {
        {"MoveFirst", [](CWalkSet& s) { s.MoveFirst(); }},
        {"MovePrev", [](CWalkSet& s) { s.MovePrev(); }},
        {"MoveLast", [](CWalkSet& s) { s.MoveLast(); }},
        {"FindFirst", [](CWalkSet& s) { s.FindFirst("N = ?", {1}); }},
        {"FindLast", [](CWalkSet& s) { s.FindLast("N = ?", {1}); }},
        {"FindPrev", [](CWalkSet& s) { s.FindPrev("N = ?", {1}); }},
    };
    CWalkSet set(&m_db);
    set.Open(dbOpenDynaset, {}, dbForwardOnly);
    for (long n = 1; n < 600; ++n)
        set.MoveNext();
    expectRow(set, 600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        EXPECT_EQ(daoErrorOf([&] { c.act(set); }), 3251);
        expectRow(set, 600);
    }
    // Even on its first row, where nothing was let go yet: the rule does not depend on how far
    // the set has come.
    set.Requery();
    EXPECT_EQ(daoErrorOf([&] { set.MoveFirst(); }), 3251);
    expectRow(set, 1);
    set.MoveNext();
    expectRow(set, 2);
}

TEST_F(ForwardOnlyTest, ForwardOnlySetIsNotUpdatable)
{
    CWalkSet set(&m_db);
    set.Open(dbOpenDynaset, "SELECT N, T, R FROM WALK", dbForwardOnly);
    EXPECT_FALSE(set.CanUpdate());
    EXPECT_EQ(daoErrorOf([&] { set.Edit(); }), 3027);
    EXPECT_EQ(daoErrorOf([&] { set.AddNew(); }), 3027);
    EXPECT_EQ(daoErrorOf([&] { set.Delete(); }), 3027);
    // The same statement on a scrollable set is.
    CWalkSet scrollable(&m_db);
    scrollable.Open(dbOpenDynaset, "SELECT N, T, R FROM WALK");
    EXPECT_TRUE(scrollable.CanUpdate());
}

} // namespace
} // namespace vantor::dao
