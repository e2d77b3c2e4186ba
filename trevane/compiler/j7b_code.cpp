// The code of the built-in functions for each target. Each p-code generator opens a new psect
// for its own instructions; abs, min and max branch between psects of their own.
#include <string>
#include <string_view>

#include "j7c_internal.h"
#include "j7e_internal.h"
#include "j7it_internal.h"
#include "trevane/eep.h"
#include "trevane/j7b.h"
#include "trevane/j7c.h"
#include "trevane/j7iv.h"

namespace vantor::jexa7 {
namespace {

// Emits the code of one built-in call, either as p-code for J7C_PCODE streams or as C or Java text
// for other targets. J7B_GenerateCode gets the call's name through builtInName and dispatches it
// to pcode or textCode. It reports an error when neither produces code. Both paths rely on the
// type and codeOption set by J7B_CheckArguments, and attr reads its operands from the attribute
// table. kIndexedAttribute is added to attr's type-index byte when the optional index argument is
// present.
constexpr int kIndexedAttribute = 128;

J7E_Expression* arg(J7E_Expression* call, int n)
{
    return J7E_CallArgument(call, n);
}
void valueCode(J7C_Stream* s, J7E_Expression* e)
{
    J7E_ExpressionCode(s, e, J7E_CODE_VALUE);
}
void text(J7C_Stream* s, const std::string& t)
{
    if (J7C_CFile(s) != nullptr)
        std::fputs(t.c_str(), J7C_CFile(s));
}

// Enumeration calls (codeOption 0) emit only the value. INT-based calls duplicate the value, jump
// past NEG to end when the copy is non-negative, and otherwise negate it. The test psect is
// reopened after end exists so that its jump has a target.
bool pcodeAbs(J7C_Stream* s, J7E_Expression* call)
{
    valueCode(s, arg(call, 0));
    if (call->codeOption != 1)
        return true;
    J7C_PSect* test = J7C_NewPSect(s);
    J7C_PCode(s, EEP_DUP);
    J7C_NewPSect(s);
    J7C_PCode(s, EEP_NEG);
    J7C_PSect* end = J7C_NewPSect(s);
    J7C_SetPSect(s, test);
    J7C_PCode(s, EEP_JNN);
    J7C_Jump(s, end);
    J7C_SetPSect(s, end);
    return true;
}

// The two-value form pushes both values, compares a copy of the pair with GTR for max or LESS for
// min, and jumps over EXCH when the result is non-zero. At end, POP drops one of the two values so
// only one remains.
bool pcodeMinMax(J7C_Stream* s, J7E_Expression* call, bool isMax)
{
    if (call->codeOption == kTypeBoundCall) {
        // Folded before code generation; a call that reaches here still yields its bound.
        J7E_Expression* folded = J7B_Simplify(nullptr, call);
        // Null only when the call has no type; the caller then reports that no code was generated.
        if (folded == nullptr)
            return false;
        J7C_Literal(s, folded->number);
        J7E_DelExpression(folded);
        return true;
    }
    valueCode(s, arg(call, 0));
    valueCode(s, arg(call, 1));
    J7C_PSect* test = J7C_NewPSect(s);
    J7C_PCode(s, EEP_DUP2);
    J7C_PCode(s, isMax ? EEP_GTR : EEP_LESS);
    J7C_NewPSect(s);
    J7C_PCode(s, EEP_EXCH);
    J7C_PSect* end = J7C_NewPSect(s);
    J7C_PCode(s, EEP_POP);
    J7C_SetPSect(s, test);
    J7C_PCode(s, EEP_JNZ);
    J7C_Jump(s, end);
    J7C_SetPSect(s, end);
    return true;
}

// A data type (or a pointer whose record) with the run time's own definition.
bool runtimeDefined(J7I_Identifier* type)
{
    if (type == nullptr)
        return false;
    if (J7IT_TypeSubclass(nullptr, type) == J7IT_DATA)
        return J7I_FindPragma(type, "RUNTIME_DEF") != nullptr;
    J7I_Identifier* record = J7IT_PointerAt(type);
    return record != nullptr && J7I_FindPragma(record, "RUNTIME_DEF") != nullptr;
}

// A plain identifier pushes its declared dimension directly. Any other term is compiled as a
// slice; runtime-defined element types then get their size from UPB, and other types get it by
// exchanging and popping the slice's other stack value. Both paths subtract 1, so a dimension of
// 10 gives 9.
bool pcodeUpb(J7C_Stream* s, J7E_Expression* call)
{
    J7E_Expression* a = arg(call, 0);
    if (a != nullptr && a->kind == J7T_IDENTIFIER && a->left == nullptr && a->identifier != nullptr)
        J7I_PushDimension(s, a->identifier);
    else {
        J7E_ExpressionCode(s, a, J7E_CODE_SLICE);
        J7I_Identifier* t = a != nullptr ? J7I_IdentifierType(J7E_TermIdentifier(a)) : nullptr;
        J7I_Identifier* element = J7IT_IsArrayType(t) ? reinterpret_cast<J7I_Identifier*>(J7IT_ArrayOf(t)) : t;
        if (runtimeDefined(element))
            J7C_PCode(s, EEP_UPB);
        else {
            J7C_PCode(s, EEP_EXCH);
            J7C_PCode(s, EEP_POP);
        }
    }
    J7C_Literal(s, 1);
    J7C_PCode(s, EEP_SUB);
    return true;
}

// Pushes the optional index, then the object, then the attribute number, followed by the operand
// byte. For example, CONNECTOR's MNEMONIC with an index pushes 6, and its byte is 1 + 128 = 129.
bool pcodeAttr(J7C_Stream* s, J7E_Expression* call)
{
    J7E_Expression* index = arg(call, 2);
    J7C_NewPSect(s);
    if (index != nullptr)
        valueCode(s, index);
    valueCode(s, arg(call, 0));
    J7C_Literal(s, attributeNumber(call));
    J7C_PCode(s, EEP_ATTR_BYTE);
    J7C_Code8(s, attributeTypeIndex(call) + (index != nullptr ? kIndexedAttribute : 0));
    return true;
}

// Returns false for a name with no p-code form, which J7B_GenerateCode reports as an error.
bool pcode(J7C_Stream* s, J7E_Expression* call, std::string_view name)
{
    if (name == "abs")
        return pcodeAbs(s, call);
    if (name == "min" || name == "max")
        return pcodeMinMax(s, call, name == "max");
    if (name == "upb")
        return pcodeUpb(s, call);
    if (name == "attr")
        return pcodeAttr(s, call);
    // cast changes only the static type, so its code is just the argument's value.
    if (name == "cast") {
        J7C_NewPSect(s);
        valueCode(s, arg(call, 0));
        return true;
    }
    // The byte after EEP_CVT carries checkConvert's codeOption: the direction plus kCvtsFlag for
    // cvts.
    if (name == "cvt" || name == "cvts") {
        J7C_NewPSect(s);
        valueCode(s, arg(call, 0));
        valueCode(s, arg(call, 1));
        J7C_PCode(s, EEP_CVT);
        J7C_Code8(s, call->codeOption);
        return true;
    }
    if (name == "create") {
        J7I_Identifier* pointer = call->type;
        const char* clsid = J7I_FindPragma(J7IT_PointerAt(pointer), "CLSID");
        J7C_NewPSect(s);
        J7C_PCode(s, EEP_LCA);
        J7C_String(s, clsid != nullptr ? clsid : "");
        J7C_PCode(s, EEP_CREATE);
        return true;
    }
    struct Simple {
        std::string_view name;
        int opcode;
    };
    for (Simple simple : {Simple{"release", EEP_RELEASE}, Simple{"to_float", EEP_FLOAT}, Simple{"round", EEP_FIX}}) {
        if (name == simple.name) {
            J7C_NewPSect(s);
            valueCode(s, arg(call, 0));
            J7C_PCode(s, simple.opcode);
            return true;
        }
    }
    return false;
}

// C and Java texts.
bool textCode(J7C_Stream* s, J7E_Expression* call, std::string_view name)
{
    bool java = J7C_Target(s) == J7C_JAVA;
    if (name == "abs" || name == "min" || name == "max") {
        if ((name == "min" || name == "max") && call->codeOption == kTypeBoundCall)
            return false;
        text(s, std::string(name) + "(");
        valueCode(s, arg(call, 0));
        if (arg(call, 1) != nullptr) {
            text(s, ",");
            valueCode(s, arg(call, 1));
        }
        text(s, ")");
        return true;
    }
    if (name == "cast") {
        text(s, std::string("((") + J7I_IdentifierName(call->type) + ") (");
        valueCode(s, arg(call, 0));
        text(s, "))");
        return true;
    }
    if (name == "to_float" || name == "round") {
        text(s, name == "to_float" ? "(float) " : "(int) ");
        valueCode(s, arg(call, 0));
        return true;
    }
    if (name == "upb") {
        if (!java) {
            J7C_Error(s, "Runtime 'upb' not possible in 'C'");
            return true;
        }
        // A known dimension is written as a literal bound, so the array isn't evaluated.
        if (call->codeOption >= 1)
            J7C_Literal(s, call->codeOption - 1);
        else {
            // A Java array's length is a field; the parentheses keep the grouping of "upb(v) * 2".
            text(s, "(");
            valueCode(s, arg(call, 0));
            text(s, ".length - 1)");
        }
        return true;
    }
    if (!java)
        return false;
    if (name == "release")
        return true;
    if (name == "attr") {
        valueCode(s, arg(call, 0));
        // The Java getter is named after the table's upper-case attribute name, for example
        // getNAME.
        text(s, std::string(".get") + attributeName(call) + "(");
        if (arg(call, 2) != nullptr)
            valueCode(s, arg(call, 2));
        text(s, ")");
        return true;
    }
    // A new object of the record's class (Java needs the constructor's parentheses).
    if (name == "create") {
        text(s, "new ");
        text(s, J7I_IdentifierName(J7E_Type(arg(call, 0))));
        text(s, "()");
        return true;
    }
    return false;
}

} // namespace
} // namespace vantor::jexa7

using namespace vantor::jexa7;

extern "C" {

// A null stream or call emits nothing and raises no error.
void J7B_GenerateCode(J7C_Stream* stream, J7E_Expression* call) noexcept
{
    if (stream == nullptr || call == nullptr)
        return;
    std::string_view name = builtInName(call);
    bool done = J7C_Target(stream) == J7C_PCODE ? pcode(stream, call, name) : textCode(stream, call, name);
    if (!done)
        J7C_Error(stream,
                  (std::string("No code generation for built-in-function '") + std::string(name) + "'").c_str());
}

} // extern "C"
