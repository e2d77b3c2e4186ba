/* J7P: the module being compiled. A module is read from a source file (found along the search path
 * "Jexa7Include"), its lines joined into statements, filtered by #IFDEF and grouped into sections:
 * the HEADER (the public part and what precedes the first private function) and one section per
 * private FUNCTION, TREE or DATA. Its declarations are entered into its domain; the modules it
 * USES are read too and owned by the module that started the compilation (the main module). A
 * module has a data-type domain that a top module owns and the modules it uses share. */
#ifndef TREVANE_J7P_H
#define TREVANE_J7P_H

#include <stdio.h>
#include "trevane/types.h"
#include "trevane/j7i.h"
#include "trevane/j7t.h"

typedef struct EEP_Module EEP_Module;
typedef struct J7S_Block J7S_Block;

TRV_BEGIN_DECLS

/* Module flags. */
/* The largest source file the module reader opens (bytes): a source is text written by hand, and a
   file of gigabytes (sparse or runaway) would otherwise be read line by line for minutes. */
#define J7P_MAX_SOURCE_BYTES (64L << 20)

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

/* Read modes. */
#define J7P_MODE_PARSE 0 /* parse every statement while reading */
#define J7P_MODE_USED 1  /* a used module: the public part only */
#define J7P_MODE_SPLIT 2 /* split into sections; J7P_ParseSection parses them later */

/* Results (J7P_Message gives their texts). */
#define J7P_SUCCESSFUL 0
#define J7P_WARNINGS 1
#define J7P_ERRORS 2
#define J7P_FATAL 3
#define J7P_NO_PRIVATE_FUNCTIONS 4
#define J7P_UNCOMPILED 5
#define J7P_CANNOT_OPEN 6

/* Section kinds (J7P_SectionTypeName gives their names). */
#define J7P_SECTION_HEADER 0
#define J7P_SECTION_FUNCTION 1
#define J7P_SECTION_TREE 2
#define J7P_SECTION_CONNECTOR 3
#define J7P_SECTION_HELPSCREEN 4
#define J7P_SECTION_PICTURE 5
#define J7P_SECTION_SYSCALL 6
#define J7P_SECTION_WAVEFORM 7
#define J7P_SECTION_COMPONENT 8
#define J7P_SECTION_CONVERTER 9
#define J7P_SECTION_UNKNOWN 10 /* a DATA section of a type that is not a section type */

/* Limits. */
#define J7P_MAX_IFDEF_DEPTH 10
#define J7P_MAX_CONDITIONALS 10
#define J7P_MAX_ERRORS 50     /* errors in a section before it is abandoned */
#define J7P_MAX_USES_DEPTH 64 /* modules read inside one another through USES */

typedef struct J7P_Section J7P_Section;

/* reader(file name, out module, context, main module): 0 when it supplied *module itself. */
typedef int (*J7P_Reader)(const char* file_name, J7P_Module** module, void* context, J7P_Module* main_module);
/* checker(used module name, context, private flag of the main module): non-zero for a mismatch
 * between run-time and non-run-time data. */
typedef int (*J7P_UsesChecker)(const char* module_name, void* context, int private_flag);
typedef void (*J7P_StatementCallback)(void* context, J7T_Statement* statement);
typedef void (*J7P_SectionCallback)(void* context, const char* name, J7P_Section* section, int kind);
typedef void (*J7P_UsesCallback)(void* context, const char* name, J7P_Module* module);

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
/* name in the module's domain, then the main module's (a dotted name first whole, then split at
 * its first "."), then in the main module's used modules (newest first, stopping at one that
 * carries the pragma "NOTAG"; else the one used first counts): null with "'%s' - Unknown
 * identifier", or with "'%s' - Wrong class of identifier" when class_number is not 0 and differs. */
TRV_API J7I_Identifier* J7P_FindIdentifier(J7P_Module* module, J7T_Statement* statement, const char* name,
                                           int class_number) TRV_NOEXCEPT;
