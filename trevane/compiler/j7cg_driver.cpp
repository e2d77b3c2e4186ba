// The QZM driver: plants a parsed module's constants and non-volatiles, generates each function's
// code, writes the module with its VALUE symbols, debug frames and flags, and leaves no file for a
// module with an error.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "j7it_internal.h"
#include "j7p_internal.h"
#include "j7s_internal.h"
#include "trevane/j7c.h"
#include "trevane/j7cg.h"
#include "trevane/j7it.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"
#include "trevane/j7s.h"
#include "trevane/qzm.h"
#include "trevane/qzmd.h"
#include "trevane/st.h"

namespace vantor::jexa7 {
namespace {

uint32_t g_lastFlags = 0;

std::vector<J7I_Identifier*> identifiersOf(J7I_Scope* scope)
{
    std::vector<J7I_Identifier*> all;
    if (scope == nullptr)
        return all;
    J7I_AllIdentifiers(
        scope,
        [](void* context, J7I_Identifier* identifier) {
            static_cast<std::vector<J7I_Identifier*>*>(context)->push_back(identifier);
            return 1;
        },
        &all);
    return all;
}

std::string fullName(const J7I_Identifier* identifier)
{
    char* text = J7I_FullName(identifier);
    std::string name = text != nullptr ? text : "";
    ST_Free(text);
    return name;
}

bool isFunction(J7I_Identifier* identifier)
{
    return J7I_IdentifierClass(identifier) == J7I_FUNCTION;
}

bool isCodeFunction(J7I_Identifier* identifier)
{
    if (!isFunction(identifier))
        return false;
    int c = J7IV_FunctionClass(identifier);
    return c == J7IV_CLASS_FUNCTION || c == J7IV_CLASS_TREE;
}

J7S_Block* blockOf(J7I_Identifier* function)
{
    return static_cast<J7S_Block*>(J7IV_GetFunctionBlock(function));
}

bool isRecord(J7I_Identifier* type)
{
    return type != nullptr && J7I_IdentifierClass(type) == J7I_TYPE && J7IT_TypeSubclass(nullptr, type) == J7IT_RECORD;
}

bool isPointer(J7I_Identifier* type)
{
    return type != nullptr && J7I_IdentifierClass(type) == J7I_TYPE && J7IT_TypeSubclass(nullptr, type) == J7IT_POINTER;
}

struct Driver {
    J7P_Module* module;
    int32_t flags;
    J7C_Stream* stream = nullptr;
    QzmModule* qzm = nullptr;
    bool tree = false;

    // Constants with a dimension or of a record type, and non-volatiles.
    void plant(J7I_Scope* scope, bool withSymbols)
    {
        for (J7I_Identifier* identifier : identifiersOf(scope)) {
            int c = J7I_IdentifierClass(identifier);
            if (c == J7I_CONSTANT) {
                J7I_Identifier* type = J7I_IdentifierType(identifier);
                if (J7I_IdentifierDimension(identifier, nullptr) != J7IV_SCALAR || J7IT_IsRecordType(type))
                    J7IC_PlantConstant(stream, identifier, withSymbols ? 1 : 0);
            } else if (c == J7I_NON_VOLATILE)
                J7IC_PlantNonVolatile(stream, identifier, withSymbols ? 1 : 0);
        }
    }

    // A function's own constants and non-volatiles, and those of the functions inside it.
    void plantFunctions(J7I_Scope* scope)
    {
        for (J7I_Identifier* identifier : identifiersOf(scope))
            if (isFunction(identifier) && blockOf(identifier) != nullptr) {
                plant(J7IV_FunctionScope(identifier), false);
                plantFunctions(J7IV_FunctionScope(identifier));
            }
    }

    void generate(J7I_Identifier* function)
    {
        J7S_Block* block = blockOf(function);
        if (block == nullptr)
            return;
        J7I_Domain* domain = J7P_ModuleDomain(module);
        J7IV_PushScope(domain, function);
        for (J7I_Identifier* inner : identifiersOf(J7IV_FunctionScope(function)))
            if (isFunction(inner) && inner != function)
                generate(inner);
        J7S_BlockCode(stream, block);
        J7IV_PopScope(domain, function);
        if ((flags & J7CG_PRINT_BLOCKS) != 0)
            J7S_PrintBlock(listing(block), J7I_IdentifierName(function), block, 0);
        if (J7S_GetBlockSectionType(block) == J7P_SECTION_TREE)
            tree = true;
    }

