// The built-in functions: argument checks, result types and folding.
#include <climits>
#include <string_view>

#include "j7e_internal.h"
#include "j7it_internal.h"
#include "j7t_internal.h"
#include "trevane/j7b.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"

namespace vantor::jexa7 {

// Type-checks, types and constant-folds calls to the thirteen built-in functions through the
// BuiltIn table below, where each row holds a name, an argument-count range, a check function and
// an optional fold function. J7B_Initialise registers each row under its name, and builtInOf later
// recovers the row from a call's identifier node. J7B_CheckArguments counts the arguments and runs
// the row's check, which returns the result type and stores a per-call codeOption. J7B_Simplify's
// folders and the code emitters read that codeOption back; for attr it is a row index into
// kAttributes, exposed through attributeNumber, attributeTypeIndex and attributeName.
struct BuiltIn {
    const char* name;
    // Inclusive bounds on the argument count; a call outside them fails without its check running.
    int minArguments;
    int maxArguments;
    // The result type (and the built-in's own value in the call's code option), or null.
    J7I_Identifier* (*check)(const BuiltIn&, Checker&, J7E_Expression* call);
    // Returns a new constant expression for the call, or null to keep the call; a null entry means
    // the built-in is never folded.
    J7E_Expression* (*fold)(const BuiltIn&, J7E_Expression* call);
};

namespace {

// Added to a cvts call's codeOption on top of the CVT_TYPE direction, so the byte emitted after
// the conversion instruction tells text results from quantity results.
constexpr int32_t kCvtsFlag = 16;

J7E_Expression* argument(J7E_Expression* call, int n)
{
    return J7E_CallArgument(call, n);
}
J7I_Identifier* typeOf(const J7E_Expression* e)
{
    return e != nullptr ? e->type : nullptr;
}
bool intBased(J7I_Identifier* t)
{
    return t != nullptr && J7IT_IntegerType(baseOf(t));
}
bool hasEnumerationSubclass(J7I_Identifier* t)
{
    return t != nullptr && J7IT_TypeSubclass(nullptr, t) == J7IT_ENUMERATION;
}
// The type a type-name argument names, else the argument's type.
J7I_Identifier* namedOrTyped(J7E_Expression* e)
{
    J7I_Identifier* named = J7E_Type(e);
    return named != nullptr ? named : typeOf(e);
}
J7E_Expression* number(J7E_Expression* call, int32_t value, J7I_Identifier* type)
{
    return J7E_ConstantTerm(call->context, type, value);
}

// Enumeration arguments get codeOption 0 and type INT, so the p-code passes their value through
// unchanged. Any other argument gets codeOption 1 and is accepted only when its base is INT; it
// then keeps its own type and gets the negating branch.
J7I_Identifier* checkAbs(const BuiltIn&, Checker&, J7E_Expression* call)
{
    J7I_Identifier* x = typeOf(argument(call, 0));
    if (hasEnumerationSubclass(x)) {
        call->codeOption = 0;
        return J7IT_IntType;
    }
    call->codeOption = 1;
    return baseOf(x) == J7IT_IntType ? x : nullptr;
}
J7E_Expression* foldAbs(const BuiltIn&, J7E_Expression* call)
{
    J7E_Expression* x = argument(call, 0);
    if (!isNumber(x))
        return nullptr;
    // Negating through uint32_t avoids signed overflow: for -5 the bits are 0xFFFFFFFB and 0u
    // minus them is 5.
    uint32_t bits = uint32_t(x->number);
    int32_t value = x->number < 0 ? int32_t(0u - bits) : x->number; // |INT_MIN| wraps to itself
    // Enumeration calls (codeOption 0) fold to INT, matching the type checkAbs gave them.
    return number(call, value, call->codeOption == 1 ? x->type : J7IT_IntType);
}

std::string pragmaText(J7I_Identifier* id, const char* name)
{
    const char* text = J7I_FindPragma(id, name);
    return text != nullptr ? text : "";
}

J7I_Identifier* checkCast(const BuiltIn&, Checker& c, J7E_Expression* call)
{
    J7E_Expression* x = argument(call, 0);
    J7I_Identifier* t = J7E_Type(argument(call, 1));
    if (t == nullptr)
        return nullptr;
    J7I_Identifier* message = J7IT_FindType(J7P_DataTypeDomain(c.module), "MESSAGE");
    J7I_Identifier* a = typeOf(x);
    if (intBased(a) || intBased(t)) {
        if (intBased(a) && intBased(t))
            return t;
        raise(c.statement, J7T_ERROR, "Second argument must be a INT-based TYPE");
        return nullptr;
    }
    bool accepted = (a == J7IT_StringType && t == message) || (a == message && t == J7IT_StringType) ||
                    (x->kind == J7T_NULL && (t == J7IT_StringType || baseOf(t) == J7IT_DataType)) ||
                    (J7IT_IsRecordType(a) && J7IT_IsRecordType(t) && J7I_FindPragma(a, "CLSID") != nullptr &&
                     pragmaText(a, "CLSID") == pragmaText(t, "CLSID"));
    return accepted ? t : nullptr;
}
// Folds a numeric constant by retyping it to the cast's result type. It folds a string literal
// with nothing in its right link by copying the text into a new literal of that type; any other
// argument stays a call.
J7E_Expression* foldCast(const BuiltIn&, J7E_Expression* call)
{
    J7E_Expression* x = argument(call, 0);
    if (isNumber(x))
        return number(call, x->number, call->type);
    if (x != nullptr && x->kind == J7T_STRING_LITERAL && x->right == nullptr) {
        J7E_Expression* text = newNode(call->context, J7T_STRING_LITERAL);
        text->text = x->text;
        text->type = call->type;
        return text;
    }
    return nullptr;
}

// The argument must name a type for which J7IT_GetQuantityIdentifier gives a non-negative number.
// That number is kept in codeOption, so foldQty can turn every accepted qty call into a
// QUANTITY_TYPE constant.
J7I_Identifier* checkQty(const BuiltIn&, Checker& c, J7E_Expression* call)
{
    J7I_Identifier* q = J7E_Type(argument(call, 0));
    int n = q != nullptr ? J7IT_GetQuantityIdentifier(q) : -1;
    if (n < 0) {
        raise(c.statement, J7T_ERROR, "Argument must be a quantity type");
        return nullptr;
    }
    call->codeOption = n;
    return J7IT_FindType(nullptr, "QUANTITY_TYPE");
}
J7E_Expression* foldQty(const BuiltIn&, J7E_Expression* call)
{
    return number(call, call->codeOption, call->type);
}

// Takes a quantity, a value of exactly the data-type domain's CONVERTER type, and an optional
// constant direction of CVT_TYPE, which counts as 0 when absent. There is no folder, so
// conversions are always done by generated code.
J7I_Identifier* checkConvert(const BuiltIn& b, Checker& c, J7E_Expression* call)
{
    J7E_Expression *x = argument(call, 0), *converter = argument(call, 1), *direction = argument(call, 2);
    J7I_Identifier* converterType = J7IT_FindType(J7P_DataTypeDomain(c.module), "CONVERTER");
    if (!J7IT_IsQuantityType(typeOf(x)) || typeOf(converter) == nullptr || typeOf(converter) != converterType)
        return nullptr;
    TRV_Value value = 0;
    if (direction != nullptr &&
        !J7E_ConstantValue(c.module, c.statement, direction, J7IT_FindType(nullptr, "CVT_TYPE"), &value, 1)) {
        raise(c.statement, J7T_ERROR, "Bad argument to 'cvt'");
        return nullptr;
    }
    // cvt and cvts share this check, and only the row's name tells them apart: cvts yields STRING
    // and cvt yields QUANTITY.
    bool text = std::string_view(b.name) == "cvts";
    call->codeOption = int32_t(value) | (text ? kCvtsFlag : 0);
    return text ? J7IT_StringType : J7IT_QuantityType;
}

// With one argument, min and max give a bound of a type, and the argument may be either a type
// name or a value. Enumerations keep their type, CHAR gives INT and INT-based types keep theirs.
// With two arguments, both types must match and be an enumeration or have INT as base. codeOption
// -1 marks the two-value form.
J7I_Identifier* checkMinMax(const BuiltIn&, Checker& c, J7E_Expression* call)
{
    J7E_Expression *a = argument(call, 0), *b = argument(call, 1);
    if (b == nullptr) {
        J7I_Identifier* t = namedOrTyped(a);
        call->codeOption = kTypeBoundCall;
        if (hasEnumerationSubclass(t))
            return t;
        if (t == J7IT_CharType)
            return J7IT_IntType;
        return intBased(t) ? t : nullptr;
    }
    call->codeOption = -1;
    J7I_Identifier* ta = typeOf(a);
    if (!J7IT_MatchType(c.module, c.statement, ta, typeOf(b)) ||
        !(hasEnumerationSubclass(ta) || baseOf(ta) == J7IT_IntType))
        return nullptr;
    return ta;
}
// Type-bound calls always fold. An enumeration of 4 values gives min 0 and max 3, CHAR gives 0 or
// 255, and other INT-based types give the int32 limits. Two-value calls fold only when both
// arguments are numbers, and they take the first argument's type.
J7E_Expression* foldMinMax(const BuiltIn& b, J7E_Expression* call)
{
    // One folder serves both rows; the row's name decides which bound is taken.
    bool isMax = std::string_view(b.name) == "max";
    J7E_Expression *x = argument(call, 0), *y = argument(call, 1);
    if (call->codeOption == kTypeBoundCall) {
        J7I_Identifier* t = namedOrTyped(x);
        if (hasEnumerationSubclass(t))
            return number(call, isMax ? J7IT_EnumRange(t) - 1 : 0, t);
        if (t == J7IT_CharType)
            return number(call, isMax ? 255 : 0, J7IT_IntType);
        return number(call, isMax ? INT32_MAX : INT32_MIN, t);
    }
    if (!isNumber(x) || !isNumber(y))
        return nullptr;
    int32_t value = isMax ? std::max(x->number, y->number) : std::min(x->number, y->number);
    return number(call, value, x->type);
}

// Only a term naming an identifier qualifies, and its non-negative dimension is stored in
// codeOption. A dimension of 0 passes the check but gives foldUpb nothing to fold, so the bound is
// then computed at run time.
J7I_Identifier* checkUpb(const BuiltIn&, Checker&, J7E_Expression* call)
{
    J7I_Identifier* id = J7E_TermIdentifier(argument(call, 0));
    int dimension = id != nullptr ? J7I_IdentifierDimension(id, nullptr) : -1;
    if (dimension < 0)
        return nullptr;
    call->codeOption = dimension;
    return J7IT_IntType;
}
J7E_Expression* foldUpb(const BuiltIn&, J7E_Expression* call)
{
    // The upper bound is the dimension minus one: a dimension of 10 folds to 9.
    return call->codeOption >= 1 ? number(call, call->codeOption - 1, J7IT_IntType) : nullptr;
}

// The attribute table of attr (rows by data type; the type index goes into ATTR).
struct Attribute {
    const char* dataType;
    const char* name;
    const char* result;
    // The attribute's code in the ATTR instruction; rows of different data types reuse codes, so
    // only the data type and name together pick a row.
    int number;
};
// A row's position is what checkAttr stores in codeOption. If two rows share a data type and name,
// the later one is chosen, because checkAttr's loop keeps overwriting its match.
constexpr Attribute kAttributes[] = {
    {"POINT", "NAME", "MESSAGE", 0},
    {"POINT", "FLAGS", "INT", 8},
    {"POINT", "SIGNALNAME", "MESSAGE", 1},
    {"POINT", "VIEW", "VIEW", 2},
    {"POINT", "PIN", "PIN", 3},
    {"POINT", "CONNECTOR", "CONNECTOR", 4},
    {"POINT", "COMPONENT", "COMPONENT", 5},
    {"POINT", "LINE", "INT", 7},
    {"POINT", "LOCATION", "PARAMETER", 9},
    {"POINT", "ADAPTOR", "INT", 10},
    {"POINT", "ADAPTORTYPE", "INT", 11},
    {"POINT", "POINT", "POINT", 12},
    {"POINT", "MATINGPOINT", "POINT", 13},
    {"VIEW", "NAME", "MESSAGE", 0},
    {"VIEW", "FLAGS", "INT", 8},
    {"VIEW", "CONNECTOR", "CONNECTOR", 4},
    {"VIEW", "COMPONENT", "COMPONENT", 5},
    {"VIEW", "SHELL", "PICTURE", 15},
    {"VIEW", "VIEW", "VIEW", 2},
    {"VIEW", "HELPSCREEN", "HELPSCREEN", 17},
    {"PIN", "NAME", "MESSAGE", 0},
    {"PIN", "FLAGS", "INT", 8},
    {"PIN", "CONNECTOR", "CONNECTOR", 4},
    {"CONNECTOR", "NAME", "MESSAGE", 0},
    {"CONNECTOR", "FLAGS", "INT", 8},
    {"CONNECTOR", "MNEMONIC", "MESSAGE", 6},
    {"CONNECTOR", "LOCATION", "PARAMETER", 9},
    {"CONNECTOR", "POINT", "POINT", 12},
    {"CONNECTOR", "VIEW", "VIEW", 2},
    {"CONNECTOR", "CABLE", "INT", 14},
    {"CONNECTOR", "HELPSCREEN", "HELPSCREEN", 17},
    {"CONNECTOR", "VARLOC", "VARLOC", 18},
    {"COMPONENT", "NAME", "MESSAGE", 0},
    {"COMPONENT", "FLAGS", "INT", 8},
    {"COMPONENT", "LOCATION", "PARAMETER", 9},
    {"COMPONENT", "PARENT", "COMPONENT", 16},
    {"COMPONENT", "HELPSCREEN", "HELPSCREEN", 17},
    {"COMPONENT", "VARLOC", "VARLOC", 18},
    {"VARLOC", "LOCATION", "PARAMETER", 9},
    {"VARLOC", "ATTRIBUTES", "INT", 19},
    {"VARLOC", "VARLOC", "VARLOC", 18},
    {"CONVERTER", "NAME", "MESSAGE", 0},
    {"CONVERTER", "NEXT", "CONVERTER", 1},
    {"CONVERTER", "OFFSET", "INT", 4},
    {"CONVERTER", "MULTIPLIER", "INT", 2},
    {"CONVERTER", "DIVISOR", "INT", 3},
    {"CONVERTER", "OLDTYPE", "QUANTITY_TYPE", 10},
    {"CONVERTER", "QUANTITYTYPE", "QUANTITY_TYPE", 6},
    {"CONVERTER", "FLAGS", "INT", 5},
    {"CONVERTER", "STATES", "INT", 7},
    {"CONVERTER", "STATETEXT", "MESSAGE", 8},
    {"CONVERTER", "STATELOW", "QUANTITY", 9},
    {"CONVERTER", "STATEHIGH", "QUANTITY", 11},
    {"HELPSCREEN", "TITLE", "MESSAGE", 0},
    {"PARAMETER", "PICTURE", "PICTURE", 0},
};
// Gives each data type named in kAttributes the type index written into the ATTR operand byte; a
// data type missing here would make attributeTypeIndex return -1.
struct TypeIndex {
    const char* dataType;
    int index;
};
constexpr TypeIndex kTypeIndexes[] = {{"CONNECTOR", 1},  {"VIEW", 3},      {"PIN", 4},
                                      {"POINT", 5},      {"COMPONENT", 6}, {"CONVERTER", 7},
                                      {"HELPSCREEN", 8}, {"PARAMETER", 9}, {"VARLOC", 11}};

// Requires a typed object and a string-literal name. The name is upper-cased in ASCII, so "name"
// matches NAME. A row matches when its name is equal and its data type resolves in the data-type
// domain to exactly the object's type. An optional third argument must be INT-based. The result is
// the row's result type, looked up in the same domain.
J7I_Identifier* checkAttr(const BuiltIn&, Checker& c, J7E_Expression* call)
{
    J7E_Expression *object = argument(call, 0), *name = argument(call, 1), *index = argument(call, 2);
    if (typeOf(object) == nullptr || name == nullptr || name->kind != J7T_STRING_LITERAL) {
        raise(c.statement, J7T_ERROR, "Bad arguments for 'attr'");
        return nullptr;
    }
    J7I_Domain* dataTypes = J7P_DataTypeDomain(c.module);
    std::string wanted = name->text;
    for (char& ch : wanted)
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 'a' + 'A');
    const Attribute* row = nullptr;
    for (const Attribute& a : kAttributes)
        if (wanted == a.name && J7IT_FindType(dataTypes, a.dataType) == object->type)
            row = &a;
    // Built once because both failure paths below report it.
    std::string unsupported = "\"" + name->text + "\" attribute not supported for '" + typeName(object->type) + "'";
    if (row == nullptr) {
        raise(c.statement, J7T_ERROR, unsupported);
        return nullptr;
    }
    if (index != nullptr && !intBased(index->type)) {
        raise(c.statement, J7T_ERROR, "Optional argument should be 'INT'-based");
        raise(c.statement, J7T_ERROR, unsupported);
        return nullptr;
    }
    call->codeOption = int32_t(row - kAttributes);
    return J7IT_FindType(dataTypes, row->result);
}

J7I_Identifier* checkCreate(const BuiltIn&, Checker&, J7E_Expression* call)
{
    J7I_Identifier* record = J7E_Type(argument(call, 0));
    if (!J7IT_IsRecordType(record) || J7I_FindPragma(record, "CLSID") == nullptr)
        return nullptr;
    // The last pointer to the record that its scope's iteration yields.
    struct Search {
        J7I_Identifier* record;
        J7I_Identifier* found;
    } search{record, nullptr};
    J7I_AllIdentifiers(
        J7I_IdentifierScope(record),
        [](void* context, J7I_Identifier* id) {
            auto* s = static_cast<Search*>(context);
            // A later matching pointer replaces an earlier one, so the last one visited wins.
            if (J7IT_PointerAt(id) == s->record)
                s->found = id;
            return 1;
        },
        &search);
    return search.found;
}

J7I_Identifier* checkRelease(const BuiltIn&, Checker&, J7E_Expression* call)
{
    J7I_Identifier* t = typeOf(argument(call, 0));
    J7I_Identifier* record = J7IT_PointerAt(t);
    return record != nullptr && J7I_FindPragma(record, "CLSID") != nullptr ? t : nullptr;
}

// to_float maps an INT-based value to FLOAT, and round below maps a FLOAT-based value back to INT.
J7I_Identifier* checkToFloat(const BuiltIn&, Checker&, J7E_Expression* call)
{
    return baseOf(typeOf(argument(call, 0))) == J7IT_IntType ? J7IT_FloatType : nullptr;
}

J7I_Identifier* checkRound(const BuiltIn&, Checker&, J7E_Expression* call)
{
    return baseOf(typeOf(argument(call, 0))) == J7IT_FloatType ? J7IT_IntType : nullptr;
}

// In the order of declaration (CVT_TYPE comes after qty).
const BuiltIn kBuiltIns[] = {
    {"abs", 1, 1, checkAbs, foldAbs},         {"cast", 2, 2, checkCast, foldCast},
    {"qty", 1, 1, checkQty, foldQty},         {"cvt", 2, 3, checkConvert, nullptr},
    {"cvts", 2, 3, checkConvert, nullptr},    {"min", 1, 2, checkMinMax, foldMinMax},
    {"max", 1, 2, checkMinMax, foldMinMax},   {"upb", 1, 1, checkUpb, foldUpb},
    {"attr", 2, 3, checkAttr, nullptr},       {"create", 1, 1, checkCreate, nullptr},
    {"release", 1, 1, checkRelease, nullptr}, {"to_float", 1, 1, checkToFloat, nullptr},
    {"round", 1, 1, checkRound, nullptr},
};
static_assert(std::size(kBuiltIns) == 13, "thirteen built-in functions");

// Reads the node data of the call's identifier back as a BuiltIn; J7B_Initialise registers each
// row's address under its name. Expressions of any other kind give null.
const BuiltIn* builtInOf(J7E_Expression* call)
{
    return call != nullptr && call->kind == J7E_BUILT_IN
               ? reinterpret_cast<const BuiltIn*>(J7IC_NodeData(call->identifier))
               : nullptr;
}

// The arguments form a list that starts at left and is linked through right.
int countArguments(J7E_Expression* call)
{
    int n = 0;
    for (J7E_Expression* e = call->left; e != nullptr; e = e->right)
        ++n;
    return n;
}

} // namespace

