/* Debug frames of compiled modules: for each function, decision tree, static data block, record or
 * enumeration a named frame (class, size, source line) holding one entry per variable or field
 * (type text, flags, dimension, offset). A module's frames live and die with its module handle;
 * frames and entries of an opened module point into its image.
 *
 * Frame and entry names are stored cut to 31 characters, and names are compared as stored, so
 * that a module never holds two frames (or two entries of one frame) of the same stored name. */
#ifndef TREVANE_QZMD_H
#define TREVANE_QZMD_H

#include <stdint.h>

#include "trevane/types.h"

TRV_BEGIN_DECLS

typedef struct QzmModule QzmModule;
typedef struct QzmDebug QzmDebug;
typedef struct QzmFrame QzmFrame;
typedef struct QzmEntry QzmEntry;

enum {
    QZMD_FUNCTION = 0,
    QZMD_TREE = 1,
    QZMD_STATIC_DATA = 2,
    QZMD_RECORD = 3,
    QZMD_ENUMERATION = 4,
    QZMD_VAR = 0x1000
};

typedef int (*QZMD_FrameCallback)(void* context, QzmFrame* frame, const char* name);
typedef int (*QZMD_EntryCallback)(void* context, QzmEntry* entry, const char* name);

/* Made and freed by the module functions; clients do not call these two. */
TRV_API QzmDebug* QZMD_NewDebug(QzmModule* module) TRV_NOEXCEPT;
TRV_API void QZMD_DeleteDebug(QzmModule* module) TRV_NOEXCEPT;

/* 0, or 6 when the module already has a frame of that name (the first one stays). frame may be
 * null. 3 for a null module or name. A frame or entry name is stored cut to 31 characters, and
 * declarations and look-ups alike compare the cut names. */
TRV_API int QZMD_Frame(QzmModule* module, QzmFrame** frame, const char* name, int frameClass, int size,
                       int lineNumber) TRV_NOEXCEPT;
TRV_API QzmFrame* QZMD_FindFrame(QzmModule* module, const char* name) TRV_NOEXCEPT;
/* Newest first for a module being written; declaration order for an opened module. */
TRV_API void QZMD_AllFrames(QzmModule* module, QZMD_FrameCallback callback, void* context) TRV_NOEXCEPT;
TRV_API const char* QZMD_FrameName(const QzmFrame* frame) TRV_NOEXCEPT;
TRV_API int QZMD_FrameClass(const QzmFrame* frame) TRV_NOEXCEPT;
TRV_API int QZMD_FrameSize(const QzmFrame* frame) TRV_NOEXCEPT;
TRV_API int QZMD_FrameLineNumber(const QzmFrame* frame) TRV_NOEXCEPT;

/* 0, or 6 when the frame has an entry of that name. Entries are kept by ascending offset, equal
 * offsets in declaration order. entry may be null. 3 for a null frame or name. */
TRV_API int QZMD_Entry(QzmFrame* frame, QzmEntry** entry, const char* name, const char* typeText, int flags,
                       int dimension, int offset) TRV_NOEXCEPT;
/* Declares in `to` a copy of every entry of `from` with its offset raised by offsetDelta; stops at
 * the first declaration that fails and returns its status. */
TRV_API int QZMD_CopyEntries(QzmFrame* from, QzmFrame* to, int offsetDelta) TRV_NOEXCEPT;
TRV_API QzmEntry* QZMD_FindEntry(QzmFrame* frame, const char* name) TRV_NOEXCEPT;
TRV_API void QZMD_AllEntries(QzmFrame* frame, QZMD_EntryCallback callback, void* context) TRV_NOEXCEPT;
TRV_API const char* QZMD_EntryName(const QzmEntry* entry) TRV_NOEXCEPT;
TRV_API const char* QZMD_EntryType(const QzmEntry* entry) TRV_NOEXCEPT;
TRV_API int QZMD_EntryFlags(const QzmEntry* entry) TRV_NOEXCEPT;
TRV_API int QZMD_EntryDimension(const QzmEntry* entry) TRV_NOEXCEPT;
TRV_API int QZMD_EntryOffset(const QzmEntry* entry) TRV_NOEXCEPT;

/* "VAR " and the type text when flags has 0x1000, else the type text; in one static buffer that
 * the next call overwrites (texts past 250 characters are cut). */
TRV_API const char* QZMD_TypeName(const char* typeText, int flags) TRV_NOEXCEPT;
/* "FUNCTION", "TREE", "STATIC DATA", "RECORD", "ENUMERATION"; "" for any other class. */
TRV_API const char* QZMD_ClassName(int frameClass) TRV_NOEXCEPT;

/* Used by the module functions when a module is opened or closed. */
TRV_API void QZMD_ReadFrames(QzmModule* module, const unsigned char* image) TRV_NOEXCEPT;
TRV_API void QZMD_WriteFrames(QzmModule* module, unsigned char** image) TRV_NOEXCEPT;
TRV_API void QZMD_Initialise(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
