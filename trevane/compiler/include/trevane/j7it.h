/* J7IT: the Jexa7 language's types. A type is an identifier of class J7I_TYPE; the primitives
 * (INT ... VOID, QUANTITY, the 35 quantity types, BOOL) live in the language domain, and each
 * module gets a data-type domain with the 13 data types of the diagnostic run time. */
#ifndef TREVANE_J7IT_H
#define TREVANE_J7IT_H

#include "trevane/types.h"
#include "trevane/j7i.h"

TRV_BEGIN_DECLS

/* Type subclasses. */
enum J7IT_Subclass {
    J7IT_SIMPLE = 0,
    J7IT_ENUMERATION = 1,
    J7IT_DATA = 2,
    J7IT_FUNCTION_TYPE = 3,
    J7IT_RECORD = 4,
    J7IT_POINTER = 5,
    J7IT_ARRAY = 6
};
#define J7IT_MAX_ENUM_VALUES 256
#define J7IT_QUANTITY_COUNT 35

/* Handles, set by J7IT_Initialise and read-only afterwards. The hidden DATA, CODE, POINTER and
 * ARRAY types are in no scope. */
TRV_API extern J7I_Identifier* J7IT_IntType;
TRV_API extern J7I_Identifier* J7IT_CharType;
TRV_API extern J7I_Identifier* J7IT_StringType;
TRV_API extern J7I_Identifier* J7IT_WordType;
TRV_API extern J7I_Identifier* J7IT_ShortType;
TRV_API extern J7I_Identifier* J7IT_FloatType;
TRV_API extern J7I_Identifier* J7IT_VoidType;
TRV_API extern J7I_Identifier* J7IT_QuantityType;
TRV_API extern J7I_Identifier* J7IT_DataType;
TRV_API extern J7I_Identifier* J7IT_CodeType;
TRV_API extern J7I_Identifier* J7IT_PtrType;
TRV_API extern J7I_Identifier* J7IT_ArrayType;
TRV_API extern J7I_Identifier* J7IT_BoolType;
TRV_API extern J7I_Identifier* J7IT_False;
TRV_API extern J7I_Identifier* J7IT_True;
TRV_API extern J7I_Identifier* J7IT_Voltage;
TRV_API extern J7I_Identifier* J7IT_Current;
TRV_API extern J7I_Identifier* J7IT_Resistance;
TRV_API extern J7I_Identifier* J7IT_Time;
TRV_API extern J7I_Identifier* J7IT_Frequency;
TRV_API extern J7I_Identifier* J7IT_ClockTime;

/* Creating types: each declares in the domain's current scope (J7I_NewIdentifier) and gives null
 * when that fails. */
TRV_API J7I_Identifier* J7IT_EnumerationType(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement,
                                             const char* name) TRV_NOEXCEPT;
/* The next value; null with "ENUM types can only have 256 values" once there are 256. */
TRV_API J7I_Identifier* J7IT_EnumerationValue(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement,
                                              J7I_Identifier* enumeration, const char* name) TRV_NOEXCEPT;
TRV_API J7I_Identifier* J7IT_FunctionType(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement,
                                          const char* name, J7I_Identifier* prototype) TRV_NOEXCEPT;
/* A record and its scope (named like it, local), pushed so that its fields are declared in it. */
TRV_API J7I_Identifier* J7IT_Record(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement,
                                    const char* name) TRV_NOEXCEPT;
/* The one array type of element ("NAME[]", cut to 31 characters) in the element's scope. */
TRV_API J7I_Identifier* J7IT_Array(J7I_Domain* domain, J7T_Statement* statement, J7I_Identifier* element) TRV_NOEXCEPT;
/* Null with "POINTERs can only point to RECORDs" for a target that is not a record. */
TRV_API J7I_Identifier* J7IT_Pointer(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement,
                                     const char* name, J7I_Identifier* target) TRV_NOEXCEPT;
/* A built-in function name in the language domain; descriptor is the built-in's own record. */
TRV_API J7I_Identifier* J7IT_BuiltInFunction(const char* name, const void* descriptor) TRV_NOEXCEPT;
/* Gives the module a new data-type domain ("DataType Primitives" with the 13 data types). */
TRV_API void J7IT_SetupDataType(J7P_Module* module) TRV_NOEXCEPT;

