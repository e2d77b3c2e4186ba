// Function headers (FUNCTION, TREE, SYSCALL, DATA, with ENTRY, FORWARD and TYPEDEF), argument
// lists, and the BEGIN and END of function bodies.
#include <cstdlib>
#include <cstring>

#include "j7i_internal.h"
#include "j7p_internal.h"
#include "j7s_internal.h"
#include "j7t_internal.h"
#include "trevane/j7e.h"
#include "trevane/j7it.h"
#include "trevane/j7iv.h"

namespace vantor::jexa7 {

// These helpers are defined with the declaration handlers and shared here.
bool expectName(J7T_Statement* statement, std::string& name);
J7I_Identifier* readType(J7P_Module* module, J7T_Statement* statement);
bool arraySuffix(J7P_Module* module, J7T_Statement* statement, int& dimension, J7I_Identifier*& indexType);

namespace {

// Discards a statement's tokens (the body of a BEGIN without a function).
void discardStatement(J7P_Module*, J7T_Statement* statement)
{
    // This consumes tokens up to and including the end of line, so the statement leaves nothing
    // behind.
    while (J7T_GetToken(statement, nullptr) != J7T_END_OF_LINE) {
    }
}

// Hands a body statement to the open function's block.
void blockStatement(J7P_Module* module, J7T_Statement* statement)
{
    // The innermost open function receives the statement; if it has no block, the statement is
    // thrown away.
    J7I_Identifier* function = module->openFunctions.empty() ? nullptr : module->openFunctions.back();
    if (auto* block = static_cast<J7S_Block*>(J7IV_GetFunctionBlock(function)))
        J7S_Statement(block, statement);
    else
        discardStatement(module, statement);
}

// FUNCTION and every other keyword, DATA included, give J7IV_CLASS_FUNCTION; for DATA,
// parseFunctionHeader later replaces this with a section kind.
int functionClassOf(int keyword)
{
    switch (keyword) {
    case J7T_TREE: return J7IV_CLASS_TREE;
    case J7T_SYSCALL: return J7IV_CLASS_SYSCALL;
    default: return J7IV_CLASS_FUNCTION;
    }
}

// An INT constant of a SYSCALL's numbers.
bool syscallNumber(J7P_Module* module, J7T_Statement* statement, int32_t& number)
{
    J7E_Expression* value = J7E_ParseExpression(module, statement, J7E_CONSTANT, J7T_RPAREN);
    // An INT constant must fold, must have an integer type and must carry no quantity identifier.
    bool good = value != nullptr && J7E_Constant(value, &number) && J7IT_IntegerType(J7E_ExpressionType(value)) &&
                J7IT_GetQuantityIdentifier(J7E_ExpressionType(value)) == 0;
    J7E_DelExpression(value);
    if (!good)
        raise(statement, J7T_ERROR, "'INT' constant expected here");
    return good;
}

// Enters "MODULE.name" in the main module's system-call table.
bool declareSyscall(J7P_Module* module, J7T_Statement* statement, const std::string& name, int32_t number,
                    int32_t flags)
{
    J7I_Identifier* self = J7I_FindScopeIdentifier(module->globals, module->name.c_str());
    if (const char* dll = J7I_FindPragma(self, "DLL_NAME")) {
        const char* comma = std::strchr(dll, ',');
        if (comma == nullptr) {
            raise(statement, J7T_ERROR, "Bad DLL_NAME pragma for SYSCALL");
            return false;
        }
        number += 256 * int32_t(std::strtol(comma + 1, nullptr, 10));
    }
    // The range is checked after the DLL_NAME offset is added.
    if (number < 0 || number >= EEP_SYSCALL_COUNT) {
        raise(statement, J7T_ERROR, "SYSCALL number out of range");
        return false;
    }
    // Even a used module enters its calls in the main module's table, under a name that includes
    // the module's name.
    std::string entered = module->name + "." + name;
    if (!EEP_NewSyscall(module->main->syscalls, entered.c_str(), number, uint32_t(flags))) {
        raise(statement, J7T_ERROR, "Failed to declare a SYSCALL");
        return false;
    }
    return true;
}

// "(" [ ".." | argument { "," argument } [ "," ".." ] ] ")" into function's scope.
bool parseArguments(J7P_Module* module, J7T_Statement* statement, J7I_Identifier* function)
{
    if (!J7T_Expect(statement, J7T_LPAREN, nullptr))
        return false;
    if (J7T_PossibleToken(statement, J7T_RPAREN, nullptr))
        return true;
    J7I_Identifier* previousType = nullptr;
    int previousPass = J7IV_BY_VALUE;
    bool first = true;
    for (;;) {
        // ".." allows extra arguments and ends the list, so only ")" may follow it.
        if (J7T_PossibleToken(statement, J7T_RANGE, nullptr)) {
            J7IV_AllowExtraArguments(statement, function);
            break;
        }
        // A pass of -1 means that no VAR or CONST came before this argument.
        int pass = -1;
        if (J7T_PossibleToken(statement, J7T_VAR, nullptr))
            pass = J7IV_BY_VAR;
        else if (J7T_PossibleToken(statement, J7T_CONST, nullptr))
            pass = J7IV_BY_CONST;
        std::string word, name;
        if (J7T_NextToken(statement, nullptr) != J7T_IDENTIFIER) {
            J7T_GetToken(statement, nullptr);
            raise(statement, J7T_ERROR, "<Type> expected");
            return false;
        }
        expectName(statement, word);
        // A word counts as a type only if it names a type and another identifier follows it; in
        // "INT a, b", b is read as a name.
        J7I_Identifier* type = findQuietly(module, word);
        if (type != nullptr && J7I_IdentifierClass(type) == J7I_TYPE &&
            J7T_NextToken(statement, nullptr) == J7T_IDENTIFIER) {
            expectName(statement, name);
            if (pass < 0)
                pass = J7IV_BY_VALUE;
        } else {
            // A bare name takes the previous argument's type and passing mode. This is an error
            // for the first argument, which has nothing to inherit, and after VAR or CONST, as in
            // "(INT a, VAR b)".
            if (first || pass >= 0) {
                raise(statement, J7T_ERROR, "<Type> expected");
                return false;
            }
            name = word;
            type = previousType;
            pass = previousPass;
        }
        int dimension = 0;
        J7I_Identifier* indexType = nullptr;
        if (!arraySuffix(module, statement, dimension, indexType))
            return false;
        // Each argument is declared in the function's scope.
        J7IV_Argument(module->dataTypes, module->domain, statement, name.c_str(), type, dimension, indexType, function,
                      pass);
        previousType = type;
        previousPass = pass;
        first = false;
        if (!J7T_PossibleToken(statement, J7T_COMMA, nullptr))
            break;
    }
    return J7T_Expect(statement, J7T_RPAREN, nullptr) != 0;
}

void popScopeOf(J7P_Module* module, J7I_Identifier* function)
{
    J7I_Scope* scope = J7IV_FunctionScope(function);
    // The pop happens only when the function's scope is the current one.
    if (module->domain != nullptr && scope != nullptr && module->domain->current == scope)
        J7I_PopScope(module->domain);
}

} // namespace

void closeFunction(J7P_Module* module)
{
    if (module->openFunctions.empty())
        return;
    // A record left open inside the function is closed before the function's scope is popped.
    closeRecord(module);
    J7I_Identifier* function = module->openFunctions.back();
    // openFunctions and openFromPublic are pushed and popped together, so they always have the
    // same length.
    module->openFunctions.pop_back();
    module->openFromPublic.pop_back();
    popScopeOf(module, function);
}

void closeAllFunctions(J7P_Module* module)
{
    while (!module->openFunctions.empty())
        closeFunction(module);
}

void parseFunctionHeader(J7P_Module* module, J7T_Statement* statement)
{
    // The keyword and header kind are set on the module before this handler runs.
    const int keyword = module->keyword, kind = module->headerKind;
    const bool isPrivate = module->privatePart != 0;
    int functionClass = functionClassOf(keyword);
    int32_t number = 0, flags = 0;
    bool numbered = false;
    // An optional "(number [, flags])" follows SYSCALL and is entered only after the name has been
    // read.
    if (keyword == J7T_SYSCALL && J7T_PossibleToken(statement, J7T_LPAREN, nullptr)) {
        if (!syscallNumber(module, statement, number))
            return;
        if (J7T_PossibleToken(statement, J7T_COMMA, nullptr) && !syscallNumber(module, statement, flags))
            return;
        if (!J7T_Expect(statement, J7T_RPAREN, nullptr))
            return;
        numbered = true;
    }
    J7I_Identifier* returnType = nullptr;
    // After DATA, the next word picks a section kind that replaces the function class; the return
    // type is the type of that name, or VOID if no such type exists.
    if (keyword == J7T_DATA) {
        std::string typeName;
        if (!expectName(statement, typeName))
            return;
        int sectionKind = sectionKindOf(typeName);
        if (sectionKind < 0) {
            raise(statement, J7T_ERROR, "Unknown type after a DATA keyword");
            return;
        }
        functionClass = sectionKind;
        returnType = J7IT_FindType(module->dataTypes, typeName.c_str());
        if (returnType == nullptr)
            returnType = J7IT_VoidType;
    } else if ((returnType = readType(module, statement)) == nullptr)
        return;
    std::string name;
    if (!expectName(statement, name))
        return;
    // A failure to enter the system call stops the header before any function is declared.
    if (numbered && !declareSyscall(module, statement, name, number, flags))
        return;

    J7I_Identifier* function = J7I_FindDomainIdentifier(module->domain, name.c_str());
    // A name that already exists, under any header except a prototype, must be an earlier FUNCTION
    // declaration that has no body yet.
    if (function != nullptr && kind != J7IV_PROTOTYPE) {
        if (J7I_IdentifierClass(function) != J7I_FUNCTION) {
            raise(statement, J7T_ERROR, "Bad function name");
            return;
        }
        if (J7IV_GetFunctionBlock(function) != nullptr) {
            raise(statement, J7T_ERROR, "Function already has a definition");
            return;
        }
        int earlierClass = J7IV_FunctionClass(function);
        // A swap between FUNCTION and TREE only warns, and the function takes the new class.
        if (earlierClass != functionClass && (earlierClass == J7IV_CLASS_FUNCTION || earlierClass == J7IV_CLASS_TREE) &&
            (functionClass == J7IV_CLASS_FUNCTION || functionClass == J7IV_CLASS_TREE)) {
            raise(statement, J7T_WARNING, "FUNCTION/TREE Prototype doesn't match declaration");
            J7IV_SetFunctionClass(function, functionClass);
        }
        // Reaching a name that is the innermost open function, outside the globals, is fatal; the
        // error is reported at the earlier statement when it is known.
        if (!module->openFunctions.empty() && module->openFunctions.back() == function &&
            J7I_IdentifierScope(function) != module->globals) {
            J7T_Statement* earlier = J7I_IdentifierStatement(function);
            raise(earlier != nullptr ? earlier : statement, J7T_FATAL, "Missing FORWARD keyword on private prototype");
            return;
        }
        // The new header is parsed into a temporary "_name" function, compared with the earlier
        // one by J7IV_CheckPrototype and then deleted, so the earlier identifier stays the
        // function's identity.
        std::string temporaryName = "_" + name;
        J7I_Identifier* prototype = J7IV_Function(module->dataTypes, module->domain, statement, temporaryName.c_str(),
                                                  functionClass, kind, returnType);
        if (prototype == nullptr)
            return;
        // DATA headers have no argument list.
        bool parsed = keyword == J7T_DATA || parseArguments(module, statement, prototype);
        popScopeOf(module, prototype);
        if (parsed)
            J7IV_CheckPrototype(statement, function, prototype);
        J7I_DelIdentifier(prototype);
        J7IV_SetFunctionLineNumber(function, J7T_StatementLineNumber(statement));
        // The scope of the earlier function is pushed so that its body declares into it.
        J7IV_PushScope(module->domain, function);
    } else {
        // A prototype is declared under "_name" and its scope is popped; after successful argument
        // parsing, a function type under the plain name is built from it. It is never opened.
        std::string internalName = kind == J7IV_PROTOTYPE ? "_" + name : name;
        function = J7IV_Function(module->dataTypes, module->domain, statement, internalName.c_str(), functionClass,
                                 kind, returnType);
        if (function == nullptr)
            return;
        J7IV_SetFunctionLineNumber(function, J7T_StatementLineNumber(statement));
        bool parsed = keyword == J7T_DATA || parseArguments(module, statement, function);
        if (kind == J7IV_PROTOTYPE) {
            popScopeOf(module, function);
            if (parsed)
                J7IT_FunctionType(module->dataTypes, module->domain, statement, name.c_str(), function);
            return;
        }
    }
    // Every header that reaches this point opens a function, marked public or private.
    module->openFunctions.push_back(function);
    module->openFromPublic.push_back(!isPrivate);
    // Public headers stop here. For private ones, the name is printed if verbose output is on, and
    // a DATA section other than HEADER has its scope made usable by its name.
    if (!isPrivate)
        return;
    if ((module->flags & J7P_VERBOSE) != 0 && module->out != nullptr)
        std::fprintf(module->out, "     %s\n", name.c_str());
    if (keyword == J7T_DATA && name != "HEADER")
        J7I_UseScope(module->domain, name.c_str(), J7IV_FunctionScope(function));
}

void beginBlock(J7P_Module* module, J7T_Statement* statement)
{
    J7I_Identifier* function = module->openFunctions.empty() ? nullptr : module->openFunctions.back();
    // The handler chosen here takes every statement up to END.
    module->keyword = J7T_BEGIN;
    if (function == nullptr) {
        raise(statement, J7T_ERROR, "No FUNCTION declaration - BEGIN-END block discarded");
        // With no function, the body's statements are read and thrown away.
        module->handler = discardStatement;
        return;
    }
    if (J7IV_GetFunctionBlock(function) != nullptr) {
        raise(statement, J7T_ERROR, "Multiple BEGIN's");
        // A second BEGIN still sends its statements to the existing block.
        module->handler = blockStatement;
        return;
    }
    J7S_Block* block = J7S_Begin(module, function, statement, J7IV_FunctionClass(function));
    if (block == nullptr) {
        raise(statement, J7T_ERROR, "Unknown block type");
        module->handler = discardStatement;
        return;
    }
    // The module keeps each block it has begun.
    module->blocks.push_back(block);
    module->handler = blockStatement;
}

void endBlock(J7P_Module* module, J7T_Statement* statement)
{
    module->keyword = J7T_END;
    // Statements after END go back to the ordinary handlers.
    module->handler = nullptr;
    // An END with no open function does nothing more and raises no error.
    if (module->openFunctions.empty())
        return;
    J7I_Identifier* function = module->openFunctions.back();
    if ((module->flags & J7P_PRINT_SCOPES) != 0 && module->out != nullptr)
        J7I_PrintScope(module->out, J7IV_FunctionScope(function), 0);
    if (auto* block = static_cast<J7S_Block*>(J7IV_GetFunctionBlock(function))) {
        // The block takes its END and is checked before the function is closed.
        takeEnd(block, statement);
        J7S_CheckBlock(block);
    } else
        raise(statement, J7T_ERROR, "END without corresponding BEGIN");
    // The function is closed even when it had no BEGIN.
    closeFunction(module);
}

} // namespace vantor::jexa7
