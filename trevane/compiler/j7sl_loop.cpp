// Loops of FUNCTION blocks: WHILE, and FOR with its FROM, TO and BY clauses in any order. A FOR
// keeps TO and BY on the evaluation stack while it runs and tests before the block, so that a
// FOR from 5 to 4 runs its block no time.
#include "j7it_internal.h"
#include "j7s_internal.h"
#include "j7t_internal.h"
#include "trevane/eep.h"
#include "trevane/j7it.h"

namespace vantor::jexa7 {
namespace {

struct WhileRecord : J7S_Record {
    WhileRecord(J7T_Statement* statement, J7E_Expression* c) : J7S_Record(statement), condition(c) {}
    ~WhileRecord() override { J7E_DelExpression(condition); }
    void print(FILE* out, int indent) override
    {
        printExpression(out, "WHILE", condition, indent);
        J7S_PrintBlock(out, "BLOCK", block, indent);
    }
    void check(J7S_Block*) override
    {
        if (J7S_EmptyBlock(block))
            raise(source, J7T_WARNING, "Useless WHILE statement");
        J7S_CheckBlock(block);
    }
    void pcode(J7C_Stream* stream) override
    {
        startStatement(stream, source);
        J7C_PSect* head = J7C_CurrentPSect(stream);
        if (condition != nullptr)
            J7E_ExpressionCode(stream, condition, J7E_CODE_VALUE);
        else
            J7C_Literal(stream, 0);
        J7C_PSect* branch = J7C_NewPSect(stream);
        J7C_NewPSect(stream);
        J7S_BlockCode(stream, block);
        J7C_NewPSect(stream);
        J7C_PCode(stream, EEP_JUMP);
        J7C_Jump(stream, head);
        J7C_PSect* end = J7C_NewPSect(stream);
        J7C_SetPSect(stream, branch);
        J7C_PCode(stream, EEP_JZ);
        J7C_Jump(stream, end);
        J7C_SetPSect(stream, end);
    }
    void text(J7C_Stream* stream, int indent) override { whileText(stream, indent, condition, block); }

    J7E_Expression* condition;
    J7S_Block* block = nullptr;
};

struct ForRecord : J7S_Record {
    explicit ForRecord(J7T_Statement* statement) : J7S_Record(statement) {}
    ~ForRecord() override
    {
        for (J7E_Expression* e : {variable, from, to, by})
            J7E_DelExpression(e);
    }
    void print(FILE* out, int indent) override
    {
        printExpression(out, "DO", variable, indent);
        printExpression(out, "FROM", from, indent);
        printExpression(out, "TO", to, indent);
        if (by != nullptr)
            printExpression(out, "BY", by, indent);
        J7S_PrintBlock(out, "BLOCK", block, indent);
    }
    void check(J7S_Block*) override
    {
        if (variable != nullptr && (from == nullptr || to == nullptr) && J7T_StatementError(source) < J7T_ERROR)
            raise(source, J7T_ERROR, "FOR needs FROM and TO");
        if (J7S_EmptyBlock(block))
            raise(source, J7T_WARNING, "Useless FOR statement");
        J7S_CheckBlock(block);
    }
    // TO, DUP, BY (or 1), EXCH, FROM: the stack holds TO, BY, TO and the value. The head stores the
    // value into the variable (keeping it), leaves when TO is less than it; the step adds BY to
    // the variable's value with TO and BY copied by DUP2 and jumps back to the head; the exit
    // drops TO and BY.
    void pcode(J7C_Stream* stream) override
    {
        if (variable == nullptr || from == nullptr || to == nullptr)
            return;
        const int32_t size = J7IT_TypeSizeof(J7E_ExpressionType(variable), 0);
        startStatement(stream, source);
        J7E_ExpressionCode(stream, to, J7E_CODE_VALUE);
        J7C_PCode(stream, EEP_DUP);
        if (by != nullptr)
            J7E_ExpressionCode(stream, by, J7E_CODE_VALUE);
        else
            J7C_Literal(stream, 1);
        J7C_PCode(stream, EEP_EXCH);
        J7E_ExpressionCode(stream, from, J7E_CODE_VALUE);
        J7C_PSect* head = J7C_NewPSect(stream);
        J7E_ExpressionCode(stream, variable, J7E_CODE_ADDRESS);
        J7C_StoreValue(stream, size, J7C_ACCESS_ADDRESS);
        J7C_PCode(stream, EEP_LESS);
        J7C_PSect* branch = J7C_NewPSect(stream);
        J7C_NewPSect(stream);
        J7S_BlockCode(stream, block);
        J7C_NewPSect(stream);
        J7C_PCode(stream, EEP_DUP2);
        J7E_ExpressionCode(stream, variable, J7E_CODE_VALUE);
        J7C_PCode(stream, EEP_ADD);
        J7C_PCode(stream, EEP_JUMP);
        J7C_Jump(stream, head);
        J7C_PSect* exit = J7C_NewPSect(stream);
        J7C_PCode(stream, EEP_POP);
        J7C_PCode(stream, EEP_POP);
        J7C_SetPSect(stream, branch);
        J7C_PCode(stream, EEP_JNZ);
        J7C_Jump(stream, exit);
        J7C_SetPSect(stream, exit);
        J7C_NewPSect(stream);
    }
    void text(J7C_Stream* stream, int indent) override { forText(stream, indent, variable, from, to, by, block); }

