// Statement blocks: the block classes of the section kinds, the placing of a statement by its
// indentation, the statement dispatch of FUNCTION and TREE blocks, the simple statements
// (expression, RETURN, END, the FUNCTION statement that owns a function's body) and the walks
// over a block for checking, code, printing and the decision-tree export.
#include <array>
#include <cstring>

#include "j7d_internal.h"
#include "j7s_internal.h"
#include "j7t_internal.h"
#include "trevane/eep.h"
#include "trevane/j7it.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"
#include "trevane/qzm.h"

namespace vantor::jexa7 {
namespace {

// Turns a section's statements into a tree of blocks and records, then walks that tree to check
// it, emit code or text, print it and feed the decision-tree export. A class table indexed by
// section kind, filled once by J7S_Initialise, gives each kind a begin function and a parser.
// J7S_Begin makes the top block; J7S_Statement places each statement by its indentation and hands
// it to the parser, which appends records to the current block. Sub-blocks are owned by their top
// block and chained through enclosing, and the top's current pointer is the state all parsers
// share. Records carry out each walk through virtual methods.
constexpr int kKinds = 10;
// One class per section kind, indexed by kind; a slot with no begin function means that kind
// cannot begin a block.
std::array<J7S_BlockClass, kKinds> g_classes{};
bool g_initialised = false;

// The statement that owns a function's body: its code is the function's entry (symbol, ALLOC)
// followed by the body's code.
struct FunctionRecord : J7S_Record {
    FunctionRecord(J7T_Statement* statement, J7I_Identifier* f) : J7S_Record(statement), function(f) {}
    void print(FILE* out, int indent) override { J7S_PrintBlock(out, "FUNCTION", body, indent); }
    void check(J7S_Block*) override { J7S_CheckBlock(body); }
    void pcode(J7C_Stream* stream) override
    {
        // The function's code starts in a fresh PSect recorded on the function. Declarations
        // become global symbols and entries become entry points; other functions get a local
        // symbol only when the module sets J7P_LOCAL_SYMBOLS.
        J7I_SetPSect(function, J7C_NewPSect(stream));
        switch (J7IV_FunctionQualifiers(function)) {
        case J7IV_DECLARATION: J7C_Symbol(stream, QZM_GLOBAL, nullptr, function); break;
        case J7IV_ENTRY: J7C_Symbol(stream, QZM_ENTRY_POINT, nullptr, function); break;
        default:
            if ((J7P_ModuleFlags(J7C_Module(stream)) & J7P_LOCAL_SYMBOLS) != 0)
                J7C_Symbol(stream, QZM_LOCAL, nullptr, function);
            break;
        }
        int32_t size = J7I_ScopeSize(J7IV_FunctionScope(function));
        // Local space is rounded up to an even size (5 allocates 6, 6 stays 6), and a function
        // whose scope size is 0 gets no ALLOC.
        if (size > 0)
            J7C_PCode16(stream, EEP_ALLOC, (size + 1) & ~1);
        J7S_BlockCode(stream, body);
    }
    void text(J7C_Stream* stream, int indent) override { functionText(stream, function, body, indent); }
    void tree(void* context, int pass) override { J7S_BlockTree(context, pass, body); }

    J7I_Identifier* function;
    // The body is a sub-block held in the top block's owned list, not by this record;
    // beginFunction sets it.
    J7S_Block* body = nullptr;
};

struct ExpressionRecord : J7S_Record {
    ExpressionRecord(J7T_Statement* statement, J7E_Expression* e) : J7S_Record(statement), expression(e) {}
    ~ExpressionRecord() override { J7E_DelExpression(expression); }
    void print(FILE* out, int indent) override { printExpression(out, "Expression", expression, indent); }
    void pcode(J7C_Stream* stream) override
    {
        // A statement whose expression was dropped during parsing emits no code.
        if (expression == nullptr)
            return;
        startStatement(stream, source);
        // The value is computed and then popped, since an expression statement's result is unused.
        J7E_ExpressionCode(stream, expression, J7E_CODE_VALUE);
        J7C_PCode(stream, EEP_POP);
    }
    void text(J7C_Stream* stream, int indent) override { expressionText(stream, indent, "", expression); }

