/* Types and macros shared by every public header of libtrevane. */
#ifndef TREVANE_TYPES_H
#define TREVANE_TYPES_H

#include <stddef.h>
#include <stdint.h>

/* A value that a name domain or a callback argument carries. It is wide enough for a pointer,
 * because callers keep handles in it; counts, status codes and file fields stay 32-bit. */
typedef intptr_t TRV_Value;

/* Marks a function that libtrevane exports (the library is built with hidden visibility). */
#define TRV_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define TRV_BEGIN_DECLS extern "C" {
#define TRV_END_DECLS }
/* Exports never throw: a failure is a status code, or the end of the process. */
#define TRV_NOEXCEPT noexcept
#else
#define TRV_BEGIN_DECLS
#define TRV_END_DECLS
#define TRV_NOEXCEPT
#endif

#endif
