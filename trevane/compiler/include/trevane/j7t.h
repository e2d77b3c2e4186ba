/* J7T: the Jexa7 compiler's statements, tokens and messages. A statement is one logical source
 * line (physical lines joined at a trailing "\", kept apart by newline characters in its text);
 * the lexer cuts it into tokens, and messages raised against it stay with it until it is reset or
 * deleted. Message counters are process-wide; nothing here is thread-safe. */
#ifndef TREVANE_J7T_H
#define TREVANE_J7T_H

#include <stdio.h>
#include "trevane/types.h"

TRV_BEGIN_DECLS

typedef struct J7T_Statement J7T_Statement;

/* Token numbers. Keep in step with the name table in j7t_tokens.cpp (checked there). */
enum J7T_Token {
    J7T_MODULE = 0,
    J7T_CONST,
    J7T_ENUM,
    J7T_VAR,
    J7T_FUNCTION,
    J7T_TREE,
    J7T_SYSCALL,
    J7T_PRIVATE,
    J7T_USES,
    J7T_BEGIN,
    J7T_END,
    J7T_NODE,
    J7T_SUBTREE,
    J7T_ENTRY,
    J7T_DATA,
    J7T_TYPEDEF,
    J7T_IF,
    J7T_ELSEIF,
    J7T_ELSE,
    J7T_SWITCH,
    J7T_CASE,
    J7T_DEFAULT,
    J7T_FOR,
    J7T_FROM,
    J7T_TO,
    J7T_BY,
    J7T_WHILE,
    J7T_RETURN,
    J7T_LEAF,
    J7T_ASSIGN = 29,   /* = */
    J7T_PLUS,          /* + */
    J7T_MINUS,         /* - */
    J7T_TIMES,         /* * */
    J7T_DIVIDE,        /* / */
    J7T_MOD,           /* MOD */
    J7T_TILDE,         /* ~ */
    J7T_AMPERSAND,     /* & */
    J7T_BAR,           /* | */
    J7T_CARET,         /* ^ */
    J7T_EQUAL,         /* == */
    J7T_NOT_EQUAL,     /* != */
    J7T_LESS,          /* < */
    J7T_LESS_EQUAL,    /* <= */
    J7T_GREATER,       /* > */
    J7T_GREATER_EQUAL, /* >= */
    J7T_SHIFT_LEFT,    /* << */
    J7T_SHIFT_RIGHT,   /* >> */
    J7T_AND,
    J7T_OR,
    J7T_NOT,
    J7T_LPAREN,    /* ( */
    J7T_RPAREN,    /* ) */
    J7T_LBRACKET,  /* [ */
    J7T_RBRACKET,  /* ] */
    J7T_COMMA,     /* , */
    J7T_SEMICOLON, /* ; (never produced: ";" starts a comment) */
    J7T_NULL,
    J7T_BREAK,
    J7T_PRAGMA,
    J7T_GOTO,
    J7T_ASSERT,
    J7T_WHEN,
    J7T_RAISE,
    J7T_END_EXCEPTION,
    J7T_RANGE, /* .. */
    J7T_BODY,
    J7T_RECORD,
    J7T_COLON, /* : */
    J7T_ARROW, /* -> */
    J7T_NONVOLATILE,
    J7T_FORWARD,
    J7T_IFDEF,
    J7T_ENDIF,
    J7T_HASH, /* # */
    J7T_IDENTIFIER = 74,
    J7T_NUMBER = 75,
    J7T_STRING_LITERAL = 76,
    J7T_DATA_LITERAL = 77,
    J7T_END_OF_LINE = 78,
    J7T_STRANGE_SEPARATOR = 79,
    J7T_NO_TOKEN = 80,
    J7T_LINK = 81 /* never produced by the lexer */
};
#define J7T_TOKEN_COUNT 82
#define J7T_KEYWORD_COUNT 74 /* tokens 0-73 have names that the lexer finds */

/* Fixed lengths of the language. */
#define J7T_NAME_LENGTH 31  /* identifiers, units, data identifiers */
#define J7T_TEXT_LENGTH 127 /* token text handed out */
#define J7T_TEXT_SIZE (J7T_TEXT_LENGTH + 1)
#define J7T_LINE_LENGTH 511 /* one physical line */

/* Severities (J7T_SeverityName gives their printed names). */
enum J7T_Severity { J7T_OK = 0, J7T_INFORMATION = 1, J7T_WARNING = 2, J7T_ERROR = 3, J7T_FATAL = 4 };

/* Called for every message raised (statement null for a message without one). */
typedef void (*J7T_MessageHandler)(J7T_Statement* statement, int severity, const char* text);
/* Called by J7T_SplitStatement once per physical line; its last result is returned. */
typedef int (*J7T_LineCallback)(void* context, const char* line);
/* Called by J7T_AllMessages once per message, oldest first. */
typedef void (*J7T_MessageCallback)(void* context, J7T_Statement* statement, int severity, const char* text);

/* Statements. text and module_name are copied (null counts as ""); tabs are expanded to the next
 * multiple of 8 columns, counted from the start of each physical line. */
TRV_API J7T_Statement* J7T_NewStatement(const char* text, const char* module_name, int32_t source_line,
                                        int32_t line) TRV_NOEXCEPT;
TRV_API void J7T_DelStatement(J7T_Statement* statement) TRV_NOEXCEPT;
/* Rewinds to the start of the text; messages are freed unless keep_messages. Returns the first
 * character that is not blank or comment (0 when there is none). */