    void valueSymbols()
    {
        for (J7I_Identifier* identifier : identifiersOf(J7P_ModuleGlobals(module))) {
            if (J7I_IdentifierClass(identifier) != J7I_CONSTANT ||
                J7I_IdentifierDimension(identifier, nullptr) != J7IV_SCALAR)
                continue;
            J7I_Identifier* type = J7I_IdentifierType(identifier);
            if (type != nullptr && J7IT_TypeBaseType(nullptr, type) == J7IT_IntType && !J7IT_IsRecordType(type))
                J7C_GlobalValue(stream, identifier);
        }
    }

    void undefinedFunctions()
    {
        for (J7I_Identifier* identifier : identifiersOf(J7P_ModuleGlobals(module))) {
            if (!isFunction(identifier) || J7IV_FunctionClass(identifier) == J7IV_CLASS_SYSCALL ||
                J7IV_FunctionQualifiers(identifier) == J7IV_PROTOTYPE || blockOf(identifier) != nullptr)
                continue;
            std::string text =
                "Public function '" + std::string(J7I_IdentifierName(identifier)) + "' has no definition";
            J7C_Error(stream, text.c_str());
        }
    }

    // Debug frames. A value the frame records cannot hold (16 bits) is an error: the module is then
    // not kept.
    bool fits(int64_t value, const std::string& frame, const std::string& entry)
    {
        if (value >= -32768 && value <= 32767)
            return true;
        std::string text = "Frame value out of range - frame '" + frame + "'";
        if (!entry.empty())
            text += ", entry '" + entry + "'";
        J7C_Error(stream, text.c_str());
        return false;
    }

    // A frame's name as its record holds it, at most 31 characters: the module library stores and
    // finds a frame by that cut, so a full name agreeing with an earlier frame's in its first 31
    // characters names that frame, and frame() then writes nothing for it.
    static std::string storedFrameName(const std::string& name) { return name.substr(0, J7T_NAME_LENGTH); }

    static int32_t lineOf(J7I_Identifier* identifier)
    {
        J7T_Statement* statement = J7I_IdentifierStatement(identifier);
        return statement != nullptr ? J7T_StatementLineNumber(statement) : 0;
    }

    // What a frame stands for: the function, record or enumeration (none for the statics), its
    // full name and its class.
    struct FrameOwner {
        J7I_Identifier* identifier;
        std::string fullName;
        int frameClass;
    };

    // The owner of each frame written, by its stored name, and the identifiers whose frame was not
    // written because another took its name.
    std::map<std::string, FrameOwner> written{};
    std::set<J7I_Identifier*> displaced{};

    // A frame whose stored name another frame holds is not written, and its entries would be found
    // in that other frame: the module stays as it is, but the user is told, once per frame (a
    // record's or an enumeration's frame is asked for by every entry of its type). The warning
    // stands under the declaration of what lost its frame.
    void reportDisplaced(const FrameOwner& lost, const std::string& stored, const FrameOwner& holder)
    {
        if (!displaced.insert(lost.identifier).second)
            return;
        const std::string cut = " cut to " + std::to_string(J7T_NAME_LENGTH) + " characters";
        std::string text = "Debug frame of " + std::string(QZMD_ClassName(lost.frameClass)) + " '" + lost.fullName +
                           "' not written - its name";
        const bool lostCut = lost.fullName.size() > stored.size();
        if (lostCut)
            text += cut + ", '" + stored + "',";
        text +=
            " is that of the frame of " + std::string(QZMD_ClassName(holder.frameClass)) + " '" + holder.fullName + "'";
        // A name that fits whole can still be the cut of the other's longer one: say so, or the two
        // names given would look unlike.
        if (!lostCut && holder.fullName.size() > stored.size())
            text += cut;
        J7T_Warning(lost.identifier != nullptr ? J7I_IdentifierStatement(lost.identifier) : nullptr, text.c_str());
    }

