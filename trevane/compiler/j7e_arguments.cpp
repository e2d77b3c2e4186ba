// What a value may stand for: the argument check of calls, coercion of NULL, data literals and
// strings, and the compile-time value of constant and data initialisers.
#include "j7e_internal.h"
#include "j7it_internal.h"
#include "j7t_internal.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"

namespace vantor::jexa7 {
namespace {

// Checks the actual arguments of a call against the callee's formals, deciding how each is passed,
// and evaluates constant and data initialisers at compile time. checkArguments pairs each argument
// element with a formal and hands it to checkOne. checkOne tries, in turn, an exact type match, a
// record passed by address, coercion through J7E_CoerceData, a pointer passed by value, and a char
// buffer given to a string; referenceCheck then checks VAR and CONST actuals. J7E_ConstantValue
// returns 1 with the value stored, or 0 after its message. J7E_GetConstantValue runs it silently
// against the expression's own type.
constexpr int32_t kClockTimeFactor = 1000; // TIME (us) to CLOCK_TIME (ms)
// The array is indexed by the pass type from J7IV_ArgumentPassType and gives the prefix shown in
// mismatch messages.
constexpr const char* kPassPrefix[] = {"", "VAR ", "CONST "};

J7I_Identifier* arrayElementOrNull(J7I_Identifier* t)
{
    return J7IT_IsArrayType(t) ? reinterpret_cast<J7I_Identifier*>(J7IT_ArrayOf(t)) : nullptr;
}
J7I_Identifier* messageType(J7P_Module* module)
{
    return J7IT_FindType(J7P_DataTypeDomain(module), "MESSAGE");
}

// The identifier that a by-reference actual names, or null.
J7E_Expression* namedTerm(J7E_Expression* e)
{
    // The loop follows right operands through chains of COLON and ARROW, so an actual written as
    // a:b yields the term for b.
    while (e != nullptr && (e->kind == J7T_COLON || e->kind == J7T_ARROW))
        e = e->right;
    return e != nullptr && e->kind == J7T_IDENTIFIER && e->identifier != nullptr ? e : nullptr;
}

// The reference check of a VAR or CONST argument; false after its message.
bool referenceCheck(Checker& c, J7E_Expression* e, J7I_Identifier* formal, int pass)
{
    // When there is no named term, false is returned and checkOne reports an argument mismatch.
    J7E_Expression* term = namedTerm(e);
    if (term == nullptr)
        return false;
    if (pass == J7IV_BY_VAR && !J7E_CheckLHS(e)) {
        raise(c.statement, J7T_ERROR, "Only variables can be passed to a VAR argument");
        return true;
    }
    // When the named term carries an index (left is set) and the formal is an array, the index
    // types of the two dimensions must be the same identifier. An ENUM index is rejected outright.
    if (term->left != nullptr && J7IT_IsArrayType(formal->type)) {
        J7I_Identifier *actualIndex = nullptr, *formalIndex = nullptr;
        J7I_IdentifierDimension(term->identifier, &actualIndex);
        J7I_IdentifierDimension(formal, &formalIndex);
        if (actualIndex != nullptr && J7IT_TypeSubclass(nullptr, actualIndex) == J7IT_ENUMERATION)
            raise(c.statement, J7T_ERROR, "Arrays indexed by ENUM cannot be sliced");
        else if (actualIndex != formalIndex)
            raise(c.statement, J7T_ERROR, "Clash of array dimension type");
    }
    return true;
}

void checkOne(Checker& c, J7E_Expression* element, J7I_Identifier* formal)
{
    J7E_Expression* e = element->left;
    if (e == nullptr)
        return;
    J7I_Identifier *a = e->type, *t = formal->type;
    int pass = J7IV_ArgumentPassType(formal);
    bool byValue = pass == J7IV_BY_VALUE;
    bool reference = false;
    if (byValue && J7IT_MatchType(c.module, c.statement, t, a))
        return;
    if (byValue && J7IT_PointerAt(t) != nullptr && J7IT_PointerAt(t) == a) {
        // This path is taken when the formal is a pointer to exactly the actual's type.
        element->codeOption = 1; // pass the record's address
        return;
    }
    if (!byValue &&
        (J7IT_MatchArgType(c.module, c.statement, t, a) ||
         (arrayElementOrNull(t) != nullptr && J7IT_MatchArgType(c.module, c.statement, arrayElementOrNull(t), a))))
        reference = true;
    else if (J7E_CoerceData(c.module, c.statement, t, e)) {
        element->type = e->type;
        reference = !byValue;
    } else if (!byValue && baseOf(a) == J7IT_PtrType && J7IT_PointerAt(a) == t) {
        // A pointer passed to a reference formal of the type it points at uses the pointer's
        // value.
        element->codeOption = 2; // pass the pointer's value
        reference = true;
    } else if (byValue && J7E_CheckLHS(e) && (a == J7IT_CharType || arrayElementOrNull(a) == J7IT_CharType) &&
               J7IT_IsStringType(J7P_DataTypeDomain(c.module), t)) {
        // An unindexed char name given to a string formal receives an index term of 0.
        if (J7E_Expression* term = namedTerm(e); term != nullptr && term->left == nullptr)
            term->left = J7E_ConstantTerm(J7E_VALUE, J7IT_IntType, 0);
        return;
    } else {
        raise(c.statement, J7T_ERROR,
              std::string("Argument mismatch : '") + typeName(a) + "' passed to '" + kPassPrefix[pass] + typeName(t) +
                  "'");
        return;
    }
    // A reference actual that does not name a variable falls through to the same mismatch message.
    if (reference && !referenceCheck(c, e, formal, pass))
        raise(c.statement, J7T_ERROR,
              std::string("Argument mismatch : '") + typeName(a) + "' passed to '" + kPassPrefix[pass] + typeName(t) +
                  "'");
}

} // namespace

void checkArguments(Checker& c, J7E_Expression* call)
{
    J7I_Identifier* callee = call->identifier;
    int n = 0;
    J7I_Identifier* formal = J7IV_GetFunctionArgument(callee, n);
    for (J7E_Expression* element = call->left; element != nullptr; element = element->right) {
        // Once the formals run out, each further element is either refused or, for an unindexed
        // array name, given an index of 0.
        if (formal == nullptr) {
            if (!J7IV_ExtraArgumentsAllowed(callee))
                raise(c.statement, J7T_ERROR, "Too many arguments");
            else if (J7IT_IsRecordType(element->type))
                raise(c.statement, J7T_ERROR, "Record passed as extra argument");
            else if (J7E_Expression* term = namedTerm(element->left);
                     term != nullptr && term->left == nullptr && J7IT_IsArrayType(term->type))
                term->left = J7E_ConstantTerm(J7E_VALUE, J7IT_IntType, 0);
        } else
            checkOne(c, element, formal);
        // The formal is advanced once per element, so the pairing is positional.
        formal = J7IV_GetFunctionArgument(callee, ++n);
    }
    // A formal left over after the last element means the call is short.
    if (formal != nullptr)
        raise(c.statement, J7T_ERROR, "Not enough arguments");
}

} // namespace vantor::jexa7

