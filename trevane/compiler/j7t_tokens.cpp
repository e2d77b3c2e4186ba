// The token names, the keyword table and the unit table of the Jexa7 lexer, and their set-up.
#include <array>
#include <cstring>
#include <iterator>

#include "j7t_internal.h"
#include "trevane/c.h"
#include "trevane/hs.h"

namespace vantor::jexa7 {
namespace {

// Indexed by token number; keep in step with enum J7T_Token in j7t.h.
constexpr const char* kTokenNames[] = {
    "MODULE",
    "CONST",
    "ENUM",
    "VAR",
    "FUNCTION",
    "TREE",
    "SYSCALL",
    "PRIVATE",
    "USES",
    "BEGIN",
    "END",
    "NODE",
    "SUBTREE",
    "ENTRY",
    "DATA",
    "TYPEDEF",
    "IF",
    "ELSEIF",
    "ELSE",
    "SWITCH",
    "CASE",
    "DEFAULT",
    "FOR",
    "FROM",
    "TO",
    "BY",
    "WHILE",
    "RETURN",
    "LEAF",
    "=",
    "+",
    "-",
    "*",
    "/",
    "MOD",
    "~",
    "&",
    "|",
    "^",
    "==",
    "!=",
    "<",
    "<=",
    ">",
    ">=",
    "<<",
    ">>",
    "AND",
    "OR",
    "NOT",
    "(",
    ")",
    "[",
    "]",
    ",",
    ";",
    "NULL",
    "BREAK",
    "PRAGMA",
    "GOTO",
    "ASSERT",
    "WHEN",
    "RAISE",
    "END_EXCEPTION",
    "..",
    "BODY",
    "RECORD",
    ":",
    "->",
    "NONVOLATILE",
    "FORWARD",
    "IFDEF",
    "ENDIF",
    "#",
    "<IDENTIFIER>",
    "<NUMBER>",
    "<STRING LITERAL>",
    "<DATA LITERAL>",
    "<END OF LINE>",
    "<STRANGE SEPARATOR>",
    "<NO_TOKEN>",
    "<LINK>",
};
static_assert(std::size(kTokenNames) == J7T_TOKEN_COUNT, "one name per token number");
// Keyword tokens run from 0 through J7T_HASH and J7T_IDENTIFIER follows them. J7T_Initialise
// therefore registers every name up to '#' as a keyword, operators included, and none of the
// '<...>' names.
static_assert(J7T_HASH == J7T_KEYWORD_COUNT - 1 && J7T_IDENTIFIER == J7T_KEYWORD_COUNT);
// Spot checks at points along the table catch an entry inserted or dropped before them.
static_assert(J7T_LEAF == 28 && J7T_ASSIGN == 29 && J7T_SHIFT_LEFT == 45 && J7T_COMMA == 54 &&
                  J7T_END_EXCEPTION == 63 && J7T_RANGE == 64 && J7T_ARROW == 68 && J7T_ENDIF == 72,
              "the enum follows the token table");

// The 82 unit suffixes by quantity; the scale is the number of the quantity's base units in one.
constexpr Unit kUnits[] = {
    {"mV", 1, 0, 1},
    {"V", 1000, 0, 1},
    {"kV", 1000000, 0, 1},
    {"KV", 1000000, 0, 1},
    {"Volts", 1000, 0, 1},
    {"mR", 0.1f, 0, 2},
    {"R", 100, 0, 2},
    {"Ohms", 100, 0, 2},
    {"kR", 100000, 0, 2},
    {"KR", 100000, 0, 2},
    {"MR", 100000000, 0, 2},
    {"mA", 1, 0, 3},
    {"A", 1000, 0, 3},
    {"Amps", 1000, 0, 3},
    {"KA", 1000000, 0, 3},
    {"mB", 1, 0, 4},
    {"B", 1000, 0, 4},
    {"mbar", 1, 0, 4},
    {"bar", 1000, 0, 4},
    {"C", 1, 0, 5},
    {"mHz", 1, 0, 6},
    {"Hz", 1000, 0, 6},
    {"HZ", 1000, 0, 6},
    {"kHz", 1000000, 0, 6},
    {"KHz", 1000000, 0, 6},
    {"KHZ", 1000000, 0, 6},
    {"MHz", 1000000000, 0, 6},
    {"us", 1, 0, 7},
    {"ms", 1000, 0, 7},
    {"s", 1000000, 0, 7},
    {"Seconds", 1000000, 0, 7},
    {"Second", 1000000, 0, 7},
    {"m%", 1, 0, 8},
    {"%", 1000, 0, 8},
    {"uL", 1, 0, 9},
    {"mL", 1000, 0, 9},
    {"L", 1000000, 0, 9},
    {"RPM", 1000, 0, 10},
    {"KPH", 100000, 0, 11},
    {"km_per_hr", 100000, 0, 11},
    {"m_per_hr", 100, 0, 11},
    {"mm", 1, 0, 12},
    {"m", 1000, 0, 12},
    {"km", 1000000, 0, 12},
    {"g", 1, 0, 13},
    {"kg", 1000, 0, 13},
    {"t", 1000000, 0, 13},
    {"Deg", 1000, 0, 14},
    {"Degrees", 1000, 0, 14},
    {"uG", 1, 0, 15},
    {"mG", 1000, 0, 15},
    {"G", 1000000, 0, 15},
    {"g_per_hr", 1, 0, 16},
    {"kg_per_hr", 1000, 0, 16},
    {"t_per_hr", 1000000, 0, 16},
    {"to_1", 1000, 0, 17},
    {"minutes", 60000, 0, 18},
    {"hours", 3600000, 0, 18},
    {"minute", 60000, 0, 18},
    {"hour", 3600000, 0, 18},
    {"W_per_sqm", 1, 0, 19},
    {"kW_per_sqm", 1000, 0, 19},
    {"g_per_m3", 1, 0, 20},
    {"kg_per_m3", 1000, 0, 20},
    {"mm3", 1, 0, 21},
    {"cm3", 1000, 0, 21},
    {"ha", 1000, 0, 22},
    {"KM", 1000, 0, 23},
    {"mi", 1000, 0, 24},
    {"uL_per_100km", 1, 0, 25},
    {"mL_per_100km", 1000, 0, 25},
    {"L_per_100km", 1000000, 0, 25},
    {"mpg", 1000, 0, 26},
    {"MPH", 1000, 0, 27},
    {"F", 1, 0, 28},
    {"Pa", 1, 0, 29},
    {"KPa", 1000, 0, 29},
    {"Deg_per_sec", 1000, 0, 30},
    {"ug", 1, 0, 31},
    {"mg", 1000, 0, 31},
    {"ml_per_min", 1, 0, 32},
    {"l_per_min", 1000, 0, 32},
};
// Scale worked out: 'hours' is 3600000 because 60 'minutes' of 60000 make one, and 'kV' is 1000000
// because it is 1000 'V' of 1000 'mV'. 'mR' alone has a fractional scale, 0.1.
static_assert(std::size(kUnits) == 82, "82 unit suffixes");

// Marks ASCII letters of both cases and the bytes 0xC0 to 0xFF, except 0xD7 and 0xF7, as letters.
// Digits and '_' are not letters here.
struct CharClasses {
    std::array<bool, 256> letter{};
    CharClasses()
    {
        for (int c = 'A'; c <= 'Z'; ++c)
            letter[std::size_t(c)] = letter[std::size_t(c - 'A' + 'a')] = true;
        for (int c = 0xC0; c <= 0xFF; ++c)
            letter[std::size_t(c)] = c != 0xD7 && c != 0xF7; // not the multiplication and division signs
    }
};
// Built once during static initialisation, before any lookup.
const CharClasses kClasses;

// Both stay null until J7T_Initialise and again after J7T_CleanUp. The test on g_keywords doubles
// as the initialised flag.
HS_Domain* g_keywords = nullptr;
HS_Domain* g_units = nullptr;

} // namespace

// Indexed by unsigned char so bytes above 127 hit the table rather than a negative index.
bool isLetter(unsigned char c)
{
    return kClasses.letter[c];
}
bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}
bool isBlank(unsigned char c)
{
    // Newline is not a blank.
    return c == ' ' || c == '\t' || c == '\r' || c == '\f';
}