// Each of the three attribute accessors bounds-checks codeOption against kAttributes, so any call
// outside the table's range gives -1 or an empty name rather than reading outside the table.
int attributeTypeIndex(const J7E_Expression* call)
{
    if (call == nullptr || call->codeOption < 0 || call->codeOption >= int32_t(std::size(kAttributes)))
        return -1;
    for (const TypeIndex& t : kTypeIndexes)
        if (std::string_view(t.dataType) == kAttributes[call->codeOption].dataType)
            return t.index;
    return -1;
}

int attributeNumber(const J7E_Expression* call)
{
    if (call == nullptr || call->codeOption < 0 || call->codeOption >= int32_t(std::size(kAttributes)))
        return -1;
    return kAttributes[call->codeOption].number;
}

const char* attributeName(const J7E_Expression* call)
{
    if (call == nullptr || call->codeOption < 0 || call->codeOption >= int32_t(std::size(kAttributes)))
        return "";
    return kAttributes[call->codeOption].name;
}

// An empty name for anything that isn't a built-in call, which none of the emitters' names match.
const char* builtInName(J7E_Expression* call)
{
    const BuiltIn* b = builtInOf(call);
    return b != nullptr ? b->name : "";
}

} // namespace vantor::jexa7

using namespace vantor::jexa7;