using namespace vantor::jexa7;

extern "C" {

int J7E_CoerceData(J7P_Module* module, J7T_Statement* statement, J7I_Identifier* target,
                   J7E_Expression* expression) noexcept
{
    // Returning 0 when the types are already equal means "no coercion done". checkOne tries
    // MatchType before it ever calls this function.
    if (expression == nullptr || target == nullptr || expression->type == target)
        return 0;
    bool coerced;
    if (baseOf(target) == J7IT_IntType)
        coerced = expression->type == J7IT_DataType;
    else if (expression->kind == J7T_NULL && J7IT_PointerType(target))
        coerced = true;
    else if (expression->kind == J7T_DATA_LITERAL && expression->type == J7IT_DataType &&
             J7IT_TypeSubclass(nullptr, target) == J7IT_DATA && J7IT_TypeBaseType(nullptr, target) == J7IT_DataType)
        coerced = true;
    else if (expression->kind == J7T_DATA_LITERAL && J7IT_PointerAt(target) != nullptr)
        coerced = true;
    else if (target == messageType(module) && expression->type == J7IT_StringType) {
        J7IT_EnglishStringWarning(module, statement);
        coerced = true;
    } else
        coerced = false;
    if (coerced)
        expression->type = target;
    return coerced ? 1 : 0;
}

int J7E_ConstantValue(J7P_Module* module, J7T_Statement* statement, J7E_Expression* e, J7I_Identifier* target,
                      TRV_Value* value, int quiet_strings) noexcept
{
    auto fail = [&](const std::string& text, int severity = J7T_ERROR) {
        if (statement != nullptr)
            raise(statement, severity, text);
        return 0;
    };
    if (e == nullptr || target == nullptr)
        return 0;
    // Only a single term, one whose right is null, can be a compile-time constant here.
    if (e->right != nullptr)
        return fail("Expression too complex");
    auto out = [&](TRV_Value v) {
        if (value != nullptr)
            *value = v;
        return 1;
    };
    if (target == J7IT_WordType) {
        if (e->kind != J7T_NUMBER)
            return fail("WORD values can only be initialised with numbers");
        return out(e->number);
    }
    J7I_Identifier* base = baseOf(target);
    bool dataLike = base == J7IT_DataType || target == J7IT_DataType || J7IT_FunctionTypePrototype(target) != nullptr;
    if (!dataLike && J7IT_MatchType(module, nullptr, base, J7IT_IntType)) {
        if (e->kind == J7T_NUMBER) {
            if (J7IT_MatchType(module, nullptr, target, e->type))
                return out(e->number);
            if (target == J7IT_Time && e->type == J7IT_ClockTime) {
                // The multiplication is done in unsigned arithmetic, so an overflow wraps instead
                // of being undefined. For example, 5 ms becomes 5000 us.
                e->number = int32_t(uint32_t(e->number) * uint32_t(kClockTimeFactor));
                e->type = target;
                return out(e->number);
            }
            if (target == J7IT_ClockTime && e->type == J7IT_Time) {
                // The integer division truncates, so 1500 us becomes 1 ms.
                e->number /= kClockTimeFactor;
                e->type = target;
                return out(e->number);
            }
            return fail("Type mismatch in constant expression");
        }
        if (e->kind == J7T_DATA_LITERAL) {
            if (!J7IT_MatchType(module, nullptr, target, e->type) && e->type != J7IT_DataType)
                return fail("Wrong type of DATA value");
            e->type = target;
            // For DATA literals, the stored value is the expression pointer itself, retyped to the
            // target.
            return out(reinterpret_cast<TRV_Value>(e));
        }
        return fail("Not a compile-time constant");
    }
    if (base == J7IT_StringType) {
        if (e->kind == J7T_NULL) {
            e->type = J7IT_StringType;
            return out(0);
        }
        if (e->kind == J7T_STRING_LITERAL)
            return out(reinterpret_cast<TRV_Value>(e->text.c_str()));
        return fail("Not a compile-time string constant");
    }
    if (!dataLike) {
        if (base == J7IT_PtrType) {
            J7I_Identifier* named = J7E_TermIdentifier(e);
            if (e->kind == J7T_NULL || e->kind == J7T_DATA_LITERAL ||
                (named != nullptr && (named->type == J7IT_PointerAt(target) || named->type == target)))
                return out(reinterpret_cast<TRV_Value>(e));
            return fail(std::string("Pointer '") + typeName(target) + "' points at the wrong type '" +
                        typeName(e->type) + "'");
        }
        if (base == J7IT_ArrayType) {
            if (e->type != arrayElementOrNull(target) && e->type != target)
                return fail("Array of wrong type");
            return out(reinterpret_cast<TRV_Value>(e));
        }
        return fail("Unrecognised base type", J7T_FATAL);
    }
    J7I_Identifier* message = messageType(module);
    // NULL takes the target type, so it passes the type match below.
    if (e->kind == J7T_NULL)
        e->type = target;
    else if (e->kind == J7T_STRING_LITERAL) {
        if (target != J7IT_DataType && target != message)
            return fail("Not a compile-time DATA constant");
        if (e->type != message && !quiet_strings)
            J7IT_EnglishStringWarning(module, statement);
        e->type = message;
    } else if (e->kind == J7T_DATA_LITERAL && e->type == J7IT_DataType)
        e->type = target;
    else if (e->kind != J7E_ADDRESS && e->kind != J7T_DATA_LITERAL)
        return fail("Not a compile-time DATA constant");
    // Except for the general DATA type, the final type must match the target, so a literal retyped
    // above can still be rejected here.
    if (target != J7IT_DataType && !J7IT_MatchType(module, nullptr, target, e->type))
        return fail("Wrong type of DATA constant");
    return out(reinterpret_cast<TRV_Value>(e));
}

int J7E_GetConstantValue(J7P_Module* module, J7E_Expression* expression, TRV_Value* value) noexcept
{
    // With a null statement, fail raises no message. Passing 1 for quiet_strings also suppresses
    // the English string warning.
    return expression != nullptr ? J7E_ConstantValue(module, nullptr, expression, expression->type, value, 1) : 0;
}

} // extern "C"
