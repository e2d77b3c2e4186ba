// Conditional and exception statements of FUNCTION blocks: IF, ELSEIF, ELSE, WHEN (a handler block
// and its guarded ELSE block), RAISE and END_EXCEPTION.
#include "j7s_internal.h"
#include "j7t_internal.h"
#include "trevane/eep.h"
#include "trevane/j7it.h"

namespace vantor::jexa7 {
namespace {

// IF, ELSEIF and WHEN: the condition, the THEN block (a WHEN's handler) and the ELSE block (an
// ELSEIF is the first statement of its ELSE block; a WHEN's ELSE block holds the guarded code).
struct ConditionalRecord : J7S_Record {
    ConditionalRecord(J7T_Statement* statement, int k, J7E_Expression* c)
        : J7S_Record(statement), keyword(k), condition(c)
    {}
    ~ConditionalRecord() override { J7E_DelExpression(condition); }
    void print(FILE* out, int indent) override
    {
        printExpression(out, J7T_TokenValue(keyword), condition, indent);
        J7S_PrintBlock(out, keyword == J7T_WHEN ? "HANDLER" : "THEN", thenBlock, indent);
        if (elseBlock != nullptr)
            J7S_PrintBlock(out, "ELSE", elseBlock, indent);
    }
    void check(J7S_Block* block) override
    {
        if (J7S_EmptyBlock(thenBlock) && J7S_EmptyBlock(elseBlock))
            raise(source, J7T_WARNING, "Useless IF statement");
        J7S_CheckBlock(thenBlock);
        if (elseBlock != nullptr)
            J7S_CheckBlock(elseBlock);
        (void)block;
    }
    void condition_code(J7C_Stream* stream)
    {
        if (condition != nullptr)
            J7E_ExpressionCode(stream, condition, J7E_CODE_VALUE);
        else
            J7C_Literal(stream, 0);
    }
    // Psects in order: LINE and the condition; the jump (filled last, when its targets exist);
    // the THEN block (a handler ends with END_EXCEPTION 1); with an ELSE block a JUMP past the
    // statement and the ELSE block; for WHEN the condition again with EXCEPTION past it (which
    // a WHEN without guarded statements reaches directly).
    void pcode(J7C_Stream* stream) override
    {
        const bool when = keyword == J7T_WHEN;
        startStatement(stream, source);
        condition_code(stream);
        J7C_PSect* branch = J7C_NewPSect(stream);
        J7C_NewPSect(stream);
        J7S_BlockCode(stream, thenBlock);
        if (when) {
            J7C_PCode(stream, EEP_END_EXCEPTION);
            J7C_Code8(stream, 1);
        }
        J7C_PSect* skip = nullptr;
        J7C_PSect* elseStart = nullptr;
        if (elseBlock != nullptr) {
            skip = J7C_NewPSect(stream);
            elseStart = J7C_NewPSect(stream);
            J7S_BlockCode(stream, elseBlock);
        }
        J7C_PSect* release = nullptr;
        if (when) {
            J7C_PSect* again = J7C_NewPSect(stream);
            if (elseStart == nullptr)
                elseStart = again;
            condition_code(stream);
            release = J7C_NewPSect(stream);
        }
        J7C_PSect* end = J7C_NewPSect(stream);
        J7C_SetPSect(stream, branch);
        J7C_PCode(stream, when ? EEP_EXCEPTION : EEP_JZ);
        J7C_Jump(stream, elseStart != nullptr ? elseStart : end);
        if (skip != nullptr) {
            J7C_SetPSect(stream, skip);
            J7C_PCode(stream, EEP_JUMP);
            J7C_Jump(stream, end);
        }
        if (release != nullptr) {
            J7C_SetPSect(stream, release);
            J7C_PCode(stream, EEP_EXCEPTION);
            J7C_Jump(stream, end);
        }
        J7C_SetPSect(stream, end);
    }
    void text(J7C_Stream* stream, int indent) override
    {
        // An ELSEIF's block shares the indentation of the block that holds this statement.
        const bool chain = elseBlock != nullptr && thenBlock != nullptr && thenBlock->enclosing != nullptr &&
                           elseBlock->indent == thenBlock->enclosing->indent;
        conditionalText(stream, indent, keyword == J7T_WHEN, condition, thenBlock, elseBlock, chain);
    }

    int keyword;
    J7E_Expression* condition;
    J7S_Block* thenBlock = nullptr;
    J7S_Block* elseBlock = nullptr;
};

struct RaiseRecord : J7S_Record {
    RaiseRecord(J7T_Statement* statement, J7E_Expression* a, J7E_Expression* b)
        : J7S_Record(statement), first(a), second(b)
    {}
    ~RaiseRecord() override
    {
        J7E_DelExpression(first);
        J7E_DelExpression(second);
    }
    void print(FILE* out, int indent) override
    {
        printExpression(out, "RAISE", first, indent);
        if (second != nullptr)
            printExpression(out, ",", second, indent);
    }
    void pcode(J7C_Stream* stream) override
    {
        startStatement(stream, source);
        for (J7E_Expression* e : {first, second}) {
            if (e != nullptr)
                J7E_ExpressionCode(stream, e, J7E_CODE_VALUE);
            else
                J7C_Literal(stream, 0);
        }
        J7C_PCode(stream, EEP_RAISE);
    }
    void text(J7C_Stream* stream, int indent) override
    {
        if (J7C_Target(stream) == J7C_JAVA)
            return javaRaiseText(stream, indent, first, second);
        J7C_Error(stream, "RAISE statement cannot be mapped on 'C' code");
    }