    J7E_Expression* expression;
};

struct ReturnRecord : J7S_Record {
    ReturnRecord(J7T_Statement* statement, J7E_Expression* e) : J7S_Record(statement), expression(e) {}
    ~ReturnRecord() override { J7E_DelExpression(expression); }
    bool endsFlow() const override { return true; }
    void print(FILE* out, int indent) override { printExpression(out, "Return", expression, indent); }
    void check(J7S_Block* block) override { checkUnreachable(block, this); }
    void pcode(J7C_Stream* stream) override
    {
        startStatement(stream, source);
        // A bare RETURN pushes 0, so RET always has one value to return.
        if (expression != nullptr)
            J7E_ExpressionCode(stream, expression, J7E_CODE_VALUE);
        else
            J7C_Literal(stream, 0);
        J7C_PCode(stream, EEP_RET);
    }
    void text(J7C_Stream* stream, int indent) override { expressionText(stream, indent, "return", expression); }

    J7E_Expression* expression;
};

struct EndRecord : J7S_Record {
    EndRecord(J7T_Statement* statement, J7I_Identifier* f) : J7S_Record(statement), function(f) {}
    void print(FILE* out, int indent) override { std::fprintf(out, "%*sFUNCTION END\n", indent, ""); }
    void pcode(J7C_Stream* stream) override
    {
        // An END with no function emits no code.
        if (function == nullptr)
            return;
        startStatement(stream, source);
        // Reaching END returns 0 from a void function; a function of any other type that reaches
        // END emits STOP instead.
        if (J7I_IdentifierType(function) == J7IT_VoidType) {
            J7C_Literal(stream, 0);
            J7C_PCode(stream, EEP_RET);
        } else
            J7C_PCode(stream, EEP_STOP);
    }

