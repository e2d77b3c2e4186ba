/* J7I: identifiers, scopes and domains of the Jexa7 compiler. Every declared name is an
 * identifier owned by one scope; scopes stack up in a domain, which also keeps the domains and
 * scopes it uses. A class descriptor (a static record per kind of identifier) says what an
 * identifier is and how code is made for it. Nothing here is thread-safe. */
#ifndef TREVANE_J7I_H
#define TREVANE_J7I_H

#include <stdio.h>
#include "trevane/types.h"
#include "trevane/j7t.h"

TRV_BEGIN_DECLS

typedef struct J7I_Identifier J7I_Identifier;
typedef struct J7I_Scope J7I_Scope;
typedef struct J7I_Domain J7I_Domain;
typedef struct J7C_Stream J7C_Stream; /* a code stream (code emission) */
typedef struct J7P_Module J7P_Module; /* a module being compiled */

/* Identifier classes: the low four bits of an identifier's flags. */
enum J7I_ClassNumber {
    J7I_NAME = 0,
    J7I_CONSTANT = 1,
    J7I_TYPE = 2,
    J7I_VARIABLE = 3,
    J7I_FUNCTION = 4,
    J7I_ENUM_VALUE = 5,
    J7I_BUILT_IN_FUNCTION = 6,
    J7I_NODE = 7,
    J7I_FIELD = 8,
    J7I_NON_VOLATILE = 9,
    J7I_ARGUMENT = 10
};
#define J7I_CLASS_COUNT 11
#define J7I_CLASS_MASK 0x0F
#define J7I_ASSIGNABLE 0x10  /* may be assigned to */
#define J7I_DIMENSIONED 0x20 /* has a dimension (an array, or an array type) */

/* Scope access types. */
#define J7I_LOCAL 0
#define J7I_GLOBAL 1
#define J7I_NON_LOCAL 2 /* J7I_ScopeAccessType only: an enclosing function's frame */

/* Dimension of an identifier whose kind reports none. */
#define J7I_NO_DIMENSION (-2)

/* A kind of identifier. Any hook may be null (see J7I_IdentifierFlags and the push calls). */
typedef struct J7I_Class {
    const char* name; /* printed in listings */
    size_t size;      /* bytes of the kind's own fields, zero-filled at creation */
    int flags;        /* class number and fixed flag bits */
    void (*deleteHook)(J7I_Identifier* identifier);
    void (*printHook)(FILE* stream, J7I_Identifier* identifier);
    /* 1 and *value set when element index has a compile-time value. */
    int (*constantValueHook)(J7I_Identifier* identifier, int index, TRV_Value* value, J7P_Module* module);
    int (*pushValueHook)(J7C_Stream* stream, J7I_Identifier* identifier, int index);
    int (*pushAddressHook)(J7C_Stream* stream, J7I_Identifier* identifier, int index);
    int (*pushDimensionHook)(J7C_Stream* stream, J7I_Identifier* identifier);
    /* -1 scalar, 0 open array, else the element count; *index_type (when asked) the indexing
     * enumeration or null. */
    int (*dimensionHook)(J7I_Identifier* identifier, J7I_Identifier** index_type);
    int (*flagsHook)(J7I_Identifier* identifier);
} J7I_Class;

typedef int (*J7I_IdentifierCallback)(void* context, J7I_Identifier* identifier);
typedef int (*J7I_ScopeCallback)(void* context, const char* name, J7I_Scope* scope);
typedef int (*J7I_PragmaCallback)(void* context, const char* name, const char* value);

/* Declares name in the domain's current scope: null after "'%s' already declared" or a lost
 * scope stack. A name found outside this scope is hidden with the information "Previous
 * declaration of '%s' hidden", unless data_types is given and the name is a type based on DATA,
 * which is deleted silently. descriptor null means a plain name. */
TRV_API J7I_Identifier* J7I_NewIdentifier(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement,
                                          const char* name, J7I_Identifier* type,
                                          const J7I_Class* descriptor) TRV_NOEXCEPT;
/* Declares directly in scope; null after "'%s' already declared in scope '%s'". An empty name is
 * allowed and never found. */
TRV_API J7I_Identifier* J7I_NewScopeIdentifier(J7I_Scope* scope, J7T_Statement* statement, const char* name,
                                               J7I_Identifier* type, const J7I_Class* descriptor) TRV_NOEXCEPT;
