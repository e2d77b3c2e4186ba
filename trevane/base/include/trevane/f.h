/* F: text-file functions and file names. File names may use "/" or "\" as separators; names this
 * module builds use "/". When a file does not exist under its exact name, a file whose name
 * differs only in case is used. No path is ever cut: a path longer than F_PATH_SIZE - 1 bytes
 * fails with status F_ERR_OPEN. */
#ifndef TREVANE_F_H
#define TREVANE_F_H

#include <stdio.h>

#include "trevane/types.h"

TRV_BEGIN_DECLS

/* Buffer sizes for F_ParseFilename's outputs and F_MakeFilename's result. */
#define F_PATH_SIZE 4096
#define F_NAME_SIZE 256

/* Status codes (texts from F_Message). */
#define F_OK 0
#define F_ERR_MODE 1
#define F_ERR_OPEN 2
#define F_ERR_RENAME 3
#define F_ERR_DELETE 4
#define F_ERR_ACCESS 5
#define F_ERR_NOT_EXIST 6
#define F_ERR_LOCKED 7
#define F_ERR_CLOSE 8
#define F_ERR_FAILURE 9

/* Modes of F_OpenFile. */
#define F_MODE_READ 0
#define F_MODE_WRITE 1
#define F_MODE_APPEND 2

/* Modes of F_CheckAccess. */
#define F_ACCESS_READ 0
#define F_ACCESS_WRITE 1
#define F_ACCESS_EXISTS 4

/* Called for each directory entry: the directory as given, the entry's name, non-zero for a
 * sub-directory. The result is ignored. */
typedef int (*F_DirCallback)(void* context, const char* directory, const char* name, int is_directory);

TRV_API int F_OpenFile(FILE** stream, const char* path, int mode) TRV_NOEXCEPT;
/* Opens name through the ";"-separated search path in the environment variable. */
TRV_API int F_OpenContextFile(FILE** stream, const char* variable, const char* name, int mode) TRV_NOEXCEPT;
TRV_API int F_CloseFile(FILE* stream) TRV_NOEXCEPT;
/* Reads one line, line end included ("\r\n" is stored as "\n"), at most size - 1 characters;
 * returns the count stored, or -1 at the end of the stream when nothing was read. */
TRV_API int F_GetString(FILE* stream, char* buffer, int size) TRV_NOEXCEPT;
TRV_API int F_FileSize(const char* path, long* size) TRV_NOEXCEPT;
TRV_API int F_FileUpdateTime(const char* path, long* time) TRV_NOEXCEPT;
TRV_API int F_RenameFile(const char* old_path, const char* new_path) TRV_NOEXCEPT;
TRV_API int F_DeleteFile(const char* path) TRV_NOEXCEPT;
/* Copying is not offered: always F_ERR_FAILURE. */
TRV_API int F_CopyFile(const char* from, const char* to) TRV_NOEXCEPT;
TRV_API int F_Chdir(const char* path) TRV_NOEXCEPT;
TRV_API int F_CheckAccess(const char* path, int mode) TRV_NOEXCEPT;
/* Calls callback for every entry of directory matching pattern (case-insensitive wildcards "*"
 * and "?"), except names beginning with "."; -1 when nothing matched, else 0. */
TRV_API int F_AllDirFiles(const char* directory, const char* pattern, F_DirCallback callback,
                          void* context) TRV_NOEXCEPT;
/* Splits path into directory (up to and including the last "/" or "\", else the last ":";
 * buffer of F_PATH_SIZE), name and extension (buffers of F_NAME_SIZE; a ";" ends them). Any
 * output may be null. Returns 0, or F_ERR_OPEN (outputs empty) when a part does not fit. */
TRV_API int F_ParseFilename(const char* path, char* directory, char* name, char* extension) TRV_NOEXCEPT;
/* out (F_PATH_SIZE bytes) becomes directory, a "/" unless directory is empty or ends in ":", "/"
 * or "\", name, and "." extension when extension is not empty; null inputs are left out. Returns
 * out, or null with out empty when the result does not fit. */
TRV_API char* F_MakeFilename(char* out, const char* directory, const char* name, const char* extension) TRV_NOEXCEPT;
/* As F_MakeFilename with "%" appended. */
TRV_API char* F_MakeBackupFilename(char* out, const char* directory, const char* name,
                                   const char* extension) TRV_NOEXCEPT;
TRV_API const char* F_Message(int code) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
