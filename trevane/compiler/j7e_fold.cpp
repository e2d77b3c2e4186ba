// Constant folding: operators whose operands are numbers become numbers. Folding wraps in 32
// bits like the run time and never has undefined behaviour; a division by a constant 0 and a
// scaled result outside 32 bits are errors and leave the operation unfolded.
#include <cmath>
#include <climits>

#include "j7e_internal.h"
#include "j7it_internal.h"
#include "j7t_internal.h"
#include "trevane/j7b.h"

namespace vantor::jexa7 {
namespace {

// The fold hooks receive only the node, so foldTree stores its checker's statement here before any
// hook runs, and divisible and scaled raise their errors against it.
J7T_Statement* g_statement = nullptr; // the statement being folded, for messages

// Callers do the arithmetic on uint32_t, where overflow wraps modulo 2^32 without undefined
// behaviour; this reads those bits back as a signed value, so 0x7FFFFFFFu + 1u gives INT32_MIN.
int32_t wrap(uint32_t bits)
{
    return static_cast<int32_t>(bits);
}

// The new constant takes the operator's context; foldTree deletes the operator node once a hook
// returns this.
J7E_Expression* result(J7E_Expression* op, int32_t value, J7I_Identifier* type)
{
    return J7E_ConstantTerm(op->context, type, value);
}

// A zero divisor raises the error and returns false; the caller then returns null, so foldTree
// keeps the operation unfolded.
bool divisible(int32_t b)
{
    if (b != 0)
        return true;
    raise(g_statement, J7T_ERROR, "Division by zero in constant expression");
    return false;
}

// A scaled product or quotient, computed in double and truncated toward zero; null when out of
// range.
J7E_Expression* scaled(J7E_Expression* op, double value)
{
    // The comparison is written negated so that a NaN is refused as well as a value outside the
    // int32 range.
    double truncated = std::trunc(value);
    if (!(truncated >= double(INT32_MIN) && truncated <= double(INT32_MAX))) {
        raise(g_statement, J7T_ERROR, "Constant out of range");
        return nullptr;
    }
    return result(op, int32_t(truncated), op->type);
}

} // namespace

J7E_Expression* foldArithmetic(J7E_Expression* op)
{
    // The low byte of codeOption is the opcode and the bits above it are the power-of-ten scale:
    // codeOption(kSmul, 2) is 86 | 512 = 598, giving opcode 86 and scale 2.
    int32_t a = op->left->number, b = op->right->number;
    uint32_t ua = uint32_t(a), ub = uint32_t(b);
    int scale = op->codeOption >> 8;
    switch (op->codeOption & 0xFF) {
    case kMul: return result(op, wrap(ua * ub), op->type);
    case kDiv:
        if (!divisible(b))
            return nullptr;
        // INT32_MIN / -1 would overflow in C++, so it is given the wrapped result INT32_MIN, and
        // the remainder case below gives 0.
        return result(op, a == INT32_MIN && b == -1 ? INT32_MIN : a / b, op->type);
    case kRem:
        if (!divisible(b))
            return nullptr;
        return result(op, a == INT32_MIN && b == -1 ? 0 : a % b, op->type);
    case kAnd: return result(op, wrap(ua & ub), op->type);
    case kOr: return result(op, wrap(ua | ub), op->type);
    case kXor: return result(op, wrap(ua ^ ub), op->type);
    // The shift count is masked to 0..31, and the left shift is done unsigned so that bits shifted
    // past the sign bit cause no undefined behaviour.
    case kShiftLeft: return result(op, wrap(ua << (ub & 31)), op->type);
    case kShiftRight: return result(op, a >> (ub & 31), op->type);
    // Multiplies, then removes the scale: 150 * 250 with scale 2 is 37500 / 100 = 375.
    case kSmul: return scaled(op, double(b) * double(a) / std::pow(10.0, scale));
    case kSdiv:
        if (!divisible(b))
            return nullptr;
        // Divides, then applies the scale: 1 / 3 with scale 2 is 33.33, truncated to 33.
        return scaled(op, double(a) / double(b) * std::pow(10.0, scale));
    default: return nullptr;
    }
}

J7E_Expression* foldAdditive(J7E_Expression* op)
{
    uint32_t b = uint32_t(op->right->number);
    // A null left means the operator is unary; 0u - b negates with wrapping, so -INT32_MIN stays
    // INT32_MIN.
    if (op->left == nullptr)
        return result(op, op->kind == J7T_MINUS ? wrap(0u - b) : wrap(b), op->type);
    uint32_t a = uint32_t(op->left->number);
    return result(op, op->kind == J7T_MINUS ? wrap(a - b) : wrap(a + b), op->type);
}

J7E_Expression* foldComparison(J7E_Expression* op)
{
    // A code option of 1 marks a string comparison, which this hook leaves unfolded.
    if (op->codeOption == 1)
        return nullptr; // strings are compared at run time
    int32_t a = op->left->number, b = op->right->number;
    bool value = false;
    switch (op->kind) {
    case J7T_EQUAL: value = a == b; break;
    case J7T_NOT_EQUAL: value = a != b; break;
    case J7T_GREATER: value = a > b; break;
    case J7T_LESS: value = a < b; break;
    case J7T_GREATER_EQUAL: value = a >= b; break;
    case J7T_LESS_EQUAL: value = a <= b; break;
    default: return nullptr;
    }
    return result(op, value ? 1 : 0, J7IT_BoolType);
}

J7E_Expression* foldLogical(J7E_Expression* op)
{
    int32_t b = op->right->number;
    if (op->kind == J7T_NOT)
        return result(op, b == 0 ? 1 : 0, J7IT_BoolType);
    int32_t a = op->left->number;
    bool value = op->kind == J7T_AND ? (a != 0 && b != 0) : (a != 0 || b != 0);
    return result(op, value ? 1 : 0, J7IT_BoolType);
}

J7E_Expression* foldComplement(J7E_Expression* op)
{
    // The result is always given the int type, whatever type the operator node carried.
    return result(op, wrap(~uint32_t(op->right->number)), J7IT_IntType);
}

J7E_Expression* foldTree(Checker& c, J7E_Expression* node)
{
    if (node == nullptr)
        return nullptr;
    g_statement = c.statement;
    // A node that did not take operands is folded only if it is a built-in call that is not
    // chained, or is reached through the left of a list or group, or the right links of a list.
    if (!node->operands) {
        if (node->kind == J7E_BUILT_IN && node->right == nullptr) {
            if (J7E_Expression* folded = J7B_Simplify(c.module, node)) {
                J7E_DelExpression(node);
                return folded;
            }
            return node;
        }
        if (node->kind == J7E_LIST || node->kind == J7E_GROUP)
            node->left = foldTree(c, node->left);
        if (node->kind == J7E_LIST)
            node->right = foldTree(c, node->right);
        return node;
    }
    node->left = foldTree(c, node->left);
    node->right = foldTree(c, node->right);
    const Operator* op = findOperator(node->kind);
    bool unary = node->left == nullptr;
    // isNumber refuses a number that is still chained through right, so only operands that stand
    // alone are folded.
    if (op == nullptr || op->fold == nullptr || !isNumber(node->right) || (!unary && !isNumber(node->left)))
        return node;
    J7E_Expression* folded = op->fold(node);
    if (folded == nullptr)
        return node;
    // Deleting the operator also frees its number operands, since the node owns left and right.
    J7E_DelExpression(node);
    return folded;
}

} // namespace vantor::jexa7