/* 1 when deleted; 0 when its scope does not hold it (nothing is freed). */
TRV_API int J7I_DelIdentifier(J7I_Identifier* identifier) TRV_NOEXCEPT;
/* Looks name up (its first 31 characters): a plain name in the domain's scopes from the current
 * one outwards, then as a type in data_types (when given) and the language domain; "A.B" finds B
 * in the used domain A, else the used scope A, else the domain itself when it is named A. */
TRV_API J7I_Identifier* J7I_FindIdentifier(J7I_Domain* data_types, J7I_Domain* domain, const char* name) TRV_NOEXCEPT;
TRV_API J7I_Identifier* J7I_FindDomainIdentifier(J7I_Domain* domain, const char* name) TRV_NOEXCEPT;
TRV_API J7I_Identifier* J7I_FindScopeIdentifier(J7I_Scope* scope, const char* name) TRV_NOEXCEPT;
/* 1 when the identifier has exactly that class and that type. */
TRV_API int J7I_CheckIdentifier(J7I_Identifier* identifier, int class_number, J7I_Identifier* type) TRV_NOEXCEPT;

/* "<NULL IDENTIFIER>" for a null identifier. */
TRV_API const char* J7I_IdentifierName(const J7I_Identifier* identifier) TRV_NOEXCEPT;
TRV_API J7I_Identifier* J7I_IdentifierType(const J7I_Identifier* identifier) TRV_NOEXCEPT;
TRV_API J7I_Domain* J7I_IdentifierDomain(const J7I_Identifier* identifier) TRV_NOEXCEPT;
TRV_API J7I_Scope* J7I_IdentifierScope(const J7I_Identifier* identifier) TRV_NOEXCEPT;
TRV_API J7T_Statement* J7I_IdentifierStatement(const J7I_Identifier* identifier) TRV_NOEXCEPT;
TRV_API void J7I_SetIdentifierStatement(J7I_Identifier* identifier, J7T_Statement* statement) TRV_NOEXCEPT;
TRV_API void* J7I_IdentifierPSect(const J7I_Identifier* identifier) TRV_NOEXCEPT;
TRV_API void J7I_SetPSect(J7I_Identifier* identifier, void* psect) TRV_NOEXCEPT;
TRV_API int J7I_IdentifierFlags(J7I_Identifier* identifier) TRV_NOEXCEPT;
TRV_API int J7I_IdentifierClass(J7I_Identifier* identifier) TRV_NOEXCEPT;
/* "NAME", "CONSTANT", ... "ARGUMENT"; "" for other numbers. */
TRV_API const char* J7I_ClassName(int class_number) TRV_NOEXCEPT;
/* The kind's dimension, or J7I_NO_DIMENSION; *index_type (when asked) set to null first. */
TRV_API int J7I_IdentifierDimension(J7I_Identifier* identifier, J7I_Identifier** index_type) TRV_NOEXCEPT;
/* "DOMAIN.name", or the bare name when the domain has no name or the identifier has a "NOTAG"
 * pragma. The text is the caller's, uncut: free it with ST_Free. Null for a null identifier. */
TRV_API char* J7I_FullName(const J7I_Identifier* identifier) TRV_NOEXCEPT;
/* Run the kind's hook: 1 when it ran; 0 when the kind has none (the stream then reports "Failed
 * to push value", "... address" or "... a dimension" and the identifier's listing line goes to
 * the standard error stream). */
TRV_API int J7I_PushValue(J7C_Stream* stream, J7I_Identifier* identifier, int index) TRV_NOEXCEPT;
TRV_API int J7I_PushAddress(J7C_Stream* stream, J7I_Identifier* identifier, int index) TRV_NOEXCEPT;
TRV_API int J7I_PushDimension(J7C_Stream* stream, J7I_Identifier* identifier) TRV_NOEXCEPT;
/* A load of a value of type from the address on the stack: through a pointer for types based on
 * STRING, DATA, CODE and POINTER, else by address. */
TRV_API void J7I_LoadValue(J7C_Stream* stream, J7I_Identifier* type) TRV_NOEXCEPT;

/* Listings: "%-8s %-18s %-12s %s" (class, kind, type or "<NO TYPE>", name) after indent blanks,
 * " {%s=%s}" per pragma, then the kind's details or "\n". */
TRV_API void J7I_PrintIdentifier(FILE* stream, J7I_Identifier* identifier, int indent) TRV_NOEXCEPT;
/* "\nSCOPE %s\n\n" and every identifier. */
TRV_API void J7I_PrintScope(FILE* stream, J7I_Scope* scope, int indent) TRV_NOEXCEPT;
/* "DOMAIN %s\n\n", its scopes from the top, "USED SCOPES :\n\n", then each used domain the same
 * way (each domain once). */
