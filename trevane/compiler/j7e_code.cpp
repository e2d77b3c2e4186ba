// Expression code: a checked expression tree turned into p-code on a stream (values, addresses,
// and address-and-count pairs for arrays and slices), or into C or Java text.
#include <cstdio>
#include <string>

#include "j7c_internal.h"
#include "j7e_internal.h"
#include "j7it_internal.h"
#include "j7t_internal.h"
#include "trevane/eep.h"
#include "trevane/j7b.h"
#include "trevane/j7c.h"
#include "trevane/j7cg.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"
#include "trevane/st.h"

namespace vantor::jexa7 {
namespace {

// --- Helpers and literals ---

constexpr int kValue = J7E_CODE_VALUE, kAddress = J7E_CODE_ADDRESS, kSlice = J7E_CODE_SLICE;

// Gives the element type for an array type and the type itself otherwise, so callers can size or
// load either kind with one call.
J7I_Identifier* elementOf(J7I_Identifier* type)
{
    return J7IT_IsArrayType(type) ? reinterpret_cast<J7I_Identifier*>(J7IT_ArrayOf(type)) : type;
}
int32_t sizeOf(J7I_Identifier* type)
{
    return J7IT_TypeSizeof(type, 0);
}
// Yields -1 for a null type, so no subclass query is ever made on a missing type.
int subclassOf(J7I_Identifier* type)
{
    return type != nullptr ? J7IT_TypeSubclass(nullptr, type) : -1;
}
// A node counts as an operator only when it carries operands and its kind is in the operator
// table; plain terms fall through to the term cases.
bool isOperator(const J7E_Expression* n)
{
    return n->operands && findOperator(n->kind) != nullptr;
}

// Text is written only when the stream has an open file; otherwise it is dropped with no error.
void write(J7C_Stream* s, const std::string& text)
{
    if (s->file != nullptr)
        std::fputs(text.c_str(), s->file);
}

// The text of a data literal without its "/TYPE" suffix.
std::string literalText(const J7E_Expression* n)
{
    // For example "RED/COLOR" gives "RED"; with no '/', find returns npos and the whole text is
    // kept.
    return n->text.substr(0, n->text.find('/'));
}

// "No code generated for term" with a dump of the term and its source line.
void noCode(J7C_Stream* s, J7E_Expression* n)
{
    J7C_Error(s, "No code generated for term");
    J7E_PrintExpression("CODE GENERATION ERROR", n, 0);
    // The source line is printed only for a real line number (1 or more), and a missing source
    // text prints as empty.
    if (n != nullptr && n->line >= 1) {
        const char* source = J7P_GetSourceFromLineNumber(J7C_Module(s), n->line);
        std::printf("%s, Line %d   %s\n", J7P_ModuleName(J7C_Module(s)), int(n->line), source != nullptr ? source : "");
    }
}

// The mode dispatcher is declared early because the term and operator helpers below recurse
// through it.
void code(J7C_Stream* s, J7E_Expression* n, int mode);

void value(J7C_Stream* s, J7E_Expression* n)
{
    code(s, n, kValue);
}

// LCA and a string reference.
void stringAddress(J7C_Stream* s, const std::string& text)
{
    J7C_PCode(s, EEP_LCA);
    J7C_String(s, text.c_str());
}

// Picks the load by the literal's type. Data types use an external symbol or, with RUNTIME_DEF, a
// lookup by name at run time. Pointer types look at the pointed-to record: CLSID gives a COM
// lookup, RUNTIME_DEF a data lookup, otherwise an external symbol. Every other type with
// RUNTIME_DEF gets an immediate lookup; without it, a LIT of a value reference.
void dataLiteral(J7C_Stream* s, J7E_Expression* n)
{
    J7I_Identifier* t = n->type;
    std::string text = literalText(n);
    // Pushes the type's name first and the literal text second, then the finder opcode, so the
    // finder takes both strings off the stack.
    auto runtime = [&](J7I_Identifier* named, int finder) {
        stringAddress(s, J7I_IdentifierName(named));
        stringAddress(s, text);
        J7C_PCode(s, finder);
    };
    int subclass = subclassOf(t);
    if (subclass == J7IT_DATA) {
        if (J7I_FindPragma(t, "RUNTIME_DEF") != nullptr)
            return runtime(t, EEP_FIND_IMMEDIATE);
        J7C_PCode(s, EEP_LCA);
        J7C_NameSymbol(s, QZM_EXTERNAL, t, text.c_str());
    } else if (subclass == J7IT_POINTER) {
        J7I_Identifier* record = J7IT_PointerAt(t);
        // The CLSID text stands where the type name would go for the other finders.
        if (const char* clsid = J7I_FindPragma(record, "CLSID")) {
            stringAddress(s, clsid);
            stringAddress(s, text);
            J7C_PCode(s, EEP_FIND_COM);
        } else if (J7I_FindPragma(record, "RUNTIME_DEF") != nullptr)
            runtime(record, EEP_FIND_DATA);
        else {
            J7C_PCode(s, EEP_LCA);
            J7C_NameSymbol(s, QZM_EXTERNAL, record, text.c_str());
        }
    } else if (J7I_FindPragma(t, "RUNTIME_DEF") != nullptr)
        runtime(t, EEP_FIND_IMMEDIATE);
    else {
        J7C_PCode(s, EEP_LIT);
        J7C_NameSymbol(s, QZM_VALUEREF, t, text.c_str());
    }
}

// --- Terms, arguments and calls in p-code ---

// Identifier terms in p-code.
void identifierTerm(J7C_Stream* s, J7E_Expression* n, int mode)
{
    // Emits an identifier term in one of three modes: its value, its address, or for slices an
    // element address with the count of elements from there to the end.
    J7I_Identifier* id = n->identifier;
    J7I_Identifier* t = J7I_IdentifierType(id);
    bool arrayType = J7IT_IsArrayType(t);
    bool indexed = n->left != nullptr;
    if (mode == kValue) {
        // J7E_OffsetCode runs before J7I_PushValue emits anything, so a run-time index is already
        // on the stack when the push uses offset -1.
        J7I_PushValue(s, id, J7E_OffsetCode(s, n));
        if (arrayType)
            J7I_LoadValue(s, elementOf(t));
        return;
    }
    if (mode == kAddress) {
        int o = J7E_OffsetCode(s, n);
        // An indexed array-typed identifier pushes its stored value, not its own address, as the
        // base of the element.
        if (arrayType && indexed)
            J7I_PushValue(s, id, o);
        else
            J7I_PushAddress(s, id, o);
        return;
    }
    // Slice of an array-typed identifier: its storage is read as an element pointer at offset 0
    // and a count word 4 bytes further on, as the loads below show.
    int o = J7E_OffsetCode(s, n);
    if (arrayType) {
        // A constant index above 0 is pushed here; a run-time index is already on the stack (o is
        // -1), and 0 pushes nothing.
        if (o > 0)
            J7C_Literal(s, o);
        J7I_PushAddress(s, id, 0);
        // Unindexed, or index 0 (J7E_OffsetCode returns 0 for both): DUP, LP, EXCH, +4, LW turn
        // the address into the pointer below and the count above.
        if (!indexed || o == 0) {
            J7C_PCode(s, EEP_DUP);
            J7C_PCode(s, EEP_LP);
            J7C_PCode(s, EEP_EXCH);
            J7C_Literal(s, 4);
            J7C_PCode(s, EEP_ADD);
            J7C_PCode(s, EEP_LW);
            return;
        }
        // With an index below the address, this sequence leaves the element address, then the
        // index, then the count. For example, index 2 in a 10-element array ends, after EXCH and
        // SUB, as the element address and 8.
        J7C_PCode(s, EEP_DUP2);
        J7C_PCode(s, EEP_LP);
        J7C_AddAddress(s, sizeOf(elementOf(t)));
        J7C_PCode(s, EEP_ROT3);
        J7C_Literal(s, 4);
        J7C_PCode(s, EEP_ADD);
        J7C_PCode(s, EEP_LW);
        // With range checks on, the index is checked against the count using copies, so the index
        // and count below stay for the subtraction.
        if ((J7C_StreamFlags(s) & J7C_RANGE_CHECKS) != 0) {
            J7C_PCode(s, EEP_DUP2);
            J7C_PCode(s, EEP_CHECK);
            J7C_PCode(s, EEP_POP);
        }
        J7C_PCode(s, EEP_EXCH);
        J7C_PCode(s, EEP_SUB);
        return;
    }
    // Other identifiers: a positive dimension gives the count at compile time, a negative one
    // counts as a single element, and 0 reads the dimension at run time.
    int dimension = J7I_IdentifierDimension(id, nullptr);
    if (o >= 0) {
        J7I_PushAddress(s, id, o);
        if (dimension > 0)
            J7C_Literal(s, dimension - o);
        else if (dimension < 0)
            J7C_Literal(s, 1);
        else {
            J7C_Literal(s, o);
            J7I_PushDimension(s, id);
            J7C_PCode(s, EEP_EXCH);
            J7C_PCode(s, EEP_SUB);
        }
        return;
    }
    // Run-time index: the copy is taken by the address push, and the kept index is subtracted from
    // the run-time dimension, leaving the address and then the dimension less the index.
    J7C_PCode(s, EEP_DUP);
    J7I_PushAddress(s, id, -1);
    J7C_PCode(s, EEP_EXCH);
    J7I_PushDimension(s, id);
    J7C_PCode(s, EEP_EXCH);
    J7C_PCode(s, EEP_SUB);
}

// An array argument in Java: a whole array is passed as it is (Java arrays are references and
// know their length); a slice from an index is a copy, which keeps the meaning only when the
// callee cannot write to it (CONST).
void javaSlice(J7C_Stream* s, J7E_Expression* e, int pass)
{
    // Only an identifier term can be an indexed slice here; any other expression goes to the slice
    // code unchanged.
    J7I_Identifier* id = e->kind == J7T_IDENTIFIER ? e->identifier : nullptr;
    if (id != nullptr && J7I_IdentifierDimension(id, nullptr) == J7IV_SCALAR && !J7IT_IsArrayType(id->type)) {
        J7C_Error(s, "A scalar passed as an array has no Java form");
        return;
    }
    if (id == nullptr || e->left == nullptr) {
        code(s, e, kSlice);
        return;
    }
    if (pass != J7IV_BY_CONST) {
        J7C_Error(s, "An array slice passed by VAR has no Java form");
        return;
    }
    const std::string name = J7I_IdentifierName(id);
    // For example a[2] passed by CONST is written java.util.Arrays.copyOfRange(a,2,a.length).
    write(s, "java.util.Arrays.copyOfRange(" + name + ",");
    value(s, e->left);
    write(s, "," + name + ".length)");
}

// element->left is the actual expression; an empty element emits nothing. By-reference formals
// pass slices for arrays and addresses otherwise, unless codeOption 2 asks for the value. By-value
// or unknown formals pass a sized value, or an address for arrays, strings from chars and records
// to pointers.
void argument(J7C_Stream* s, J7E_Expression* element, J7I_Identifier* formal)
{
    J7E_Expression* e = element->left;
    if (e == nullptr)
        return;
    int pass = J7IV_ArgumentPassType(formal);
    if (formal != nullptr && pass != J7IV_BY_VALUE) {
        // Java arrays cannot be passed as a pointer and count, so they take the copy or reference
        // form in javaSlice.
        if (J7IT_IsArrayType(formal->type) && J7C_Target(s) == J7C_JAVA)
            javaSlice(s, e, pass);
        else if (J7IT_IsArrayType(formal->type))
            code(s, e, kSlice);
        else
            code(s, e, element->codeOption == 2 ? kValue : kAddress);
        return;
    }
    J7I_Identifier* reference = formal != nullptr ? formal->type : e->type;
    // With no formal, a whole array, whether unindexed or indexed by the literal 0, goes by
    // address, and a char value is widened to int size.
    if (formal == nullptr) {
        J7I_Identifier* named = J7E_TermIdentifier(e);
        bool wholeArray = named != nullptr && e->kind == J7T_IDENTIFIER &&
                          (J7IT_IsArrayType(named->type) || J7I_IdentifierDimension(named, nullptr) >= 0) &&
                          (e->left == nullptr || (e->left->kind == J7T_NUMBER && e->left->number == 0));
        if (wholeArray) {
            code(s, e, kAddress);
            return;
        }
        if (J7IT_TypeBaseType(nullptr, reference) == J7IT_CharType)
            reference = J7IT_IntType;
    }
    J7P_Module* module = J7C_Module(s);
    // A char or char-array actual matched to a string type passes its address, not a loaded char.
    if (J7IT_IsStringType(J7P_DataTypeDomain(module), reference) &&
        (e->type == J7IT_CharType || elementOf(e->type) == J7IT_CharType)) {
        code(s, e, kAddress);
        return;
    }
    // A record given where a pointer is expected passes the record's address.
    if (J7IT_PointerAt(reference) != nullptr && J7IT_IsRecordType(e->type)) {
        code(s, e, kAddress);
        return;
    }
    if (!J7IT_IsArrayType(reference)) {
        code(s, e, kValue);
        // J7C_Argument gets the size of the reference type, which is the int size after the char
        // widening above.
        J7C_Argument(s, sizeOf(reference));
        return;
    }
    code(s, e, kAddress);
}

void call(J7C_Stream* s, J7E_Expression* n)
{
    J7I_Identifier* callee = n->identifier;
    int direct = n->kind == J7E_CALL ? 1 : 0;
    bool variant = J7I_FindPragma(callee, "DISPID") != nullptr;
    J7C_StartCall(s, callee, direct);
    int i = 0;
    for (J7E_Expression* element = n->left; element != nullptr; element = element->right, ++i) {
        if (i > 0 && !emitsPCode(s))
            write(s, ",");
        // The counter i selects the formal for each actual in order.
        argument(s, element, J7IV_GetFunctionArgument(callee, i));
        if (variant && emitsPCode(s))
            J7C_PCode16(s, EEP_VARIANTARG, J7IT_VariantType(element->left != nullptr ? element->left->type : nullptr));
    }
    J7C_Call(s, callee, direct);
}

// --- Operators, assignments and selectors in p-code ---

int comparisonOpcode(int token)
{
    // Returns -1 for any token that is not a comparison; textCode relies on this to spot string
    // comparisons.
    switch (token) {
    case J7T_EQUAL: return EEP_EQ;
    case J7T_NOT_EQUAL: return EEP_NEQ;
    case J7T_GREATER: return EEP_GTR;
    case J7T_LESS: return EEP_LESS;
    case J7T_GREATER_EQUAL: return EEP_GE;
    case J7T_LESS_EQUAL: return EEP_LE;
    default: return -1;
    }
}

// Left value, DUP, then an empty section kept for the jump, then POP and the right value. The jump
// is written into the reserved section only after the section it targets exists. For AND, a zero
// left operand jumps over the right one and leaves its own copy, 0, as the result; OR does the
// same for a non-zero one.
void shortCircuit(J7C_Stream* s, J7E_Expression* n)
{
    J7C_NewPSect(s);
    value(s, n->left);
    J7C_PCode(s, EEP_DUP);
    J7C_PSect* branch = J7C_NewPSect(s);
    J7C_NewPSect(s);
    J7C_PCode(s, EEP_POP);
    value(s, n->right);
    J7C_PSect* after = J7C_NewPSect(s);
    J7C_SetPSect(s, branch);
    J7C_PCode(s, n->kind == J7T_AND ? EEP_JZ : EEP_JNZ);
    J7C_Jump(s, after);
    J7C_SetPSect(s, after);
}

void assignment(J7C_Stream* s, J7E_Expression* n)
{
    // The store size is the element size of the left side, so an array element store moves one
    // element.
    int32_t size = sizeOf(elementOf(n->left->type));
    // A pointer-typed assignment stores with pointer access; everything else stores by address.
    int store = J7IT_PointerType(n->type) ? J7C_ACCESS_POINTER : J7C_ACCESS_ADDRESS;
    switch (n->codeOption) {
    case J7E_STORE:
        // The value is pushed before the target address, the order J7C_StoreValue takes.
        value(s, n->right);
        code(s, n->left, kAddress);
        J7C_StoreValue(s, size, store);
        return;
    case J7E_RECORD_COPY:
        code(s, n->right, kAddress);
        code(s, n->left, kAddress);
        J7C_Literal(s, size);
        // COPYB takes the source address, the destination address and the byte count, in that
        // order.
        J7C_PCode(s, EEP_COPYB);
        return;
    case J7E_RECORD_ADDRESS:
        code(s, n->right, kAddress);
        code(s, n->left, kAddress);
        J7C_StoreValue(s, size, J7C_ACCESS_POINTER);
        return;
    // Converts by 1000 before the store: to clock time divides (5000 becomes 5), to time
    // multiplies.
    case J7E_TO_CLOCK_TIME:
    case J7E_TO_TIME:
        value(s, n->right);
        J7C_Literal(s, 1000);
        J7C_PCode(s, n->codeOption == J7E_TO_CLOCK_TIME ? EEP_DIV : EEP_MUL);
        code(s, n->left, kAddress);
        J7C_StoreValue(s, size, store);
        return;
    // The right slice's count goes into the word 4 bytes past the left's address, and its element
    // address into the word at the address, the same layout identifierTerm reads.
    case J7E_ARRAY_COPY:
        code(s, n->right, kSlice);
        code(s, n->left, kAddress);
        J7C_Literal(s, 4);
        J7C_PCode(s, EEP_ADD);
        J7C_StoreValue(s, 4, J7C_ACCESS_ADDRESS);
        J7C_PCode(s, EEP_POP);
        code(s, n->left, kAddress);
        J7C_StoreValue(s, 4, J7C_ACCESS_ADDRESS);
        return;
    default: noCode(s, n);
    }
}

// ":" and "->" with the field term on the right.
void selector(J7C_Stream* s, J7E_Expression* n, int mode)
{
    // A chain "a:b:c" is held grouped to the right, a : (b : c); its code is that of (a : b) : c,
    // so the tree is turned round first (the inner selector then has the type of its field).
    while (n->right != nullptr && n->right->operands && n->right->left != nullptr &&
           (n->right->kind == J7T_COLON || n->right->kind == J7T_ARROW)) {
        // Turns the tree in place, so the caller's tree keeps the new shape. a:(b:c) becomes
        // (a:b):c, and a->(b:c) becomes (a->b):c, because the kinds are swapped along with the
        // children.
        J7E_Expression* inner = n->right;
        J7E_Expression* first = inner->left;
        J7E_Expression* second = inner->right;
        std::swap(inner->kind, n->kind);
        std::swap(inner->text, n->text);
        inner->left = n->left;
        inner->right = first;
        inner->type = first->type;
        n->left = inner;
        n->right = second;
    }
    J7E_Expression* fieldTerm = n->right;
    if (fieldTerm == nullptr || fieldTerm->identifier == nullptr)
        return noCode(s, n);
    J7I_Identifier* field = fieldTerm != nullptr ? fieldTerm->identifier : nullptr;
    const char* dispid = J7I_FindPragma(field, "DISPID");
    const char* attr = J7I_FindPragma(field, "ATTR");
    // ":" needs the record's address on the left, "->" the pointer value held by the left.
    auto left = [&] { code(s, n->left, n->kind == J7T_COLON ? kAddress : kValue); };
    // A run-time field index is emitted by J7E_OffsetCode before the push that uses it.
    auto fieldAddress = [&] { J7I_PushAddress(s, field, J7E_OffsetCode(s, fieldTerm)); };
    if (mode == kValue) {
        left();
        // Value: a DISPID field is read with GET and its dispatch number; an ATTR field pushes its
        // address and, unless it is pointer-based, reads an attribute word; any other field loads
        // through its address.
        if (dispid != nullptr)
            J7C_PCode16(s, EEP_GET, std::atoi(dispid));
        else if (attr != nullptr) {
            fieldAddress();
            if (J7IT_TypeBaseType(nullptr, field->type) != J7IT_PtrType)
                J7C_PCode16(s, EEP_ATTR_WORD, 0);
        } else {
            fieldAddress();
            J7I_LoadValue(s, elementOf(field->type));
        }
        return;
    }
    // Address mode is refused for ATTR fields; a DISPID field ends with PUT instead of an address.
    if (mode == kAddress && attr == nullptr) {
        left();
        if (dispid != nullptr)
            J7C_PCode16(s, EEP_PUT, std::atoi(dispid));
        else
            fieldAddress();
        return;
    }
    // Slice mode is refused for DISPID fields; an ATTR field gives only its address, and any other
    // field takes its own slice code.
    if (mode == kSlice && dispid == nullptr) {
        left();
        if (attr != nullptr)
            fieldAddress();
        else
            code(s, fieldTerm, kSlice);
        return;
    }
    noCode(s, n);
}

void operatorCode(J7C_Stream* s, J7E_Expression* n, int mode)
{
    // Selectors come before the mode check because they alone have address and slice forms; every
    // other operator is value-only.
    if (n->kind == J7T_COLON || n->kind == J7T_ARROW)
        return selector(s, n, mode);
    if (mode != kValue)
        return noCode(s, n);
    switch (n->kind) {
    case J7T_PLUS:
    case J7T_MINUS:
        // With no left operand the operator is unary: minus emits NEG and plus emits only its
        // operand.
        if (n->left != nullptr)
            value(s, n->left);
        value(s, n->right);
        if (n->left != nullptr)
            J7C_PCode(s, n->kind == J7T_PLUS ? EEP_ADD : EEP_SUB);
        else if (n->kind == J7T_MINUS)
            J7C_PCode(s, EEP_NEG);
        return;
    case J7T_TIMES:
    case J7T_DIVIDE:
    case J7T_MOD:
    case J7T_AMPERSAND:
    case J7T_BAR:
    case J7T_CARET:
    case J7T_SHIFT_LEFT:
    case J7T_SHIFT_RIGHT: {
        value(s, n->left);
        value(s, n->right);
        // The low byte of codeOption is the opcode. For scaled products and quotients the higher
        // bits give a power of ten, for example 3 pushes a scale of 1000 after both operands.
        int opcode = n->codeOption & 0xFF;
        if (opcode == kSmul || opcode == kSdiv) {
            int32_t scale = 1;
            for (int e = n->codeOption >> 8; e > 0; --e)
                scale *= 10;
            J7C_Literal(s, scale);
        }
        J7C_PCode(s, opcode);
        return;
    }
    case J7T_EQUAL:
    case J7T_NOT_EQUAL:
    case J7T_GREATER:
    case J7T_LESS:
    case J7T_GREATER_EQUAL:
    case J7T_LESS_EQUAL:
        value(s, n->left);
        value(s, n->right);
        // codeOption 1 marks a string comparison: STRCMP is followed by the comparison opcode as a
        // byte.
        if (n->codeOption == 1) {
            J7C_PCode(s, EEP_STRCMP);
            J7C_Code8(s, comparisonOpcode(n->kind));
        } else
            J7C_PCode(s, comparisonOpcode(n->kind));
        return;
    case J7T_AND:
    case J7T_OR: return shortCircuit(s, n);
    case J7T_NOT:
        value(s, n->right);
        J7C_PCode(s, EEP_NOT);
        return;
    case J7T_TILDE:
        value(s, n->right);
        J7C_PCode(s, EEP_INV);
        return;
    case J7T_ASSIGN: return assignment(s, n);
    default: return noCode(s, n);
    }
}

// --- C and Java text ---

void textCode(J7C_Stream* s, J7E_Expression* n, int mode);

// An open array passed by VAR or CONST: in C a pointer to its elements with the count beside it
// (NAME__count), in Java an array, which knows its length.
bool arrayArgument(J7I_Identifier* id)
{
    // True for a parameter passed by VAR or CONST whose type is an array.
    return J7IV_ArgumentPassType(id) != J7IV_BY_VALUE && J7IT_IsArrayType(J7I_IdentifierType(id));
}

// The number of elements from an identifier term's element to the end, in C: what a slice
// passes beside its address (the open array's own count, a fixed array's dimension, 1 for a
// scalar), less the index.
void countText(J7C_Stream* s, J7E_Expression* n)
{
    J7I_Identifier* id = n->identifier;
    const int dimension = J7I_IdentifierDimension(id, nullptr);
    // An open-array local with none of these forms gets an empty count and an error.
    std::string count = arrayArgument(id)          ? std::string(J7I_IdentifierName(id)) + "__count"
                        : dimension > 0            ? std::to_string(dimension)
                        : dimension == J7IV_SCALAR ? "1"
                                                   : "";
    if (count.empty()) {
        J7C_Error(s, "An open-array variable has no C form");
        return;
    }
    if (n->left == nullptr)
        return write(s, count);
    // For example dimension 10 and index i gives (10-i).
    write(s, "(" + count + "-");
    textCode(s, n->left, kValue);
    write(s, ")");
}

// An identifier term: C writes a by-reference argument through its pointer, an address with "&",
// and a slice as its address and count; Java writes the name and index.
void identifierText(J7C_Stream* s, J7E_Expression* n, int mode)
{
    const bool java = J7C_Target(s) == J7C_JAVA;
    std::string name = J7I_IdentifierName(n->identifier);
    const bool indexed = n->left != nullptr;
    // Java spells the boolean constants in lower case.
    if (java && J7I_IdentifierType(n->identifier) == J7IT_BoolType && (name == "TRUE" || name == "FALSE"))
        name = name == "TRUE" ? "true" : "false";
    // In C an open-array parameter is already a pointer, so only an indexed address or slice takes
    // "&"; other by-reference parameters are dereferenced for values.
    if (!java && arrayArgument(n->identifier))
        write(s, mode != kValue && indexed ? "&" + name : name);
    else if (!java && J7IV_ArgumentPassType(n->identifier) != J7IV_BY_VALUE)
        write(s, mode == kValue ? "(*" + name + ")" : name);
    else if (!java && (mode == kAddress ||
                       (mode == kSlice && (indexed || J7I_IdentifierDimension(n->identifier, nullptr) == J7IV_SCALAR))))
        write(s, "&" + name);
    else
        write(s, name);
    if (indexed) {
        write(s, "[");
        textCode(s, n->left, kValue);
        write(s, "]");
    }
    // A C slice is written as two arguments: the address text, a comma, then the count.
    if (!java && mode == kSlice) {
        write(s, ",");
        countText(s, n);
    }
}

// C and Java: every operation in parentheses, so that the text keeps the grouping the tree has
// whatever the language's precedence; scaled products and quotients, string comparisons and (in
// C) shifts call helpers of the run time, since the plain operator would give another result.
void textCode(J7C_Stream* s, J7E_Expression* n, int mode)
{
    bool java = J7C_Target(s) == J7C_JAVA;
    if (isOperator(n)) {
        // Helper calls: scaled ops give J7_SMUL(a,b,1000) for exponent 3; shifts give J7_SHL(a,b);
        // string comparisons give (J7_STRCMP(a,b)<0), with the operator's own text compared
        // against 0. In Java the helper is prefixed "Diagnostic."; shifts use the plain operator
        // there.
        const int opcode = n->codeOption & 0xFF;
        const bool scaled =
            n->operands && (n->kind == J7T_TIMES || n->kind == J7T_DIVIDE) && (opcode == kSmul || opcode == kSdiv);
        const bool shift = !java && (n->kind == J7T_SHIFT_LEFT || n->kind == J7T_SHIFT_RIGHT);
        const bool strings = n->codeOption == 1 && comparisonOpcode(n->kind) >= 0;
        if (scaled || shift || strings) {
            int32_t scale = 1;
            for (int e = n->codeOption >> 8; scaled && e > 0; --e)
                scale *= 10;
            const char* helper = scaled  ? (opcode == kSmul ? "J7_SMUL(" : "J7_SDIV(")
                                 : shift ? (n->kind == J7T_SHIFT_LEFT ? "J7_SHL(" : "J7_SHR(")
                                         : "J7_STRCMP(";
            write(s, std::string(strings ? "(" : "") + (java ? "Diagnostic." : "") + helper);
            textCode(s, n->left, kValue);
            write(s, ",");
            textCode(s, n->right, kValue);
            if (scaled)
                write(s, "," + std::to_string(scale) + ")");
            else if (shift)
                write(s, ")");
            else
                write(s, ")" + n->text + "0)");
            return;
        }
        // Selectors and assignments are written without the enclosing parentheses; every other
        // operation is wrapped.
        const bool group = n->kind != J7T_COLON && n->kind != J7T_ARROW && n->kind != J7T_ASSIGN;
        if (group)
            write(s, "(");
        if (n->left != nullptr)
            textCode(s, n->left, kValue);
        switch (n->kind) {
        case J7T_AND: write(s, " && "); break;
        case J7T_OR: write(s, " || "); break;
        case J7T_NOT: write(s, "!"); break;
        case J7T_MOD: write(s, "%"); break;
        case J7T_COLON: write(s, "."); break;
        case J7T_ARROW: write(s, java ? "." : "->"); break;
        default: write(s, n->text); break;
        }
        // Operands inside an operation are always written in value mode; only a top-level
        // identifier uses the other modes.
        textCode(s, n->right, kValue);
        if (group)
            write(s, ")");
        return;
    }
    switch (n->kind) {
    case J7E_CALL:
    case J7E_INDIRECT_CALL: return call(s, n);
    case J7E_BUILT_IN: return J7B_GenerateCode(s, n);
    case J7E_ADDRESS: return J7E_DataTerm(s, n);
    case J7T_NULL: return write(s, java ? "null" : "NULL");
    case J7T_NUMBER:
        if (java && n->type == J7IT_BoolType)
            return write(s, n->number != 0 ? "true" : "false");
        // "a - -8" must not become "a--8", a decrement.
        return write(s, n->number < 0 ? "(" + std::to_string(n->number) + ")" : std::to_string(n->number));
    // A group passes the requested mode through to its inner term.
    case J7E_GROUP: return textCode(s, n->left, mode);
    case J7T_STRING_LITERAL: return J7C_String(s, n->text.c_str());
    case J7T_DATA_LITERAL: return J7E_DataTerm(s, n);
    case J7T_IDENTIFIER: return identifierText(s, n, mode);
    default: return noCode(s, n);
    }
}

// --- The code walk ---

void code(J7C_Stream* s, J7E_Expression* n, int mode)
{
    // A null node is reported as an error, and no code is emitted for it.
    if (n == nullptr) {
        J7C_Error(s, "Null expression");
        return;
    }
    // Any target other than p-code gets text instead.
    if (!emitsPCode(s))
        return textCode(s, n, mode);
    if (isOperator(n))
        return operatorCode(s, n, mode);
    switch (n->kind) {
    case J7E_GROUP: return code(s, n->left, mode);
    case J7E_CALL:
    case J7E_INDIRECT_CALL:
        // Calls, addresses, NULL, numbers and literals have only a value form; asking for an
        // address or slice reports noCode.
        if (mode != kValue)
            return noCode(s, n);
        return call(s, n);
    case J7E_ADDRESS:
        if (mode != kValue)
            return noCode(s, n);
        // LCA comes first, then J7E_DataTerm adds the symbol operand.
        J7C_PCode(s, EEP_LCA);
        return J7E_DataTerm(s, n);
    case J7E_BUILT_IN: return J7B_GenerateCode(s, n);
    case J7T_NULL:
        if (mode != kValue)
            return noCode(s, n);
        return J7C_Literal(s, 0);
    case J7T_NUMBER:
        if (mode != kValue)
            return noCode(s, n);
        return J7C_Literal(s, n->number);
    case J7T_STRING_LITERAL:
        if (mode != kValue)
            return noCode(s, n);
        return stringAddress(s, n->text);
    case J7T_DATA_LITERAL:
        if (mode != kValue)
            return noCode(s, n);
        return dataLiteral(s, n);
    case J7T_IDENTIFIER:
        if (n->identifier == nullptr)
            return noCode(s, n);
        return identifierTerm(s, n, mode);
    default: return noCode(s, n);
    }
}

} // namespace
} // namespace vantor::jexa7

