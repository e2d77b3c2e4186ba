// The language table: codes, ids and database numbers by index, and the kept display name.
#include "core/language_table.h"

#include <gtest/gtest.h>

#include <string>

using namespace kvo;

// Each row is checked both ways: index to code, the code back to the same index, and index to name
// id and database number, so the order of the rows is part of what is tested.
TEST(LanguageTable, RowsMatchTheFixedTable)
{
    struct Row {
        const char* code;
        int nameId, dbNumber;
    };
    // Sized by kLanguageCount, so a missing row is left zeroed, with a null code, and the loop
    // then fails on it.
    const Row rows[kLanguageCount] = {
        {"ENG", 1346, 2},  {"ENU", 1347, 3},  {"SVE", 1348, 1},  {"DEU", 1349, 4},  {"FRA", 1350, 5},
        {"ESP", 1351, 6},  {"ITA", 1353, 9},  {"NLD", 1354, 8},  {"FIN", 1355, 10}, {"JPN", 1417, 11},
        {"KOR", 1418, 12}, {"RUS", 1419, 16}, {"THA", 1420, 15}, {"CHS", 1421, 14}, {"CHT", 1422, 13},
    };
    for (int i = 0; i < kLanguageCount; ++i) {
        EXPECT_STREQ(LanguageCodeFromIndex(i), rows[i].code);
        EXPECT_EQ(LanguageIndexFromCode(rows[i].code), i);
        EXPECT_EQ(LanguageDisplayNameId(i), rows[i].nameId);
        EXPECT_EQ(LanguageDbNumber(i), rows[i].dbNumber);
    }
}

TEST(LanguageTable, OutsideTheTableFallsBack)
{
    // Indexes run from 0 to kLanguageCount - 1. Either side of that gives no code, and the
    // database number falls back to 2, the value of the first row.
    EXPECT_EQ(LanguageCodeFromIndex(-1), nullptr);
    EXPECT_EQ(LanguageCodeFromIndex(15), nullptr);
    EXPECT_EQ(LanguageDbNumber(-1), 2);
    EXPECT_EQ(LanguageDbNumber(15), 2);
    // Codes must match exactly: lower case, empty, too short, too long and unlisted codes all give
    // -1.
    for (const char* code : {"eng", "", "EN", "ENGL", "xxx"})
        EXPECT_EQ(LanguageIndexFromCode(code), -1) << code;
}

TEST(LanguageTable, DisplayNameIsKeptForIndexesOutsideTheTable)
{
    const LanguageStringLoader load = [](int id) { return "name " + std::to_string(id); };
    // An index outside the table gives what the last valid index gave, here the name id of index
    // 2.
    EXPECT_EQ(LanguageDisplayName(2, load), "name 1348");
    EXPECT_EQ(LanguageDisplayName(-1, load), "name 1348");
    EXPECT_EQ(LanguageDisplayName(15, load), "name 1348");
    // Another library loaded: the next valid index gives that library's text.
    const LanguageStringLoader german = [](int id) { return "Name " + std::to_string(id); };
    EXPECT_EQ(LanguageDisplayName(3, german), "Name 1349");
}

TEST(LanguageTable, KeywordPrefixesFollowTheDatabaseNumbers)
{
    EXPECT_STREQ(LanguageKeywordPrefix(2), "ENGLISH");
    EXPECT_STREQ(LanguageKeywordPrefix(4), "GERMAN");
    EXPECT_STREQ(LanguageKeywordPrefix(16), "RUSSIAN");
    // Database number 1 and 17, one past the largest, both give the SWEDISH prefix.
    EXPECT_STREQ(LanguageKeywordPrefix(1), "SWEDISH");
    EXPECT_STREQ(LanguageKeywordPrefix(17), "SWEDISH");
}

#include "resources/resources.h"
#include "resources/string_ids.h"

TEST(LanguageTable, AgreesWithTheLanguageBundlesTable)
{
    // The core table and the resources library each keep their own list of codes and name ids, and
    // the two must agree index by index.
    const auto& codes = vantor::resources::languageCodes();
    for (int i = 0; i < kLanguageCount; ++i) {
        EXPECT_EQ(codes[std::size_t(i)], LanguageCodeFromIndex(i)) << i;
        EXPECT_EQ(int(vantor::resources::ids::kLanguageNames[std::size_t(i)]), LanguageDisplayNameId(i)) << i;
    }
}