    // A frame, or null when one of that name is there already: nothing of it is written, so neither
    // its entries nor its own values are looked at (a size that would not fit is no error then).
    // The same owner asking again (an enumeration of two variables) finds its own frame.
    QzmFrame* frame(const FrameOwner& owner, int64_t size, int64_t line)
    {
        const std::string name = storedFrameName(owner.fullName);
        if (auto holder = written.find(name); holder != written.end()) {
            if (holder->second.identifier != owner.identifier)
                reportDisplaced(owner, name, holder->second);
            return nullptr;
        }
        if (!fits(size, name, "") || !fits(line, name, ""))
            return nullptr;
        QzmFrame* made = nullptr;
        if (QZMD_Frame(qzm, &made, name.c_str(), owner.frameClass, int(size), int(line)) != QZM_SUCCESS)
            return nullptr;
        written.emplace(name, owner);
        return made;
    }

    void enumerationFrame(J7I_Identifier* type)
    {
        QzmFrame* f = frame({type, fullName(type), QZMD_ENUMERATION}, 0, lineOf(type));
        if (f == nullptr)
            return;
        for (int ordinal = 0; ordinal < J7IT_EnumRange(type); ++ordinal)
            if (J7I_Identifier* value = J7IT_EnumGetValue(type, ordinal))
                QZMD_Entry(f, nullptr, J7I_IdentifierName(value), "", 0, 0, ordinal);
    }

    void recordFrame(J7I_Identifier* type)
    {
        const FrameOwner owner{type, fullName(type), QZMD_RECORD};
        if (QzmFrame* f = frame(owner, J7IT_TypeSizeof(type, 0), lineOf(type)))
            entries(f, storedFrameName(owner.fullName), J7IT_RecordScope(type));
    }

    void entry(QzmFrame* f, const std::string& frameName, J7I_Identifier* identifier)
    {
        const int c = J7I_IdentifierClass(identifier);
        J7I_Identifier* type = J7I_IdentifierType(identifier);
        int entryFlags = 0;
        if (c == J7I_ARGUMENT && J7IV_ArgumentPassType(identifier) != J7IV_BY_VALUE)
            entryFlags |= QZMD_VAR;
        if (isPointer(type)) {
            entryFlags |= 0x2000;
            type = J7IT_PointerAt(type);
        }
        entryFlags += J7IT_TypeDebugType(type);
        std::string typeText = type != nullptr ? J7I_IdentifierName(type) : "";
        // The type text names the type's frame: the same cut of the same full name (the frame of
        // whatever took that name when the type's own frame is not written).
        if (isEnumeration(type) && type != J7IT_BoolType) {
            typeText = storedFrameName(fullName(type));
            enumerationFrame(type);
        } else if (isRecord(type)) {
            typeText = storedFrameName(fullName(type));
            recordFrame(type);
        }
        int dimension = J7I_IdentifierDimension(identifier, nullptr);
        if (dimension == J7IV_SCALAR)
            dimension = 1;
        const int64_t offset = c == J7I_FIELD ? J7IV_FieldOffset(identifier) : J7IV_Offset(identifier);
        const std::string name = J7I_IdentifierName(identifier);
        if (fits(dimension, frameName, name) && fits(offset, frameName, name))
            QZMD_Entry(f, nullptr, name.c_str(), typeText.c_str(), entryFlags, dimension, int(offset));
    }

    void entries(QzmFrame* f, const std::string& frameName, J7I_Scope* scope)
    {
        for (J7I_Identifier* identifier : identifiersOf(scope)) {
            int c = J7I_IdentifierClass(identifier);
            if (c == J7I_VARIABLE || c == J7I_ARGUMENT || c == J7I_FIELD)
                entry(f, frameName, identifier);
        }
    }

    void functionFrames(J7I_Identifier* function)
    {
        J7I_Scope* scope = J7IV_FunctionScope(function);
        for (J7I_Identifier* inner : identifiersOf(scope))
            if (inner != function && isCodeFunction(inner) && blockOf(inner) != nullptr)
                functionFrames(inner);
        const FrameOwner owner{function, fullName(function),
                               J7IV_FunctionClass(function) == J7IV_CLASS_TREE ? QZMD_TREE : QZMD_FUNCTION};
        if (QzmFrame* f = frame(owner, J7I_ScopeSize(scope), J7IV_GetFunctionLineNumber(function)))
            entries(f, storedFrameName(owner.fullName), scope);
    }