using namespace vantor::jexa7;

// --- Entry points ---

extern "C" {

void J7E_ExpressionCode(J7C_Stream* stream, J7E_Expression* expression, int mode) noexcept
{
    // A null stream is ignored; a null expression is reported through code.
    if (stream != nullptr)
        code(stream, expression, mode);
}

int J7E_OffsetCode(J7C_Stream* stream, J7E_Expression* term) noexcept
{
    // Returns 0 for an unindexed term, and also for a constant index of 0, which is why
    // identifierTerm treats the two alike.
    if (term == nullptr || term->left == nullptr)
        return 0;
    int32_t index = 0;
    // A constant index is returned with no code emitted, for example a[3] gives 3; otherwise the
    // index value is emitted and -1 tells the caller it is on the stack.
    if (J7E_Constant(term->left, &index))
        return index;
    code(stream, term->left, kValue);
    return -1;
}

// Writes a data operand only, with no load opcode: in p-code a symbol or word, in text a name.
// Callers such as code emit LCA before it.
void J7E_DataTerm(J7C_Stream* stream, J7E_Expression* term) noexcept
{
    if (stream == nullptr)
        return;
    bool pcode = emitsPCode(stream);
    bool java = J7C_Target(stream) == J7C_JAVA;
    if (term == nullptr) {
        J7C_Error(stream, "Bad data term");
        return;
    }
    switch (term->kind) {
    case J7T_NULL:
        // NULL is a 32-bit zero word in p-code.
        if (pcode)
            J7C_Code32(stream, 0);
        else
            write(stream, java ? "null" : "NULL");
        return;
    case J7T_IDENTIFIER: {
        J7I_Identifier* t = J7I_IdentifierType(term->identifier);
        // An identifier data term must have a pointer base type; its symbol uses the pointed-to
        // type.
        if (J7IT_TypeBaseType(nullptr, t) != J7IT_PtrType) {
            J7C_Error(stream, "Bad BaseType for Data term");
            return;
        }
        if (pcode)
            J7C_Symbol(stream, QZM_EXTERNAL, J7IT_PointerAt(t), term->identifier);
        else
            write(stream, J7I_IdentifierName(term->identifier));
        return;
    }
    case J7T_STRING_LITERAL: J7C_String(stream, term->text.c_str()); return;
    case J7T_DATA_LITERAL: {
        std::string text = literalText(term);
        J7I_Identifier* t = term->type;
        if (!pcode) {
            std::string shown = text;
            if (java) // the cast names the run time's class: "Data" for every data type
                write(stream, std::string("(") + J7CJ_TypeName(nullptr, t) + ") " + shown);
            else {
                // C joins the type name and the literal, with dots made underscores: for example
                // type COLOR and text "A.B" give COLOR_A_B.
                for (char& c : shown)
                    if (c == '.')
                        c = '_';
                write(stream, std::string(J7I_IdentifierName(t)) + "_" + shown);
            }
            return;
        }
        int subclass = subclassOf(t);
        if (subclass == J7IT_DATA)
            J7C_NameSymbol(stream, QZM_EXTERNAL, t, text.c_str());
        else if (subclass == J7IT_POINTER)
            J7C_NameSymbol(stream, QZM_EXTERNAL, J7IT_PointerAt(t), text.c_str());
        else
            J7C_NameSymbol(stream, QZM_VALUEREF, t, text.c_str());
        return;
    }
    case J7E_ADDRESS: {
        J7I_Identifier* id = term->identifier;
        if (!pcode) {
            if (java) {
                // Java names a data object or function by its Java name ("C1.FRONT" is C1_FRONT).
                char* name = J7CJ_IdentifierName(J7I_IdentifierName(id));
                write(stream, name);
                // The Java name comes back allocated and is freed once written.
                ST_Free(name);
            } else
                write(stream, "&" + std::string(J7I_IdentifierName(id)));
            return;
        }
        // Functions and function-prototype-typed identifiers take a code-typed symbol; other
        // identifiers use the term's type.
        bool code =
            J7I_IdentifierClass(id) == J7I_FUNCTION || J7IT_FunctionTypePrototype(J7I_IdentifierType(id)) != nullptr;
        J7C_Symbol(stream, QZM_EXTERNAL, code ? J7IT_CodeType : term->type, id);
        return;
    }
    default: J7C_Error(stream, "Bad data term");
    }
}

// Emits an array operand as an external symbol of its element type followed by its dimension as a
// 32-bit word.
void J7E_ArrayTerm(J7C_Stream* stream, J7E_Expression* term) noexcept
{
    if (stream == nullptr || term == nullptr || term->identifier == nullptr) {
        J7C_Error(stream, "Bad data term");
        return;
    }
    J7I_Identifier* id = term->identifier;
    J7C_Symbol(stream, QZM_EXTERNAL, elementOf(J7I_IdentifierType(id)), id);
    J7C_Code32(stream, J7I_IdentifierDimension(id, nullptr));
}

} // extern "C"
