/* Compiled modules (QZM files): create a module, hand it code, static offsets, symbols and debug
 * frames and close it, which writes the file in one piece; or open an existing module and look up
 * its symbols, static offsets and frames.
 *
 * Opening (QZM_OpenModule, QZM_CodeAddress, QZM_CloseModule) needs no Initialise call. Opening
 * checks every offset, count, record length, type index, class and name terminator of the file
 * against its size before anything is indexed; a file that fails gets status 7 and leaves nothing
 * open. The file is read into private memory, so later changes to it do not reach the reader.
 *
 * A module being written goes to a temporary file beside its target, which is renamed over the
 * target only when the whole module has been written, so a crash never leaves a truncated module.
 *
 * Texts and symbol handles of an opened module die with it (QZM_CloseModule). The library is not
 * thread-safe: callers serialise its use. */
#ifndef TREVANE_QZM_H
#define TREVANE_QZM_H

#include <stdint.h>

#include "trevane/types.h"

#include "trevane/qzmd.h"
#include "trevane/qzmr.h"

TRV_BEGIN_DECLS

typedef struct QzmModule QzmModule;
typedef struct QzmSymbol QzmSymbol;

/* Status codes; texts from QZM_Message. */
enum {
    QZM_SUCCESS = 0,
    QZM_NOT_QZM = 1,
    QZM_OUT_OF_DATE = 2,
    QZM_FAILURE = 3,
    QZM_SYMBOL_TOO_LONG = 4,
    QZM_ILLEGAL_SYMBOL = 5,
    QZM_ALREADY_DECLARED = 6,
    QZM_OPEN_FAILED = 7,
    QZM_READ_FAILED = 8,
    QZM_TOO_NEW = 9
};

/* Symbol classes. */
enum {
    QZM_GLOBAL = 0,
    QZM_EXTERNAL = 1,
    QZM_TYPE = 2,
    QZM_LOCAL = 3,
    QZM_ENTRY_POINT = 4,
    QZM_VALUE = 5,
    QZM_VALUEREF = 6,
    QZM_CODE_VAR_START = 7,
    QZM_CODE_VAR_END = 8,
    QZM_C_OVERLAY = 9,
    QZM_COUNTRY = 10,
    QZM_SOURCE = 11,
    QZM_C_OVERLAY_REF = 12,
    QZM_SYSCALL = 13,
    QZM_RTD_ENTRY_POINT = 14,
    QZM_PCODE_DEF = 15,
    QZM_EXTREF = 16,
    QZM_DLLNAME = 17,
    QZM_MSGDEF = 18,
    QZM_MSGREF = 19,
    QZM_EXTERNAL_PICTURE = 20,
    QZM_CLSID = 21,
    QZM_COMCALL = 22,
    QZM_COMCALL_DEF = 23,
    QZM_RTIME_DATA_REF = 24,
    QZM_CLASS_COUNT = 25
};

/* Module flags: close flag 0x02 discards the file; the writer adds 0x10 when a symbol of a class
 * with class flag 0x02 (external references) was declared. */
enum { QZM_FLAG_DISCARD = 0x02, QZM_FLAG_EXTERNALS = 0x10 };

/* Tool ids. */
enum { QZM_TOOL_JEXA7 = 0, QZM_TOOL_QZMLINK = 1, QZM_TOOL_PQZM = 2, QZM_TOOL_BQZM = 3, QZM_TOOL_HALVEX_BUILDER = 4 };

typedef int (*QZM_SymbolCallback)(void* context, QzmSymbol* symbol, const char* name);
typedef int (*QZM_StaticOffsetCallback)(void* context, uint32_t offset);

/* Opening and creating; 0 with a handle, or 7 with *handle null. */
TRV_API int QZM_OpenModule(QzmModule** handle, const char* name) TRV_NOEXCEPT;
TRV_API int QZM_NewModule(QzmModule** handle, const char* fileName, int toolId, const char* toolVersion,
                          int withStartSymbol) TRV_NOEXCEPT;
TRV_API int QZM_NewNameModule(QzmModule** handle, const char* fileName, int toolId, const char* toolVersion,
                              const char* startName) TRV_NOEXCEPT;

/* Writing. */
TRV_API uint32_t QZM_Code(QzmModule* handle, const void* bytes, uint32_t count) TRV_NOEXCEPT;
TRV_API void QZM_StaticData(QzmModule* handle, uint32_t offset) TRV_NOEXCEPT;
TRV_API void QZM_SetStaticSize(QzmModule* handle, uint32_t size) TRV_NOEXCEPT;
/* 0; 4 when name or type name has 32 or more characters; 5 when QZM_BadSymbolName rejects name;
 * 3 for a class outside 0 to 24, a null name or type name, or a module opened for reading.
 * A 257th type name ends the process ("QZM : Too many types"). */