    J7I_Identifier* function;
};

// A statement of a body whose kind has no parser of its own yet (the DATA kinds): kept as written.
struct RawRecord : J7S_Record {
    using J7S_Record::J7S_Record;
    void print(FILE* out, int indent) override { std::fprintf(out, "%*s%s\n", indent, "", J7T_StatementChars(source)); }
};

// A top block starts at indent 0 and is its own current block. Its parser and context come from
// the class table, and are left unset for kinds outside it.
J7S_Block* newTop(J7P_Module* module, J7S_Record* owner, int kind)
{
    auto* block = new J7S_Block;
    block->module = module;
    block->owner = owner;
    block->indent = 0;
    block->kind = kind;
    block->current = block;
    if (kind >= 0 && kind < kKinds) {
        block->parser = g_classes[std::size_t(kind)].parser;
        block->context = g_classes[std::size_t(kind)].context;
    }
    return block;
}

// FUNCTION and TREE: a top block whose first statement is the FUNCTION statement, and the body
// block below it, current.
J7S_Block* beginFunction(J7P_Module* module, J7I_Identifier* function, J7T_Statement* statement, int kind)
{
    J7S_Block* top = newTop(module, nullptr, kind);
    top->function = function;
    auto record = std::make_unique<FunctionRecord>(statement, function);
    FunctionRecord* owner = record.get();
    top->statements.push_back(std::move(record));
    // The owner is set before the body is made because J7S_SubBlock copies top->owner into the
    // body. The body then becomes current, so the first statement lands in it.
    top->owner = owner;
    owner->body = J7S_SubBlock(top);
    return top;
}

J7S_Block* beginRaw(J7P_Module* module, J7I_Identifier* function, J7T_Statement*, int kind)
{
    // Raw kinds get no FUNCTION record; their statements go straight into the top block.
    J7S_Block* top = newTop(module, nullptr, kind);
    top->function = function;
    return top;
}

void rawParser(J7S_Block* top, J7T_Statement* statement, void*)
{
    skipRest(statement);
    // The statement is kept whole as a RawRecord, with no parsing of its own.
    top->statements.push_back(std::make_unique<RawRecord>(statement));
}

void returnStatement(J7S_Block* top, J7T_Statement* statement)
{
    J7T_GetToken(statement, nullptr);
    // The error is raised but parsing continues, and the record is still appended.
    if (inAWhenBlock(top))
        raise(statement, J7T_ERROR, "RETURN not permitted from a WHEN block");
    J7E_Expression* expression = nullptr;
    J7I_Identifier* type = returnType(top);
    // A value is read when anything follows RETURN. A bare RETURN is an error unless the return
    // type is void, which is also what a block without a function gets.
    if (J7T_NextToken(statement, nullptr) != J7T_END_OF_LINE) {
        expression = parseExpression(top, statement, J7E_VALUE, J7T_END_OF_LINE);
        if (expression != nullptr)
            checkType(top, statement, expression, type);
    } else if (type != J7IT_VoidType)
        raise(statement, J7T_ERROR, "No value supplied with RETURN statement");
    append(top, std::make_unique<ReturnRecord>(statement, expression));
}

void expressionStatement(J7S_Block* top, J7T_Statement* statement)
{
    J7E_Expression* expression = parseExpression(top, statement, J7E_STATEMENT, J7T_END_OF_LINE);
    // An expression with no type cannot stand as a statement, so it is reported and dropped.
    if (expression != nullptr && J7E_ExpressionType(expression) == nullptr) {
        raise(statement, J7T_ERROR, "Strange Term in expression");
        J7E_DelExpression(expression);
        expression = nullptr;
    }
    if (expression == nullptr)
        skipRest(statement);
    // A record is appended even for a dropped expression, so the statement still shows in
    // listings; its pcode then emits nothing.
    append(top, std::make_unique<ExpressionRecord>(statement, expression));
}

void functionParser(J7S_Block* top, J7T_Statement* statement, void*)
{
    switch (J7T_NextToken(statement, nullptr)) {
    // END is consumed here before endStatement; the other cases only peek and leave the keyword
    // for their handler.
    case J7T_END: J7T_GetToken(statement, nullptr); return endStatement(top, statement);
    case J7T_IF:
    case J7T_WHEN: return ifStatement(top, statement);
    case J7T_ELSEIF: return elseifStatement(top, statement);
    case J7T_ELSE: return elseStatement(top, statement);
    case J7T_RAISE: return raiseStatement(top, statement);
    case J7T_END_EXCEPTION: return endExceptionStatement(top, statement);
    case J7T_WHILE: return whileStatement(top, statement);
    case J7T_FOR: return forStatement(top, statement);
    case J7T_SWITCH: return switchStatement(top, statement);
    case J7T_CASE: return caseStatement(top, statement);
    case J7T_DEFAULT: return defaultStatement(top, statement);
    case J7T_RETURN: return returnStatement(top, statement);
    // A line with no tokens adds no record.
    case J7T_END_OF_LINE: return;
    default: return expressionStatement(top, statement);
    }
}

void treeParser(J7S_Block* top, J7T_Statement* statement, void*)
{
    switch (J7T_NextToken(statement, nullptr)) {
    case J7T_END: J7T_GetToken(statement, nullptr); return endStatement(top, statement);
    case J7T_NODE:
    case J7T_SUBTREE:
    // NODE, SUBTREE and LEAF are all handled by switchStatement.
    case J7T_LEAF: return switchStatement(top, statement);
    case J7T_CASE: return caseStatement(top, statement);
    case J7T_BREAK: return breakStatement(top, statement);
    case J7T_GOTO: return gotoStatement(top, statement);
    case J7T_END_OF_LINE: return;
    default:
        raise(statement, J7T_ERROR, "Illegal in a TREE block");
        skipRest(statement);
        return;
    }
}

// Makes the block of indentation n current (see J7S_Statement).
void place(J7S_Block* top, J7T_Statement* statement, int n)
{
    J7S_Block* c = top->current;
    if (n == c->indent)
        return;
    // An indent deeper than the enclosing block's belongs to the current block: a block still at
    // indent -1 adopts it, and anything else is an error. Example: with the body at 4 and an inner
    // block at 8, a line at 6 is deeper than 4 but is not 8, so it gives "New block in wrong
    // place".
    if (c->enclosing == nullptr || n > c->enclosing->indent) {
        if (c->indent == -1)
            c->indent = n;
        else
            raise(statement, J7T_ERROR, "New block in wrong place");
        return;
    }
    // A shallower indent closes blocks. The nearest enclosing block with that indent becomes
    // current, climbing further while its own enclosing block shares the indent. Example: a line
    // at 4 after an inner block at 8 returns to the body at 4.
    for (J7S_Block* b = c->enclosing; b != nullptr; b = b->enclosing) {
        if (b->indent != n)
            continue;
        while (b->enclosing != nullptr && b->enclosing->indent == n)
            b = b->enclosing;
        top->current = b;
        return;
    }
    // No block has that indent, so the error is raised and placement falls back to the top block.
    raise(statement, J7T_ERROR, "Indent does not match an outer block");
    top->current = top;
}

void declareDefaults()
{
    // FUNCTION and TREE share beginFunction and differ only in their parser.
    static const J7S_BlockClass function{beginFunction, functionParser, nullptr};
    static const J7S_BlockClass tree{beginFunction, treeParser, nullptr};
    static const J7S_BlockClass raw{beginRaw, rawParser, nullptr};
    g_classes[J7P_SECTION_FUNCTION] = function;
    g_classes[J7P_SECTION_TREE] = tree;
    // The raw class fills only empty slots, so a class declared earlier for these kinds is kept.
    // HEADER, PICTURE and SYSCALL get no default class here.
    for (int kind : {J7P_SECTION_CONNECTOR, J7P_SECTION_HELPSCREEN, J7P_SECTION_WAVEFORM, J7P_SECTION_COMPONENT,
                     J7P_SECTION_CONVERTER})
        if (g_classes[std::size_t(kind)].begin == nullptr)
            g_classes[std::size_t(kind)] = raw;
}

} // namespace

J7S_Block* topOf(J7S_Block* block)
{
    while (block != nullptr && block->enclosing != nullptr)
        block = block->enclosing;
    return block;
}

J7S_Record* append(J7S_Block* top, std::unique_ptr<J7S_Record> record)
{
    // Records go to the current block, or to the top block when none is current.
    J7S_Block* into = top->current != nullptr ? top->current : top;
    into->statements.push_back(std::move(record));
    return into->statements.back().get();
}

J7S_Record* lastStatement(J7S_Block* block)
{
    return block == nullptr || block->statements.empty() ? nullptr : block->statements.back().get();
}

J7I_Identifier* blockFunction(J7S_Block* block)
{
    J7S_Block* top = topOf(block);
    return top != nullptr ? top->function : nullptr;
}

J7I_Identifier* returnType(J7S_Block* block)
{
    // With no block function, or a function without a type, the return type is void.
    J7I_Identifier* type = J7I_IdentifierType(blockFunction(block));
    return type != nullptr ? type : J7IT_VoidType;
}

bool checkType(J7S_Block* top, J7T_Statement* statement, J7E_Expression* expression, J7I_Identifier* type)
{
    J7I_Identifier* actual = J7E_ExpressionType(expression);
    // Fails with an error when either type is unknown or J7IT_MatchType rejects the pair; the
    // message names the expected type.
    if (actual != nullptr && type != nullptr && J7IT_MatchType(top->module, statement, actual, type))
        return true;
    raise(statement, J7T_ERROR, std::string("Type mismatch - Expression should return ") + J7I_IdentifierName(type));
    return false;
}

void checkUnreachable(J7S_Block* block, J7S_Record* record)
{
    if (block == nullptr)
        return;
    // Warns once, on the statement right after record in the same block; a record that is last in
    // its block, or not found there, gives no warning.
    for (std::size_t i = 0; i + 1 < block->statements.size(); ++i)
        if (block->statements[i].get() == record) {
            raise(block->statements[i + 1]->source, J7T_WARNING, "Unreachable code");
            return;
        }
}

J7E_Expression* parseExpression(J7S_Block* top, J7T_Statement* statement, int context, int terminator)
{
    J7E_Expression* expression = J7E_ParseExpression(top->module, statement, context, terminator);
    // After an error the parser hands back a tree it has not checked: it is never compiled.
    if (expression != nullptr && J7T_StatementError(statement) >= J7T_ERROR) {
        J7E_DelExpression(expression);
        return nullptr;
    }
    return expression;
}

void startStatement(J7C_Stream* stream, J7T_Statement* statement)
{
    // Each statement's code starts in a new PSect tagged with its source statement.
    J7C_NewPSect(stream);
    J7C_Statement(stream, statement);
}

FILE* listing(J7S_Block* block)
{
    // Listings go to the module's stream, or to stdout when there is none.
    FILE* out = block != nullptr ? J7P_ModuleOut(block->module) : nullptr;
    return out != nullptr ? out : stdout;
}

void printExpression(FILE* out, const char* title, J7E_Expression* expression, int indent)
{
    if (expression != nullptr)
        J7E_WriteExpression(out, title, expression, indent);
    else
        std::fprintf(out, "%*s%s\n", indent, "", title);
}

void endStatement(J7S_Block* top, J7T_Statement* statement)
{
    // The END record goes into the top block rather than whatever block was open. For FUNCTION and
    // TREE the top then stays current, so any later statement also lands in the top. Other kinds
    // get a raw END and have their current block restored.
    J7S_Block* saved = top->current;
    top->current = top;
    bool function = top->kind == J7P_SECTION_FUNCTION || top->kind == J7P_SECTION_TREE;
    if (function)
        append(top, std::make_unique<EndRecord>(statement, top->function));
    else
        top->statements.push_back(std::make_unique<RawRecord>(statement));
    top->current = function ? top : saved;
}

void takeEnd(J7S_Block* block, J7T_Statement* statement)
{
    J7S_Block* top = topOf(block);
    if (top == nullptr || statement == nullptr)
        return;
    // Counts the END in taken, as J7S_Statement does, before ending the block.
    ++top->taken;
    endStatement(top, statement);
}

} // namespace vantor::jexa7

