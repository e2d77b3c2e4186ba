/* CLI: the console command interpreter. A program builds a tree of commands with typed parameters
 * and "/"-qualifiers, then runs one command given as program arguments (CLI_ParseCommandLine) or
 * reads command lines from the console and from command files (CLI_DoCommands), with
 * abbreviations, prompting for missing values, built-in help ("?", "/help") and ^C reporting. All
 * output goes to standard output.
 *
 * Lines are read whole and may end in "\n" or "\r\n"; a line longer than CLI_MAX_LINE characters
 * is refused with a message and never runs in parts. Values never overflow their buffers: a value
 * longer than its parameter allows is refused with "Field is too long" or "String is too long".
 *
 * The tree lives as long as the program. The interpreter is not reentrant: one command loop at a
 * time, on one thread. */
#ifndef TREVANE_CLI_H
#define TREVANE_CLI_H

#include "trevane/types.h"

TRV_BEGIN_DECLS

typedef struct CLI_Command CLI_Command;
typedef struct CLI_QualifierDef CLI_QualifierDef;
typedef struct CLI_ParameterDef CLI_ParameterDef;
typedef struct CLI_ChoiceDef CLI_ChoiceDef;

/* Modes of parameters and qualifiers. Mandatory and prompting values are asked for when missing. */
#define CLI_OPTIONAL 0
#define CLI_MANDATORY 1
#define CLI_PROMPTING 2

/* Parameter kinds. */
#define CLI_KIND_CHARACTER 0
#define CLI_KIND_INTEGER 1
#define CLI_KIND_CHOICE 2
#define CLI_KIND_LIST 3

/* The longest line (and prompted answer) accepted. */
#define CLI_MAX_LINE 4095
/* Names of commands, qualifiers, parameters and choices keep at most this many characters. */
#define CLI_NAME_MAX 31

/* A command's action, called with the argument given to CLI_Node. */
typedef void (*CLI_Action)(TRV_Value argument);
/* Called by CLI_AllListParameterValues once per item; item is valid until the next call. */
typedef void (*CLI_ListCallback)(void* context, const char* item);

/* Building the tree. help may be null ("<No Help>"). */
/* A command, appended to parent's subcommands when parent is not null (the root has none). A
 * command with an action can be run; one without only groups subcommands. */
TRV_API CLI_Command* CLI_Node(CLI_Command* parent, const char* name, CLI_Action action, TRV_Value argument,
                              const char* help) TRV_NOEXCEPT;
/* A qualifier of command. Given qualifiers whose exclusion masks share a bit cannot be combined. */
TRV_API CLI_QualifierDef* CLI_Qualifier(CLI_Command* command, const char* name, int mode, uint32_t exclusion_mask,
                                        const char* help) TRV_NOEXCEPT;
/* Parameters. owner is a CLI_Command (the parameter is appended to its parameters) or a
 * CLI_QualifierDef (the parameter becomes the qualifier's value). */
TRV_API CLI_ParameterDef* CLI_CharParameter(void* owner, const char* name, int mode, int minimum_length,
                                            int buffer_size, const char* help) TRV_NOEXCEPT;
TRV_API CLI_ParameterDef* CLI_IntParameter(void* owner, const char* name, int mode, int32_t minimum, int32_t maximum,
                                           const char* help) TRV_NOEXCEPT;
TRV_API CLI_ParameterDef* CLI_ChoiceParameter(void* owner, const char* name, int mode, const char* help) TRV_NOEXCEPT;
TRV_API CLI_ChoiceDef* CLI_Choice(CLI_ParameterDef* parameter, const char* name, TRV_Value value,
                                  const char* help) TRV_NOEXCEPT;
/* A list parameter: items separated by spaces and separator. */
TRV_API CLI_ParameterDef* CLI_ListParameter(void* owner, const char* name, int mode, int minimum_length, int separator,
                                            const char* help) TRV_NOEXCEPT;

/* Running. */
/* Parses the program arguments (after the program name) against root, whose parameters and
 * qualifiers are the program's options; text left over becomes the one command that
 * CLI_DoCommands then runs. 1 on success (and for a null root), 0 when parsing failed. */
TRV_API int CLI_ParseCommandLine(int argc, const char* const* argv, CLI_Command* root) TRV_NOEXCEPT;
/* Reads and runs commands until input ends or CLI_Exit is called; returns 0. */
TRV_API int CLI_DoCommands(const char* prompt, CLI_Command* root) TRV_NOEXCEPT;
/* Pushes the command file name (or name + ".com") as the next source of lines: 1 when it opened,
 * else 0. Unless quiet, says which file is read. */
TRV_API int CLI_DoCommandFile(const char* name, int quiet) TRV_NOEXCEPT;
/* CLI_DoCommands returns after the running command. */
TRV_API void CLI_Exit(void) TRV_NOEXCEPT;
/* Prints the help of command and its subcommands. */
TRV_API void CLI_Help(CLI_Command* command) TRV_NOEXCEPT;
TRV_API void CLI_Initialise(void) TRV_NOEXCEPT;

/* Inside an action. */
/* Takes the next parameter of the running command: 0 when its value is empty (*value untouched);
 * else 1 and *value receives the text (a const char* owned by the interpreter, valid until the
 * next command is parsed) for character and list parameters, the number for integer parameters,
 * or the chosen choice's value. Asking for more parameters than the command has ends the
 * process through SM_Exception. */
TRV_API int CLI_GetParameter(TRV_Value* value) TRV_NOEXCEPT;
/* Takes the next parameter like CLI_GetParameter and calls callback for each item of its text;
 * returns 0. */
TRV_API int CLI_AllListParameterValues(CLI_ListCallback callback, void* context) TRV_NOEXCEPT;
/* The running command; the next CLI_GetParameter takes its first parameter again. */
TRV_API CLI_Command* CLI_ResetCommand(void) TRV_NOEXCEPT;
/* 1 when the running command has a qualifier of exactly that name and it was given; then, when
 * the qualifier has a value and value is not null, *value receives it as CLI_GetParameter gives
 * it. 0 otherwise. */
TRV_API int CLI_GetQualifier(const char* name, TRV_Value* value) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
