// The code of the value-naming identifiers: loading their values, addresses and element counts
// by the access type of their scope (the current frame, the module's static area, or an
// enclosing function's frame reached with FIND_SCOPE), and planting constants and non-volatiles
// into their own psects.
#include "j7c_internal.h"
#include "j7e_internal.h"
#include "j7it_internal.h"
#include "j7iv_internal.h"
#include "j7t_internal.h"
#include "trevane/eep.h"
#include "trevane/j7c.h"
#include "trevane/j7e.h"
#include "trevane/j7p.h"

namespace vantor::jexa7 {
namespace {

// Width in bytes of one stack or descriptor word; an open-array or reference descriptor keeps its
// element count exactly this far past its data address.
constexpr int32_t kWord = 4;

int accessOf(J7I_Identifier* id)
{
    return J7I_ScopeAccessType(J7I_IdentifierScope(id));
}

int32_t sizeOf(J7I_Identifier* type)
{
    return J7IT_TypeSizeof(type, 0);
}

// Lets callers pass any type. An array type yields its element type through J7IT_ArrayOf, and
// anything else comes back unchanged.
J7I_Identifier* elementType(J7I_Identifier* type)
{
    return J7IT_IsArrayType(type) ? reinterpret_cast<J7I_Identifier*>(J7IT_ArrayOf(type)) : type;
}

void scopeError(J7C_Stream* s, int n)
{
    codeError(s, nullptr, "Scope access type not handled - " + std::to_string(n));
}

// The word at offset in the identifier's frame or in the static area (FIND_SCOPE already done).
void loadWord(J7C_Stream* s, int access, int32_t offset)
{
    // Only J7I_GLOBAL goes through the static area; every other access uses EEP_LLW on the frame.
    // A non-local caller therefore has to bracket this call with J7C_FindScope and
    // EEP_LOCAL_SCOPE.
    if (access == J7I_GLOBAL) {
        J7C_LoadGlobalAddress(s, kWord, offset, -1, 0);
        J7C_LoadValue(s, kWord, J7C_ACCESS_ADDRESS);
    } else {
        J7C_Literal(s, offset);
        J7C_PCode(s, EEP_LLW);
    }
}

// The address of an element through a descriptor or a stored address (open arrays, and VAR or
// CONST arguments): data address at the offset, element count at offset + 4.
int elementAddress(J7C_Stream* s, J7I_Identifier* id, int index, int32_t elementSize)
{
    int access = accessOf(id);
    int32_t offset = J7IV_Offset(id);
    // Any other access type reports error 1 and returns 0, and no code is planted.
    // pushArgumentValue passes that 0 on as its own failure.
    if (access != J7I_LOCAL && access != J7I_GLOBAL && access != J7I_NON_LOCAL) {
        scopeError(s, 1);
        return 0;
    }
    // FIND_SCOPE comes before the first loadWord and EEP_LOCAL_SCOPE after the last one, so the
    // count and address words are both read from the enclosing frame.
    if (access == J7I_NON_LOCAL)
        J7C_FindScope(s, id);
    // Index convention: a positive index is pushed as a literal, -1 means the index is already on
    // the stack, and 0 loads only the data address.
    if (index != 0) {
        if (index > 0)
            J7C_Literal(s, index);
        // The count word (offset + 4) is pushed above the index and checked before the data
        // address is loaded. For example, offset 8 reads its count from 12.
        if ((J7C_StreamFlags(s) & J7C_RANGE_CHECKS) != 0) {
            loadWord(s, access, offset + kWord);
            J7C_PCode(s, EEP_CHECK);
        }
        loadWord(s, access, offset);
        // J7C_AddAddress combines the index with the data address using the element size. For
        // example, index 3 with 4-byte elements plants literal 3, the address at the offset, and
        // then AddAddress(4).
        J7C_AddAddress(s, elementSize);
    } else
        loadWord(s, access, offset);
    if (access == J7I_NON_LOCAL)
        J7C_PCode(s, EEP_LOCAL_SCOPE);
    return 1;
}

int variableAddress(J7C_Stream* s, J7I_Identifier* id, int index, int errorNumber)
{
    const VarFields& f = fieldsOf<VarFields>(id);
    // A declared dimension on an array-typed identifier means the loaders index by element size.
    // An open array (dimension 0) and a scalar use the size of the whole type.
    int32_t size = sizeOf(J7IT_IsArrayType(id->type) && f.dimension != 0 ? elementType(id->type) : id->type);
    int32_t offset = int32_t(f.offset);
    switch (accessOf(id)) {
    case J7I_LOCAL: J7C_LoadLocalAddress(s, size, offset, f.dimension, index); return 1;
    case J7I_GLOBAL: J7C_LoadGlobalAddress(s, size, offset, f.dimension, index); return 1;
    case J7I_NON_LOCAL:
        J7C_FindScope(s, id);
        J7C_LoadLocalAddress(s, size, offset, f.dimension, index);
        J7C_PCode(s, EEP_LOCAL_SCOPE);
        return 1;
    // The caller's errorNumber goes into the report, so each hook that uses this can be told
    // apart.
    default: scopeError(s, errorNumber); return 0;
    }
}

bool byReference(J7I_Identifier* id)
{
    // VAR and CONST arguments both count as by-reference. Their slot holds an address or a
    // descriptor, not the value.
    return fieldsOf<VarFields>(id).passType != J7IV_BY_VALUE;
}

// Planting a value list, element after element; type is what each element holds (the
// constant's type at the top, unknown below).
void plantList(J7C_Stream* s, J7E_Expression* list, J7I_Identifier* type);

void plantValue(J7C_Stream* s, J7E_Expression* element)
{
    J7P_Module* module = J7C_Module(s);
    TRV_Value value = 0;
    // When the element has no constant value, an error is reported and nothing is planted for it,
    // so the following elements shift up.
    if (!J7E_GetConstantValue(module, element, &value)) {
        codeError(s, nullptr, "No value for constant");
        return;
    }
    J7I_Identifier* base = J7IT_TypeBaseType(nullptr, element->type);
    // The way an element is planted depends on its base type. Words are aligned first, while a
    // char is a single unaligned byte.
    if (base == J7IT_IntType) {
        J7C_Align(s);
        if (element->kind == J7T_DATA_LITERAL)
            J7E_DataTerm(s, element);
        else
            J7C_Code32(s, int32_t(value));
    } else if (base == J7IT_CharType) {
        J7C_Code8(s, int32_t(value));
    } else if (base == J7IT_StringType) {
        J7C_Align(s);
        // A string element that is not a string literal plants a zero word in its place.
        if (element->kind == J7T_STRING_LITERAL)
            J7C_String(s, element->text.c_str());
        else
            J7C_Code32(s, 0);
    } else if (base == J7IT_DataType || base == J7IT_CodeType || base == J7IT_PtrType) {
        J7C_Align(s);
        J7E_DataTerm(s, element);
    } else if (base == J7IT_ArrayType) {
        J7C_Align(s);
        J7E_ArrayTerm(s, element);
    } else
        codeError(s, nullptr, "Don't know how to plant constant");
}

void plantList(J7C_Stream* s, J7E_Expression* list, J7I_Identifier* type)
{
    for (J7E_Expression* item = list; item != nullptr; item = item->right) {
        // A J7E_LIST item carries its content in left and its successor in right. An empty slot is
        // skipped.
        J7E_Expression* content = item->kind == J7E_LIST ? item->left : item;
        if (content == nullptr)
            continue;
        if (content->kind == J7E_LIST) {
            // Nested lists are aligned when any of the three types involved is a record. The
            // recursion passes a null type, so below the top only item and content types decide.
            if (J7IT_IsRecordType(type) || J7IT_IsRecordType(item->type) || J7IT_IsRecordType(content->type))
                J7C_Align(s);
            plantList(s, content, nullptr);
        } else
            plantValue(s, content);
        // A bare, non-list expression is a single value, so planting stops after it.
        if (item->kind != J7E_LIST)
            break;
    }
}

} // namespace

// Each of these four hooks returns 1. Indexing is done by the J7C_ loaders, which receive the
// declared dimension and the index convention.
int pushConstantValue(J7C_Stream* s, J7I_Identifier* id, int index)
{
    J7C_LoadConstant(s, id, fieldsOf<ValueFields>(id).dimension, index);
    return 1;
}
int pushNonVolatileValue(J7C_Stream* s, J7I_Identifier* id, int index)
{
    J7C_LoadNonVolatile(s, id, fieldsOf<ValueFields>(id).dimension, index);
    return 1;
}
int pushConstantAddress(J7C_Stream* s, J7I_Identifier* id, int index)
{
    J7C_LoadConstantAddress(s, id, fieldsOf<ValueFields>(id).dimension, index);
    return 1;
}
int pushConstantDimension(J7C_Stream* s, J7I_Identifier* id)
{
    J7C_Literal(s, fieldsOf<ValueFields>(id).dimension);
    return 1;
}

int pushVariableValue(J7C_Stream* s, J7I_Identifier* id, int index)
{
    // Array-typed variables, including open arrays given an array type in declareStored, are
    // reached through the address word at their offset. Their "value" is the element address.
    if (J7IT_IsArrayType(id->type))
        return elementAddress(s, id, index, sizeOf(elementType(id->type)));
    const VarFields& f = fieldsOf<VarFields>(id);
    int32_t size = sizeOf(id->type);
    int32_t offset = int32_t(f.offset);
    switch (accessOf(id)) {
    case J7I_LOCAL: J7C_LoadLocalValue(s, size, offset, f.dimension, index); return 1;
    case J7I_GLOBAL:
        // A global value has no direct loader, so it takes two steps: its static address, then a
        // load of size bytes through it.
        J7C_LoadGlobalAddress(s, size, offset, f.dimension, index);
        J7C_LoadValue(s, size, J7C_ACCESS_ADDRESS);
        return 1;
    case J7I_NON_LOCAL: J7C_LoadNonLocalValue(s, id, size, offset, f.dimension, index); return 1;
    default: scopeError(s, 2); return 0;
    }
}

int pushVariableAddress(J7C_Stream* s, J7I_Identifier* id, int index)
{
    return variableAddress(s, id, index, 3);
}

int pushElementCount(J7C_Stream* s, J7I_Identifier* id)
{
    const VarFields& f = fieldsOf<VarFields>(id);
    // A negative dimension pushes nothing but still reports success.
    if (f.dimension < 0)
        return 1;
    if (f.dimension > 0) {
        J7C_Literal(s, f.dimension);
        return 1;
    }
    // For an open array, the count sits one word past the descriptor's address word. For example,
    // offset 16 reads its count from 20.
    int32_t at = int32_t(f.offset) + kWord;
    switch (accessOf(id)) {
    case J7I_GLOBAL:
        J7C_LoadGlobalAddress(s, kWord, at, -1, 0);
        J7C_LoadValue(s, kWord, J7C_ACCESS_ADDRESS);
        return 1;
    case J7I_NON_LOCAL:
        J7C_FindScope(s, id);
        J7C_Literal(s, at);
        J7C_PCode(s, EEP_LLW);
        J7C_PCode(s, EEP_LOCAL_SCOPE);
        return 1;
    case J7I_LOCAL:
        J7C_Literal(s, at);
        J7C_PCode(s, EEP_LLW);
        return 1;
    default: scopeError(s, 4); return 0;
    }
}

int pushFieldAddress(J7C_Stream* s, J7I_Identifier* id, int index)
{
    const VarFields& f = fieldsOf<VarFields>(id);
    if (const char* attr = J7I_FindPragma(id, "ATTR")) {
        J7C_PCode16(s, EEP_ATTR_WORD, std::atoi(attr));
        return 1;
    }
    J7I_Identifier* type = J7IT_IsArrayType(id->type) && f.dimension != 0 ? elementType(id->type) : id->type;
    // The field offset, indexed by the chosen size, is added to the record address already on the
    // stack by EEP_ADD.
    J7C_LoadOffset(s, sizeOf(type), int32_t(f.offset), f.dimension, index);
    J7C_PCode(s, EEP_ADD);
    return 1;
}

int pushFieldValue(J7C_Stream* s, J7I_Identifier* id, int index)
{
    if (!J7IT_IsArrayType(id->type)) {
        codeError(s, nullptr, "Field is not an array pointer");
        return 0;
    }
    if (const char* attr = J7I_FindPragma(id, "ATTR")) {
        // With ATTR, an index of 0 is still pushed as literal 0; only -1 (already on the stack) is
        // not pushed.
        if (index != -1)
            J7C_Literal(s, index);
        J7C_PCode(s, EEP_EXCH);
        J7C_PCode16(s, EEP_ATTR_INDEX, std::atoi(attr));
        return 1;
    }
    if (index > 0)
        J7C_Literal(s, index);
    // The index is exchanged with the record address, and the field offset is added to that
    // address. EEP_LP then loads the stored pointer, and AddAddress applies the element size. With
    // index 0 only the pointer is loaded.
    if (index != 0)
        J7C_PCode(s, EEP_EXCH);
    J7C_Literal(s, int32_t(fieldsOf<VarFields>(id).offset));
    J7C_PCode(s, EEP_ADD);
    J7C_PCode(s, EEP_LP);
    if (index != 0)
        J7C_AddAddress(s, sizeOf(elementType(id->type)));
    return 1;
}

int pushArgumentValue(J7C_Stream* s, J7I_Identifier* id, int index)
{
    if (byReference(id)) {
        if (!elementAddress(s, id, index, sizeOf(elementType(id->type))))
            return 0;
        // A by-reference scalar gets the address from its slot and then loads through it. A
        // by-reference array stops at the element address.
        if (!J7IT_IsArrayType(id->type))
            J7I_LoadValue(s, id->type);
        return 1;
    }
    const VarFields& f = fieldsOf<VarFields>(id);
    int32_t size = sizeOf(id->type);
    switch (accessOf(id)) {
    case J7I_LOCAL: J7C_LoadLocalValue(s, size, int32_t(f.offset), f.dimension, index); return 1;
    case J7I_NON_LOCAL: J7C_LoadNonLocalValue(s, id, size, int32_t(f.offset), f.dimension, index); return 1;
    // An argument is never expected in the static area, so J7I_GLOBAL lands here as error 6.
    default: scopeError(s, 6); return 0;
    }
}

int pushArgumentAddress(J7C_Stream* s, J7I_Identifier* id, int index)
{
    // For a VAR or CONST scalar, the stored address word is itself the address, so it is scaled by
    // the whole type. Arrays and by-value arguments use their frame slot's address instead.
    if (byReference(id) && !J7IT_IsArrayType(id->type))
        return elementAddress(s, id, index, sizeOf(id->type));
    return variableAddress(s, id, index, 3);
}

} // namespace vantor::jexa7