    J7E_Expression* variable = nullptr;
    J7E_Expression* from = nullptr;
    J7E_Expression* to = nullptr;
    J7E_Expression* by = nullptr;
    J7S_Block* block = nullptr;
};

// Reads the FOR clauses after the variable; false after a clause that ends the statement's reading.
void readClauses(J7S_Block* top, J7T_Statement* statement, ForRecord& record)
{
    J7I_Identifier* type = J7E_ExpressionType(record.variable);
    bool mismatch = false;
    for (;;) {
        int token = J7T_GetToken(statement, nullptr);
        if (token == J7T_END_OF_LINE)
            break;
        J7E_Expression** slot = nullptr;
        if (token == J7T_FROM || token == J7T_TO) {
            slot = token == J7T_FROM ? &record.from : &record.to;
            if (*slot != nullptr)
                raise(statement, J7T_ERROR, token == J7T_FROM ? "FROM already seen" : "TO already seen");
        } else if (token == J7T_BY) {
            slot = &record.by;
            if (isEnumeration(type))
                raise(statement, J7T_ERROR, "BY not allowed with ENUM values");
            else if (*slot != nullptr)
                raise(statement, J7T_ERROR, "BY already seen");
        } else {
            raise(statement, J7T_ERROR, "Illegal in a FOR statement");
            skipRest(statement);
            break;
        }
        J7E_Expression* value = parseExpression(top, statement, J7E_VALUE, J7T_END_OF_LINE);
        if (value == nullptr) {
            skipRest(statement);
            break;
        }
        int32_t constant = 0;
        if (token == J7T_BY && J7E_Constant(value, &constant) && constant <= 0)
            raise(statement, J7T_ERROR, "BY value must be positive");
        if (type != nullptr && !J7IT_MatchType(top->module, statement, J7E_ExpressionType(value), type))
            mismatch = true;
        if (*slot == nullptr)
            *slot = value;
        else
            J7E_DelExpression(value);
    }
    if (mismatch)
        raise(statement, J7T_ERROR, "All arguments of FOR must have the same type");
}

} // namespace

void whileStatement(J7S_Block* top, J7T_Statement* statement)
{
    J7T_GetToken(statement, nullptr);
    J7E_Expression* condition = parseExpression(top, statement, J7E_CONDITION, J7T_END_OF_LINE);
    if (condition != nullptr)
        checkType(top, statement, condition, J7IT_BoolType);
    else
        skipRest(statement);
    auto* record = static_cast<WhileRecord*>(append(top, std::make_unique<WhileRecord>(statement, condition)));
    record->block = J7S_SubBlock(top);
}

void forStatement(J7S_Block* top, J7T_Statement* statement)
{
    J7T_GetToken(statement, nullptr);
    auto* record = static_cast<ForRecord*>(append(top, std::make_unique<ForRecord>(statement)));
    J7E_Expression* variable = parseExpression(top, statement, J7E_VALUE, J7T_FROM);
    bool simple = variable != nullptr && J7E_ExpressionKind(variable) == J7T_IDENTIFIER && J7E_CheckLHS(variable) &&
                  J7I_IdentifierDimension(J7E_TermIdentifier(variable), nullptr) == -1;
    if (variable != nullptr && !simple) {
        raise(statement, J7T_ERROR, "First parameter of FOR must be a variable");
        J7E_DelExpression(variable);
        variable = nullptr;
    }
    if (variable == nullptr)
        skipRest(statement);
    else {
        record->variable = variable;
        readClauses(top, statement, *record);
    }
    record->block = J7S_SubBlock(top);
}

} // namespace vantor::jexa7