/* 1 when the module reports possible unintended assignments (flag J7P_POSSIBLE_ASSIGNMENTS). */
TRV_API int J7P_GetPossUnintendAssignInfo(const J7P_Module* module) TRV_NOEXCEPT;
/* A warning that strict modules always give; otherwise each text once per module, with
 * " - further warnings in this category suppressed" appended. */
TRV_API void J7P_StrictWarning(J7P_Module* module, J7T_Statement* statement, const char* text) TRV_NOEXCEPT;

/* Reading. J7P_ReadModule2 finds file_name (as given, then through "Jexa7Include", then both with
 * ".j7"), reads it in mode and gives the module in *module for results 0 to 2 (none for 3, which
 * a missing file gives without a message). statement (may be null) takes the fatal errors of the
 * look-up; conditional is the conditional text ("X=A,B"). */
TRV_API int J7P_ReadModule2(J7T_Statement* statement, const char* file_name, J7P_Module** module, FILE* listing,
                            int32_t flags, int mode, J7P_Module* main_module, const char* conditional) TRV_NOEXCEPT;
TRV_API int J7P_ReadModule(J7T_Statement* statement, const char* file_name, J7P_Module** module, FILE* listing,
                           int32_t flags, int mode, J7P_Module* main_module) TRV_NOEXCEPT;
/* The next statement of a source file: physical lines of at most 511 characters (a longer line is
 * cut, its rest dropped and *too_long set), trailing blanks removed, joined at a trailing "\" (which
 * becomes a newline). *line counts the physical lines read so far; the statement carries
 * file_name and the number of its first line (as both its source line and its line number). Null
 * at the end of the file. */
TRV_API J7T_Statement* J7P_ReadSourceStatement(FILE* file, const char* file_name, int32_t* line,
                                               int* too_long) TRV_NOEXCEPT;
/* Parses a section of a module read in mode 2; returns its level (0 to 3). */
TRV_API int J7P_ParseSection(J7P_Module* module, J7P_Section* section) TRV_NOEXCEPT;
/* "X=A,B": the names after the first "=" (upper-cased, at most 10, each cut to 31 characters). */
TRV_API void J7P_SetConditional(J7P_Module* module, const char* text) TRV_NOEXCEPT;
TRV_API void J7P_SetExternalJ7Reader(void* context, J7P_Reader reader) TRV_NOEXCEPT;
TRV_API void J7P_SetExternalDTypeUsesChecker(void* context, J7P_UsesChecker checker) TRV_NOEXCEPT;
/* The result's text; "J7P_Message : Number = %d\n" for other numbers (a static buffer). */
TRV_API const char* J7P_Message(int result) TRV_NOEXCEPT;

