// The statement rules: each statement of a module is a conditional line, a declaration keyword
// that makes a handler current, or a statement for the current handler. The table below says
// where each keyword is allowed and what it starts.
#include "j7i_internal.h"
#include "j7p_internal.h"
#include "j7t_internal.h"

namespace vantor::jexa7 {

// Handlers of j7p_declare.cpp.
void parseConstants(J7P_Module* module, J7T_Statement* statement);
void parseEnumeration(J7P_Module* module, J7T_Statement* statement);
void parseVariables(J7P_Module* module, J7T_Statement* statement);
void parseNonVolatiles(J7P_Module* module, J7T_Statement* statement);
void parseRecord(J7P_Module* module, J7T_Statement* statement);
void parsePointer(J7P_Module* module, J7T_Statement* statement);
void parseUses(J7P_Module* module, J7T_Statement* statement);
void parsePragma(J7P_Module* module, J7T_Statement* statement);
void parseAssert(J7P_Module* module, J7T_Statement* statement);

namespace {

// The handler and keyword that PRAGMA and ASSERT interrupt.
struct Interrupted {
    bool active = false;
    J7P_Handler handler = nullptr;
    int keyword = J7T_NO_TOKEN;
};

// What every keyword that starts a handler does first.
void prepareHandler(J7P_Module* module, J7T_Statement* statement)
{
    // A new declaration while the innermost function still has an open BEGIN block is fatal.
    if (!module->openFunctions.empty() && J7IV_GetFunctionBlock(module->openFunctions.back()) != nullptr) {
        raise(statement, J7T_FATAL, "Previous BEGIN-END block not closed");
        return;
    }
    // A function opened by a public header has no END, so the next keyword closes it here.
    if (!module->openFunctions.empty() && module->openFromPublic.back())
        closeFunction(module);
    closeRecord(module);
}

void setHandler(J7P_Module* module, int keyword, J7P_Handler handler)
{
    module->keyword = keyword;
    module->handler = handler;
}

// Leaves the statement, keyword included, to the current handler.
bool leaveToHandler(J7T_Statement* statement)
{
    // Rewinds so the keyword is read again as part of the statement. A current handler then parses
    // the whole statement; with none, parseStatement reports "Statement ignored".
    J7T_ResetStatement(statement, 1);
    return false;
}

void startPrivate(J7P_Module* module)
{
    closeRecord(module);
    closeAllFunctions(module);
    module->privatePart = 1;
    // Statics are pushed above globals. The handler is cleared, so lines after PRIVATE with no
    // keyword are ignored with an error.
    module->statics = J7I_NewScope(module->domain, "STATICS", J7I_GLOBAL);
    J7I_PushScope(module->domain, module->statics);
    setHandler(module, J7T_PRIVATE, nullptr);
}

// A function header of the kind given, for the keyword FUNCTION, TREE, SYSCALL or DATA.
void startHeader(J7P_Module* module, J7T_Statement* statement, int keyword, int kind)
{
    prepareHandler(module, statement);
    // The kind is kept in headerKind while parseFunctionHeader is the handler: definition,
    // declaration, entry or prototype.
    module->headerKind = kind;
    setHandler(module, keyword, parseFunctionHeader);
}

void start(J7P_Module* module, J7T_Statement* statement, int keyword, J7P_Handler handler)
{
    prepareHandler(module, statement);
    setHandler(module, keyword, handler);
}

} // namespace

bool startDeclaration(J7P_Module* module, J7T_Statement* statement, int token)
{
    const bool isPrivate = module->privatePart != 0;
    switch (token) {
    case J7T_CONST:
    case J7T_ENUM:
    case J7T_USES:
        J7T_GetToken(statement, nullptr);
        // Only the main module's USES resets mismatch. parseStatement then checks it after this
        // statement's handler has run.
        if (token == J7T_USES && module->main == module)
            module->mismatch = 0;
        start(module, statement, token,
              token == J7T_CONST  ? parseConstants
              : token == J7T_ENUM ? parseEnumeration
                                  : parseUses);
        return true;
    case J7T_VAR:
    case J7T_NONVOLATILE:
        J7T_GetToken(statement, nullptr);
        prepareHandler(module, statement);
        // In the public part the handler is cleared. Any names on this line, and later lines up to
        // the next keyword, are then reported as ignored.
        if (!isPrivate) {
            raise(statement, J7T_ERROR, "VAR section not permitted in public portion");
            setHandler(module, token, nullptr);
        } else
            setHandler(module, token, token == J7T_VAR ? parseVariables : parseNonVolatiles);
        return true;
    case J7T_FUNCTION:
    case J7T_TREE:
    case J7T_DATA:
        J7T_GetToken(statement, nullptr);
        // Outside PRIVATE a header only declares. Inside, it defines.
        startHeader(module, statement, token, isPrivate ? J7IV_DEFINITION : J7IV_DECLARATION);
        return true;
    case J7T_SYSCALL:
        J7T_GetToken(statement, nullptr);
        if (isPrivate) {
            prepareHandler(module, statement);
            raise(statement, J7T_ERROR, "SYSCALL's cannot have definitions");
            setHandler(module, token, nullptr);
        } else
            startHeader(module, statement, token, J7IV_DECLARATION);
        return true;
    case J7T_ENTRY: {
        if (isPrivate) {
            raise(statement, J7T_ERROR, "ENTRY should only be specified in the Public part");
            return leaveToHandler(statement);
        }
        J7T_GetToken(statement, nullptr);
        int next = J7T_NextToken(statement, nullptr);
        // "ENTRY FUNCTION" or "ENTRY TREE" starts an entry header. ENTRY followed by anything else
        // clears the handler.
        if (next == J7T_FUNCTION || next == J7T_TREE) {
            J7T_GetToken(statement, nullptr);
            startHeader(module, statement, next, J7IV_ENTRY);
        } else
            start(module, statement, token, nullptr);
        return true;
    }
    case J7T_FORWARD: {
        if (!isPrivate) {
            raise(statement, J7T_ERROR, "FORWARD should only be specified in the Private part");
            return leaveToHandler(statement);
        }
        J7T_GetToken(statement, nullptr);
        int next = J7T_NextToken(statement, nullptr);
        if (next == J7T_FUNCTION || next == J7T_TREE || next == J7T_DATA) {
            J7T_GetToken(statement, nullptr);
            // "FORWARD FUNCTION INT f()" is parsed as a definition. forwardDeclaration then makes
            // parseStatement close the function that the header opened.
            startHeader(module, statement, next, J7IV_DEFINITION);
            module->forwardDeclaration = true;
        } else
            start(module, statement, token, nullptr);
        return true;
    }
    case J7T_TYPEDEF: {
        J7T_GetToken(statement, nullptr);
        int next = J7T_NextToken(statement, nullptr);
        if (next == J7T_FUNCTION || next == J7T_TREE) {
            J7T_GetToken(statement, nullptr);
            startHeader(module, statement, next, J7IV_PROTOTYPE);
        } else if (next == J7T_RECORD || next == J7T_ARROW) {
            J7T_GetToken(statement, nullptr);
            start(module, statement, next, next == J7T_RECORD ? parseRecord : parsePointer);
        } else {
            start(module, statement, token, nullptr);
            raise(statement, J7T_ERROR, "Unknown TYPEDEF");
            // Consumes the rest of the line, so parseStatement sees it as finished and adds no
            // "Statement ignored".
            while (J7T_GetToken(statement, nullptr) != J7T_END_OF_LINE) {
            }
        }
        return true;
    }
    case J7T_PRIVATE:
        if (isPrivate) {
            raise(statement, J7T_ERROR, "PRIVATE seen already!");
            return leaveToHandler(statement);
        }
        J7T_GetToken(statement, nullptr);
        startPrivate(module);
        return true;
    case J7T_PRAGMA:
    case J7T_ASSERT:
        J7T_GetToken(statement, nullptr);
        start(module, statement, token, token == J7T_PRAGMA ? parsePragma : parseAssert);
        return true;
    case J7T_BEGIN:
        J7T_GetToken(statement, nullptr);
        if (!isPrivate) {
            raise(statement, J7T_ERROR, "BEGIN not permitted in public portion");
            setHandler(module, token, nullptr);
        } else
            beginBlock(module, statement);
        return true;
    case J7T_END:
        J7T_GetToken(statement, nullptr);
        endBlock(module, statement);
        return true;
    // Not a keyword: nothing is consumed, and the statement goes to the current handler.
    default: return false;
    }
}

int parseStatement(J7P_Module* module, J7T_Statement* statement)
{
    J7T_ResetStatement(statement, 0);
    if ((module->flags & J7P_ECHO) != 0)
        std::printf("%s\n", J7T_StatementChars(statement));
    int token = J7T_NextToken(statement, nullptr);
    // Conditional lines are handled even while skipping, so that an #else or #endif can end the
    // skip. Skipped statements return success untouched.
    if (token == J7T_HASH)
        conditionalLine(module, statement);
    else if (skipping(module))
        return J7P_SUCCESSFUL;
    else if (token == J7T_MODULE || token == J7T_BODY)
        raise(statement, J7T_FATAL, "Multiple MODULE declarations");
    else {
        Interrupted interrupted;
        if (token == J7T_PRAGMA || token == J7T_ASSERT)
            interrupted = {true, module->handler, module->keyword};
        // The count before the declaration shows whether a FORWARD header opened a function.
        std::size_t openBefore = module->openFunctions.size();
        startDeclaration(module, statement, token);
        if (J7T_StatementError(statement) == J7T_FATAL)
            return J7P_FATAL;
        // The handler runs only when tokens remain after the keyword. A line holding just "CONST"
        // only switches the handler.
        if (J7T_NextToken(statement, nullptr) != J7T_END_OF_LINE) {
            if (module->handler != nullptr) {
                module->handler(module, statement);
                if (module->keyword == J7T_USES && module->main->mismatch != 0)
                    raise(statement, J7T_FATAL,
                          "Compilation abandoned - mismatch between runtime and non-runtime data in USES.");
                // Leftover tokens are reported unless the statement is already fatal.
                if (J7T_StatementError(statement) != J7T_FATAL)
                    J7T_ExpectEmpty(statement);
            } else
                raise(statement, J7T_ERROR, "Statement ignored");
        }
        if (interrupted.active)
            setHandler(module, interrupted.keyword, interrupted.handler);
        if (module->forwardDeclaration) {
            module->forwardDeclaration = false;
            if (module->openFunctions.size() > openBefore)
                closeFunction(module);
        }
    }
    // Raised last so that the statement's own parse is not cut short by it.
    if (module->tooLong.count(statement) != 0)
        raise(statement, J7T_ERROR, "Line too long");
    int errors = 0;
    // The error total since the last counter reset turns fatal once it passes J7P_MAX_ERRORS,
    // unless J7P_NO_ERROR_LIMIT is set.
    J7T_GetCounters(nullptr, nullptr, &errors);
    if (errors > J7P_MAX_ERRORS && (module->flags & J7P_NO_ERROR_LIMIT) == 0)
        raise(statement, J7T_FATAL, "Compilation abandoned - too many errors");
    return J7T_StatementError(statement) == J7T_FATAL ? J7P_FATAL : J7P_SUCCESSFUL;
}

} // namespace vantor::jexa7
