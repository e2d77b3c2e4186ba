/* ST: bounded string functions, wildcard match, number conversions and quoted strings.
 * Every bounded operation takes the destination's size in bytes, writes at most size - 1
 * characters and always terminates; a size below 1 leaves the destination untouched. */
#ifndef TREVANE_ST_H
#define TREVANE_ST_H

#include <stdio.h>

#include "trevane/types.h"

TRV_BEGIN_DECLS

TRV_API char* ST_Copy(char* dest, int size, const char* src) TRV_NOEXCEPT;
TRV_API char* ST_Append(char* dest, int size, const char* src) TRV_NOEXCEPT;
/* dest becomes the concatenation of the texts that follow, up to a null pointer; null when size
 * is below 1. */
TRV_API char* ST_Concat(char* dest, int size, ...) TRV_NOEXCEPT;
/* First occurrence of part in text, or null; an empty part is found at text's terminator. */
TRV_API char* ST_FindString(const char* text, const char* part) TRV_NOEXCEPT;
/* Bounded copies converted character by character; dest may equal src. */
TRV_API char* ST_Lower(char* dest, int size, const char* src) TRV_NOEXCEPT;
TRV_API char* ST_Upper(char* dest, int size, const char* src) TRV_NOEXCEPT;
/* A new heap copy of text (free it with ST_Free or SH_Free). */
TRV_API char* ST_Allocate(const char* text) TRV_NOEXCEPT;
TRV_API void ST_Free(void* text) TRV_NOEXCEPT;
TRV_API int ST_StartsCI(const char* text, const char* prefix) TRV_NOEXCEPT;
/* 0 when equal ignoring case, -1 when a sorts first, 1 otherwise. */
TRV_API int ST_CompareCI(const char* a, const char* b) TRV_NOEXCEPT;
/* Index of the first entry of the null-terminated list equal to text ignoring case, or -1. */
TRV_API int ST_ListSearchCI(const char* text, const char* const* list) TRV_NOEXCEPT;
/* 1 when text matches the wildcard pattern: "*" any run, "+" the next element repeated,
 * "?" one character, "[..]" a set ("[~..]" negated), "\" the next character literally. */
TRV_API int ST_Match(const char* pattern, const char* text) TRV_NOEXCEPT;
TRV_API int ST_MatchCI(const char* pattern, const char* text) TRV_NOEXCEPT;

/* Number bases of ST_IntChar and ST_CharInt. */
#define ST_BASE_DECIMAL 0
#define ST_BASE_OCTAL 1
#define ST_BASE_HEX 2
#define ST_BASE_AUTO 3 /* ST_CharInt only */
/* Size of a buffer that always holds the text of ST_IntChar. */
#define ST_INTCHAR_SIZE 16

/* Writes value as text into buffer (at least ST_INTCHAR_SIZE bytes); null for an unknown base. */
TRV_API char* ST_IntChar(char* buffer, int32_t value, int base) TRV_NOEXCEPT;
/* Reads an integer; the position after it, or null when no digit was read (0 stored) or the base
 * is unknown (nothing stored). A number beyond the 32-bit range stores INT32_MAX or INT32_MIN
 * (octal and hexadecimal: UINT32_MAX's bits) and still returns the position after it. */
TRV_API char* ST_CharInt(const char* text, int32_t* value, int base) TRV_NOEXCEPT;
/* Reads "[+-]digits[.digits]" or "[+-].digits"; the position after it, or null. */
TRV_API char* ST_CharFloat(const char* text, double* value) TRV_NOEXCEPT;

/* Writes text as a quoted string with escapes; ST_GetString reads it back. */
TRV_API void ST_PutString(FILE* stream, const char* text) TRV_NOEXCEPT;
/* 1 when a quoted string was read and fitted the buffer, else 0. */
TRV_API int ST_GetString(FILE* stream, char* buffer, int size) TRV_NOEXCEPT;
TRV_API void ST_Initialise(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