TRV_API void J7I_PrintDomain(FILE* stream, J7I_Domain* domain, int indent) TRV_NOEXCEPT;

/* Pragmas: names are stored upper-cased and cut to 31 characters; values are copied. */
TRV_API void J7I_Pragma(J7I_Identifier* identifier, const char* name, const char* value) TRV_NOEXCEPT;
/* The newest pragma named exactly name (callers pass upper case), or null. */
TRV_API const char* J7I_FindPragma(const J7I_Identifier* identifier, const char* name) TRV_NOEXCEPT;
/* Newest first, until the callback returns 0. */
TRV_API void J7I_AllPragmas(J7I_Identifier* identifier, J7I_PragmaCallback callback, void* context) TRV_NOEXCEPT;

/* Domains and scopes. Names are cut to 31 characters. */
TRV_API J7I_Domain* J7I_NewDomain(const char* name) TRV_NOEXCEPT;
/* Frees the domain and its tables, not its scopes. */
TRV_API void J7I_DelDomain(J7I_Domain* domain) TRV_NOEXCEPT;
TRV_API const char* J7I_DomainName(const J7I_Domain* domain) TRV_NOEXCEPT;
TRV_API J7I_Scope* J7I_NewScope(J7I_Domain* domain, const char* name, int access_type) TRV_NOEXCEPT;
/* Deletes the scope's identifiers and the scope; it leaves its domain's stack and used scopes. */
TRV_API void J7I_DelScope(J7I_Scope* scope) TRV_NOEXCEPT;
/* The first push links the scope on top of the domain's stack; each push counts. */
TRV_API void J7I_PushScope(J7I_Domain* domain, J7I_Scope* scope) TRV_NOEXCEPT;
/* 0 for an empty stack; else counts the top scope down, unlinking it at 0, and returns 1. */
TRV_API int J7I_PopScope(J7I_Domain* domain) TRV_NOEXCEPT;
/* The current scope; with an empty stack the fatal error "Lost global scope??" and null. */
TRV_API J7I_Scope* J7I_GetScope(J7I_Domain* domain, J7T_Statement* statement) TRV_NOEXCEPT;
TRV_API int J7I_ScopeType(const J7I_Scope* scope) TRV_NOEXCEPT;
/* The access type when not local; else J7I_LOCAL for the domain's current scope and
 * J7I_NON_LOCAL for another. */
TRV_API int J7I_ScopeAccessType(const J7I_Scope* scope) TRV_NOEXCEPT;
/* Room for count (at least one) elements of type, a type larger than one byte starting at an
 * even offset: the offset, or -1 for a type of size 0 or a scope that would pass 2^31 bytes. */
TRV_API int32_t J7I_ScopeAllocate(J7I_Scope* scope, J7I_Identifier* type, int32_t count) TRV_NOEXCEPT;
/* The allocated size rounded up to even. */
TRV_API int32_t J7I_ScopeSize(const J7I_Scope* scope) TRV_NOEXCEPT;
TRV_API J7I_Identifier* J7I_GetScopeIdentifier(const J7I_Scope* scope) TRV_NOEXCEPT;
TRV_API void J7I_SetScopeIdentifier(J7I_Scope* scope, J7I_Identifier* identifier) TRV_NOEXCEPT;
/* Every named identifier of the scope, until the callback returns 0; the callback must not
 * change the scope. */
TRV_API void J7I_AllIdentifiers(J7I_Scope* scope, J7I_IdentifierCallback callback, void* context) TRV_NOEXCEPT;
TRV_API void J7I_AllUseScopes(J7I_Domain* domain, J7I_ScopeCallback callback, void* context) TRV_NOEXCEPT;
TRV_API void J7I_UseDomain(J7I_Domain* domain, const char* name, J7I_Domain* used) TRV_NOEXCEPT;
TRV_API void J7I_DelUseDomain(J7I_Domain* domain, const char* name) TRV_NOEXCEPT;
TRV_API int J7I_IsUsedDomain(J7I_Domain* domain, const char* name) TRV_NOEXCEPT;
TRV_API J7I_Domain* J7I_FindUsedDomain(J7I_Domain* domain, const char* name) TRV_NOEXCEPT;
TRV_API void J7I_UseScope(J7I_Domain* domain, const char* name, J7I_Scope* scope) TRV_NOEXCEPT;

/* Prepares the lexer, the types and the name tables (once). */
TRV_API void J7I_Initialise(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
