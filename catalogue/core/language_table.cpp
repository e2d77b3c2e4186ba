/*
 * Maps each of the fifteen language indexes to its code, display-name string id and database
 * number through one constant table. Every lookup by index goes through inTable, so an index
 * outside the table gives null, 0 or the default number and never reads past the array.
 * LanguageIndexFromCode is a linear exact search of the same table. LanguageDisplayName keeps the
 * last loaded name in one static text shared by all callers, and LanguageKeywordPrefix maps a
 * database number to its keyword prefix by a switch.
 */
#include "core/language_table.h"

#include <array>

namespace kvo {

namespace {
struct Language {
    const char* code;
    int nameId;
    int dbNumber;
};

// Keep in index order: the index is what the registry-independent code paths store.
constexpr std::array<Language, kLanguageCount> kLanguages{{
    {"ENG", 1346, 2},
    {"ENU", 1347, 3},
    {"SVE", 1348, 1},
    {"DEU", 1349, 4},
    {"FRA", 1350, 5},
    {"ESP", 1351, 6},
    {"ITA", 1353, 9},
    {"NLD", 1354, 8},
    {"FIN", 1355, 10},
    {"JPN", 1417, 11},
    {"KOR", 1418, 12},
    {"RUS", 1419, 16},
    {"THA", 1420, 15},
    {"CHS", 1421, 14},
    {"CHT", 1422, 13},
}};

// The bounds test for every lookup by index: 0 and 14 pass, -1 and 15 fail.
bool inTable(int index)
{
    return index >= 0 && index < kLanguageCount;
}

// Built empty on first use; LanguageDisplayName overwrites it and returns a copy, so a call that
// loads nothing returns the previous name, or empty before any load.
std::string& keptDisplayName()
{
    static std::string name;
    return name;
}
} // namespace

const char* LanguageCodeFromIndex(int index)
{
    return inTable(index) ? kLanguages[std::size_t(index)].code : nullptr;
}

int LanguageIndexFromCode(std::string_view code)
{
    if (code.empty())
        return -1;
    for (int i = 0; i < kLanguageCount; ++i)
        if (code == kLanguages[std::size_t(i)].code)
            return i;
    return -1;
}

int LanguageDisplayNameId(int index)
{
    return inTable(index) ? kLanguages[std::size_t(index)].nameId : 0;
}

int LanguageDbNumber(int index)
{
    return inTable(index) ? kLanguages[std::size_t(index)].dbNumber : kDefaultLanguageDbNumber;
}

std::string LanguageDisplayName(int index, const LanguageStringLoader& load)
{
    // A null loader, like an index outside the table, leaves the kept name unchanged.
    if (inTable(index) && load)
        keptDisplayName() = load(kLanguages[std::size_t(index)].nameId);
    return keptDisplayName();
}

const char* LanguageKeywordPrefix(int dbNumber)
{
    switch (dbNumber) {
    case 2: return "ENGLISH";
    case 3: return "USENGLISH";
    case 4: return "GERMAN";
    case 5: return "FRENCH";
    case 6: return "SPANISH";
    case 7: return "PORTUGUESE";
    case 8: return "DUTCH";
    case 9: return "ITALIAN";
    case 10: return "FINNISH";
    case 11: return "JAPANESE";
    case 12: return "KOREAN";
    case 13: return "TRADCHINESE";
    case 14: return "SIMPCHINESE";
    case 15: return "THAI";
    case 16: return "RUSSIAN";
    // Any number without a case, such as 0 or 17, lands here along with 1.
    default: return "SWEDISH";
    }
}

} // namespace kvo
