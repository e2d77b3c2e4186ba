/* J7CG: the compilation driver that turns a module read in full (J7P_ReadModule2, mode 0) into a
 * QZM module: constants and non-volatiles planted, each function's code (functions declared
 * inside a function first), VALUE symbols for the public INT constants, debug frames on request,
 * and the module flags. A module with an error is not kept: the writer removes its file. */
#ifndef TREVANE_J7CG_H
#define TREVANE_J7CG_H

#include "trevane/types.h"
#include "trevane/j7i.h"

typedef struct J7E_Expression J7E_Expression;

TRV_BEGIN_DECLS

/* Driver flags (the p-code stream takes them too). */
#define J7CG_LINE_NUMBERS 0x2  /* a LINE instruction before each statement's code */
#define J7CG_PRINT_BLOCKS 0x8  /* list every generated function's block on the module's listing */
#define J7CG_PROGRESS 0x10     /* "-- Code generation" on the standard output */
#define J7CG_DEBUG_FRAMES 0x20 /* debug frames for the statics, functions, records and enumerations */
#define J7CG_RANGE_CHECKS 0x200

/* Module flags the driver sets besides the stream's. */
#define J7CG_FLAG_WARNINGS 0x1
#define J7CG_FLAG_ERRORS 0x2
#define J7CG_FLAG_DEBUG 0x4
#define J7CG_FLAG_TREE 0x40

/* Writes module to file_name: 0; 100 + the writer's status when the file cannot be created;
 * otherwise the status of closing the module. */
TRV_API int J7CG_GenerateQZMCode(J7P_Module* module, int32_t flags, const char* file_name, int tool_id,
                                 const char* tool_version) TRV_NOEXCEPT;
/* Writes the module as C: NAME.h and NAME.c in the current folder, NAME being the file-name part of
 * name without folder or extension ("out/CALC.x" gives CALC.h), which callers make the module's
 * name as other modules' includes and full names refer to it; both files start with a comment
 * naming the tool (TID_ToolName) and its version. 0; 1 when a file cannot be written; 3 when the
 * text holds an error comment (a construct with no C form). */
TRV_API int J7CG_GenerateCCode(J7P_Module* module, int32_t flags, const char* name, int tool_id,
                               const char* tool_version) TRV_NOEXCEPT;
/* Writes the module as Java: the file name, with ".java" added when its file-name part has no
 * extension ("out/CALC" gives out/CALC.java, "CALC.jv" stays CALC.jv), holding the class named by
 * the file-name part without folder or extension (CALC), which extends Diagnostic; the file starts
 * with the comment naming the tool (TID_ToolName) and its version. 0; 2 when the file cannot be
 * written or name has no file name; 3 when the text holds an error comment. */
TRV_API int J7CG_GenerateJavaCode(J7P_Module* module, int32_t flags, const char* name, int tool_id,
                                  const char* tool_version) TRV_NOEXCEPT;
/* The Java name of a type: "int" for INT and WORD and for enumerations, "boolean" for BOOL,
 * classes of the outside run time for quantities ("Voltage", "ClockTime"), "String", "Data", a
 * pointer's record; other types keep their names. */
TRV_API const char* J7CJ_TypeName(J7I_Domain* data_types, J7I_Identifier* type) TRV_NOEXCEPT;
/* A Java name for name ("_" before a leading digit, its first "." as "_"), to free with ST_Free. */
TRV_API char* J7CJ_IdentifierName(const char* name) TRV_NOEXCEPT;
/* Writes a data term in Java: "null" for no term, else the term's data text (J7E_DataTerm). */
TRV_API void J7CJ_DataTerm(J7C_Stream* stream, J7E_Expression* term) TRV_NOEXCEPT;
/* The module flags of the last module that J7CG_GenerateQZMCode closed (2 set: not kept). */
TRV_API uint32_t J7CG_LastModuleFlags(void) TRV_NOEXCEPT;
/* 0 "Successful", 1 "Can't open the 'C' output file", 2 "Can't open the 'Java' output file", 100
 * and above the module writer's message for status - 100, others the writer's message. */
TRV_API const char* J7CG_Message(int status) TRV_NOEXCEPT;
/* Prepares the reader, lexer, identifiers, types, expressions, statements, streams and the module
 * writer with its debug frames. */
TRV_API void J7CG_Initialise(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
