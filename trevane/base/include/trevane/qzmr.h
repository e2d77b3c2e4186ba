/* Raw layout of compiled modules (QZM files): building a module image in a growing buffer and
 * reading the header, symbol records, frames and entries of an image in memory.
 *
 * An image is the file's bytes. Every integer in it is big-endian except the three writer fields
 * of the header (buffer capacity, length used, last frame), which are little-endian and which no
 * reader uses. The reading functions trust the image: pass only images that QZM_OpenModule
 * accepted (it checks every offset, count, length and index against the file size) or that these
 * functions built. Records handed out point into the image and die with it.
 *
 * Blocks made by QZMR_NewModule, QZMR_NewSymbol, QZMR_NewFrame and QZMR_NewEntry are zero-filled
 * heap blocks (malloc family); the QZMR_Delete functions free them. */
#ifndef TREVANE_QZMR_H
#define TREVANE_QZMR_H

#include <stddef.h>
#include <stdint.h>

#include "trevane/types.h"

TRV_BEGIN_DECLS

typedef struct QzmModule QzmModule;

enum {
    QZMR_VERSION = 25,
    QZMR_HEADER_SIZE = 162,
    QZMR_GROWTH = 524288,
    QZMR_FRAME_SIZE = 40,
    QZMR_ENTRY_SIZE = 70,
    QZMR_NAME_MAX = 31
};

typedef int (*QZMR_StaticOffsetCallback)(void* context, uint32_t offset);
typedef int (*QZMR_SymbolCallback)(void* context, const unsigned char* record, const char* name);
typedef int (*QZMR_FrameCallback)(void* context, const unsigned char* frame, const unsigned char* sameFrame);
typedef int (*QZMR_EntryCallback)(void* context, const unsigned char* entry, const unsigned char* sameEntry);

/* Building. Functions that append take the address of the caller's image pointer: a grown image
 * moves and the pointer is updated. */
TRV_API unsigned char* QZMR_NewModule(const char* moduleName, int toolId, const char* toolVersion,
                                      uint32_t time) TRV_NOEXCEPT;
TRV_API unsigned char* QZMR_ResetModule(unsigned char* image) TRV_NOEXCEPT;
TRV_API unsigned char* QZMR_NewSymbol(const char* name, int symbolClass, unsigned typeIndex,
                                      int32_t value) TRV_NOEXCEPT;
TRV_API unsigned char* QZMR_NewFrame(const char* name, int frameClass, int size, int lineNumber) TRV_NOEXCEPT;
TRV_API unsigned char* QZMR_NewEntry(const char* name, const char* typeText, int flags, int dimension,
                                     int offset) TRV_NOEXCEPT;
TRV_API void QZMR_DeleteSymbol(void* block) TRV_NOEXCEPT;
TRV_API void QZMR_DeleteFrame(void* block) TRV_NOEXCEPT;
TRV_API void QZMR_DeleteEntry(void* block) TRV_NOEXCEPT;
TRV_API void QZMR_DeleteModule(void* block) TRV_NOEXCEPT;
/* Returns the code size before the call. */
TRV_API uint32_t QZMR_PutCode(unsigned char** image, const void* bytes, uint32_t count) TRV_NOEXCEPT;
TRV_API void QZMR_PutStaticOffset(unsigned char** image, uint32_t offset) TRV_NOEXCEPT;
TRV_API void QZMR_PutSymbol(unsigned char** image, const unsigned char* record) TRV_NOEXCEPT;
TRV_API void QZMR_PutFrame(unsigned char** image, const unsigned char* frame) TRV_NOEXCEPT;
/* Counts the entry in the frame appended last; without any frame the entry is not appended. */
TRV_API void QZMR_PutEntry(unsigned char** image, const unsigned char* entry) TRV_NOEXCEPT;
TRV_API void QZMR_SetStaticSize(unsigned char* image, uint32_t size) TRV_NOEXCEPT;
/* Writes flags into the header; hands out the image and the number of bytes to write to the file. */
TRV_API uint32_t QZMR_CompleteModule(unsigned char* image, uint32_t flags, unsigned char** buffer,
                                     uint32_t* size) TRV_NOEXCEPT;