// Returns the token number of a keyword, or -1. Text longer than J7T_NAME_LENGTH or holding a NUL
// cannot be a stored name, so it is rejected before being copied into the NUL-terminated key that
// HS_FindName needs.
int findKeyword(std::string_view text)
{
    J7T_Initialise();
    if (text.size() > J7T_NAME_LENGTH || text.find('\0') != std::string_view::npos)
        return -1;
    char key[J7T_NAME_LENGTH + 1];
    std::memcpy(key, text.data(), text.size());
    key[text.size()] = '\0';
    TRV_Value value = 0;
    return HS_FindName(g_keywords, key, &value) ? int(value) : -1;
}

// Same lookup over the units. The stored value is the address of the static Unit record, so the
// pointer stays valid for the program's life.
const Unit* findUnit(std::string_view text)
{
    J7T_Initialise();
    if (text.size() > J7T_NAME_LENGTH || text.find('\0') != std::string_view::npos)
        return nullptr;
    char key[J7T_NAME_LENGTH + 1];
    std::memcpy(key, text.data(), text.size());
    key[text.size()] = '\0';
    TRV_Value value = 0;
    return HS_FindName(g_units, key, &value) ? reinterpret_cast<const Unit*>(value) : nullptr;
}

std::span<const Unit> allUnits()
{
    return kUnits;
}

} // namespace vantor::jexa7

