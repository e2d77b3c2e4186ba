// The expression node and the operator table, shared by the expression module's sources.
#pragma once

#include <string>

#include "j7i_internal.h"
#include "trevane/j7e.h"

// Invariant: left and right are owned by the node; a flat list before reduction is linked
// through right.
struct J7E_Expression {
    int context = J7E_VALUE;
    int kind = J7T_NO_TOKEN;
    std::string text;
    int32_t number = 0;
    J7I_Identifier* identifier = nullptr;
    J7I_Identifier* type = nullptr;
    J7E_Expression* left = nullptr;
    J7E_Expression* right = nullptr;
    int32_t codeOption = 0;
    int start = 0;
    int end = 0;
    int32_t line = 0;
    bool operands = false; // an operator that took its operands (right is then an operand, not a link)
};

namespace vantor::jexa7 {

struct Checker;

// One operator of the language (keep in step with the table in j7o_operators.cpp).
struct Operator {
    int token;
    int unaryPriority;  // 0: no unary use
    int binaryPriority; // 0: no binary use
    bool rightAssociative;
    // Folds node (whose operands are numbers when it is called); a new node or null.
    J7E_Expression* (*fold)(J7E_Expression* node);
    // Types node; false when the operands are not supported.
    bool (*typeRule)(Checker& checker, J7E_Expression* node);
    const char* opcode;
};

// The operator of a token, or null.
const Operator* findOperator(int token);

// Opcode numbers carried in code options (low byte), with a power-of-ten scale above it.
enum Opcode {
    kAdd = 48,
    kSub = 49,
    kMul = 50,
    kDiv = 51,
    kRem = 52,
    kNeg = 53,
    kInv = 54,
    kAnd = 55,
    kOr = 56,
    kXor = 57,
    kNot = 58,
    kShiftLeft = 59,
    kShiftRight = 60,
    kSmul = 86,
    kSdiv = 87
};
constexpr int32_t codeOption(int opcode, int scale)
{
    return opcode | (scale << 8);
}

// Context of a type check: the module and statement, for look-ups and messages.
struct Checker {
    J7P_Module* module;
    J7T_Statement* statement;
};

// Type rules of the operator table (j7e_types.cpp).
bool additiveRule(Checker&, J7E_Expression*);
bool multiplicativeRule(Checker&, J7E_Expression*);
bool complementRule(Checker&, J7E_Expression*);
bool assignmentRule(Checker&, J7E_Expression*);
bool recordSelectorRule(Checker&, J7E_Expression*);
bool pointerSelectorRule(Checker&, J7E_Expression*);
bool equalityRule(Checker&, J7E_Expression*);
bool orderingRule(Checker&, J7E_Expression*);
bool logicalRule(Checker&, J7E_Expression*);
bool notRule(Checker&, J7E_Expression*);

// Folding hooks (j7e_fold.cpp).
J7E_Expression* foldArithmetic(J7E_Expression*);
J7E_Expression* foldAdditive(J7E_Expression*);
J7E_Expression* foldComparison(J7E_Expression*);
J7E_Expression* foldLogical(J7E_Expression*);
J7E_Expression* foldComplement(J7E_Expression*);

// The type check of a tree (j7e_types.cpp): false when the tree must be dropped.
bool typeCheck(Checker& checker, J7E_Expression* node);
// Folds the tree bottom-up; returns the (possibly new) root.
J7E_Expression* foldTree(Checker& checker, J7E_Expression* node);
// The argument check of a call node (j7e_arguments.cpp).
void checkArguments(Checker& checker, J7E_Expression* call);

J7E_Expression* newNode(int context, int kind);
// The display name of a node's kind: its token text or the negative kind's name.
std::string kindName(const J7E_Expression* node);
// The name of a type for messages and dumps.
const char* typeName(J7I_Identifier* type);
// The type index (written into ATTR) of the data type of a checked attr call, or -1.
int attributeTypeIndex(const J7E_Expression* call);
// The attribute's number of a checked attr call, or -1.
int attributeNumber(const J7E_Expression* call);
// The attribute's name as the attr table writes it, or "".
const char* attributeName(const J7E_Expression* call);
// The name of a built-in call's function ("" for another node).
const char* builtInName(J7E_Expression* call);
// The depth of the tree (left and right), up to limit + 1.
int treeDepth(const J7E_Expression* node, int limit);

// A number constant standing alone.
inline bool isNumber(const J7E_Expression* e)
{
    return e != nullptr && e->kind == J7T_NUMBER && e->right == nullptr;
}

// The code option of a call of min or max whose one argument is a type: set by the built-ins'
// check, read by their code.
inline constexpr int32_t kTypeBoundCall = 2;

} // namespace vantor::jexa7
