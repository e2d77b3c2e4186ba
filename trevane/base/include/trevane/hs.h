/* HS: hashed name domains. Each domain maps names (compared byte by byte, case-sensitively) to
 * values; the domain keeps its own copy of every name. Domains are cheap to create and delete. */
#ifndef TREVANE_HS_H
#define TREVANE_HS_H

#include "trevane/types.h"

TRV_BEGIN_DECLS

typedef struct HS_Domain HS_Domain;
/* Called once per name; a zero result stops HS_AllNames. */
typedef int (*HS_NameCallback)(void* context, const char* name, TRV_Value value);

/* Prepares the shared table (idempotent); HS_NewDomain does it when needed. */
TRV_API void HS_Initialise(void) TRV_NOEXCEPT;
TRV_API HS_Domain* HS_NewDomain(void) TRV_NOEXCEPT;
/* A domain with a table of its own, starting with bucket_count buckets (rounded up to a power of
 * two). HS_CleanUp leaves it alone. */
TRV_API HS_Domain* HS_NewHashTable(int bucket_count) TRV_NOEXCEPT;
/* The domain's copy of name when it was added; null when the domain has it already (its value
 * stays as it was). */
TRV_API const char* HS_NewName(HS_Domain* domain, const char* name, TRV_Value value) TRV_NOEXCEPT;
/* 1 and *value set when the domain has name; 0 and *value untouched otherwise. */
TRV_API int HS_FindName(HS_Domain* domain, const char* name, TRV_Value* value) TRV_NOEXCEPT;
/* 1 when name was removed, 0 when the domain did not have it. */
TRV_API int HS_DelName(HS_Domain* domain, const char* name) TRV_NOEXCEPT;
/* Calls callback for every name, newest first, while it returns non-zero; returns the last
 * result, or 1 for an empty domain. The callback must not change the domain. */
TRV_API int HS_AllNames(HS_Domain* domain, HS_NameCallback callback, void* context) TRV_NOEXCEPT;
TRV_API int HS_DomainSize(const HS_Domain* domain) TRV_NOEXCEPT;
/* Removes every name of the domain (the values are not released) and frees the domain. */
TRV_API void HS_DelDomain(HS_Domain* domain) TRV_NOEXCEPT;
/* Frees the shared table: every domain made by HS_NewDomain loses all its names but stays a
 * valid, empty domain that must still be freed with HS_DelDomain. */
TRV_API void HS_CleanUp(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