using namespace vantor::jexa7;

extern "C" {

// Runs once: a non-null g_keywords means it is done. The C and HS modules are set up first.
// Keywords are then stored with their token number as value, and units with their record's
// address.
void J7T_Initialise(void) noexcept
{
    if (g_keywords != nullptr)
        return;
    C_Initialise();
    HS_Initialise();
    g_keywords = HS_NewDomain();
    for (int token = 0; token < J7T_KEYWORD_COUNT; ++token)
        HS_NewName(g_keywords, kTokenNames[token], token);
    g_units = HS_NewDomain();
    for (const Unit& unit : kUnits)
        HS_NewName(g_units, unit.name, reinterpret_cast<TRV_Value>(&unit));
}

// After this, the next J7T_Initialise or lookup rebuilds both tables.
void J7T_CleanUp(void) noexcept
{
    // The unit records are static; only the two tables are freed.
    if (g_keywords != nullptr)
        HS_DelDomain(g_keywords);
    if (g_units != nullptr)
        HS_DelDomain(g_units);
    g_keywords = g_units = nullptr;
}

// Covers every token, including names such as '<IDENTIFIER>' that J7T_IsToken never finds.
const char* J7T_TokenValue(int token) noexcept
{
    return token >= 0 && token < J7T_TOKEN_COUNT ? kTokenNames[token] : "";
}

// Returns 1 only for keyword texts: 'END' gives 1 and '<IDENTIFIER>' gives 0.
int J7T_IsToken(const char* text) noexcept
{
    return text != nullptr && findKeyword(text) >= 0 ? 1 : 0;
}

// Returns 1 and fills the non-null outputs when text is a unit suffix, and 0 otherwise.
int J7T_TestForUnits(const char* text, int* quantity, int32_t* scale) noexcept
{
    const Unit* unit = text != nullptr ? findUnit(text) : nullptr;
    if (unit == nullptr)
        return 0;
    if (quantity != nullptr)
        *quantity = unit->quantity;
    // Copies the float scale's bits into *scale, not a converted integer. The final static_assert
    // makes the two sizes match.
    if (scale != nullptr)
        std::memcpy(scale, &unit->scale, sizeof *scale);
    return 1;
}

} // extern "C"

static_assert(sizeof(float) == sizeof(int32_t));