TRV_API int QZM_Symbol(QzmModule* handle, int symbolClass, const char* name, const char* typeName,
                       int32_t value) TRV_NOEXCEPT;
/* The country symbol; the first call declares it, later calls return it. Null when the name is
 * not a valid symbol name. */
TRV_API QzmSymbol* QZM_SetCountry(QzmModule* handle, const char* name) TRV_NOEXCEPT;
/* Writes a module being written (0, or 3 when the file cannot be written; the target is then left
 * as it was) or releases the image of an opened module (0). flags 0x02 discards the module: no
 * file is left at the target. With release non-zero the handle is freed in every case; with
 * release 0 it stays as an empty shell whose look-ups find nothing, to be freed by a later close. */
TRV_API int QZM_CloseModule(QzmModule* handle, uint32_t flags, int release) TRV_NOEXCEPT;

/* Reading. */
/* 0, or 8 when the range is not inside the code area. */
TRV_API int QZM_ReadCode(QzmModule* handle, void* destination, uint32_t offset, uint32_t count) TRV_NOEXCEPT;
/* Null when the module has no code. */
TRV_API const unsigned char* QZM_CodeAddress(QzmModule* handle) TRV_NOEXCEPT;
TRV_API const unsigned char* QZM_GetRawModule(QzmModule* handle) TRV_NOEXCEPT;
TRV_API QzmDebug* QZM_DebugHandle(QzmModule* handle) TRV_NOEXCEPT;
TRV_API const char* QZM_Name(QzmModule* handle) TRV_NOEXCEPT;
TRV_API const char* QZM_SymbolName(const QzmSymbol* symbol) TRV_NOEXCEPT;
TRV_API int QZM_SymbolClass(const QzmSymbol* symbol) TRV_NOEXCEPT;
/* The name of the symbol's TYPE symbol; null for TYPE symbols. */
TRV_API const char* QZM_SymbolType(const QzmSymbol* symbol) TRV_NOEXCEPT;
TRV_API int32_t QZM_SymbolValue(const QzmSymbol* symbol) TRV_NOEXCEPT;
TRV_API QzmSymbol* QZM_FindGlobal(QzmModule* handle, const char* name, const char* typeName) TRV_NOEXCEPT;
TRV_API void QZM_AllSymbols(QzmModule* handle, QZM_SymbolCallback callback, void* context) TRV_NOEXCEPT;
TRV_API int QZM_AllStaticOffsets(QzmModule* handle, QZM_StaticOffsetCallback callback, void* context) TRV_NOEXCEPT;
TRV_API uint32_t QZM_StaticOffsetSize(QzmModule* handle) TRV_NOEXCEPT;
TRV_API int QZM_TypeExists(QzmModule* handle, const char* typeName) TRV_NOEXCEPT;
TRV_API const char* QZM_GetSourceFile(QzmModule* handle, const char* moduleName) TRV_NOEXCEPT;
TRV_API const char* QZM_Country(QzmModule* handle) TRV_NOEXCEPT;
TRV_API uint32_t QZM_Timestamp(QzmModule* handle) TRV_NOEXCEPT;
TRV_API int QZM_Tool(QzmModule* handle) TRV_NOEXCEPT;
TRV_API const char* QZM_ToolVersion(QzmModule* handle) TRV_NOEXCEPT;
TRV_API uint32_t QZM_Flags(QzmModule* handle) TRV_NOEXCEPT;
TRV_API uint32_t QZM_CodeSize(QzmModule* handle) TRV_NOEXCEPT;
TRV_API uint32_t QZM_StaticSize(QzmModule* handle) TRV_NOEXCEPT;
TRV_API uint32_t QZM_SymbolTableSize(QzmModule* handle) TRV_NOEXCEPT;
TRV_API uint32_t QZM_ModuleSize(QzmModule* handle) TRV_NOEXCEPT;
/* "JEXA7", "QZMLINK", "PQZM", "BQZM", "HALVEX_BUILDER"; "" for any other id. */
TRV_API const char* QZM_ToolName(QzmModule* handle) TRV_NOEXCEPT;

/* Tables and checks. */
/* The class's name, "" outside 0 to 24. */
TRV_API const char* QZM_ClassName(int symbolClass) TRV_NOEXCEPT;
/* The class's flags, 0 outside 0 to 24. */
TRV_API int QZM_ClassFlags(int symbolClass) TRV_NOEXCEPT;
TRV_API int QZM_BadSymbolName(const char* name) TRV_NOEXCEPT;
TRV_API const char* QZM_Message(int code) TRV_NOEXCEPT;
TRV_API void QZM_Initialise(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
