/* J7P: the module being compiled. A module has a name, flags, a domain of its own names and a
 * data-type domain that a top module owns and the modules it uses share. Reading sources into
 * modules is not part of this layer yet. */
#ifndef TREVANE_J7P_H
#define TREVANE_J7P_H

#include <stdio.h>
#include "trevane/types.h"
#include "trevane/j7i.h"

TRV_BEGIN_DECLS

/* Module flags. */
#define J7P_PRINT_SCOPES 0x1
#define J7P_LOCAL_SYMBOLS 0x4
#define J7P_VERBOSE 0x10
#define J7P_PRINT_MESSAGES 0x40
#define J7P_RESTART_LINES 0x80
#define J7P_ECHO 0x100
#define J7P_STRICT 0x400
#define J7P_NO_ERROR_LIMIT 0x800
#define J7P_PRINT_SECTIONS 0x1000
#define J7P_LIST_STATEMENTS 0x2000
#define J7P_POSSIBLE_ASSIGNMENTS 0x4000

/* The listing stream of the compilation. */
TRV_API extern FILE* JEXA7_Output;

/* A module named name (upper-cased, cut to 31 characters) with its domain and scope "GLOBALS".
 * Without a main module it is its own main module and gets its own data-type domain; with one it
 * shares the main module's. */
TRV_API J7P_Module* J7P_NewModule(const char* name, J7P_Module* main_module) TRV_NOEXCEPT;
/* Frees the module, its domain and scopes, and the data-type domain when it owns it. */
TRV_API void J7P_DelModule(J7P_Module* module) TRV_NOEXCEPT;
TRV_API const char* J7P_ModuleName(const J7P_Module* module) TRV_NOEXCEPT;
TRV_API int32_t J7P_ModuleFlags(const J7P_Module* module) TRV_NOEXCEPT;
TRV_API void J7P_SetModuleFlags(J7P_Module* module, int32_t flags) TRV_NOEXCEPT;
TRV_API J7I_Domain* J7P_ModuleDomain(const J7P_Module* module) TRV_NOEXCEPT;
/* Null for no module. */
TRV_API J7I_Domain* J7P_DataTypeDomain(const J7P_Module* module) TRV_NOEXCEPT;
/* Hands the module a data-type domain that it then owns (an earlier owned one is deleted). */
TRV_API void J7P_SetDataTypeDomain(J7P_Module* module, J7I_Domain* domain) TRV_NOEXCEPT;
/* name in the module's domain, then the main module's: null with "'%s' - Unknown identifier",
 * or with "'%s' - Wrong class of identifier" when class_number is not 0 and differs. */
TRV_API J7I_Identifier* J7P_FindIdentifier(J7P_Module* module, J7T_Statement* statement, const char* name,
                                           int class_number) TRV_NOEXCEPT;
/* 1 when the module reports possible unintended assignments (flag J7P_POSSIBLE_ASSIGNMENTS). */
TRV_API int J7P_GetPossUnintendAssignInfo(const J7P_Module* module) TRV_NOEXCEPT;
/* A warning that strict modules always give; otherwise each text once per module, with
 * " - further warnings in this category suppressed" appended. */
TRV_API void J7P_StrictWarning(J7P_Module* module, J7T_Statement* statement, const char* text) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
