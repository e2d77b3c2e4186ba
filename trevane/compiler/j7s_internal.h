// The block and statement records behind the J7S functions, shared by the statement sources:
// j7s_block.cpp (blocks, placement, simple statements), j7sc_conditional.cpp (IF, WHEN, RAISE),
// j7sl_loop.cpp (WHILE, FOR) and j7ss_switch.cpp (SWITCH and decision trees).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "trevane/j7c.h"
#include "trevane/j7e.h"
#include "trevane/j7s.h"
#include "j7st_internal.h"

// One statement of a block. Each kind overrides what it has: its printed form, its check once
// the block is complete, its p-code, and its part in a decision tree's export.
struct J7S_Record {
    explicit J7S_Record(J7T_Statement* statement) : source(statement) {}
    virtual ~J7S_Record() = default;
    J7S_Record(const J7S_Record&) = delete;
    J7S_Record& operator=(const J7S_Record&) = delete;

    // True for a statement that ends the flow of its block (RETURN): code after it is unreachable.
    virtual bool endsFlow() const { return false; }
    virtual void print(FILE* out, int indent) = 0;
    virtual void check(J7S_Block*) {}
    virtual void pcode(J7C_Stream*) {}
    // Its C or Java text, at indent levels of two blanks (j7st_text.cpp writes the pieces).
    virtual void text(J7C_Stream*, int) {}
    virtual void tree(void*, int) {}

    J7T_Statement* source;
};

struct J7S_Block {
    J7S_Parser parser = nullptr;
    void* context = nullptr;
    J7P_Module* module = nullptr;
    J7S_Record* owner = nullptr;
    int indent = -1;
    int kind = 0;
    J7S_Block* enclosing = nullptr;
    J7S_Block* current = nullptr; // top block only: the block that receives statements
    std::vector<std::unique_ptr<J7S_Record>> statements;
    std::vector<std::unique_ptr<J7S_Block>> owned; // top block only: every sub-block made
    J7I_Identifier* function = nullptr;            // top block only
    int taken = 0;                                 // top block only: statements given to it
};

namespace vantor::jexa7 {

// The top block of a block.
J7S_Block* topOf(J7S_Block* block);
// Appends a record to the top block's current block; returns it.
J7S_Record* append(J7S_Block* top, std::unique_ptr<J7S_Record> record);
// The last statement of a block, or null.
J7S_Record* lastStatement(J7S_Block* block);
// The function identifier of the top block's function.
J7I_Identifier* blockFunction(J7S_Block* block);
// The function's return type.
J7I_Identifier* returnType(J7S_Block* block);
// 1, or the error "Type mismatch - Expression should return %s" and 0.
bool checkType(J7S_Block* top, J7T_Statement* statement, J7E_Expression* expression, J7I_Identifier* type);
// "Unreachable code" on the statement after record in block, when there is one.
void checkUnreachable(J7S_Block* block, J7S_Record* record);
// Parses the rest of statement as an expression of context (null after an error).
J7E_Expression* parseExpression(J7S_Block* top, J7T_Statement* statement, int context, int terminator);
// A new code section, the statement's LINE record.
void startStatement(J7C_Stream* stream, J7T_Statement* statement);
// The listing stream of the block's module.
FILE* listing(J7S_Block* block);
// Prints an expression (or "<none>") under title at indent.
void printExpression(FILE* out, const char* title, J7E_Expression* expression, int indent);

// The END statement closing a function's top block.
void endStatement(J7S_Block* top, J7T_Statement* statement);
// The same for the module reader, which has read the END keyword: counts it as taken.
void takeEnd(J7S_Block* block, J7T_Statement* statement);

// Statement parsers of the compound statements (top block, statement with its keyword unread).
void ifStatement(J7S_Block* top, J7T_Statement* statement);
void elseStatement(J7S_Block* top, J7T_Statement* statement);
void elseifStatement(J7S_Block* top, J7T_Statement* statement);
void raiseStatement(J7S_Block* top, J7T_Statement* statement);
void endExceptionStatement(J7S_Block* top, J7T_Statement* statement);
bool inAWhenBlock(J7S_Block* top);
void whileStatement(J7S_Block* top, J7T_Statement* statement);
void forStatement(J7S_Block* top, J7T_Statement* statement);
void switchStatement(J7S_Block* top, J7T_Statement* statement);
void caseStatement(J7S_Block* top, J7T_Statement* statement);
void defaultStatement(J7S_Block* top, J7T_Statement* statement);
void breakStatement(J7S_Block* top, J7T_Statement* statement);
void gotoStatement(J7S_Block* top, J7T_Statement* statement);
// The tree-export callbacks in force (null when none were set).
const J7SS_Callbacks* treeCallbacks();

} // namespace vantor::jexa7
