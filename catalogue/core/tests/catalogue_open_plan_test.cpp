// What opening a catalogue asks of SQLite, on the large sample (a million part lines): no
// statement of the open may walk a large table. Each statement the open runs is replayed on its
// own, stepped to the first row as the open does, and must take at most 100 full-scan steps; its
// query plan may scan none of TEXTLINE, PARTNO, DESCR and SECTION_YEAR, except the equivalent
// set's own statement, whose text is a plain walk of PARTNO and of which the open reads one row.
// The part-number probe must also come in its sort order from the indexes, without sorting every
// line of the part before its first row. Keyword completion, run on every typed character, must
// read the keywords that begin with the text from the keyword index and look each description up
// by its key, rather than walk every description of the language.
#include "core/catalogue_database.h"
#include "core/search_records.h"
#include "core/statements.h"

#include "dao/database.h"
#include "dao/jet_functions.h"
#include "dao/statement_recording.h"
#include "sample_generator.h"
#include "testing/test_prefix.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <optional>
#include <regex>

namespace {

using vantor::dao::StatementRecorder;
using vantor::dao::StatementRecording;

std::string queryPlan(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return std::string("cannot explain: ") + sqlite3_errmsg(db);
    std::string detail;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        detail += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)) + std::string("\n");
    sqlite3_finalize(stmt);
    return detail;
}

TEST(CatalogueOpenPlan, NoStatementOfTheOpenWalksALargeTable)
{
    const auto file = sampledata::largeSampleCatalogue(vantor::testing::buildDir());
    StatementRecording recording;
    {
        kvo::CCatalogueDatabase manager;
        std::optional<StatementRecorder> recorder;
        ASSERT_TRUE(manager.OpenCatalogue(file.string(), 2, [&](int) {
            if (!recorder && manager.GetDatabase() && manager.GetDatabase()->handle())
                recorder.emplace(manager.GetDatabase()->handle());
        }));
        ASSERT_TRUE(recorder.has_value());
        recording = recorder->take();
    }
    ASSERT_GT(recording.executions.size(), 20u);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    vantor::dao::registerJetFunctions(db);
    const std::regex largeScan(R"((^|\n)SCAN (TEXTLINE|PARTNO|DESCR|SECTION_YEAR)\b)");
    const std::string equivalentSet = "SELECT PART_NO,EQUIVALENT FROM PARTNO";
    bool keywordSearchSeen = false;
    bool probeSeen = false;
    for (const auto& execution : recording.executions) {
        const std::string& sql = recording.texts[execution.text];
        SCOPED_TRACE(sql);
        keywordSearchSeen = keywordSearchSeen || sql.find("_KEYWORDS.KEYWORD Like") != std::string::npos;
        const bool equivalent = sql.starts_with(equivalentSet);
        const std::string plan = queryPlan(db, sql);
        if (!equivalent) {
            EXPECT_FALSE(std::regex_search(plan, largeScan)) << plan;
        }
        if (sql.find("PARTNO.PART_NO = '9746686'") != std::string::npos) {
            probeSeen = true;
            EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
        }

        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        for (std::size_t k = 0; k < execution.values.size(); ++k)
            vantor::dao::bindValue(stmt, int(k + 1), execution.values[k]);
        const int rc = sqlite3_step(stmt);
        EXPECT_TRUE(rc == SQLITE_ROW || rc == SQLITE_DONE) << sqlite3_errmsg(db);
        const int fullScanSteps = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0);
        sqlite3_finalize(stmt);
        if (!equivalent) {
            EXPECT_LE(fullScanSteps, 100) << plan;
        }
    }
    EXPECT_TRUE(keywordSearchSeen);
    EXPECT_TRUE(probeSeen);
    sqlite3_close(db);
}

TEST(CatalogueOpenPlan, KeywordCompletionReadsTheKeywordIndex)
{
    const auto file = sampledata::largeSampleCatalogue(vantor::testing::buildDir());
    kvo::CCatalogueDatabase manager;
    ASSERT_TRUE(manager.OpenCatalogue(file.string(), 2));
    StatementRecording recording;
    long hits = 0;
    {
        StatementRecorder recorder(manager.GetDatabase()->handle());
        for (const bool usageSwitch : {true, false}) {
            kvo::CKeywordRecord record;
            record.m_keyword = "Bra";
            for (bool more = manager.FindFirstKeyword(&record, usageSwitch); more;
                 more = manager.FindNextKeyword(&record))
                ++hits;
        }
        recording = recorder.take();
    }
    EXPECT_GT(hits, 0) << "the sample has keywords that begin with \"Bra\"";

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    vantor::dao::registerJetFunctions(db);
    // The outer loop is the keyword range; the description is then found by number and language.
    const std::regex keywordRangeFirst(
        R"(^SEARCH ENGLISH_KEYWORDS USING COVERING INDEX \w+ \(KEYWORD>\? AND KEYWORD<\?\)\n)");
    const std::regex descriptionByKey(R"(\nSEARCH DESCR USING INDEX \w+ \(DESCRIPTION_NO=\? AND LANGUAGE_CODE=\?\)\n)");
    int completions = 0;
    for (const std::string& sql : recording.texts) {
        if (sql.find("_KEYWORDS.KEYWORD Like") == std::string::npos)
            continue;
        SCOPED_TRACE(sql);
        ++completions;
        const std::string plan = queryPlan(db, sql);
        EXPECT_TRUE(std::regex_search(plan, keywordRangeFirst)) << plan;
        EXPECT_TRUE(std::regex_search(plan, descriptionByKey)) << plan;
    }
    EXPECT_EQ(completions, 2) << "one statement for each state of the usage switch";
    sqlite3_close(db);
}

} // namespace