    J7E_Expression* first;
    J7E_Expression* second;
};

struct EndExceptionRecord : J7S_Record {
    using J7S_Record::J7S_Record;
    void print(FILE* out, int indent) override { std::fprintf(out, "%*sEND_EXCEPTION\n", indent, ""); }
    void pcode(J7C_Stream* stream) override
    {
        startStatement(stream, source);
        J7C_PCode(stream, EEP_END_EXCEPTION);
        J7C_Code8(stream, 0);
    }
};

// The conditional record that an ELSE or ELSEIF continues: the last statement of the current
// block, then along the ELSEIF chain while an ELSE block of the current indentation begins with
// a conditional.
ConditionalRecord* chainEnd(J7S_Block* top)
{
    auto* record = dynamic_cast<ConditionalRecord*>(lastStatement(top->current));
    while (record != nullptr && record->elseBlock != nullptr && record->elseBlock->indent == top->current->indent) {
        auto* next = record->elseBlock->statements.empty()
                         ? nullptr
                         : dynamic_cast<ConditionalRecord*>(record->elseBlock->statements.front().get());
        if (next == nullptr)
            break;
        record = next;
    }
    return record;
}

// A block for the statements under a refused ELSE or ELSEIF, so that they do not give
// indentation errors too; it belongs to no statement and is neither checked nor compiled.
void absorb(J7S_Block* top)
{
    J7S_SubBlock(top);
}

} // namespace

void ifStatement(J7S_Block* top, J7T_Statement* statement)
{
    int keyword = J7T_GetToken(statement, nullptr);
    J7E_Expression* condition = parseExpression(top, statement, J7E_CONDITION, J7T_END_OF_LINE);
    if (condition != nullptr)
        checkType(top, statement, condition, keyword == J7T_WHEN ? J7IT_IntType : J7IT_BoolType);
    else
        skipRest(statement);
    auto* record = static_cast<ConditionalRecord*>(
        append(top, std::make_unique<ConditionalRecord>(statement, keyword, condition)));
    record->thenBlock = J7S_SubBlock(top);
}

void elseStatement(J7S_Block* top, J7T_Statement* statement)
{
    J7T_GetToken(statement, nullptr);
    ConditionalRecord* record = chainEnd(top);
    if (record == nullptr) {
        raise(statement, J7T_ERROR, "Unmatched ELSE statement");
        return absorb(top);
    }
    if (record->elseBlock != nullptr) {
        raise(statement, J7T_ERROR, "Multiple ELSE statements");
        return absorb(top);
    }
    record->elseBlock = J7S_SubBlock(top);
}

void elseifStatement(J7S_Block* top, J7T_Statement* statement)
{
    ConditionalRecord* record = chainEnd(top);
    if (record == nullptr || record->elseBlock != nullptr) {
        raise(statement, J7T_ERROR, record == nullptr ? "Unmatched ELSEIF statement" : "Multiple ELSEIF statements");
        skipRest(statement);
        return absorb(top);
    }
    int indent = top->current->indent;
    record->elseBlock = J7S_SubBlock(top);
    record->elseBlock->indent = indent;
    ifStatement(top, statement);
}

void raiseStatement(J7S_Block* top, J7T_Statement* statement)
{
    J7T_GetToken(statement, nullptr);
    J7E_Expression* first = parseExpression(top, statement, J7E_VALUE, J7T_COMMA);
    J7E_Expression* second = nullptr;
    if (first != nullptr && J7T_PossibleToken(statement, J7T_COMMA, nullptr))
        second = parseExpression(top, statement, J7E_VALUE, J7T_END_OF_LINE);
    for (J7E_Expression* e : {first, second})
        if (e != nullptr)
            checkType(top, statement, e, J7IT_IntType);
    if (first == nullptr)
        skipRest(statement);
    append(top, std::make_unique<RaiseRecord>(statement, first, second));
}

void endExceptionStatement(J7S_Block* top, J7T_Statement* statement)
{
    J7T_GetToken(statement, nullptr);
    if (!inAWhenBlock(top))
        raise(statement, J7T_ERROR, "END_EXCEPTION can only be used in an exception handler block");
    append(top, std::make_unique<EndExceptionRecord>(statement));
}

bool inAWhenBlock(J7S_Block* top)
{
    for (J7S_Block* b = top->current; b != nullptr && b->enclosing != nullptr; b = b->enclosing)
        for (auto& statement : b->enclosing->statements) {
            auto* record = dynamic_cast<ConditionalRecord*>(statement.get());
            if (record != nullptr && record->keyword == J7T_WHEN && record->thenBlock == b)
                return true;
        }
    return false;
}

} // namespace vantor::jexa7
