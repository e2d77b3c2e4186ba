/* J7C: code emission streams of the Jexa7 compiler. A p-code stream collects instructions and
 * data into relocatable sections (psects) held in memory, folds a few instruction pairs as they
 * arrive, and at the end lays the sections out, resolves jumps, string and symbol references, and
 * writes code, symbols and static-data offsets into a QZM module. C and Java streams write text to
 * an open file instead. Operands of 16 and 32 bits are big-endian. Nothing here is thread-safe. */
#ifndef TREVANE_J7C_H
#define TREVANE_J7C_H

#include <stdio.h>
#include "trevane/types.h"
#include "trevane/eep.h"
#include "trevane/j7i.h"
#include "trevane/qzm.h"

TRV_BEGIN_DECLS

typedef struct J7C_PSect J7C_PSect;

/* Targets. */
enum J7C_Target { J7C_PCODE = 0, J7C_C = 1, J7C_JAVA = 2 };
/* Stream flags that the stream itself reads. */
#define J7C_LINE_NUMBERS 0x2
#define J7C_RANGE_CHECKS 0x200
/* Load and store access: in the current frame, by an address on the stack, through a pointer. */
enum J7C_Access { J7C_ACCESS_LOCAL = 0, J7C_ACCESS_ADDRESS = 1, J7C_ACCESS_POINTER = 2 };

/* Streams. A p-code stream owns its string psect (the first constant psect). */
TRV_API J7C_Stream* J7C_NewStream(J7P_Module* module, int32_t flags) TRV_NOEXCEPT;
TRV_API J7C_Stream* J7C_NewCStream(FILE* file, J7P_Module* module, int32_t flags) TRV_NOEXCEPT;
TRV_API J7C_Stream* J7C_NewJavaStream(FILE* file, J7P_Module* module, int32_t flags) TRV_NOEXCEPT;
TRV_API void J7C_DelStream(J7C_Stream* stream) TRV_NOEXCEPT;
TRV_API int J7C_Target(const J7C_Stream* stream) TRV_NOEXCEPT;
TRV_API J7P_Module* J7C_Module(const J7C_Stream* stream) TRV_NOEXCEPT;
TRV_API int32_t J7C_StreamFlags(const J7C_Stream* stream) TRV_NOEXCEPT;
/* The module flags gathered from system calls and JEXA7_QZM_FLAG pragmas. */
TRV_API uint32_t J7C_StreamQzmFlags(const J7C_Stream* stream) TRV_NOEXCEPT;
TRV_API FILE* J7C_CFile(const J7C_Stream* stream) TRV_NOEXCEPT;
TRV_API void J7C_SetCFile(J7C_Stream* stream, FILE* file) TRV_NOEXCEPT;
TRV_API int J7C_GetPass(const J7C_Stream* stream) TRV_NOEXCEPT;
TRV_API void J7C_NextPass(J7C_Stream* stream) TRV_NOEXCEPT;
/* The system-call table (numbers, names and flags) that calls of SYSCALL functions look their full
 * names up in, instead of the module's own (J7P_SyscallData); the stream does not own it. */
TRV_API void J7C_SetSyscallTable(J7C_Stream* stream, EEP_Module* syscalls) TRV_NOEXCEPT;
/* The source file name written into the module's SOURCE and ".$CODE" symbols; without one, the
 * module's source file (J7P_ModuleSourceFile), else its name in lower case with ".j7". */
TRV_API void J7C_SetSourceFile(J7C_Stream* stream, const char* name) TRV_NOEXCEPT;
/* The count of fatal errors that J7C_Error recorded on this stream. */
TRV_API int J7C_ErrorCount(const J7C_Stream* stream) TRV_NOEXCEPT;

/* Psects: each new one becomes current. Null on text streams. */
TRV_API J7C_PSect* J7C_NewPSect(J7C_Stream* stream) TRV_NOEXCEPT;
TRV_API J7C_PSect* J7C_EvenPSect(J7C_Stream* stream) TRV_NOEXCEPT;
TRV_API J7C_PSect* J7C_ConstantPSect(J7C_Stream* stream) TRV_NOEXCEPT;
/* A new section among the constants, not aligned (the records of DATA sections after the first). */
TRV_API J7C_PSect* J7C_DataPSect(J7C_Stream* stream) TRV_NOEXCEPT;
TRV_API J7C_PSect* J7C_NonVolPSect(J7C_Stream* stream) TRV_NOEXCEPT;
TRV_API void J7C_SetPSect(J7C_Stream* stream, J7C_PSect* psect) TRV_NOEXCEPT;
TRV_API J7C_PSect* J7C_CurrentPSect(const J7C_Stream* stream) TRV_NOEXCEPT;
TRV_API uint32_t J7C_PSectLength(const J7C_PSect* psect) TRV_NOEXCEPT;
/* Appends a zero byte when the current psect's length is odd. */
TRV_API void J7C_Align(J7C_Stream* stream) TRV_NOEXCEPT;

/* Raw bytes (p-code only); each ends the peephole's view of the last instruction. */
TRV_API void J7C_Code8(J7C_Stream* stream, int32_t value) TRV_NOEXCEPT;
TRV_API void J7C_Code16(J7C_Stream* stream, int32_t value) TRV_NOEXCEPT;
TRV_API void J7C_Code32(J7C_Stream* stream, int32_t value) TRV_NOEXCEPT;

