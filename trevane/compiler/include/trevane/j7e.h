/* J7E and J7O: Jexa7 expressions. The parser reads the rest of a statement into a tree, resolves
 * names, checks types with the engineering-unit rules and folds constants. Trees are owned by the
 * caller and freed with J7E_DelExpression. */
#ifndef TREVANE_J7E_H
#define TREVANE_J7E_H

#include <stdio.h>
#include "trevane/types.h"
#include "trevane/j7i.h"
#include "trevane/j7t.h"

TRV_BEGIN_DECLS

typedef struct J7E_Expression J7E_Expression;

/* Contexts: what an expression is parsed for. */
enum J7E_Context { J7E_VALUE = 0, J7E_CONDITION = 1, J7E_STATEMENT = 2, J7E_ARGUMENT = 3, J7E_CONSTANT = 4 };

/* Node kinds besides the lexer's token numbers. */
#define J7E_GROUP (-1)         /* "<EXPRESSION>" */
#define J7E_CALL (-2)          /* "<CALL>" */
#define J7E_BUILT_IN (-3)      /* "<BIF>" */
#define J7E_ADDRESS (-4)       /* "<ADDRESS>" */
#define J7E_INDIRECT_CALL (-5) /* "<INDIRECT CALL>" */
#define J7E_LIST J7T_LINK      /* a list element (81) */

/* Assignment forms (code option of "="). */
enum J7E_AssignForm {
    J7E_STORE = 0,
    J7E_RECORD_COPY = 1,
    J7E_RECORD_ADDRESS = 2,
    J7E_TO_CLOCK_TIME = 3,
    J7E_TO_TIME = 4,
    J7E_ARRAY_COPY = 5
};

/* Limits: parenthesised nesting and the depth of a reduced tree ("Expression nested too deeply"). */
#define J7E_MAX_NESTING 256
#define J7E_MAX_DEPTH 5000

/* Parses the statement's tokens up to terminator (not consumed; J7T_END_OF_LINE for the whole
 * rest): null after an error (reported on the statement). */
TRV_API J7E_Expression* J7E_ParseExpression(J7P_Module* module, J7T_Statement* statement, int context,
                                            int terminator) TRV_NOEXCEPT;
TRV_API void J7E_DelExpression(J7E_Expression* expression) TRV_NOEXCEPT;
/* Appends expression as a list element; a null list starts one. Returns the list. */
TRV_API J7E_Expression* J7E_Append(J7E_Expression* list, J7E_Expression* expression) TRV_NOEXCEPT;
/* The content of the n-th list element (from 0), or null. */
TRV_API J7E_Expression* J7E_NthExpression(J7E_Expression* list, int n) TRV_NOEXCEPT;
/* The n-th argument of a call or built-in call, or null. */
TRV_API J7E_Expression* J7E_CallArgument(J7E_Expression* call, int n) TRV_NOEXCEPT;
/* A new number node. */
TRV_API J7E_Expression* J7E_ConstantTerm(int context, J7I_Identifier* type, int32_t value) TRV_NOEXCEPT;
/* 1 and *value for a number node with nothing to its right. */
TRV_API int J7E_Constant(const J7E_Expression* expression, int32_t* value) TRV_NOEXCEPT;
TRV_API J7I_Identifier* J7E_ExpressionType(const J7E_Expression* expression) TRV_NOEXCEPT;
/* The named type when the expression names one. */
TRV_API J7I_Identifier* J7E_Type(const J7E_Expression* expression) TRV_NOEXCEPT;
/* The identifier at the end of a selector chain. */
TRV_API J7I_Identifier* J7E_TermIdentifier(const J7E_Expression* expression) TRV_NOEXCEPT;
/* The node's text, or "". */
TRV_API const char* J7E_TermValue(const J7E_Expression* expression) TRV_NOEXCEPT;
TRV_API void J7E_CoerceTerm(J7E_Expression* expression, J7I_Identifier* type) TRV_NOEXCEPT;
TRV_API int J7E_ExpressionKind(const J7E_Expression* expression) TRV_NOEXCEPT;
/* The code option: opcode and scale of arithmetic, assignment form, string comparison. */
TRV_API int32_t J7E_CodeOption(const J7E_Expression* expression) TRV_NOEXCEPT;
/* 1 when the term names an assignable identifier. */
TRV_API int J7E_CheckLHS(const J7E_Expression* expression) TRV_NOEXCEPT;
/* 1 for a direct call with nothing after it. */
TRV_API int J7E_CheckSimpleCall(const J7E_Expression* expression) TRV_NOEXCEPT;
/* A new copy (free with ST_Free) of the source text between the expression's start and end. */
TRV_API char* J7E_ExpressionChars(const J7E_Expression* expression, J7T_Statement* statement) TRV_NOEXCEPT;
/* Writes the tree to standard output under title. */
TRV_API void J7E_PrintExpression(const char* title, const J7E_Expression* expression, int indent) TRV_NOEXCEPT;
/* The same to a given stream. */
TRV_API void J7E_WriteExpression(FILE* stream, const char* title, const J7E_Expression* expression,
                                 int indent) TRV_NOEXCEPT;

/* 1 when expression was coerced to target (its type is then target). */
TRV_API int J7E_CoerceData(J7P_Module* module, J7T_Statement* statement, J7I_Identifier* target,
                           J7E_Expression* expression) TRV_NOEXCEPT;
/* The compile-time value of expression for target: 1 and *value (a number, or the address of a
 * text or node), else 0; messages only when statement is given. */
TRV_API int J7E_ConstantValue(J7P_Module* module, J7T_Statement* statement, J7E_Expression* expression,
                              J7I_Identifier* target, TRV_Value* value, int quiet_strings) TRV_NOEXCEPT;
TRV_API int J7E_GetConstantValue(J7P_Module* module, J7E_Expression* expression, TRV_Value* value) TRV_NOEXCEPT;

/* Code (j7e_code.cpp). Modes of J7E_ExpressionCode. */
enum J7E_CodeMode { J7E_CODE_VALUE = 0, J7E_CODE_ADDRESS = 1, J7E_CODE_SLICE = 2 };
/* The expression's code on the stream: its value (mode 0), its address (1), or its address and
 * the count of elements from there to the end of its array (2). A term that has no code in the
 * mode gives "No code generated for term" and a dump titled "CODE GENERATION ERROR". */
TRV_API void J7E_ExpressionCode(J7C_Stream* stream, J7E_Expression* expression, int mode) TRV_NOEXCEPT;
/* The term's constant index (0 without one); for a computed index its value's code and -1. */
TRV_API int J7E_OffsetCode(J7C_Stream* stream, J7E_Expression* term) TRV_NOEXCEPT;
/* The data words of a constant value or an <ADDRESS> term, and of an array term. */
TRV_API void J7E_DataTerm(J7C_Stream* stream, J7E_Expression* term) TRV_NOEXCEPT;
TRV_API void J7E_ArrayTerm(J7C_Stream* stream, J7E_Expression* term) TRV_NOEXCEPT;

/* Declares the operators (once). */
TRV_API void J7E_Initialise(void) TRV_NOEXCEPT;
TRV_API void J7O_Initialise(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
