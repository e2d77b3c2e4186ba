// The Jet SQL translator: Jet text in, SQLite text and declared parameters out, or a DAO error.
#include "dao/jet_sql.h"

#include "dao_test_util.h"

#include <gtest/gtest.h>

namespace vantor::dao {
namespace {

using testing::daoErrorOf;

// Each case pairs a Jet input with the exact SQLite text expected back. Every case must also come
// out with no parameters and no TOP, so only plain rewrites belong in this table.
struct TranslationCase {
    const char* jet;
    const char* sqlite;
};

TEST(JetSqlTranslator, RewritesJetConstructsIntoSqlite)
{
    // The expected text is compared whole, so spacing such as "Right (A,1)" and "int (IN_USE / 4)"
    // must pass through unchanged. Only the tokens named in the comments are rewritten.
    const TranslationCase cases[] = {
        // Literals: double quotes become single quotes, quotes inside are re-escaped.
        {R"(SELECT * FROM T WHERE N = "O'Hara")", "SELECT * FROM T WHERE N = 'O''Hara'"},
        {R"(SELECT * FROM T WHERE N = "say ""hi""")", R"(SELECT * FROM T WHERE N = 'say "hi"')"},
        {"SELECT * FROM T WHERE N = 'it''s \"x\"'", "SELECT * FROM T WHERE N = 'it''s \"x\"'"},
        {R"(SELECT * FROM T WHERE N = "[CATNO]; --")", "SELECT * FROM T WHERE N = '[CATNO]; --'"},
        // Brackets that are not parameters stay identifiers.
        {"SELECT [Part No] FROM [T]", "SELECT [Part No] FROM [T]"},
        // Operators and keywords.
        {"SELECT A & B & \"x\" FROM T", "SELECT A || B || 'x' FROM T"},
        {"SELECT * FROM T WHERE A Mod 2 = 1", "SELECT * FROM T WHERE A % 2 = 1"},
        {"SELECT * FROM T WHERE F = True AND G = false", "SELECT * FROM T WHERE F = -1 AND G = 0"},
        {"SELECT T.True FROM T", "SELECT T.True FROM T"},
        {"SELECT DISTINCTROW A FROM T", "SELECT A FROM T"},
        {"SELECT Left(A, 2), Right (A,1) FROM T LEFT JOIN U ON T.X = U.X",
         "SELECT jet_left(A, 2), jet_right (A,1) FROM T LEFT JOIN U ON T.X = U.X"},
        {"SELECT * FROM T WHERE ((2 * int(IN_USE / 8)) = int (IN_USE / 4))",
         "SELECT * FROM T WHERE ((2 * int(IN_USE / 8)) = int (IN_USE / 4))"},
        // Date literals in US and ISO order, with and without a time.
        {"SELECT * FROM T WHERE D >= #1/31/2024#", "SELECT * FROM T WHERE D >= '2024-01-31 00:00:00'"},
        {"SELECT * FROM T WHERE D = #2024-02-29 13:05:09#", "SELECT * FROM T WHERE D = '2024-02-29 13:05:09'"},
        {"SELECT * FROM T WHERE D < #12/31/99 1:30 PM#", "SELECT * FROM T WHERE D < '1999-12-31 13:30:00'"},
        {"SELECT * FROM T WHERE D < #3/1/05 12:00 AM#", "SELECT * FROM T WHERE D < '2005-03-01 00:00:00'"},
        // One trailing ";" and the blanks around it go.
        {"SELECT PART_NO,EQUIVALENT FROM PARTNO;", "SELECT PART_NO,EQUIVALENT FROM PARTNO"},
        {"  SELECT 1 ;  \r\n", "SELECT 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jet);
        const auto t = translateJetSql(c.jet);
        EXPECT_EQ(t.sql, c.sqlite);
        // None of these inputs has a PARAMETERS clause or a bare "?". A bracketed name such as
        // [Part No] that was taken for a parameter would show up in this list.
        EXPECT_TRUE(t.parameters.empty());
        // top stays unset because no input here uses TOP. TopBecomesARowLimit covers the case
        // where it is set.
        EXPECT_FALSE(t.top.has_value());
    }
}

TEST(JetSqlTranslator, ParametersBecomeNumberedPlaceholdersBoundOnce)
{
    // Names match without regard to case, so [catno] and [CATNO] both resolve to the declared
    // CATNO. The declaration order fixes the numbers: CATNO gets ?1, [Part Number] ?2 and CHDAT
    // ?3.
    const auto t = translateJetSql("PARAMETERS CATNO Short, [Part Number] Text, CHDAT DateTime;"
                                   "SELECT * FROM T WHERE C=[catno] AND P Like [Part Number] OR C2=[CATNO];");
    // The repeated CATNO reuses ?1 rather than taking a new number, so one bound value serves
    // every occurrence. CHDAT is never referenced, so its number appears nowhere in the text.
    EXPECT_EQ(t.sql, "SELECT * FROM T WHERE C=?1 AND P Like ?2 OR C2=?1");
    ASSERT_EQ(t.parameters.size(), 3u);
    EXPECT_EQ(t.parameters[0].name, "CATNO");
    EXPECT_EQ(t.parameters[0].type, JetType::Short);
    EXPECT_EQ(t.parameters[1].name, "Part Number");
    EXPECT_EQ(t.parameters[1].type, JetType::Text);
    // CHDAT is listed with its type even though the SELECT never uses it.
    EXPECT_EQ(t.parameters[2].type, JetType::DateTime);
    // placeholders counts bare "?" marks only; named parameters are not included, so this
    // statement has none.
    EXPECT_EQ(t.placeholders, 0);
}

TEST(JetSqlTranslator, HeldStatementsKeepTheirShape)
{
    // The text has the shape of a stored query: a leading PARAMETERS clause, nested parentheses
    // and a trailing "; " that the translation must strip.
    const auto t = translateJetSql(
        "PARAMETERS CATNO Short; SELECT DISTINCT TEXTLINE.GROUP_NO, TEXTLINE.SECTION_NO, PARTNO.FUNCTION_CODE "
        "FROM TEXTLINE INNER JOIN PARTNO ON TEXTLINE.PART_NO = PARTNO.PART_NO WHERE "
        "(((TEXTLINE.CATALOGUE_NO)=[CATNO])) ORDER BY PARTNO.FUNCTION_CODE; ");
    // The clause and the final "; " are gone, while the parentheses and spacing are untouched.
    EXPECT_EQ(t.sql, "SELECT DISTINCT TEXTLINE.GROUP_NO, TEXTLINE.SECTION_NO, PARTNO.FUNCTION_CODE FROM TEXTLINE "
                     "INNER JOIN PARTNO ON TEXTLINE.PART_NO = PARTNO.PART_NO WHERE "
                     "(((TEXTLINE.CATALOGUE_NO)=?1)) ORDER BY PARTNO.FUNCTION_CODE");
    ASSERT_EQ(t.parameters.size(), 1u);

    // Declared and unused parameters are kept: the record set binds them all.
    const auto notes = translateJetSql(
        "PARAMETERS CATNO Short, GRPNO Short, SECTNO Short, PARTNO Text, CHDAT DateTime; SELECT CATALOGUE_NO, "
        "GROUP_NO, SECTION_NO, PART_NO, DATE_LAST_CHANGED, NOTES FROM USER_NOTES WHERE (((CATALOGUE_NO)=[CATNO]) "
        "AND ((GROUP_NO)=[GRPNO]) AND ((SECTION_NO)=[SECTNO]) AND ((PART_NO) Like [PARTNO])); ");
    // All five declarations survive, CHDAT included, although it is never referenced.
    EXPECT_EQ(notes.parameters.size(), 5u);
    // PARTNO is the fourth declaration, so its reference becomes ?4. The number follows the
    // position in the declaration list, not the order of first use.
    EXPECT_NE(notes.sql.find("((PART_NO) Like ?4)"), std::string::npos);
    // Shows the trailing "; " was removed right down to the closing parenthesis.
    EXPECT_EQ(notes.sql.back(), ')');
}

TEST(JetSqlTranslator, TopBecomesARowLimit)
{
    // The count moves into the top field, and the SQL text keeps no trace of TOP.
    const auto t = translateJetSql("SELECT TOP 5 A FROM T ORDER BY A");
    EXPECT_EQ(t.sql, "SELECT A FROM T ORDER BY A");
    EXPECT_EQ(t.top, 5);
    // With DISTINCT before TOP, only TOP and its count are removed; DISTINCT stays where it was.
    const auto d = translateJetSql("SELECT DISTINCT TOP 1 A FROM T");
    EXPECT_EQ(d.sql, "SELECT DISTINCT A FROM T");
    EXPECT_EQ(d.top, 1);
}

TEST(JetSqlTranslator, PlaceholdersInFragmentsAreNumberedFromTheGivenStart)
{
    // A fragment is numbered from the start the caller passes, so it can follow a statement that
    // already uses ?1 to ?4. Here the two marks become ?5 and ?6, and placeholders reports 2.
    const auto f = translateJetSql("PARTNO.PART_NO = ? AND KEYWORD Like ?", JetTextKind::Fragment, 5);
    EXPECT_EQ(f.sql, "PARTNO.PART_NO = ?5 AND KEYWORD Like ?6");
    EXPECT_EQ(f.placeholders, 2);

    // In a statement they follow the declared parameters.
    const auto s = translateJetSql("PARAMETERS A Short; SELECT * FROM T WHERE A=[A] AND B=?");
    // The declared A takes ?1, so the bare "?" continues at ?2, and placeholders counts only that
    // one mark.
    EXPECT_EQ(s.sql, "SELECT * FROM T WHERE A=?1 AND B=?2");
    EXPECT_EQ(s.placeholders, 1);
}

// Holds the input text, whether it is parsed as a statement or a fragment, and the DAO error
// number the translation must raise.
struct ErrorCase {
    const char* jet;
    JetTextKind kind;
    long error;
};

TEST(JetSqlTranslator, RejectsWhatWouldChangeOrBreakTheStatement)
{
    // Two numbers occur. 3142 is for any text with a second statement or a leftover ";", and in a
    // fragment even one trailing ";" counts. 3075 is for the rest: unterminated quotes, brackets
    // or dates, an impossible date such as 2/30/2024, comments, ":", "@" and "$" placeholders, a
    // malformed PARAMETERS clause or one naming the same parameter twice in different case, and
    // TOP forms other than a plain count.
    const ErrorCase cases[] = {
        {"SELECT 1; DROP TABLE T", JetTextKind::Statement, 3142},
        {"SELECT 1;;", JetTextKind::Statement, 3142},
        {"A = 1; DELETE FROM T", JetTextKind::Fragment, 3142},
        {"A = 1;", JetTextKind::Fragment, 3142},
        {"SELECT * FROM T WHERE A = 'x", JetTextKind::Statement, 3075},
        {"SELECT * FROM T WHERE A = \"x", JetTextKind::Statement, 3075},
        {"SELECT * FROM T WHERE A = \"x\"\"", JetTextKind::Statement, 3075},
        {"SELECT [A FROM T", JetTextKind::Statement, 3075},
        {"SELECT `A FROM T", JetTextKind::Statement, 3075},
        {"SELECT * FROM T WHERE D = #1/31/2024", JetTextKind::Statement, 3075},
        {"SELECT * FROM T WHERE D = #2/30/2024#", JetTextKind::Statement, 3075},
        {"SELECT * FROM T WHERE D = #yesterday#", JetTextKind::Statement, 3075},
        {"SELECT 1 -- comment", JetTextKind::Statement, 3075},
        {"A = 1 /* x */", JetTextKind::Fragment, 3075},
        {"SELECT * FROM T WHERE A = :a", JetTextKind::Statement, 3075},
        {"SELECT * FROM T WHERE A = @a", JetTextKind::Statement, 3075},
        {"SELECT * FROM T WHERE A = $a", JetTextKind::Statement, 3075},
        {"PARAMETERS A Shorty; SELECT 1", JetTextKind::Statement, 3075},
        {"PARAMETERS A Short SELECT 1", JetTextKind::Statement, 3075},
        {"PARAMETERS A Short, a Text; SELECT 1", JetTextKind::Statement, 3075},
        {"PARAMETERS [A Short; SELECT 1", JetTextKind::Statement, 3075},
        {"PARAMETERS ; SELECT 1", JetTextKind::Statement, 3075},
        {"SELECT TOP 10 PERCENT A FROM T", JetTextKind::Statement, 3075},
        {"SELECT TOP A FROM T", JetTextKind::Statement, 3075},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jet);
        // daoErrorOf returns 0 when the call raises nothing, so a translation that succeeds fails
        // the comparison.
        EXPECT_EQ(daoErrorOf([&] { translateJetSql(c.jet, c.kind); }), c.error);
    }
}

TEST(JetSqlTranslator, TypeNamesOfTheParametersClause)
{
    // Type names match without regard to case, as "short" and "TEXT" show.
    EXPECT_EQ(jetTypeFromName("short"), JetType::Short);
    EXPECT_EQ(jetTypeFromName("Integer"), JetType::Long); // Jet SQL's INTEGER is 32 bits
    EXPECT_EQ(jetTypeFromName("DateTime"), JetType::DateTime);
    EXPECT_EQ(jetTypeFromName("TEXT"), JetType::Text);
    // An unknown name yields an empty optional here, not an error. The same name in a PARAMETERS
    // clause makes translation fail with 3075.
    EXPECT_FALSE(jetTypeFromName("Shorty").has_value());
}

} // namespace
} // namespace vantor::dao