/* Reading types. "Not a type" is an identifier of another class, or null. */
/* The subclass; 0 and "'%s' is not a type" for a non-type. */
TRV_API int J7IT_TypeSubclass(J7T_Statement* statement, J7I_Identifier* type) TRV_NOEXCEPT;
/* The base type; null for a non-type (with that error when statement is given). */
TRV_API J7I_Identifier* J7IT_TypeBaseType(J7T_Statement* statement, J7I_Identifier* type) TRV_NOEXCEPT;
/* The element size times count when count > 0, else the element size; 0 for a non-type. */
TRV_API int32_t J7IT_TypeSizeof(J7I_Identifier* type, int32_t count) TRV_NOEXCEPT;
TRV_API int J7IT_TypeDebugType(J7I_Identifier* type) TRV_NOEXCEPT;
TRV_API int J7IT_VariantType(J7I_Identifier* type) TRV_NOEXCEPT;
/* The kind's own word: an array's element type, an enumeration's count of values, a function
 * type's prototype, a pointer's target, a record's scope; 0 otherwise. The accessors below give
 * it typed. */
TRV_API TRV_Value J7IT_ArrayOf(J7I_Identifier* type) TRV_NOEXCEPT;
TRV_API int J7IT_EnumRange(J7I_Identifier* type) TRV_NOEXCEPT;
TRV_API J7I_Identifier* J7IT_FunctionTypePrototype(J7I_Identifier* type) TRV_NOEXCEPT;
TRV_API J7I_Identifier* J7IT_PointerAt(J7I_Identifier* type) TRV_NOEXCEPT;
TRV_API J7I_Scope* J7IT_RecordScope(J7I_Identifier* type) TRV_NOEXCEPT;
/* The n-th field (from 0) of a record, or null; its dimension goes to *dimension. */
TRV_API J7I_Identifier* J7IT_RecordNthField(J7I_Identifier* record, int n, int* dimension) TRV_NOEXCEPT;
/* The value of that ordinal, or null. */
TRV_API J7I_Identifier* J7IT_EnumGetValue(J7I_Identifier* enumeration, int ordinal) TRV_NOEXCEPT;
/* Quantity type 1-35; 0 gives INT; null otherwise. */
TRV_API J7I_Identifier* J7IT_GetQuantityType(int number) TRV_NOEXCEPT;
/* 0 for INT, CHAR and SHORT; the number of a quantity type; -1 for QUANTITY and anything else. */
TRV_API int J7IT_GetQuantityIdentifier(J7I_Identifier* type) TRV_NOEXCEPT;
/* name in data_types' scopes (when given), then in the language domain. */
TRV_API J7I_Identifier* J7IT_FindType(J7I_Domain* data_types, const char* name) TRV_NOEXCEPT;
TRV_API J7I_Domain* J7IT_LanguageDomain(void) TRV_NOEXCEPT;

/* Predicates (1 or 0). */
TRV_API int J7IT_IntegerType(J7I_Identifier* type) TRV_NOEXCEPT; /* INT, CHAR, QUANTITY, SHORT */
TRV_API int J7IT_PointerType(J7I_Identifier* type) TRV_NOEXCEPT; /* based on STRING, DATA, CODE, POINTER */
TRV_API int J7IT_IsArrayType(J7I_Identifier* type) TRV_NOEXCEPT;
TRV_API int J7IT_IsRecordType(J7I_Identifier* type) TRV_NOEXCEPT;
TRV_API int J7IT_IsStringType(J7I_Domain* data_types, J7I_Identifier* type) TRV_NOEXCEPT; /* STRING, MESSAGE */
TRV_API int J7IT_IsQuantityType(J7I_Identifier* type) TRV_NOEXCEPT; /* integer, quantity or enumeration */
TRV_API int J7IT_IsWordType(J7I_Identifier* type) TRV_NOEXCEPT;     /* at most 4 bytes */
TRV_API int J7IT_IsQuantityFloat(void) TRV_NOEXCEPT;                /* always 0 */

/* The strict warning "'STRING' coerced to a MESSAGE". */
TRV_API void J7IT_EnglishStringWarning(J7P_Module* module, J7T_Statement* statement) TRV_NOEXCEPT;
/* 1 when a value of one type may be passed for the other: equal types; STRING and MESSAGE (with
 * the strict warning); WORD and a type of at most 4 bytes; QUANTITY and a quantity-like type of
 * its size; pointers to the same record. */
TRV_API int J7IT_MatchArgType(J7P_Module* module, J7T_Statement* statement, J7I_Identifier* a,
                              J7I_Identifier* b) TRV_NOEXCEPT;
/* J7IT_MatchArgType, or both integer types, or a function type and a function that matches its
 * prototype (not strictly). */
TRV_API int J7IT_MatchType(J7P_Module* module, J7T_Statement* statement, J7I_Identifier* a,
                           J7I_Identifier* b) TRV_NOEXCEPT;

/* Builds the language domain and its primitives (once; prepares the lexer first). */
TRV_API void J7IT_Initialise(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