TRV_API int J7T_ResetStatement(J7T_Statement* statement, int keep_messages) TRV_NOEXCEPT;
TRV_API const char* J7T_StatementModuleName(const J7T_Statement* statement) TRV_NOEXCEPT;
TRV_API int32_t J7T_StatementSourceLineNumber(const J7T_Statement* statement) TRV_NOEXCEPT;
TRV_API void J7T_SetStatementSourceLineNumber(J7T_Statement* statement, int32_t line) TRV_NOEXCEPT;
TRV_API int32_t J7T_StatementLineNumber(const J7T_Statement* statement) TRV_NOEXCEPT;
TRV_API void J7T_SetStatementLineNumber(J7T_Statement* statement, int32_t line) TRV_NOEXCEPT;
/* The expanded text; valid while the statement lives. */
TRV_API const char* J7T_StatementChars(const J7T_Statement* statement) TRV_NOEXCEPT;
/* The highest severity raised against the statement since its last reset. */
TRV_API int J7T_StatementError(const J7T_Statement* statement) TRV_NOEXCEPT;
/* The position after the last consumed token and the blanks behind it. */
TRV_API int J7T_StatementReadPosition(const J7T_Statement* statement) TRV_NOEXCEPT;
TRV_API int J7T_StatementIndent(const J7T_Statement* statement) TRV_NOEXCEPT;
/* Calls function once per physical line; every line but the last ends in "\" in place of its
 * newline. A line is passed with at most J7T_LINE_LENGTH characters. 0 for a null statement. */
TRV_API int J7T_SplitStatement(J7T_Statement* statement, J7T_LineCallback function, void* context) TRV_NOEXCEPT;

/* Tokens. A text buffer, when given, must hold J7T_TEXT_SIZE bytes; a longer token text is cut to
 * J7T_TEXT_LENGTH with the error "String too long". */
TRV_API int J7T_GetToken(J7T_Statement* statement, char* text) TRV_NOEXCEPT;
TRV_API int J7T_NextToken(J7T_Statement* statement, char* text) TRV_NOEXCEPT;
/* Consume the next token; 1 when it is token, else the error "'%s' expected here" and 0.
 * J7T_ExpectNoCopy hands out the statement's own text, valid until the next token is read. */
TRV_API int J7T_ExpectNoCopy(J7T_Statement* statement, int token, const char** text) TRV_NOEXCEPT;
TRV_API int J7T_Expect(J7T_Statement* statement, int token, char* text) TRV_NOEXCEPT;
/* 1 and the token consumed when the next token is token; else 0 and nothing consumed. */
TRV_API int J7T_PossibleToken(J7T_Statement* statement, int token, char* text) TRV_NOEXCEPT;
/* 1 at the end of the statement, else the error "Unexpected characters or keyword" and 0. */
TRV_API int J7T_ExpectEmpty(J7T_Statement* statement) TRV_NOEXCEPT;
/* 1 when text, exactly as written, names a keyword or symbol (tokens 0-73). */
TRV_API int J7T_IsToken(const char* text) TRV_NOEXCEPT;
/* The name of token n; "" outside 0-81. */
TRV_API const char* J7T_TokenValue(int token) TRV_NOEXCEPT;
/* The value of the last number token; its quantity (0 for a plain number) goes to *quantity. */
TRV_API int32_t J7T_GetNumber(const J7T_Statement* statement, int* quantity) TRV_NOEXCEPT;
/* 1 when text is exactly a unit's name: its quantity and the bits of its single-precision scale
 * go out (either pointer may be null); else 0. */
TRV_API int J7T_TestForUnits(const char* text, int* quantity, int32_t* scale) TRV_NOEXCEPT;

/* Messages: text is copied onto the statement (when given), passed to the handler, and counted.
 * Each returns the new count of its severity. */
TRV_API int J7T_Information(J7T_Statement* statement, const char* text) TRV_NOEXCEPT;
TRV_API int J7T_Warning(J7T_Statement* statement, const char* text) TRV_NOEXCEPT;
TRV_API int J7T_Error(J7T_Statement* statement, const char* text) TRV_NOEXCEPT;
TRV_API int J7T_FatalError(J7T_Statement* statement, const char* text) TRV_NOEXCEPT;
/* Sets the handler (null removes it). */
TRV_API void J7T_DefaultMessageHandler(J7T_MessageHandler handler) TRV_NOEXCEPT;
TRV_API void J7T_ResetCounters(void) TRV_NOEXCEPT;
/* Counts of information, warnings and errors (null pointers allowed); 1 when no fatal error has
 * been counted, else 0. */
TRV_API int J7T_GetCounters(int* information, int* warnings, int* errors) TRV_NOEXCEPT;
TRV_API void J7T_AllMessages(J7T_Statement* statement, J7T_MessageCallback function, void* context) TRV_NOEXCEPT;
/* The statement (when given) with a caret at its read position, then "%s : %s\n\n". */
TRV_API void J7T_PrintMessage(FILE* stream, J7T_Statement* statement, int severity, const char* text) TRV_NOEXCEPT;
/* "%s, Line %-4d " and the text's physical lines, with "^" under column (0 = first character,
 * each line counting its length plus one). */
TRV_API void J7T_PrintStatement(FILE* stream, J7T_Statement* statement, int column) TRV_NOEXCEPT;

/* Fills the keyword and unit tables; later calls do nothing until J7T_CleanUp. */
TRV_API void J7T_Initialise(void) TRV_NOEXCEPT;
TRV_API void J7T_CleanUp(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