/* Instructions. */
TRV_API void J7C_PCode(J7C_Stream* stream, int opcode) TRV_NOEXCEPT;
/* An opcode and a 16-bit operand that must lie in -32768..65535 ("Value out of range for %s"). */
TRV_API void J7C_PCode16(J7C_Stream* stream, int opcode, int32_t operand) TRV_NOEXCEPT;
TRV_API void J7C_Literal(J7C_Stream* stream, int32_t value) TRV_NOEXCEPT;
TRV_API void J7C_Argument(J7C_Stream* stream, int32_t size) TRV_NOEXCEPT;
/* A 16-bit jump placeholder to target (the opcode comes first, from the caller). */
TRV_API void J7C_Jump(J7C_Stream* stream, J7C_PSect* target) TRV_NOEXCEPT;
/* The same to the psect that node (a decision-tree node identifier) has at layout. */
TRV_API void J7C_Label(J7C_Stream* stream, J7I_Identifier* node) TRV_NOEXCEPT;
TRV_API void J7C_LoadValue(J7C_Stream* stream, int32_t size, int access) TRV_NOEXCEPT;
TRV_API void J7C_StoreValue(J7C_Stream* stream, int32_t size, int access) TRV_NOEXCEPT;
TRV_API void J7C_AddAddress(J7C_Stream* stream, int32_t element_size) TRV_NOEXCEPT;
/* index: a constant element index (>= 0), or -1 when the index is already on the stack. */
TRV_API void J7C_LoadOffset(J7C_Stream* stream, int32_t size, int32_t offset, int32_t count,
                            int32_t index) TRV_NOEXCEPT;
TRV_API void J7C_LoadLocalValue(J7C_Stream* stream, int32_t size, int32_t offset, int32_t count,
                                int32_t index) TRV_NOEXCEPT;
TRV_API void J7C_StoreLocalValue(J7C_Stream* stream, int32_t size, int32_t offset, int32_t count,
                                 int32_t index) TRV_NOEXCEPT;
TRV_API void J7C_LoadLocalAddress(J7C_Stream* stream, int32_t size, int32_t offset, int32_t count,
                                  int32_t index) TRV_NOEXCEPT;
TRV_API void J7C_FindScope(J7C_Stream* stream, J7I_Identifier* identifier) TRV_NOEXCEPT;
TRV_API void J7C_LoadNonLocalValue(J7C_Stream* stream, J7I_Identifier* identifier, int32_t size, int32_t offset,
                                   int32_t count, int32_t index) TRV_NOEXCEPT;
TRV_API void J7C_LoadGlobalAddress(J7C_Stream* stream, int32_t size, int32_t offset, int32_t count,
                                   int32_t index) TRV_NOEXCEPT;
TRV_API void J7C_LoadConstantAddress(J7C_Stream* stream, J7I_Identifier* constant, int32_t count,
                                     int32_t index) TRV_NOEXCEPT;
TRV_API void J7C_LoadConstant(J7C_Stream* stream, J7I_Identifier* constant, int32_t count, int32_t index) TRV_NOEXCEPT;
TRV_API void J7C_LoadNonVolatile(J7C_Stream* stream, J7I_Identifier* nonvolatile, int32_t count,
                                 int32_t index) TRV_NOEXCEPT;
TRV_API void J7C_LineNumber(J7C_Stream* stream, int32_t line) TRV_NOEXCEPT;
TRV_API void J7C_Statement(J7C_Stream* stream, J7T_Statement* statement) TRV_NOEXCEPT;
TRV_API void J7C_String(J7C_Stream* stream, const char* text) TRV_NOEXCEPT;
/* A symbol named by the identifier's full name; J7C_NameSymbol with a given name. EXTERNAL and
 * VALUEREF emit a 32-bit placeholder; GLOBAL, LOCAL, ENTRY_POINT, PCODE_DEF and EXTREF mark the
 * current position. type names the symbol's type (null: "CODE"). */
TRV_API void J7C_Symbol(J7C_Stream* stream, int symbol_class, J7I_Identifier* type,
                        J7I_Identifier* identifier) TRV_NOEXCEPT;
TRV_API void J7C_NameSymbol(J7C_Stream* stream, int symbol_class, J7I_Identifier* type, const char* name) TRV_NOEXCEPT;
TRV_API void J7C_StartCall(J7C_Stream* stream, J7I_Identifier* function, int direct) TRV_NOEXCEPT;
TRV_API void J7C_Call(J7C_Stream* stream, J7I_Identifier* function, int direct) TRV_NOEXCEPT;
/* A VALUE symbol for a constant with a compile-time value. */
TRV_API void J7C_GlobalValue(J7C_Stream* stream, J7I_Identifier* constant) TRV_NOEXCEPT;
/* P-code: a fatal compiler error (the module is not kept); text streams: a comment. */
TRV_API void J7C_Error(J7C_Stream* stream, const char* text) TRV_NOEXCEPT;
/* Lays the psects out and writes code, symbols and static offsets into module: 0, or the count
 * of fatal errors it reported. */
TRV_API int J7C_GenerateObjectCode(J7C_Stream* stream, QzmModule* module) TRV_NOEXCEPT;
/* The bytes of code that J7C_GenerateObjectCode wrote (the module pads an odd count). */
TRV_API uint32_t J7C_CodeSize(const J7C_Stream* stream) TRV_NOEXCEPT;
/* The module flag named name ("ALLOCATE_SPACE": 128), or 0. */
TRV_API uint32_t J7C_ModuleFlag(const char* name) TRV_NOEXCEPT;
/* Prepares names, the module writer and the instruction set (once). */
TRV_API void J7C_Initialise(void) TRV_NOEXCEPT;
TRV_API void J7C_CleanUp(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
