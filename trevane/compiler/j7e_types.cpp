// The type check of expression trees: the operators' type rules, with the engineering-unit
// algebra of multiplication and division, assignment forms, selectors and comparisons.
#include "j7e_internal.h"
#include "j7it_internal.h"
#include "j7t_internal.h"
#include "trevane/j7b.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"

namespace vantor::jexa7 {
namespace {

// Passed as the scale half of codeOption together with kSmul or kSdiv, only for the CURRENT,
// RESISTANCE and VOLTAGE cases in multiplicativeRule. Every other product or quotient keeps the
// scale 0 it was given first.
constexpr int kUnitScale = 2;      // CURRENT x RESISTANCE and back: 10^2
// Used the same way as kUnitScale, only when a TIME or FREQUENCY divisor turns into the other
// type.
constexpr int kFrequencyScale = 9; // INT / TIME and INT / FREQUENCY: 10^9

// Tolerates a missing operand. Unary nodes have no left child, so the rules below can ask for both
// types without checking for null first.
J7I_Identifier* typeOf(const J7E_Expression* e)
{
    return e != nullptr ? e->type : nullptr;
}
// A positive quantity identifier marks a unit type. Zero or a negative result means the type is
// not a quantity.
bool isQuantity(J7I_Identifier* t)
{
    return J7IT_GetQuantityIdentifier(t) > 0;
}
bool isIntOrQuantity(J7I_Identifier* t)
{
    return t == J7IT_IntType || t == J7IT_QuantityType;
}

// The token kinds not listed here give opcode 0. This includes J7T_PLUS and J7T_MINUS, which
// additiveRule handles without a code option.
int opcodeOf(int token)
{
    switch (token) {
    case J7T_TIMES: return kMul;
    case J7T_DIVIDE: return kDiv;
    case J7T_MOD: return kRem;
    case J7T_AMPERSAND: return kAnd;
    case J7T_BAR: return kOr;
    case J7T_CARET: return kXor;
    case J7T_SHIFT_LEFT: return kShiftLeft;
    case J7T_SHIFT_RIGHT: return kShiftRight;
    default: return 0;
    }
}

// "<VOID>" stands for an absent operand, such as the missing left side of a unary operator, in the
// "not supported between" message.
std::string operandName(const J7E_Expression* operand)
{
    if (operand == nullptr)
        return "<VOID>";
    return typeName(operand->type);
}

// Equality and ordering: allowCoercion for "==" and "!=".
bool comparison(Checker& c, J7E_Expression* n, bool allowCoercion)
{
    // When the types match, record and array operands raise an error but the node is still typed
    // BOOL. This lets typeCheck go on without adding a second "not supported" message. String
    // comparisons are marked with codeOption 1.
    J7I_Identifier *l = typeOf(n->left), *r = typeOf(n->right);
    if (J7IT_MatchType(c.module, c.statement, l, r)) {
        if (J7IT_IsRecordType(l))
            raise(c.statement, J7T_ERROR, "Record comparison not supported");
        else if (J7IT_IsArrayType(l))
            raise(c.statement, J7T_ERROR, "Array comparison not supported");
        if (J7IT_IsStringType(J7P_DataTypeDomain(c.module), l))
            n->codeOption = 1;
        n->type = J7IT_BoolType;
        return true;
    }
    // When the types do not match, only equality tries to coerce the right operand to the left
    // type. For ordering, or when coercion fails, n->type stays null, and typeCheck reports the
    // operator as not supported.
    if (allowCoercion && l != nullptr && J7E_CoerceData(c.module, c.statement, l, n->right))
        n->type = J7IT_BoolType;
    return true;
}

} // namespace

// In the unary form (left is null), an integer operand gives INT and a type whose base is INT
// keeps its own type. In the binary form, two integers give INT, and two identical INT-based types
// keep that type. Any other pair leaves n->type null, which typeCheck turns into an error.
bool additiveRule(Checker&, J7E_Expression* n)
{
    J7I_Identifier* r = typeOf(n->right);
    if (n->left == nullptr) {
        if (J7IT_IntegerType(r))
            n->type = J7IT_IntType;
        else if (baseOf(r) == J7IT_IntType)
            n->type = r;
        return true;
    }
    J7I_Identifier* l = typeOf(n->left);
    if (J7IT_IntegerType(l) && J7IT_IntegerType(r))
        n->type = J7IT_IntType;
    else if (l != nullptr && l == r && baseOf(l) == J7IT_IntType)
        n->type = l;
    return true;
}

bool multiplicativeRule(Checker&, J7E_Expression* n)
{
    J7I_Identifier *l = typeOf(n->left), *r = typeOf(n->right);
    // The code option is set before any type decision. Plain and scaled-by-nothing cases therefore
    // keep this opcode with scale 0, and only the unit-algebra branches overwrite it.
    n->codeOption = codeOption(opcodeOf(n->kind), 0);
    if (J7IT_IntegerType(l) && J7IT_IntegerType(r)) {
        n->type = J7IT_IntType;
        return true;
    }
    // Both operands must have base INT. Otherwise the type stays null and typeCheck reports it.
    // MOD, AND, OR, XOR and the shifts pass this test but match neither branch below, so they
    // accept only two integers.
    if (l == nullptr || r == nullptr || baseOf(l) != J7IT_IntType || baseOf(r) != J7IT_IntType)
        return true;
    if (n->kind == J7T_TIMES) {
        // The fixed unit pairs are tested before the generic quantity scaling. For example,
        // CURRENT * RESISTANCE gives VOLTAGE with kSmul and scale 2, while an INT or QUANTITY
        // times some other quantity keeps that quantity's type with the plain opcode.
        if ((l == J7IT_Current && r == J7IT_Resistance) || (l == J7IT_Resistance && r == J7IT_Current)) {
            n->type = J7IT_Voltage;
            n->codeOption = codeOption(kSmul, kUnitScale);
        } else if (isIntOrQuantity(l) && isQuantity(r))
            n->type = r;
        else if (isQuantity(l) && isIntOrQuantity(r))
            n->type = l;
    } else if (n->kind == J7T_DIVIDE) {
        // VOLTAGE / RESISTANCE gives CURRENT and VOLTAGE / CURRENT gives RESISTANCE, both at scale
        // 2. A TIME divisor gives FREQUENCY and a FREQUENCY divisor gives TIME, both at scale 9.
        // Dividing a quantity by the same quantity type, handled last, gives a plain INT ratio.
        if (l == J7IT_Voltage && r == J7IT_Resistance) {
            n->type = J7IT_Current;
            n->codeOption = codeOption(kSdiv, kUnitScale);
        } else if (l == J7IT_Voltage && r == J7IT_Current) {
            n->type = J7IT_Resistance;
            n->codeOption = codeOption(kSdiv, kUnitScale);
        } else if (isIntOrQuantity(l) && r == J7IT_Time) {
            n->type = J7IT_Frequency;
            n->codeOption = codeOption(kSdiv, kFrequencyScale);
        } else if (isIntOrQuantity(l) && r == J7IT_Frequency) {
            n->type = J7IT_Time;
            n->codeOption = codeOption(kSdiv, kFrequencyScale);
        } else if (isIntOrQuantity(l) && isQuantity(r))
            n->type = r;
        else if (isQuantity(l) && isIntOrQuantity(r))
            n->type = l;
        else if (isQuantity(l) && l == r)
            n->type = J7IT_IntType;
    }
    return true;
}

// Like the other unary and logical rules, it sets the result type even after an error. A bad
// operand is then reported once, with no extra "not supported" message from typeCheck.
bool complementRule(Checker& c, J7E_Expression* n)
{
    if (!J7IT_IntegerType(typeOf(n->right)))
        raise(c.statement, J7T_ERROR, "Operand of '~' must be of type INT");
    n->type = J7IT_IntType;
    return true;
}

bool notRule(Checker& c, J7E_Expression* n)
{
    if (typeOf(n->right) != J7IT_BoolType)
        raise(c.statement, J7T_ERROR, "Operand of NOT must be of type BOOL");
    n->type = J7IT_BoolType;
    return true;
}

bool logicalRule(Checker& c, J7E_Expression* n)
{
    if (typeOf(n->left) != J7IT_BoolType || typeOf(n->right) != J7IT_BoolType)
        raise(c.statement, J7T_ERROR, "Operands must be of type BOOL");
    n->type = J7IT_BoolType;
    return true;
}

bool assignmentRule(Checker& c, J7E_Expression* n)
{
    // Using an assignment as a value, condition or argument only gives information, and only when
    // the module enables that check. Inside a constant expression it is an error.
    if (n->context == J7E_VALUE || n->context == J7E_CONDITION || n->context == J7E_ARGUMENT) {
        if (J7P_GetPossUnintendAssignInfo(c.module))
            raise(c.statement, J7T_INFORMATION, "Possible unintended assignment");
    } else if (n->context == J7E_CONSTANT)
        raise(c.statement, J7T_ERROR, "'=' not permitted in constant expression");
    // The node takes the target's type even here, so typeCheck does not add a second message for
    // the same fault.
    if (!J7E_CheckLHS(n->left)) {
        raise(c.statement, J7T_ERROR, "Target of assignment is not a variable");
        n->type = typeOf(n->left);
        return true;
    }
    J7I_Identifier *l = typeOf(n->left), *r = typeOf(n->right);
    // Record copies are reported as errors but still record J7E_RECORD_COPY. An array copy yields
    // VOID, so its result cannot be used as a value.
    if (J7IT_MatchType(c.module, c.statement, l, r)) {
        if (J7IT_IsRecordType(l)) {
            raise(c.statement, J7T_ERROR, "Record copying not supported");
            n->codeOption = J7E_RECORD_COPY;
            n->type = l;
        } else if (J7IT_IsArrayType(l)) {
            n->codeOption = J7E_ARRAY_COPY;
            n->type = J7IT_VoidType;
        } else {
            n->codeOption = J7E_STORE;
            n->type = l;
        }
    } else if (J7E_CoerceData(c.module, c.statement, l, n->right)) {
        n->codeOption = J7E_STORE;
        n->type = l;
    } else if (J7IT_PointerAt(l) != nullptr && J7IT_PointerAt(r) != nullptr && J7IT_PointerAt(l) == J7IT_PointerAt(r)) {
        n->codeOption = J7E_STORE;
        n->type = l;
    } else if (J7IT_PointerAt(l) != nullptr && J7IT_PointerAt(l) == r) {
        n->codeOption = J7E_RECORD_ADDRESS;
        n->type = l;
    } else if (J7IT_IsArrayType(l) && reinterpret_cast<J7I_Identifier*>(J7IT_ArrayOf(l)) == r) {
        bool named = J7E_TermIdentifier(n->right) != nullptr;
        n->codeOption = named ? J7E_ARRAY_COPY : J7E_STORE;
        n->type = named ? J7IT_VoidType : r;
    } else if (l == J7IT_ClockTime && r == J7IT_Time) {
        n->codeOption = J7E_TO_CLOCK_TIME;
        n->type = l;
    } else if (l == J7IT_Time && r == J7IT_ClockTime) {
        n->codeOption = J7E_TO_TIME;
        n->type = l;
    }
    return true;
}

bool recordSelectorRule(Checker& c, J7E_Expression* n)
{
    // An error is raised if the left side is not a named record term, but the field's type from
    // the right is still taken.
    if (J7E_TermIdentifier(n->left) == nullptr || !J7IT_IsRecordType(typeOf(n->left)))
        raise(c.statement, J7T_ERROR, "Record expected here");
    n->type = typeOf(n->right);
    return true;
}

bool pointerSelectorRule(Checker&, J7E_Expression* n)
{
    // A non-pointer left operand leaves the type null, so typeCheck reports the '->' as not
    // supported.
    if (J7IT_PointerAt(typeOf(n->left)) != nullptr)
        n->type = typeOf(n->right);
    return true;
}

bool equalityRule(Checker& c, J7E_Expression* n)
{
    return comparison(c, n, true);
}
bool orderingRule(Checker& c, J7E_Expression* n)
{
    return comparison(c, n, false);
}

// Type checking is recursive and post-order: both children of an operator are checked before its
// rule runs. A false result stops checking of the enclosing nodes, while errors reported with a
// true result let checking continue.
bool typeCheck(Checker& c, J7E_Expression* node)
{
    if (node == nullptr)
        return true;
    // Operators are looked up only when the node is flagged as having operands. An operator token
    // without them falls through to the "Bad operator" check below.
    const Operator* op = node->operands ? findOperator(node->kind) : nullptr;
    if (op != nullptr) {
        if (!typeCheck(c, node->left) || !typeCheck(c, node->right))
            return false;
        // The type is cleared first so that a type left from an earlier pass cannot hide a rule
        // that found no match.
        node->type = nullptr;
        op->typeRule(c, node);
        if (node->type == nullptr) {
            raise(c.statement, J7T_ERROR,
                  "'" + node->text + "' not supported between " + operandName(node->left) + " and " +
                      operandName(node->right));
            J7E_PrintExpression("NOT SUPP", node, 0);
            return false;
        }
        return true;
    }
    switch (node->kind) {
    // A list takes the type of its first element and then checks the rest of the chain through
    // right. It returns directly because right is the chain's normal link, not a redundant
    // expression.
    case J7E_LIST:
        if (!typeCheck(c, node->left))
            return false;
        node->type = typeOf(node->left);
        return typeCheck(c, node->right);
    case J7E_GROUP:
        if (!typeCheck(c, node->left))
            return false;
        node->type = typeOf(node->left);
        break;
    case J7E_CALL:
    case J7E_INDIRECT_CALL: checkArguments(c, node); break;
    case J7E_BUILT_IN:
        // A null result from the built-in check ends checking without a message here.
        node->type = J7B_CheckArguments(c.module, c.statement, node);
        if (node->type == nullptr)
            return false;
        break;
    case J7E_ADDRESS: {
        // The identifier's own type is used when its base is a data type other than MESSAGE. In
        // every other case, including MESSAGE or no type at all, the identifier itself serves as
        // the node's type.
        J7I_Identifier* t = node->identifier != nullptr ? node->identifier->type : nullptr;
        J7I_Identifier* message = J7IT_FindType(J7P_DataTypeDomain(c.module), "MESSAGE");
        node->type = t != nullptr && baseOf(t) == J7IT_DataType && t != message ? t : node->identifier;
        break;
    }
    default: break;
    }
    if (node->kind >= 0 && node->kind != J7T_NUMBER && findOperator(node->kind) != nullptr && node->left == nullptr &&
        node->right == nullptr) {
        raise(c.statement, J7T_ERROR, "Bad operator"); // an operator left without operands
        return true;
    }
    // For identifiers, groups, calls and built-ins, only a right sibling counts as extra, since
    // left may hold their own parts. For any other node, such as a number, a child on either side
    // counts as extra.
    bool chained = node->right != nullptr;
    bool extra = node->kind == J7T_IDENTIFIER || node->kind == J7E_GROUP || node->kind == J7E_CALL ||
                         node->kind == J7E_INDIRECT_CALL || node->kind == J7E_BUILT_IN
                     ? chained
                     : chained || node->left != nullptr;
    if (extra) {
        raise(c.statement, J7T_ERROR, "Redundant expression"); // once for the whole chain
        return true;
    }
    return true;
}

} // namespace vantor::jexa7
