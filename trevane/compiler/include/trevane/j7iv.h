/* J7IV and J7IC: the identifier kinds that name values and code: constants, non-volatiles,
 * nodes, variables, record fields, arguments and functions, with their storage in the declaring
 * scope and the comparison of function signatures. Code for them comes with code emission. */
#ifndef TREVANE_J7IV_H
#define TREVANE_J7IV_H

#include <stdio.h>
#include "trevane/types.h"
#include "trevane/j7i.h"

TRV_BEGIN_DECLS

typedef struct J7E_Expression J7E_Expression;

/* Pass types of arguments. */
enum J7IV_PassType { J7IV_BY_VALUE = 0, J7IV_BY_VAR = 1, J7IV_BY_CONST = 2 };
/* Function classes (section kinds) and qualifiers. */
#define J7IV_CLASS_FUNCTION 1
#define J7IV_CLASS_TREE 2
#define J7IV_CLASS_SYSCALL 6
enum J7IV_Qualifier { J7IV_DEFINITION = 0, J7IV_DECLARATION = 1, J7IV_ENTRY = 2, J7IV_PROTOTYPE = 3 };
/* Dimensions: -1 scalar, 0 open array, n a fixed array. */
#define J7IV_SCALAR (-1)

/* Declaring: in the domain's current scope; null (nothing allocated) after a refusal. */
/* value is a list (J7E_Append) that the constant then owns. */
TRV_API J7I_Identifier* J7IC_Constant(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement,
                                      const char* name, J7I_Identifier* type, int dimension, J7I_Identifier* index_type,
                                      J7E_Expression* value) TRV_NOEXCEPT;
TRV_API J7I_Identifier* J7IC_NonVolatile(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement,
                                         const char* name, J7I_Identifier* type, int dimension,
                                         J7I_Identifier* index_type) TRV_NOEXCEPT;
TRV_API J7I_Identifier* J7IC_Node(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement,
                                  const char* name, J7I_Identifier* type, void* node_data) TRV_NOEXCEPT;
/* A node's data, a field's offset, a built-in name's descriptor (the kinds' shared word). */
TRV_API TRV_Value J7IC_NodeData(J7I_Identifier* identifier) TRV_NOEXCEPT;
TRV_API J7I_Identifier* J7IV_Variable(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement,
                                      const char* name, J7I_Identifier* type, int dimension,
                                      J7I_Identifier* index_type) TRV_NOEXCEPT;
/* A field of record, in the current scope (the record's, pushed by J7IT_Record). */
TRV_API J7I_Identifier* J7IV_RecordField(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement,
                                         J7I_Identifier* record, const char* name, J7I_Identifier* type, int dimension,
                                         J7I_Identifier* index_type) TRV_NOEXCEPT;
TRV_API J7I_Identifier* J7IV_Argument(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement,
                                      const char* name, J7I_Identifier* type, int dimension, J7I_Identifier* index_type,
                                      J7I_Identifier* function, int pass_type) TRV_NOEXCEPT;
/* A function and its scope (named like it, local), pushed on domain. */
TRV_API J7I_Identifier* J7IV_Function(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement,
                                      const char* name, int function_class, int qualifiers,
                                      J7I_Identifier* return_type) TRV_NOEXCEPT;
TRV_API void J7IV_AllowExtraArguments(J7T_Statement* statement, J7I_Identifier* function) TRV_NOEXCEPT;
TRV_API int J7IV_ExtraArgumentsAllowed(J7I_Identifier* function) TRV_NOEXCEPT;

/* Reading. */
TRV_API int J7IC_ConstantValue(J7P_Module* module, J7I_Identifier* identifier, int index,
                               TRV_Value* value) TRV_NOEXCEPT;
/* The constant's value list, or null. */
TRV_API J7E_Expression* J7IC_ConstantList(J7I_Identifier* identifier) TRV_NOEXCEPT;
TRV_API int J7IV_ArgumentPassType(J7I_Identifier* identifier) TRV_NOEXCEPT;
/* Offset of a variable, field or argument; any other kind ends the process. */
TRV_API int32_t J7IV_Offset(J7I_Identifier* identifier) TRV_NOEXCEPT;
TRV_API int32_t J7IV_FieldOffset(J7I_Identifier* identifier) TRV_NOEXCEPT;
TRV_API J7I_Identifier* J7IV_GetFunctionArgument(J7I_Identifier* function, int n) TRV_NOEXCEPT;
TRV_API int J7IV_FunctionClass(J7I_Identifier* function) TRV_NOEXCEPT;
TRV_API void J7IV_SetFunctionClass(J7I_Identifier* function, int function_class) TRV_NOEXCEPT;
TRV_API int J7IV_FunctionQualifiers(J7I_Identifier* function) TRV_NOEXCEPT;
TRV_API void* J7IV_GetFunctionBlock(J7I_Identifier* function) TRV_NOEXCEPT;
TRV_API void J7IV_SetFunctionBlock(J7I_Identifier* function, void* block) TRV_NOEXCEPT;
TRV_API int32_t J7IV_GetFunctionLineNumber(J7I_Identifier* function) TRV_NOEXCEPT;
TRV_API void J7IV_SetFunctionLineNumber(J7I_Identifier* function, int32_t line) TRV_NOEXCEPT;
TRV_API J7I_Scope* J7IV_FunctionScope(J7I_Identifier* function) TRV_NOEXCEPT;
TRV_API void J7IV_PushScope(J7I_Domain* domain, J7I_Identifier* function) TRV_NOEXCEPT;
TRV_API void J7IV_PopScope(J7I_Domain* domain, J7I_Identifier* function) TRV_NOEXCEPT;
/* 1 when the signatures agree; else "Function declaration does not match prototype" and 0. Not
 * strict, QUANTITY agrees with any quantity type. */
TRV_API int J7IV_CompareFunctions(J7T_Statement* statement, J7I_Identifier* f1, J7I_Identifier* f2,
                                  int strict) TRV_NOEXCEPT;
TRV_API int J7IV_CheckPrototype(J7T_Statement* statement, J7I_Identifier* declaration,
                                J7I_Identifier* prototype) TRV_NOEXCEPT;

/* Planting (p-code streams): a new constant or non-volatile psect, recorded as the identifier's,
 * with a GLOBAL symbol at its start when with_symbol; then the constant's values (records aligned
 * to even offsets, CHARs packed, strings as references, a null string as 0) or the non-volatile's
 * zero bytes. */
TRV_API void J7IC_PlantConstant(J7C_Stream* stream, J7I_Identifier* constant, int with_symbol) TRV_NOEXCEPT;
TRV_API void J7IC_PlantNonVolatile(J7C_Stream* stream, J7I_Identifier* nonvolatile, int with_symbol) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
