// The statement block of a function or DATA body, as far as the declarations need it: it is
// begun by BEGIN, takes the body's statements in order and is ended by END.
#include <vector>

#include "j7t_internal.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"
#include "trevane/j7s.h"

struct J7S_Block {
    J7P_Module* module = nullptr;
    J7I_Identifier* function = nullptr;
    int kind = 0;
    std::vector<J7T_Statement*> statements;
};

namespace {

bool hasBlockClass(int kind)
{
    switch (kind) {
    case J7P_SECTION_FUNCTION:
    case J7P_SECTION_TREE:
    case J7P_SECTION_CONNECTOR:
    case J7P_SECTION_HELPSCREEN:
    case J7P_SECTION_WAVEFORM:
    case J7P_SECTION_COMPONENT:
    case J7P_SECTION_CONVERTER:
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" {

J7S_Block* J7S_Begin(J7P_Module* module, J7I_Identifier* function, J7T_Statement*, int section_kind) noexcept
{
    if (!hasBlockClass(section_kind))
        return nullptr;
    auto* block = new J7S_Block{module, function, section_kind, {}};
    J7IV_SetFunctionBlock(function, block);
    return block;
}

void J7S_Statement(J7S_Block* block, J7T_Statement* statement) noexcept
{
    if (block == nullptr || statement == nullptr)
        return;
    block->statements.push_back(statement);
    while (J7T_GetToken(statement, nullptr) != J7T_END_OF_LINE) {
    }
}

int J7S_CheckBlock(J7S_Block* block) noexcept
{
    if (block == nullptr)
        return 0;
    for (J7T_Statement* statement : block->statements)
        if (J7T_StatementError(statement) >= J7T_ERROR)
            return 0;
    return 1;
}

void J7S_DelBlock(J7S_Block* block) noexcept
{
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
    return block != nullptr ? int(block->statements.size()) : 0;
}

} // extern "C"
