// The operator table of Jexa7 expressions: priorities, associativity, type rules and folding.
#include <array>

#include "j7e_internal.h"
#include "trevane/j7b.h"

namespace vantor::jexa7 {
namespace {

// token, unary priority, binary priority, right-associative, fold, type rule, opcode
const Operator kOperators[] = {
    {J7T_PLUS, 13, 11, false, foldAdditive, additiveRule, "ADD"},
    {J7T_MINUS, 13, 11, false, foldAdditive, additiveRule, "SUB"},
    {J7T_TIMES, 0, 12, false, foldArithmetic, multiplicativeRule, "MUL"},
    {J7T_DIVIDE, 0, 12, false, foldArithmetic, multiplicativeRule, "DIV"},
    {J7T_MOD, 0, 12, false, foldArithmetic, multiplicativeRule, "REM"},
    {J7T_TILDE, 13, 0, false, foldComplement, complementRule, "INV"},
    {J7T_AMPERSAND, 0, 7, false, foldArithmetic, multiplicativeRule, "AND"},
    {J7T_BAR, 0, 5, false, foldArithmetic, multiplicativeRule, "OR"},
    {J7T_CARET, 0, 6, false, foldArithmetic, multiplicativeRule, "XOR"},
    {J7T_SHIFT_LEFT, 0, 10, false, foldArithmetic, multiplicativeRule, "SL"},
    {J7T_SHIFT_RIGHT, 0, 10, false, foldArithmetic, multiplicativeRule, "SR"},
    {J7T_ASSIGN, 0, 1, true, nullptr, assignmentRule, ""},
    {J7T_COLON, 0, 13, true, nullptr, recordSelectorRule, ""},
    {J7T_ARROW, 0, 12, false, nullptr, pointerSelectorRule, ""},
    {J7T_EQUAL, 0, 8, false, foldComparison, equalityRule, "EQ"},
    {J7T_NOT_EQUAL, 0, 8, false, foldComparison, equalityRule, "NEQ"},
    {J7T_GREATER, 0, 9, false, foldComparison, orderingRule, "GTR"},
    {J7T_LESS, 0, 9, false, foldComparison, orderingRule, "LESS"},
    {J7T_GREATER_EQUAL, 0, 9, false, foldComparison, orderingRule, "GE"},
    {J7T_LESS_EQUAL, 0, 9, false, foldComparison, orderingRule, "LE"},
    {J7T_AND, 0, 4, false, foldLogical, logicalRule, ""},
    {J7T_OR, 0, 3, false, foldLogical, logicalRule, ""},
    {J7T_NOT, 13, 0, false, foldLogical, notRule, "NOT"},
};
// Each row's columns follow the comment above the table; a priority of 0 marks a form the operator
// lacks, so TIMES (0, 12) is binary only, TILDE (13, 0) is unary only and PLUS (13, 11) is both.
// Adding or removing a row also means changing this count.
static_assert(std::size(kOperators) == 23, "the language has 23 operators");

// Maps a token number to its row, or to nullptr for tokens that are not operators; it starts all
// null and is filled by J7O_Initialise.
std::array<const Operator*, J7T_TOKEN_COUNT> g_table{};

} // namespace

const Operator* findOperator(int token)
{
    // Each lookup first makes sure the table is filled, so lookups work even before
    // J7E_Initialise; once it is filled, that call returns at once.
    J7O_Initialise();
    // A token outside [0, J7T_TOKEN_COUNT) yields nullptr instead of indexing past the array.
    return token >= 0 && token < J7T_TOKEN_COUNT ? g_table[std::size_t(token)] : nullptr;
}

} // namespace vantor::jexa7

using namespace vantor::jexa7;

extern "C" {

void J7O_Initialise(void) noexcept
{
    // A non-null PLUS slot means the table was already filled, because PLUS is a row of
    // kOperators; repeated calls do nothing.
    if (g_table[J7T_PLUS] != nullptr)
        return;
    // Each row stores its own address at its token's slot; if two rows had the same token, the
    // later one would win.
    for (const Operator& op : kOperators)
        g_table[std::size_t(op.token)] = &op;
}

void J7E_Initialise(void) noexcept
{
    // The three initialisers run in this order on every call; the operator step is harmless to
    // repeat because of its filled check.
    J7I_Initialise();
    J7O_Initialise();
    J7B_Initialise();
}

} // extern "C"
