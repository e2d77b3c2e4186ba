/* EEP: the p-code instruction set. An instruction-set description holds the mnemonic and operand
 * kind of each of the 256 one-byte opcodes and a table of up to 65536 numbered system calls with
 * their names and flags. Opcodes outside 0-255, operand kinds outside 0-5 and negative system-call
 * numbers are refused; a null description is treated as empty. */
#ifndef TREVANE_EEP_H
#define TREVANE_EEP_H

#include "trevane/types.h"

TRV_BEGIN_DECLS

typedef struct EEP_Module EEP_Module;

#define EEP_OPCODE_COUNT 256
#define EEP_SYSCALL_COUNT 65536

/* Operand kinds; the operand that follows the opcode has the size given beside each. */
#define EEP_KIND_NONE 0    /* 0 bytes */
#define EEP_KIND_BYTE 1    /* 1 byte */
#define EEP_KIND_WORD 2    /* 2 bytes */
#define EEP_KIND_LONG 3    /* 4 bytes */
#define EEP_KIND_TARGET 4  /* 2 bytes: jump and exception targets */
#define EEP_KIND_ADDRESS 5 /* 4 bytes: call and scope addresses */

/* Opcodes of the standard table. 0 to 31 are literals whose value is the opcode itself; 146 to
 * 255 are free for EEP_DeclarePCode. */
enum {
    EEP_ILIT_LAST = 31,
    EEP_SLIT = 32,
    EEP_MLIT,
    EEP_LIT,
    EEP_LLB,
    EEP_LLW,
    EEP_LLA,
    EEP_LSA,
    EEP_LSI,
    EEP_LCA,
    EEP_LB,
    EEP_LW = 42,
    EEP_SLB,
    EEP_SLW,
    EEP_SB,
    EEP_SW,
    EEP_ARGB,
    EEP_ADD,
    EEP_SUB,
    EEP_MUL,
    EEP_DIV,
    EEP_REM = 52,
    EEP_NEG,
    EEP_INV,
    EEP_AND,
    EEP_OR,
    EEP_XOR,
    EEP_NOT,
    EEP_SL,
    EEP_SR,
    EEP_EQ,
    EEP_NEQ = 62,
    EEP_GTR,
    EEP_GE,
    EEP_LESS,
    EEP_LE,
    EEP_JUMP,
    EEP_JZ,
    EEP_JNZ,
    EEP_JN,
    EEP_JNN,
    EEP_ARGS = 72,
    EEP_CALL,
    EEP_RET,
    EEP_ALLOC,
    EEP_DUP,
    EEP_DUP2,
    EEP_POP,
    EEP_EXCH,
    EEP_STOP,
    EEP_SYSCALL = 81,
    EEP_LINE,
    EEP_SWITCH,
    EEP_NODE,
    EEP_NOP,
    EEP_SMUL,
    EEP_SDIV,
    EEP_LP,
    EEP_CHECK,
    EEP_ADW = 96,
    EEP_EXCEPTION,
    EEP_RAISE,
    EEP_END_EXCEPTION,
    EEP_SEQ,
    EEP_CVT,
    EEP_ATTR_BYTE = 102, /* "ATTR" with a one-byte operand */
    EEP_CALLI = 103,
    EEP_COPYB,
    EEP_STRCMP,
    EEP_SBP,
    EEP_SWP,
    EEP_SLBP,
    EEP_SLWP,
    EEP_SP,
    EEP_ROT3,
    EEP_SHORT_SYSCALL = 112,
    EEP_START_VARIANT,
    EEP_VARIANTARG,
    EEP_DISPATCH,
    EEP_CREATE,
    EEP_RELEASE = 117,
    EEP_GET,
    EEP_PUT,
    EEP_FIND_SCOPE,
    EEP_LOCAL_SCOPE,
    EEP_FADD,
    EEP_FSUB,
    EEP_FMUL = 124,
    EEP_FDIV,
    EEP_FREM,
    EEP_FNEG,
    EEP_FGTR,
    EEP_FGE,
    EEP_FLESS,
    EEP_FLE,
    EEP_FLOAT,
    EEP_FIX = 133,
    EEP_BREAKPOINT,
    EEP_ATTR_WORD = 135, /* "ATTR" with a two-byte operand */
    EEP_FIND_DATA = 136,
    EEP_FIND_COM,
    EEP_LLS,
    EEP_SLS,
    EEP_LS,
    EEP_SS,
    EEP_FIND_IMMEDIATE,
    EEP_ATTR_INDEX = 143,
    EEP_SET_ATTR,
    EEP_UPB,
    EEP_USER_FIRST = 146
};

/* A new description with the standard opcode table and no system calls. */
TRV_API EEP_Module* EEP_NewModule(void) TRV_NOEXCEPT;
/* Frees the description with all its texts (null is ignored). */
TRV_API void EEP_DelModule(EEP_Module* module) TRV_NOEXCEPT;
/* Gives opcode a copy of mnemonic and an operand kind: 1 when done, 0 when the opcode is outside
 * 0-255, the kind outside 0-5 or the mnemonic null (nothing changes). */
TRV_API int EEP_DeclarePCode(EEP_Module* module, int opcode, const char* mnemonic, int kind) TRV_NOEXCEPT;
/* The mnemonic of opcode with its operand kind and size in bytes (kind and size may be null).
 * Opcodes below 32 give their decimal text, kind 0 and size 0. Null for an opcode outside 0-255,
 * with kind and size set to 0. The text belongs to the description (to the library for opcodes
 * below 32). */
TRV_API const char* EEP_Mnemonic(EEP_Module* module, int opcode, int* kind, int* size) TRV_NOEXCEPT;
/* Declares name as system call number with flags: 1 when declared, or when number has exactly
 * that name already; 0 when number has another name, name has another number, number is
 * negative or name is null (nothing changes). A number of 65536 or more ends the process through
 * SM_Exception ("EEP : Syscall array exceeded"). */
TRV_API int EEP_NewSyscall(EEP_Module* module, const char* name, int number, uint32_t flags) TRV_NOEXCEPT;
/* The number declared for name; 0 when the name is unknown (0 is also a valid number: ask
 * EEP_SyscallName to tell the two apart). */
TRV_API int EEP_Syscall(EEP_Module* module, const char* name) TRV_NOEXCEPT;
/* The name of system call number, or "<BAD SYSCALL>" when it is outside 0-65535 or has none. */
TRV_API const char* EEP_SyscallName(EEP_Module* module, int number) TRV_NOEXCEPT;
/* The flags of system call number; 0 when it has none or is outside 0-65535. */
TRV_API uint32_t EEP_SyscallFlags(EEP_Module* module, int number) TRV_NOEXCEPT;
/* Initialises HS. */
TRV_API void EEP_Initialise(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