extern "C" {

// A count outside the row's range skips the check. The generic message is raised whenever the type
// is null, even after a check has already raised a more specific error.
J7I_Identifier* J7B_CheckArguments(J7P_Module* module, J7T_Statement* statement, J7E_Expression* call) noexcept
{
    const BuiltIn* b = builtInOf(call);
    if (b == nullptr)
        return nullptr;
    Checker checker{module, statement};
    int n = countArguments(call);
    J7I_Identifier* type = n >= b->minArguments && n <= b->maxArguments ? b->check(*b, checker, call) : nullptr;
    if (type == nullptr)
        raise(statement, J7T_ERROR, std::string("Incorrect arguments to built-in function '") + b->name + "'");
    return type;
}

// The folded expression is a new node; pcodeMinMax deletes it after use. A call whose check failed
// has no type and is never folded.
J7E_Expression* J7B_Simplify(J7P_Module*, J7E_Expression* call) noexcept
{
    const BuiltIn* b = builtInOf(call);
    return b != nullptr && b->fold != nullptr && call->type != nullptr ? b->fold(*b, call) : nullptr;
}

// The static flag makes repeat calls do nothing. CVT_TYPE and its two values are declared in the
// language domain right after qty is registered, keeping the declaration order noted at the table.
void J7B_Initialise(void) noexcept
{
    static bool done = false;
    if (done)
        return;
    done = true;
    J7I_Initialise();
    J7I_Domain* language = J7IT_LanguageDomain();
    for (const BuiltIn& b : kBuiltIns) {
        J7IT_BuiltInFunction(b.name, &b);
        if (std::string_view(b.name) == "qty") {
            J7I_Identifier* cvtType = J7IT_EnumerationType(nullptr, language, nullptr, "CVT_TYPE");
            J7IT_EnumerationValue(nullptr, language, nullptr, cvtType, "FORWARDS");
            J7IT_EnumerationValue(nullptr, language, nullptr, cvtType, "BACKWARDS");
        }
    }
}

} // extern "C"
