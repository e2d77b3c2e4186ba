/* J7S: the statement blocks of function and DATA bodies. BEGIN opens a function's block and END
 * closes it. For now a block keeps the statements of its body in order without parsing them: the
 * statements of FUNCTION, TREE and DATA bodies are checked and compiled by the block classes that
 * replace this one. */
#ifndef TREVANE_J7S_H
#define TREVANE_J7S_H

#include "trevane/types.h"
#include "trevane/j7i.h"
#include "trevane/j7t.h"

TRV_BEGIN_DECLS

typedef struct J7S_Block J7S_Block;

/* The block of function for a section kind (J7P_SECTION_*), attached to the function
 * (J7IV_SetFunctionBlock); null when the kind has no block class (HEADER, PICTURE, SYSCALL and
 * unknown kinds). The module deletes the blocks it began. */
TRV_API J7S_Block* J7S_Begin(J7P_Module* module, J7I_Identifier* function, J7T_Statement* statement,
                             int section_kind) TRV_NOEXCEPT;
/* Takes a statement of the body (the statement stays its section's); its tokens are passed over. */
TRV_API void J7S_Statement(J7S_Block* block, J7T_Statement* statement) TRV_NOEXCEPT;
/* Checks a complete block: 1 when it holds no error. */
TRV_API int J7S_CheckBlock(J7S_Block* block) TRV_NOEXCEPT;
TRV_API void J7S_DelBlock(J7S_Block* block) TRV_NOEXCEPT;
TRV_API int J7S_GetBlockSectionType(const J7S_Block* block) TRV_NOEXCEPT;
TRV_API J7P_Module* J7S_BlockModule(const J7S_Block* block) TRV_NOEXCEPT;
/* The number of body statements taken, END included. */
TRV_API int J7S_BlockStatementCount(const J7S_Block* block) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
