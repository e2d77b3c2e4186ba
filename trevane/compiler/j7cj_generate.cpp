// The Java driver: a parsed module becomes one class named after the base name of the name it is
// given, extending Diagnostic (the outside run time's base class, in diagrt.types), with each
// function as a static method. The file is that name, with ".java" added when it has no extension.
#include <cstdio>
#include <string>
#include <vector>

#include "j7cg_output.h"
#include "j7d_internal.h"
#include "j7s_internal.h"
#include "j7st_internal.h"
#include "trevane/j7c.h"
#include "trevane/j7cg.h"
#include "trevane/j7e.h"
#include "trevane/j7i.h"
#include "trevane/j7it.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"
#include "trevane/j7s.h"
#include "trevane/st.h"

using namespace vantor::jexa7;

namespace {

// The owner records of the module's data sections, in the order of their sections (a PICTURE
// section has no block and gives nothing).
std::vector<J7D_Record*> dataRecords(J7P_Module* module)
{
    struct Found {
        J7P_Module* module;
        std::vector<J7D_Record*> records;
    } found{module, {}};
    J7P_AllSections(
        module,
        [](void* context, const char*, J7P_Section* section, int) {
            auto* f = static_cast<Found*>(context);
            switch (J7P_SectionType(section)) {
            case J7P_SECTION_CONNECTOR:
            case J7P_SECTION_HELPSCREEN:
            case J7P_SECTION_PICTURE:
            case J7P_SECTION_WAVEFORM:
            case J7P_SECTION_COMPONENT:
            case J7P_SECTION_CONVERTER:
                if (J7D_Record* owner = J7D_Owner(J7P_SectionBlock(f->module, section)))
                    f->records.push_back(owner);
                break;
            default: break;
            }
        },
        &found);
    return found.records;
}

} // namespace

extern "C" {

void J7CJ_DataTerm(J7C_Stream* stream, J7E_Expression* term) noexcept
{
    if (term == nullptr)
        textOut(stream, "null");
    else
        J7E_DataTerm(stream, term);
}

const char* J7CJ_TypeName(J7I_Domain*, J7I_Identifier* type) noexcept
{
    if (type == nullptr)
        return "void";
    static const struct {
        const char* name;
        const char* java;
    } names[] = {{"INT", "int"},
                 {"WORD", "int"},
                 {"CHAR", "char"},
                 {"BOOL", "boolean"},
                 {"VOID", "void"},
                 {"VOLTAGE", "Voltage"},
                 {"CURRENT", "Current"},
                 {"RESISTANCE", "Resistance"},
                 {"TIME", "Time"},
                 {"FREQUENCY", "Frequency"},
                 {"CLOCK_TIME", "ClockTime"},
                 {"STRING", "String"},
                 {"MESSAGE", "String"},
                 {"ARRAY", "Vector"},
                 {"SHORT", "short"},
                 {"QUANTITY", "Quantity"}};
    const std::string name = J7I_IdentifierName(type);
    for (const auto& n : names)
        if (name == n.name)
            return n.java;
    if (J7I_IdentifierClass(type) == J7I_TYPE) {
        switch (J7IT_TypeSubclass(nullptr, type)) {
        case J7IT_ENUMERATION:
            if (type != J7IT_BoolType)
                return "int"; // Java enumerations are classes; the values here are numbers
            break;
        case J7IT_DATA: return "Data";
        case J7IT_POINTER:
            if (J7I_Identifier* record = J7IT_PointerAt(type))
                return J7I_IdentifierName(record);
            break;
        default: break;
        }
    }
    return J7I_IdentifierName(type);
}

char* J7CJ_IdentifierName(const char* name) noexcept
{
    std::string java = name != nullptr ? name : "";
    if (!java.empty() && java[0] >= '0' && java[0] <= '9')
        java.insert(0, "_");
    if (std::size_t dot = java.find('.'); dot != std::string::npos)
        java[dot] = '_';
    return ST_Allocate(java.c_str());
}

int J7CG_GenerateJavaCode(J7P_Module* module, int32_t flags, const char* name, int tool_id,
                          const char* tool_version) noexcept
{
    J7CG_Initialise();
    if (module == nullptr || name == nullptr)
        return 2;
    const std::string base = outputBaseName(name);
    if (base.empty())
        return 2;
    OutputFile output;
    FILE* file = output.open(outputHasExtension(name) ? std::string(name) : std::string(name) + ".java");
    if (file == nullptr)
        return 2;
    J7C_Stream* stream = J7C_NewJavaStream(file, module, flags);
    textOut(stream, generatedByComment(tool_id, tool_version));
    textOut(stream, "import diagrt.types.*;\n");
    // A used module that holds system calls is a library class of the run time, in diagrt.libs;
    // the other used modules are generated classes of the same package as this one.
    J7P_AllUsesModules(
        module,
        [](void* context, const char* used, J7P_Module* usedModule) {
            if (used != nullptr && !systemCalls(usedModule).empty())
                textOut(static_cast<J7C_Stream*>(context), "import diagrt.libs." + std::string(used) + ";\n");
        },
        stream);
    textOut(stream, "\nclass " + base + " extends Diagnostic {\n\n");
    declarationsText(stream, J7P_ModuleGlobals(module), 1, "public static ");
    declarationsText(stream, J7P_ModuleStatics(module), 1, "private static ");
    for (J7I_Scope* scope : {J7P_ModuleGlobals(module), J7P_ModuleStatics(module)})
        for (J7I_Identifier* v : scopeVariables(scope))
            variableText(stream, v, 1, scope == J7P_ModuleStatics(module) ? "private static " : "public static ");
    textOut(stream, "\n");
    // The data objects are declared as fields, then constructed and linked when the class loads.
    const std::vector<J7D_Record*> data = dataRecords(module);
    textOut(stream, "  /*\n   * Data declarations\n   */\n");
    for (J7D_Record* record : data)
        record->java(stream, 1);
    textOut(stream, "  /*\n   * fix up static data\n   */\n  static {\n");
    for (J7D_Record* record : data)
        record->java(stream, 2);
    textOut(stream, "  }\n\n");
    J7I_Domain* domain = J7P_ModuleDomain(module);
    javaExceptionsReset();
    for (J7I_Identifier* f : moduleFunctions(module)) {
        J7IV_PushScope(domain, f);
        J7S_BlockCode(stream, static_cast<J7S_Block*>(J7IV_GetFunctionBlock(f)));
        J7IV_PopScope(domain, f);
    }
    javaExceptionClasses(stream);
    textOut(stream, "\n}\n");
    const bool good = output.close();
    const int errors = J7C_ErrorCount(stream);
    J7C_DelStream(stream);
    if (!good)
        return 2;
    return errors > 0 ? 3 : 0;
}

} // extern "C"