    void debugFrames()
    {
        J7I_Scope* statics = J7P_ModuleStatics(module);
        const FrameOwner owner{nullptr, std::string(J7P_ModuleName(module)) + ".$STATICS", QZMD_STATIC_DATA};
        if (QzmFrame* f = frame(owner, J7I_ScopeSize(statics), 0))
            entries(f, storedFrameName(owner.fullName), statics);
        for (J7I_Scope* scope : {J7P_ModuleGlobals(module), statics})
            for (J7I_Identifier* identifier : identifiersOf(scope))
                if (isCodeFunction(identifier) && blockOf(identifier) != nullptr)
                    functionFrames(identifier);
    }
};

} // namespace
} // namespace vantor::jexa7

using namespace vantor::jexa7;

extern "C" {

int J7CG_GenerateQZMCode(J7P_Module* module, int32_t flags, const char* file_name, int tool_id,
                         const char* tool_version) noexcept
{
    J7CG_Initialise();
    g_lastFlags = 0;
    if (module == nullptr || file_name == nullptr)
        return 100 + QZM_FAILURE;
    Driver d{module, flags};
    d.stream = J7C_NewStream(module, flags);
    if ((flags & J7CG_PROGRESS) != 0) {
        std::fputs("-- Code generation\n", stdout);
        std::fflush(stdout);
    }
    d.plant(J7P_ModuleGlobals(module), true);
    d.plant(J7P_ModuleStatics(module), false);
    d.plantFunctions(J7P_ModuleGlobals(module));
    d.plantFunctions(J7P_ModuleStatics(module));
    J7P_AllSections(
        module,
        [](void* context, const char*, J7P_Section* section, int) {
            auto* driver = static_cast<Driver*>(context);
            J7I_Identifier* identifier = J7P_GetSectionIdentifier(driver->module, section);
            if (identifier != nullptr && isFunction(identifier))
                driver->generate(identifier);
        },
        &d);

    int status = QZM_NewNameModule(&d.qzm, file_name, tool_id, tool_version != nullptr ? tool_version : "",
                                   J7P_ModuleName(module));
    if (status != QZM_SUCCESS) {
        J7C_DelStream(d.stream);
        return 100 + status;
    }
    QZM_SetStaticSize(d.qzm, uint32_t(J7I_ScopeSize(J7P_ModuleStatics(module))));
    d.valueSymbols();
    J7C_GenerateObjectCode(d.stream, d.qzm);
    d.undefinedFunctions();
    // The debug frames' warnings (a frame not written) tell what the module holds without changing
    // it: its warning flag counts only the warnings before them.
    int warnings = 0;
    J7T_GetCounters(nullptr, &warnings, nullptr);
    if ((flags & J7CG_DEBUG_FRAMES) != 0)
        d.debugFrames();

    // Errors are taken from every source: the module's result over all its sections, the message
    // counters and the stream's own fatal errors, so that none is lost between sections.
    int errors = 0;
    const bool noFatal = J7T_GetCounters(nullptr, nullptr, &errors) != 0;
    uint32_t moduleFlags = J7C_StreamQzmFlags(d.stream);
    if ((flags & J7CG_DEBUG_FRAMES) != 0)
        moduleFlags |= J7CG_FLAG_DEBUG;
    if (!noFatal || errors > 0 || module->result >= J7P_ERRORS || J7C_ErrorCount(d.stream) > 0)
        moduleFlags |= J7CG_FLAG_ERRORS;
    if (warnings > 0 || module->result == J7P_WARNINGS)
        moduleFlags |= J7CG_FLAG_WARNINGS;
    if (d.tree)
        moduleFlags |= J7CG_FLAG_TREE;
    g_lastFlags = moduleFlags;
    status = QZM_CloseModule(d.qzm, moduleFlags, 1);
    J7C_DelStream(d.stream);
    return status;
}

uint32_t J7CG_LastModuleFlags(void) noexcept
{
    return g_lastFlags;
}

const char* J7CG_Message(int status) noexcept
{
    switch (status) {
    case 0: return "Successful";
    case 1: return "Can't open the 'C' output file";
    case 2: return "Can't open the 'Java' output file";
    default: return QZM_Message(status >= 100 ? status - 100 : status);
    }
}

void J7CG_Initialise(void) noexcept
{
    J7P_Initialise();
    J7S_Initialise();
    J7C_Initialise();
    QZM_Initialise();
}

} // extern "C"
