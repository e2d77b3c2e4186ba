// The C driver: a parsed module becomes NAME.h (the public functions' declarations) and NAME.c
// (which includes "jexa7.h" and the header, declares the private functions and defines every
// function), written into the current folder. DATA sections have no C form: only FUNCTION and
// TREE sections are declared and defined.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "j7cg_output.h"
#include "j7s_internal.h"
#include "j7st_internal.h"
#include "trevane/j7c.h"
#include "trevane/j7cg.h"
#include "trevane/j7i.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"
#include "trevane/j7s.h"

namespace vantor::jexa7 {
namespace {

std::string declaration(J7C_Stream* stream, J7I_Identifier* function)
{
    return typeText(stream, J7I_IdentifierType(function)) + " " + functionName(stream, function) + "();\n";
}

// The functions that have code: a DATA section's function holds records, which C has no form for.
std::vector<J7I_Identifier*> codeFunctions(J7P_Module* module)
{
    std::vector<J7I_Identifier*> functions = moduleFunctions(module);
    functions.erase(std::remove_if(functions.begin(), functions.end(),
                                   [](J7I_Identifier* f) {
                                       const int c = J7IV_FunctionClass(f);
                                       return c != J7IV_CLASS_FUNCTION && c != J7IV_CLASS_TREE;
                                   }),
                    functions.end());
    return functions;
}

} // namespace

std::vector<J7I_Identifier*> systemCalls(J7P_Module* module)
{
    std::vector<J7I_Identifier*> all;
    if (module == nullptr || J7P_ModuleGlobals(module) == nullptr)
        return all;
    J7I_AllIdentifiers(
        J7P_ModuleGlobals(module),
        [](void* context, J7I_Identifier* identifier) {
            if (J7I_IdentifierClass(identifier) == J7I_FUNCTION && J7IV_FunctionClass(identifier) == J7IV_CLASS_SYSCALL)
                static_cast<std::vector<J7I_Identifier*>*>(context)->push_back(identifier);
            return 1;
        },
        &all);
    return all;
}

// A non-volatile is a static variable of the module in C and Java (its value surviving a restart
// belongs to the run time), so that the code using it compiles.
std::vector<J7I_Identifier*> scopeVariables(J7I_Scope* scope)
{
    std::vector<J7I_Identifier*> all;
    if (scope == nullptr)
        return all;
    J7I_AllIdentifiers(
        scope,
        [](void* context, J7I_Identifier* identifier) {
            const int c = J7I_IdentifierClass(identifier);
            if (c == J7I_VARIABLE || c == J7I_NON_VOLATILE)
                static_cast<std::vector<J7I_Identifier*>*>(context)->push_back(identifier);
            return 1;
        },
        &all);
    return all;
}

std::vector<J7I_Identifier*> moduleFunctions(J7P_Module* module)
{
    struct Found {
        J7P_Module* module;
        std::vector<J7I_Identifier*> functions;
    } found{module, {}};
    J7P_AllSections(
        module,
        [](void* context, const char*, J7P_Section* section, int) {
            auto* f = static_cast<Found*>(context);
            J7I_Identifier* identifier = J7P_GetSectionIdentifier(f->module, section);
            if (identifier != nullptr && J7I_IdentifierClass(identifier) == J7I_FUNCTION &&
                J7IV_GetFunctionBlock(identifier) != nullptr)
                f->functions.push_back(identifier);
        },
        &found);
    return found.functions;
}

} // namespace vantor::jexa7

using namespace vantor::jexa7;

extern "C" {

int J7CG_GenerateCCode(J7P_Module* module, int32_t flags, const char* name, int tool_id,
                       const char* tool_version) noexcept
{
    J7CG_Initialise();
    if (module == nullptr || name == nullptr)
        return 1;
    const std::string base = outputBaseName(name);
    if (base.empty())
        return 1;
    OutputFile headerFile, sourceFile;
    FILE* header = headerFile.open(base + ".h");
    if (header == nullptr)
        return 1;
    struct {
        J7C_Stream* stream;
        std::vector<J7I_Identifier*> functions;
    } d{J7C_NewCStream(header, module, flags), codeFunctions(module)};

    textOut(d.stream, "\n" + generatedByComment(tool_id, tool_version));
    textOut(d.stream, "#ifndef " + base + "_h\n#define " + base + "_h\n\n");
    declarationsText(d.stream, J7P_ModuleGlobals(module), 0, "static ");
    // Public variables are declared here and defined in the source; private ones only there.
    for (J7I_Identifier* v : scopeVariables(J7P_ModuleGlobals(module)))
        variableText(d.stream, v, 0, "extern ");
    for (J7I_Identifier* f : d.functions)
        if (J7IV_FunctionQualifiers(f) != J7IV_DEFINITION)
            textOut(d.stream, "extern " + declaration(d.stream, f));
    // System calls are the run time's: the header declares them for the modules that use them.
    for (J7I_Identifier* f : systemCalls(module))
        textOut(d.stream, "extern " + declaration(d.stream, f));
    textOut(d.stream, "\n#endif\n");
    bool good = headerFile.close();

    FILE* source = sourceFile.open(base + ".c");
    if (source == nullptr) {
        J7C_DelStream(d.stream);
        return 1;
    }
    J7C_SetCFile(d.stream, source);
    J7C_NextPass(d.stream);
    textOut(d.stream, "#include \"jexa7.h\"\n#include \"" + base + ".h\"\n");
    // The headers of the modules it uses declare what it calls of theirs.
    J7P_AllUsesModules(
        module,
        [](void* context, const char* used, J7P_Module*) {
            if (used != nullptr)
                textOut(static_cast<J7C_Stream*>(context), "#include \"" + std::string(used) + ".h\"\n");
        },
        d.stream);
    textOut(d.stream, "\n" + generatedByComment(tool_id, tool_version));
    declarationsText(d.stream, J7P_ModuleStatics(module), 0, "static ");
    for (J7I_Scope* scope : {J7P_ModuleGlobals(module), J7P_ModuleStatics(module)})
        for (J7I_Identifier* v : scopeVariables(scope))
            variableText(d.stream, v, 0, scope == J7P_ModuleStatics(module) ? "static " : "");
    // Private functions are declared first, so that any function may call any other.
    bool first = true;
    for (J7I_Identifier* f : d.functions)
        if (J7IV_FunctionQualifiers(f) == J7IV_DEFINITION) {
            textOut(d.stream, first ? "\nstatic " : "static ");
            textOut(d.stream, declaration(d.stream, f));
            first = false;
        }
    J7I_Domain* domain = J7P_ModuleDomain(module);
    for (J7I_Identifier* f : d.functions) {
        J7IV_PushScope(domain, f);
        J7S_BlockCode(d.stream, static_cast<J7S_Block*>(J7IV_GetFunctionBlock(f)));
        J7IV_PopScope(domain, f);
    }
    good = sourceFile.close() && good;
    const int errors = J7C_ErrorCount(d.stream);
    J7C_DelStream(d.stream);
    if (!good)
        return 1;
    return errors > 0 ? 3 : 0;
}

} // extern "C"
