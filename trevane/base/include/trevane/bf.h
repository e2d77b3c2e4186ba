/* BF: binary files and read-only or copy-on-write mapped files. Path rules as in trevane/f.h. */
#ifndef TREVANE_BF_H
#define TREVANE_BF_H

#include "trevane/types.h"

TRV_BEGIN_DECLS

/* For modes 0 to 3 a file descriptor; for mode 4 a mapped-file record (BF_GetMappedAddress). */
typedef intptr_t BF_Handle;

/* Status codes (texts from BF_Message). */
#define BF_OK 0
#define BF_ERR_ACCESS 1
#define BF_ERR_NOT_EXIST 2
#define BF_ERR_LOCKED 3
#define BF_ERR_MODE 4
#define BF_ERR_SEEK 5
#define BF_ERR_WRITE 6
#define BF_ERR_READ 7
#define BF_ERR_SHORT_READ 8
#define BF_ERR_SIZE 9
#define BF_ERR_FAILURE 10
#define BF_ERR_CLOSE 11

/* Modes of BF_OpenFile. */
#define BF_MODE_READ 0
#define BF_MODE_WRITE 1
#define BF_MODE_UPDATE 2
#define BF_MODE_APPEND 3
#define BF_MODE_MAP 4

/* Mode 4 gives a private copy of the whole file: changes made through it never reach the file,
 * and a file that changes size afterwards cannot disturb it. An empty file cannot be mapped. */
TRV_API int BF_OpenFile(BF_Handle* handle, const char* path, int mode) TRV_NOEXCEPT;
TRV_API int BF_OpenContextFile(BF_Handle* handle, const char* variable, const char* name, int mode) TRV_NOEXCEPT;
/* Reads until *count bytes arrived or the file ends; stores the count read. 0, BF_ERR_SHORT_READ
 * when fewer arrived, BF_ERR_READ on an error (*count untouched). */
TRV_API int BF_Read(BF_Handle handle, void* buffer, long* count) TRV_NOEXCEPT;
TRV_API int BF_Write(BF_Handle handle, const void* buffer, long count) TRV_NOEXCEPT;
TRV_API int BF_Address(BF_Handle handle, long* position) TRV_NOEXCEPT;
TRV_API int BF_Seek(BF_Handle handle, long position) TRV_NOEXCEPT;
/* Moves up to the next multiple of 512 bytes. */
TRV_API int BF_Align(BF_Handle handle) TRV_NOEXCEPT;
TRV_API int BF_Size(const char* path, long* size) TRV_NOEXCEPT;
TRV_API int BF_FileSize(BF_Handle handle, long* size) TRV_NOEXCEPT;
/* The address of the mapped file's bytes; *size (when not null) receives their count. */
TRV_API int BF_GetMappedAddress(BF_Handle mapped, void** address, long* size) TRV_NOEXCEPT;
TRV_API int BF_CloseFile(BF_Handle handle) TRV_NOEXCEPT;
TRV_API int BF_UnmapFile(BF_Handle mapped) TRV_NOEXCEPT;
TRV_API const char* BF_Message(int code) TRV_NOEXCEPT;
TRV_API void BF_Initialise(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
