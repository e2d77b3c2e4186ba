/* J7S: the statement blocks of function and DATA bodies. BEGIN opens a function's block and END
 * closes it. The statements between them form a tree of blocks structured by indentation: a
 * statement that opens a block (IF, WHILE, FOR, CASE, DEFAULT, ELSE...) is followed by the
 * statements of that block, indented deeper. FUNCTION and TREE bodies are checked and compiled
 * here (J7SC: conditional and exception statements, J7SL: loops, J7SS: SWITCH and decision
 * trees); the DATA kinds take their statements through a block class of their own
 * (J7S_DeclareBlockClass) and until one is declared keep them unparsed. */
#ifndef TREVANE_J7S_H
#define TREVANE_J7S_H

#include <stdio.h>
#include "trevane/types.h"
#include "trevane/j7i.h"
#include "trevane/j7t.h"

TRV_BEGIN_DECLS

typedef struct J7S_Block J7S_Block;
typedef struct J7S_Record J7S_Record; /* one statement of a block */

/* A block's statement parser: parses statement (placed already) into top block's current block. */
typedef void (*J7S_Parser)(J7S_Block* top, J7T_Statement* statement, void* context);
/* A block class: its begin routine (the top block, or null) and its statement parser. */
typedef struct J7S_BlockClass {
    J7S_Block* (*begin)(J7P_Module* module, J7I_Identifier* function, J7T_Statement* statement, int section_kind);
    J7S_Parser parser;
    void* context;
} J7S_BlockClass;

/* The block of function for a section kind (J7P_SECTION_*), attached to the function
 * (J7IV_SetFunctionBlock); null when the kind has no block class (HEADER, PICTURE, SYSCALL and
 * unknown kinds). The module deletes the blocks it began. */
TRV_API J7S_Block* J7S_Begin(J7P_Module* module, J7I_Identifier* function, J7T_Statement* statement,
                             int section_kind) TRV_NOEXCEPT;
/* A top block owned by statement (a record, may be null) with the class of kind: null when the
 * kind has no class. */
TRV_API J7S_Block* J7S_NewBlock(J7P_Module* module, J7S_Record* owner, int section_kind) TRV_NOEXCEPT;
/* A new block inside top's current block, which becomes current (indentation -1 until its first
 * statement). It belongs to the statement that opened it. */
TRV_API J7S_Block* J7S_SubBlock(J7S_Block* top) TRV_NOEXCEPT;
/* Places a statement of the body by its indentation ("New block in wrong place", "Indent does not
 * match an outer block") and parses it with the block's parser. END closes a function's block. */
TRV_API void J7S_Statement(J7S_Block* block, J7T_Statement* statement) TRV_NOEXCEPT;
/* Checks a complete block (each statement's check): 1 when none of its statements holds an error. */
TRV_API int J7S_CheckBlock(J7S_Block* block) TRV_NOEXCEPT;
TRV_API void J7S_DelBlock(J7S_Block* block) TRV_NOEXCEPT;
TRV_API int J7S_GetBlockSectionType(const J7S_Block* block) TRV_NOEXCEPT;
TRV_API J7P_Module* J7S_BlockModule(const J7S_Block* block) TRV_NOEXCEPT;
/* The number of body statements taken, END included. */
TRV_API int J7S_BlockStatementCount(const J7S_Block* block) TRV_NOEXCEPT;
/* 1 for no block or a block without statements. */
TRV_API int J7S_EmptyBlock(const J7S_Block* block) TRV_NOEXCEPT;
/* The code of each statement of the block for the stream's target, in order. */
TRV_API void J7S_BlockCode(J7C_Stream* stream, J7S_Block* block) TRV_NOEXCEPT;
/* "%*s%s\n" with title, each statement at indent + 2, "%*sEND %s\n", on stream. */
TRV_API void J7S_PrintBlock(FILE* stream, const char* title, J7S_Block* block, int indent) TRV_NOEXCEPT;
/* The function identifier of a FUNCTION or TREE top block (null for other blocks). */
TRV_API J7I_Identifier* J7S_BlockFunction(const J7S_Block* block) TRV_NOEXCEPT;
TRV_API void J7S_SetParser(J7S_Block* block, J7S_Parser parser, void* context) TRV_NOEXCEPT;
/* Enters the class of a section kind (0 to 9); null removes it. */
TRV_API void J7S_DeclareBlockClass(int section_kind, const J7S_BlockClass* block_class) TRV_NOEXCEPT;
TRV_API void J7S_Initialise(void) TRV_NOEXCEPT;

/* Decision-tree export. The caller's callbacks make a node for each NODE or SUBTREE and each LEAF
 * in pass 0 and connect the legs in pass 1: from a node, the leg's number (its CASE value; legs
 * without a value are numbered upward from the largest value + 1, or from 0 when that is 0), the
 * target node and the value's text ("" for a leg without a value, "GOTO" for a node's GOTO); a
 * SUBTREE is then given its name. */
typedef struct J7SS_Callbacks {
    void* (*newNode)(void* context, int keyword, const char* name, int32_t line);
    void* (*newLeaf)(void* context, const char* name, int32_t line);
    void (*connect)(void* context, void* from, int32_t leg, void* to, const char* text);
    void (*nameSubtree)(void* context, void* node, const char* name);
} J7SS_Callbacks;
TRV_API void J7SS_SetCallbacks(const J7SS_Callbacks* callbacks) TRV_NOEXCEPT;
/* Runs pass (0 or 1) of the export over the statements of block with the callbacks' context. */
TRV_API void J7S_BlockTree(void* context, int pass, J7S_Block* block) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
