// The database's table and stored-query lookups, whose statements it prepares once and keeps
// while it is open.
#include "dao/dao.h"

#include "dao_test_util.h"
#include "fixture_db.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace vantor::dao {
namespace {

using testing::createFixtureDatabase;
using testing::daoErrorOf;
using testing::runRawSql;

TEST(DatabaseLookups, AnswerEachTimeAndLeaveTheFileToAWriterBetweenUses)
{
    const auto path = createFixtureDatabase();
    CDaoDatabase db;
    db.Open(path.string());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_FALSE(db.HasTable("NO_SUCH_TABLE"));
        EXPECT_EQ(daoErrorOf([&] { db.storedQuerySql("NO_SUCH_QUERY"); }), kDaoTableOrQueryNotFound);
        EXPECT_TRUE(db.HasTable("MODELS"));
        EXPECT_TRUE(db.HasTable("models")) << "names compare without case";
        EXPECT_NE(db.storedQuerySql("MODEL").find("FROM MODELS"), std::string::npos);
    }

    // Another connection takes the file for writing at once: no lookup, the last ones having found
    // a row, holds it in between.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE; CREATE TABLE ADDED(X); COMMIT;", nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(writer);
    sqlite3_close(writer);
    EXPECT_TRUE(db.HasTable("ADDED")) << "a table made since the last lookup";

    // Another file opened on the same object answers for itself.
    const auto other = createFixtureDatabase("other.mdb");
    runRawSql(other, "DROP TABLE MODELS; DELETE FROM MSysQueries;");
    db.Open(other.string());
    EXPECT_FALSE(db.HasTable("MODELS"));
    EXPECT_FALSE(db.HasTable("ADDED"));
    EXPECT_EQ(daoErrorOf([&] { db.storedQuerySql("MODEL"); }), kDaoTableOrQueryNotFound);
    db.Close();
    EXPECT_FALSE(db.HasTable("MSysQueries"));
}

} // namespace
} // namespace vantor::dao