using namespace vantor::jexa7;

extern "C" {

void J7I_LoadValue(J7C_Stream* stream, J7I_Identifier* type) noexcept
{
    J7I_Identifier* base = J7IT_TypeBaseType(nullptr, type);
    // String, data, code and pointer base types load with J7C_ACCESS_POINTER. All other types use
    // J7C_ACCESS_ADDRESS, with the size of the whole type.
    bool pointer = base == J7IT_StringType || base == J7IT_DataType || base == J7IT_CodeType || base == J7IT_PtrType;
    J7C_LoadValue(stream, J7IT_TypeSizeof(type, 0), pointer ? J7C_ACCESS_POINTER : J7C_ACCESS_ADDRESS);
}

void J7IC_PlantConstant(J7C_Stream* stream, J7I_Identifier* constant, int with_symbol) noexcept
{
    if (!emitsPCode(stream) || J7I_IdentifierClass(constant) != J7I_CONSTANT)
        return;
    // The psect is set before the symbol and the data, so both land in the constant psect.
    J7I_SetPSect(constant, J7C_ConstantPSect(stream));
    if (with_symbol)
        J7C_Symbol(stream, QZM_GLOBAL, J7I_IdentifierType(constant), constant);
    // The constant's own type is passed only at the top, where it decides alignment for
    // record-typed constants.
    plantList(stream, J7IC_ConstantList(constant), J7I_IdentifierType(constant));
}

void J7IC_PlantNonVolatile(J7C_Stream* stream, J7I_Identifier* nonvolatile, int with_symbol) noexcept
{
    if (!emitsPCode(stream) || J7I_IdentifierClass(nonvolatile) != J7I_NON_VOLATILE)
        return;
    J7I_SetPSect(nonvolatile, J7C_NonVolPSect(stream));
    if (with_symbol)
        J7C_Symbol(stream, QZM_GLOBAL, J7I_IdentifierType(nonvolatile), nonvolatile);
    // count is the positive dimension or 1, as J7IC_NonVolatile sets it. Storage is zero-filled,
    // byte by byte, for the whole sized type.
    int count = fieldsOf<ValueFields>(nonvolatile).count;
    int32_t size = J7IT_TypeSizeof(J7I_IdentifierType(nonvolatile), count);
    for (int32_t i = 0; i < size; ++i)
        J7C_Code8(stream, 0);
}

} // extern "C"
