// The C and Java texts of statements and functions (j7st_text.cpp), which the statement records'
// text members call: indentation is two blanks a level, blocks are written in braces.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "trevane/j7c.h"
#include "trevane/j7e.h"
#include "trevane/j7p.h"
#include "trevane/j7s.h"

namespace vantor::jexa7 {

void textOut(J7C_Stream* stream, const std::string& text);
// Two blanks per level of indentation.
inline void indentText(J7C_Stream* stream, int indent)
{
    textOut(stream, std::string(std::size_t(indent > 0 ? indent : 0) * 2, ' '));
}
// The statements of block, each at indent.
void blockText(J7C_Stream* stream, J7S_Block* block, int indent);
// "keyword expression;" (or "keyword;" without an expression, or "expression;" without a keyword).
void expressionText(J7C_Stream* stream, int indent, const char* keyword, J7E_Expression* expression);
// IF (ELSEIF chains as "else if"); WHEN has no C or Java form here and gives an error comment.
void conditionalText(J7C_Stream* stream, int indent, bool when, J7E_Expression* condition, J7S_Block* thenBlock,
                     J7S_Block* elseBlock, bool elseIsChain);
void whileText(J7C_Stream* stream, int indent, J7E_Expression* condition, J7S_Block* block);
void forText(J7C_Stream* stream, int indent, J7E_Expression* variable, J7E_Expression* from, J7E_Expression* to,
             J7E_Expression* by, J7S_Block* block);
// A variable's declaration at indent, after prefix ("static "); Java's scalars start at zero.
void variableText(J7C_Stream* stream, J7I_Identifier* variable, int indent, const std::string& prefix);
// A scope's enumeration types (C: typedefs) and constant arrays (C: "const", Java: "final"),
// after prefix ("static "); scalar constants are written as their values where used.
void declarationsText(J7C_Stream* stream, J7I_Scope* scope, int indent, const std::string& prefix);
// SWITCH: each case's values and block, and the DEFAULT block (or null).
struct SwitchCaseText {
    std::vector<int32_t> values;
    J7S_Block* block = nullptr;
};
void switchText(J7C_Stream* stream, int indent, J7E_Expression* value, const std::vector<SwitchCaseText>& cases,
                J7S_Block* otherwise);
// A decision tree's nodes in order, for its Java text: a LEAF's value, or a NODE's or SUBTREE's
// value with its legs (value, index of the target node; -1 for none) and the node a GOTO after a
// NODE without legs leads to (-1 for none: the next node).
struct TreeNodeText {
    std::string name;
    bool leaf = false;
    J7E_Expression* expression = nullptr;
    std::vector<std::pair<int32_t, int>> legs;
    int gotoTarget = -1;
};
std::vector<TreeNodeText> treeNodes(J7S_Block* body);

// Java of WHEN (a try block around the guarded statements, a catch block for the handler), of
// RAISE (a throw) and of a decision tree (j7sj_java.cpp).
void javaWhenText(J7C_Stream* stream, int indent, J7E_Expression* condition, J7S_Block* handler, J7S_Block* guarded);
void javaRaiseText(J7C_Stream* stream, int indent, J7E_Expression* exception, J7E_Expression* detail);
void javaTreeText(J7C_Stream* stream, J7I_Identifier* function, J7S_Block* body, int indent);
// The exception classes of the module's constants that WHEN and RAISE named, after its functions;
// the reset starts a module.
void javaExceptionClasses(J7C_Stream* stream);
void javaExceptionsReset();

// A function's definition: heading, arguments, local variables and body.
void functionText(J7C_Stream* stream, J7I_Identifier* function, J7S_Block* body, int indent);
// The C or Java name of a type ("INT" in C, "int" in Java).
std::string typeText(J7C_Stream* stream, J7I_Identifier* type);
// A function's name in the generated text: MODULE_NAME in C, NAME in Java.
std::string functionName(J7C_Stream* stream, J7I_Identifier* function);

// The variables and non-volatiles of a module scope (J7P_ModuleGlobals or J7P_ModuleStatics), which
// C and Java declare alike.
std::vector<J7I_Identifier*> scopeVariables(J7I_Scope* scope);
// The system calls a module declares (j7cc_generate.cpp).
std::vector<J7I_Identifier*> systemCalls(J7P_Module* module);
// The functions with a body, in the order of their sections (j7cc_generate.cpp).
std::vector<J7I_Identifier*> moduleFunctions(J7P_Module* module);

} // namespace vantor::jexa7
