/*
 * Holds the SQL texts for the part-line searches, the function-code list, the part equivalents and
 * a single user note, and fills the keyword prefix into the keyword search. The two search texts
 * share their column list and section-year join through macros that are undefined after use.
 */
#include "core/statements.h"

namespace kvo {

// Both search statements select the same part-line columns from the lines of the sections' years;
// they differ only in how the description is joined.
#define KVO_PART_LINE_COLUMNS                                                                                          \
    "PARAMETERS CATNO Short, GRPNO Short, SECTNO Short, LANGNO Short;SELECT TEXTLINE.CATALOGUE_NO, "                   \
    "TEXTLINE.GROUP_NO, TEXTLINE.SECTION_NO, TEXTLINE.LINE_NO, TEXTLINE.POSITION, TEXTLINE.PART_NO, "                  \
    "PARTNO.CODE_FOR_REPLACEMENT, PARTNO.FUNCTION_CODE, TEXTLINE.QUANTITY, TEXTLINE.DOTS, "                            \
    "DESCR.DESCRIPTION_TEXT AS PartDesc, DESCR.DESCRIPTION_TEXT AS SuppDesc, TEXTLINE.NOTES, "                         \
    "TEXTLINE.REFERENCE_GROUP, TEXTLINE.REFERENCE_SECTION, TEXTLINE.GEARBOX, TEXTLINE.BODY_STYLE, "                    \
    "TEXTLINE.LHD_RHD, TEXTLINE.MARKET_CODE, TEXTLINE.ENGINE_TYPE, TEXTLINE.FORMAT, "                                  \
    "TEXTLINE.CHASSIS_NUMBER, TEXTLINE.MARK_NEW_ARTICLE, TEXTLINE.UNIQUE_LINE_ID, "                                    \
    "TEXTLINE.MODEL,PARTNO.EXCHPART, PARTNO.EXCH_CATALOGUE_NO, PARTNO.EXCH_GROUP_NO, "                                 \
    "PARTNO.EXCH_SECTION_NO FROM "
// Ends with a closing parenthesis that pairs with one of the opening parentheses placed before it;
// each further join closes another one, so "((" fits two joins and "(((" fits three.
#define KVO_LINES_OF_SECTION_YEARS                                                                                     \
    "SECTION_YEAR INNER JOIN TEXTLINE ON (TEXTLINE.SECTION_NO = SECTION_YEAR.SECTION_NO) AND "                         \
    "(TEXTLINE.GROUP_NO = SECTION_YEAR.GROUP_NO) AND (TEXTLINE.CATALOGUE_NO = SECTION_YEAR.CATALOGUE_NO))"

// Ends after the part-number left join with a blank and no WHERE clause, so any condition follows
// directly.
const char* const kPartAndDescriptionSearchStatement = KVO_PART_LINE_COLUMNS
    "((" KVO_LINES_OF_SECTION_YEARS " INNER JOIN DESCR ON (TEXTLINE.DESCRIPTION_NO = DESCR.DESCRIPTION_NO)) "
    "LEFT JOIN PARTNO ON (TEXTLINE.PART_NO = PARTNO.PART_NO) ";

const char* const kKeywordJoinTemplate = KVO_PART_LINE_COLUMNS
    "(((" KVO_LINES_OF_SECTION_YEARS " INNER JOIN %s_KEYWORDS ON TEXTLINE.DESCRIPTION_NO = %s_KEYWORDS.DESCRIPTION_NO) "
    "INNER JOIN DESCR ON (%s_KEYWORDS.DESCRIPTION_NO = DESCR.DESCRIPTION_NO)) "
    "LEFT JOIN PARTNO ON (TEXTLINE.PART_NO = PARTNO.PART_NO) ";

#undef KVO_LINES_OF_SECTION_YEARS
#undef KVO_PART_LINE_COLUMNS

std::string KeywordJoinStatement(std::string_view keywordPrefix)
{
    std::string out;
    // Every "%s" becomes the prefix and any other '%' is copied as it is: prefix "ENG" turns all
    // three "%s_KEYWORDS" into "ENG_KEYWORDS". Reading p[1] stays inside the text because p[0] is
    // then '%' and not the terminator.
    for (const char* p = kKeywordJoinTemplate; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += keywordPrefix;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// One row per group, section and function code of the catalogue, ordered by function code.
const char* const kFunctionCodeStatement =
    "PARAMETERS CATNO Short; SELECT DISTINCT TEXTLINE.GROUP_NO, TEXTLINE.SECTION_NO, PARTNO.FUNCTION_CODE FROM "
    "TEXTLINE INNER JOIN PARTNO ON TEXTLINE.PART_NO = PARTNO.PART_NO WHERE (((TEXTLINE.CATALOGUE_NO)=[CATNO])) "
    "ORDER BY PARTNO.FUNCTION_CODE; ";

const char* const kEquivalentStatement = "SELECT PART_NO,EQUIVALENT FROM PARTNO;";

// PART_NO is matched with Like, so the PARTNO parameter may carry wildcards instead of an exact
// number.
const char* const kSingleUserNoteStatement =
    "PARAMETERS CATNO Short, GRPNO Short, SECTNO Short, PARTNO Text, CHDAT DateTime; SELECT CATALOGUE_NO, "
    "GROUP_NO, SECTION_NO, PART_NO, DATE_LAST_CHANGED, NOTES FROM USER_NOTES WHERE (((CATALOGUE_NO)=[CATNO]) AND "
    "((GROUP_NO)=[GRPNO]) AND ((SECTION_NO)=[SECTNO]) AND ((PART_NO) Like [PARTNO])); ";

} // namespace kvo
