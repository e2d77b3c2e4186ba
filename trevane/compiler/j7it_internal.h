// The fields of type identifiers and of the identifier kinds made with the types, shared by the
// type module's sources.
#pragma once

#include "j7i_internal.h"
#include "trevane/j7it.h"

namespace vantor::jexa7 {

// Shared by every type of one kind. The base type is filled in when the primitives exist.
struct TypeInfo {
    int subclass;
    J7I_Identifier* base;
    int32_t size;
    int variant;
    int32_t (*sizeHook)(J7I_Identifier* type);
};

struct TypeFields {
    TypeInfo* info;
    int debugCode;
    TRV_Value word;        // element type, value count, prototype, target or record scope
    int quantity;          // quantity types: 1-35
    J7I_Identifier* first; // enumerations: the values in order
    J7I_Identifier* last;
};

struct EnumValueFields {
    int ordinal;
    J7I_Identifier* enumeration;
    J7I_Identifier* next;
};

struct BuiltInFields {
    const void* descriptor;
};

extern const J7I_Class kSimpleType, kQuantityType, kEnumerationType, kDataType, kFunctionType, kRecordType, kArrayType,
    kPointerType, kEnumerationValue, kBuiltIn;

extern TypeInfo kIntInfo, kCharInfo, kStringInfo, kShortInfo, kFloatInfo, kVoidInfo, kHiddenInfo, kEnumInfo, kDataInfo,
    kFunctionInfo, kRecordInfo, kArrayInfo, kPointerInfo;

// The type's fields; null for an identifier that is not a type.
TypeFields* typeFields(J7I_Identifier* identifier);
// A new type identifier of the given kind, declared in the domain's current scope.
J7I_Identifier* declareType(J7I_Domain* dataTypes, J7I_Domain* domain, J7T_Statement* statement, const char* name,
                            const J7I_Class* kind, TypeInfo* info, int debugCode);

// The field after field in its record (j7iv_kinds.cpp).
J7I_Identifier* J7IV_GetNextField(J7I_Identifier* field);

// The type a type is based on, and whether a type is an enumeration.
inline J7I_Identifier* baseOf(J7I_Identifier* t)
{
    return J7IT_TypeBaseType(nullptr, t);
}
inline bool isEnumeration(J7I_Identifier* type)
{
    return type != nullptr && J7I_IdentifierClass(type) == J7I_TYPE &&
           J7IT_TypeSubclass(nullptr, type) == J7IT_ENUMERATION;
}

} // namespace vantor::jexa7