using namespace vantor::jexa7;

extern "C" {

void J7S_Initialise(void) noexcept
{
    // The flag is set before the defaults are declared. A J7S_DeclareBlockClass call made from
    // inside J7D_Initialise therefore returns from this function at once instead of recursing, and
    // its class is stored after the defaults.
    if (g_initialised)
        return;
    g_initialised = true;
    declareDefaults();
    J7D_Initialise();
}

void J7S_DeclareBlockClass(int section_kind, const J7S_BlockClass* block_class) noexcept
{
    J7S_Initialise();
    if (section_kind < 0 || section_kind >= kKinds)
        return;
    // A null class clears the slot, so J7S_Begin and J7S_NewBlock then return null for that kind;
    // out-of-range kinds are ignored.
    g_classes[std::size_t(section_kind)] = block_class != nullptr ? *block_class : J7S_BlockClass{};
}

J7S_Block* J7S_Begin(J7P_Module* module, J7I_Identifier* function, J7T_Statement* statement, int section_kind) noexcept
{
    J7S_Initialise();
    // Only kinds with a begin function can start a block. The kind is stamped on the block
    // afterwards whatever begin set, and the block is recorded on the function so J7P_SectionBlock
    // can find it.
    if (section_kind < 0 || section_kind >= kKinds || g_classes[std::size_t(section_kind)].begin == nullptr)
        return nullptr;
    J7S_Block* block = g_classes[std::size_t(section_kind)].begin(module, function, statement, section_kind);
    if (block == nullptr)
        return nullptr;
    block->kind = section_kind;
    J7IV_SetFunctionBlock(function, block);
    return block;
}

J7S_Block* J7S_NewBlock(J7P_Module* module, J7S_Record* owner, int section_kind) noexcept
{
    J7S_Initialise();
    // Needs only a parser; the block gets the given owner and is not recorded on any function.
    if (section_kind < 0 || section_kind >= kKinds || g_classes[std::size_t(section_kind)].parser == nullptr)
        return nullptr;
    return newTop(module, owner, section_kind);
}

J7S_Block* J7S_SubBlock(J7S_Block* top) noexcept
{
    if (top == nullptr)
        return nullptr;
    // The new block is held in top's owned list and freed with it. It encloses the block current
    // now and then becomes current itself; it gets its indent only when place finds one for it.
    auto block = std::make_unique<J7S_Block>();
    block->parser = top->parser;
    block->context = top->context;
    block->module = top->module;
    block->owner = top->owner;
    block->kind = top->kind;
    block->enclosing = top->current != nullptr ? top->current : top;
    J7S_Block* made = block.get();
    top->owned.push_back(std::move(block));
    top->current = made;
    return made;
}

void J7S_Statement(J7S_Block* block, J7T_Statement* statement) noexcept
{
    J7S_Block* top = topOf(block);
    if (top == nullptr || statement == nullptr)
        return;
    // Every statement counts, including empty lines and ones the parser ignores.
    ++top->taken;
    bool structured = top->kind == J7P_SECTION_FUNCTION || top->kind == J7P_SECTION_TREE;
    // Only FUNCTION and TREE place statements by indentation; other kinds keep their current
    // block.
    if (structured)
        place(top, statement, J7T_StatementIndent(statement));
    // Dispatch always uses the top block's parser, so J7S_SetParser on a sub-block does not change
    // how statements are read.
    if (top->parser != nullptr)
        top->parser(top, statement, top->context);
    else
        skipRest(statement);
}

int J7S_CheckBlock(J7S_Block* block) noexcept
{
    if (block == nullptr)
        return 0;
    int good = 1;
    // Every record is checked even after a failure, so all messages come out. Only errors and
    // worse make the result 0; warnings do not.
    for (std::size_t i = 0; i < block->statements.size(); ++i) {
        J7S_Record* record = block->statements[i].get();
        record->check(block);
        if (J7T_StatementError(record->source) >= J7T_ERROR)
            good = 0;
    }
    return good;
}

void J7S_DelBlock(J7S_Block* block) noexcept
{
    // The block's records and its owned sub-blocks are held by unique_ptr and go with it.
    delete block;
}

int J7S_GetBlockSectionType(const J7S_Block* block) noexcept
{
    return block != nullptr ? block->kind : 0;
}

J7P_Module* J7S_BlockModule(const J7S_Block* block) noexcept
{
    return block != nullptr ? block->module : nullptr;
}

int J7S_BlockStatementCount(const J7S_Block* block) noexcept
{
    // Counts the statements fed in, not the records made: blank lines count, and so do ENDs passed
    // through takeEnd.
    return block != nullptr ? block->taken : 0;
}

int J7S_EmptyBlock(const J7S_Block* block) noexcept
{
    return block == nullptr || block->statements.empty() ? 1 : 0;
}

void J7S_BlockCode(J7C_Stream* stream, J7S_Block* block) noexcept
{
    if (block == nullptr || stream == nullptr)
        return;
    // Targets other than p-code get source text instead, starting from indent 0.
    if (J7C_Target(stream) != J7C_PCODE) {
        blockText(stream, block, 0);
        return;
    }
    for (auto& record : block->statements)
        record->pcode(stream);
}

void J7S_PrintBlock(FILE* stream, const char* title, J7S_Block* block, int indent) noexcept
{
    if (stream == nullptr)
        return;
    const char* name = title != nullptr ? title : "";
    // Example: title FUNCTION at indent 0 prints FUNCTION, then each record at indent 2, then END
    // FUNCTION.
    std::fprintf(stream, "%*s%s\n", indent, "", name);
    if (block != nullptr)
        for (auto& record : block->statements)
            record->print(stream, indent + 2);
    std::fprintf(stream, "%*sEND %s\n", indent, "", name);
}

J7I_Identifier* J7S_BlockFunction(const J7S_Block* block) noexcept
{
    return block != nullptr ? block->function : nullptr;
}

void J7S_SetParser(J7S_Block* block, J7S_Parser parser, void* context) noexcept
{
    if (block == nullptr)
        return;
    // The parser and its context are replaced together; on a top block, a null parser makes
    // J7S_Statement skip each statement's rest.
    block->parser = parser;
    block->context = context;
}

void J7S_BlockTree(void* context, int pass, J7S_Block* block) noexcept
{
    if (block == nullptr)
        return;
    // pass goes unchanged to each record, which may walk its own blocks as FunctionRecord does
    // with its body.
    for (auto& record : block->statements)
        record->tree(context, pass);
}

} // extern "C"