/* Sections. */
TRV_API J7P_Section* J7P_NewSection(int kind, const char* name) TRV_NOEXCEPT;
/* Frees the section and its statements; with a module, also deletes the function it names. */
TRV_API void J7P_DelSection(J7P_Module* module, J7P_Section* section) TRV_NOEXCEPT;
TRV_API void J7P_DelSectionIdentifier(J7P_Module* module, J7P_Section* section) TRV_NOEXCEPT;
TRV_API void J7P_LinkSection(J7P_Module* module, J7P_Section* section) TRV_NOEXCEPT;
/* Empties the module's list of sections without freeing them. */
TRV_API void J7P_DelSectionLink(J7P_Module* module) TRV_NOEXCEPT;
/* Appends; the section then owns the statement. */
TRV_API void J7P_AddStatement(J7P_Section* section, J7T_Statement* statement) TRV_NOEXCEPT;
TRV_API void J7P_AllStatements(J7P_Section* section, J7P_StatementCallback function, void* context) TRV_NOEXCEPT;
TRV_API void J7P_AllSections(J7P_Module* module, J7P_SectionCallback function, void* context) TRV_NOEXCEPT;
/* The last section of exactly that name, or null. */
TRV_API J7P_Section* J7P_FindSection(J7P_Module* module, const char* name) TRV_NOEXCEPT;
TRV_API const char* J7P_SectionName(const J7P_Section* section) TRV_NOEXCEPT;
TRV_API int J7P_SectionType(const J7P_Section* section) TRV_NOEXCEPT;
TRV_API int J7P_SectionState(const J7P_Section* section) TRV_NOEXCEPT;
/* "HEADER" ... "CONVERTER"; "<Unknown section type>" for other numbers. */
TRV_API const char* J7P_SectionTypeName(int kind) TRV_NOEXCEPT;
/* The identifier named like the section in the module domain, or null. */
TRV_API J7I_Identifier* J7P_GetSectionIdentifier(J7P_Module* module, J7P_Section* section) TRV_NOEXCEPT;
/* That function's block, or null. */
TRV_API J7S_Block* J7P_SectionBlock(J7P_Module* module, J7P_Section* section) TRV_NOEXCEPT;
/* Push and pop that function's scope on the module domain. */
TRV_API void J7P_PushScope(J7P_Module* module, J7P_Section* section) TRV_NOEXCEPT;
TRV_API void J7P_PopScope(J7P_Module* module, J7P_Section* section) TRV_NOEXCEPT;
/* Line number of the first and last statement; 0 for an empty section. */
TRV_API int32_t J7P_FirstStatementLineNumber(const J7P_Section* section) TRV_NOEXCEPT;
TRV_API int32_t J7P_LastStatementLineNumber(const J7P_Section* section) TRV_NOEXCEPT;
/* Text of the statement of the current section that starts on that source line, else "". */
TRV_API const char* J7P_GetSourceFromLineNumber(J7P_Module* module, int32_t source_line) TRV_NOEXCEPT;

/* Listings: "\n%*sSECTION %s (Type=%s)\n", and under flag J7P_LIST_STATEMENTS each statement as
 * "%*s%4d %s\n" (indent, line number, text). */
TRV_API void J7P_PrintOneSection(FILE* stream, J7P_Module* module, J7P_Section* section, int indent) TRV_NOEXCEPT;
TRV_API void J7P_PrintSections(FILE* stream, J7P_Module* module) TRV_NOEXCEPT;

/* More of the module. */
TRV_API void J7P_SetModuleName(J7P_Module* module, const char* name) TRV_NOEXCEPT;
/* Base name and extension of the source. */
TRV_API const char* J7P_ModuleSourceFile(const J7P_Module* module) TRV_NOEXCEPT;
/* J7T_MODULE or J7T_BODY. */
TRV_API int J7P_ModuleSourceType(const J7P_Module* module) TRV_NOEXCEPT;
TRV_API J7I_Scope* J7P_ModuleGlobals(const J7P_Module* module) TRV_NOEXCEPT;
/* Null until PRIVATE. */
TRV_API J7I_Scope* J7P_ModuleStatics(const J7P_Module* module) TRV_NOEXCEPT;
/* The main module's system-call table. */
TRV_API EEP_Module* J7P_SyscallData(const J7P_Module* module) TRV_NOEXCEPT;
/* Also sets JEXA7_Output. */
TRV_API void J7P_SetModuleOut(J7P_Module* module, FILE* stream) TRV_NOEXCEPT;
TRV_API FILE* J7P_ModuleOut(const J7P_Module* module) TRV_NOEXCEPT;
/* Every module this one named in USES, by name. */
TRV_API void J7P_AllUsesModules(J7P_Module* module, J7P_UsesCallback function, void* context) TRV_NOEXCEPT;

/* Prepares the lexer, identifiers, expressions, blocks and the section types, and clears the
 * outside reader and checker (once until J7P_CleanUp). */
TRV_API void J7P_Initialise(void) TRV_NOEXCEPT;
TRV_API void J7P_CleanUp(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