/* Reading. */
TRV_API int QZMR_GetQZMVersion(void) TRV_NOEXCEPT;
TRV_API int QZMR_HeaderSize(void) TRV_NOEXCEPT;
TRV_API const unsigned char* QZMR_HeaderStart(const unsigned char* image) TRV_NOEXCEPT;
/* 0 good, 1 not a module (magic), 2 version too old, 9 version too new. Reads the first 8 bytes. */
TRV_API int QZMR_CheckModule(const unsigned char* image) TRV_NOEXCEPT;
TRV_API int QZMR_SetUpModule(QzmModule* module, unsigned char* image) TRV_NOEXCEPT;
TRV_API uint32_t QZMR_Timestamp(const unsigned char* image) TRV_NOEXCEPT;
TRV_API uint32_t QZMR_Flags(const unsigned char* image) TRV_NOEXCEPT;
TRV_API uint32_t QZMR_CodeSize(const unsigned char* image) TRV_NOEXCEPT;
TRV_API uint32_t QZMR_StaticSize(const unsigned char* image) TRV_NOEXCEPT;
TRV_API int QZMR_Tool(const unsigned char* image) TRV_NOEXCEPT;
TRV_API const char* QZMR_ToolVersion(const unsigned char* image) TRV_NOEXCEPT;
TRV_API const unsigned char* QZMR_CodeStart(const unsigned char* image) TRV_NOEXCEPT;
TRV_API void QZMR_ReadCode(const unsigned char* image, void* destination, uint32_t offset, uint32_t count) TRV_NOEXCEPT;
TRV_API const unsigned char* QZMR_SymbolTableStart(const unsigned char* image) TRV_NOEXCEPT;
TRV_API uint32_t QZMR_SymbolTableSize(const unsigned char* image) TRV_NOEXCEPT;
TRV_API uint32_t QZMR_ModuleSize(const unsigned char* image) TRV_NOEXCEPT;
TRV_API void QZMR_AllStaticOffsets(const unsigned char* image, QZMR_StaticOffsetCallback callback,
                                   void* context) TRV_NOEXCEPT;
TRV_API void QZMR_AllSymbols(const unsigned char* image, QZMR_SymbolCallback callback, void* context) TRV_NOEXCEPT;
TRV_API const unsigned char* QZMR_FindSymbol(const unsigned char* image, const char* name) TRV_NOEXCEPT;
TRV_API const char* QZMR_Name(const unsigned char* record) TRV_NOEXCEPT;
TRV_API const char* QZMR_SymbolName(const unsigned char* record) TRV_NOEXCEPT;
TRV_API int QZMR_SymbolClass(const unsigned char* record) TRV_NOEXCEPT;
TRV_API unsigned QZMR_SymbolType(const unsigned char* record) TRV_NOEXCEPT;
TRV_API int32_t QZMR_SymbolValue(const unsigned char* record) TRV_NOEXCEPT;
TRV_API void QZMR_AllFrames(const unsigned char* image, QZMR_FrameCallback callback, void* context) TRV_NOEXCEPT;
TRV_API const char* QZMR_FrameName(const unsigned char* frame) TRV_NOEXCEPT;
TRV_API int QZMR_FrameClass(const unsigned char* frame) TRV_NOEXCEPT;
TRV_API int QZMR_FrameSize(const unsigned char* frame) TRV_NOEXCEPT;
TRV_API int QZMR_FrameLineNumber(const unsigned char* frame) TRV_NOEXCEPT;
/* Returns the last callback's result (0 when the frame has no entries). */
TRV_API int QZMR_AllEntries(const unsigned char* frame, QZMR_EntryCallback callback, void* context) TRV_NOEXCEPT;
TRV_API const char* QZMR_EntryName(const unsigned char* entry) TRV_NOEXCEPT;
TRV_API const char* QZMR_EntryType(const unsigned char* entry) TRV_NOEXCEPT;
TRV_API int QZMR_EntryFlags(const unsigned char* entry) TRV_NOEXCEPT;
TRV_API int QZMR_EntryDimension(const unsigned char* entry) TRV_NOEXCEPT;
TRV_API int QZMR_EntryOffset(const unsigned char* entry) TRV_NOEXCEPT;
TRV_API void QZMR_Initialise(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
