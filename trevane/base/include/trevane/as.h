/* AS: ordered named-value domains, walked in ascending byte order of the names. */
#ifndef TREVANE_AS_H
#define TREVANE_AS_H

#include "trevane/types.h"

TRV_BEGIN_DECLS

typedef struct AS_Domain AS_Domain;
/* Called once per name; the result is ignored. */
typedef int (*AS_NameCallback)(void* context, const char* name, TRV_Value value);
typedef void (*AS_ReleaseFunction)(TRV_Value value);

TRV_API void AS_Initialise(void) TRV_NOEXCEPT;
TRV_API AS_Domain* AS_NewDomain(void) TRV_NOEXCEPT;
/* The domain's copy of name when added; null when the name exists already. */
TRV_API const char* AS_NewName(AS_Domain* domain, const char* name, TRV_Value value) TRV_NOEXCEPT;
TRV_API int AS_FindName(AS_Domain* domain, const char* name, TRV_Value* value) TRV_NOEXCEPT;
TRV_API int AS_DelName(AS_Domain* domain, const char* name) TRV_NOEXCEPT;
/* Calls callback for every name in ascending byte order. The callback must not change the domain. */
TRV_API void AS_AllNames(AS_Domain* domain, AS_NameCallback callback, void* context) TRV_NOEXCEPT;
TRV_API int AS_DomainSize(const AS_Domain* domain) TRV_NOEXCEPT;
/* Calls release for every value when release is not null (greater names first), then frees the
 * domain and its names. */
TRV_API void AS_DelDomain(AS_Domain* domain, AS_ReleaseFunction release) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
