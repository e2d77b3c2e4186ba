// The fields of the value-naming identifier kinds and their code hooks (j7iv_code.cpp), shared
// by the kinds' sources.
#pragma once

#include "j7i_internal.h"
#include "trevane/j7iv.h"

namespace vantor::jexa7 {

// Keep the first word of these records the shared word that J7IC_NodeData reads.
struct ValueFields {
    TRV_Value unused;
    int dimension;
    int count;
    J7I_Identifier* indexType;
    J7E_Expression* value; // constants: the value list, owned
};
struct NodeFields {
    TRV_Value data;
};
struct VarFields {
    TRV_Value offset;
    int dimension;
    J7I_Identifier* indexType;
    J7I_Identifier* record; // fields
    int passType;           // arguments
    J7I_Identifier* next;   // arguments and fields, in order
};
struct FunctionFields {
    J7I_Scope* scope;
    int functionClass;
    int qualifiers;
    J7I_Identifier* first;
    J7I_Identifier* last;
    void* block;
    int extraArguments;
    int32_t line;
};

// Push hooks (j7iv_code.cpp): index is a constant element index, -1 when the index is already on
// the stack, 0 for the first element or none.
int pushConstantValue(J7C_Stream*, J7I_Identifier*, int index);
int pushNonVolatileValue(J7C_Stream*, J7I_Identifier*, int index);
int pushConstantAddress(J7C_Stream*, J7I_Identifier*, int index);
int pushConstantDimension(J7C_Stream*, J7I_Identifier*);
int pushVariableValue(J7C_Stream*, J7I_Identifier*, int index);
int pushVariableAddress(J7C_Stream*, J7I_Identifier*, int index);
int pushElementCount(J7C_Stream*, J7I_Identifier*);
int pushFieldValue(J7C_Stream*, J7I_Identifier*, int index);
int pushFieldAddress(J7C_Stream*, J7I_Identifier*, int index);
int pushArgumentValue(J7C_Stream*, J7I_Identifier*, int index);
int pushArgumentAddress(J7C_Stream*, J7I_Identifier*, int index);

} // namespace vantor::jexa7
