// Object code: the layout of a p-code stream's psects, the resolution of their fixups into
// displacements, module symbols and static offsets, and the module's special symbols.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "j7c_internal.h"
#include "j7i_internal.h"
#include "j7t_internal.h"
#include "trevane/hs.h"
#include "trevane/j7e.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"

namespace vantor::jexa7 {
namespace {

// Limit on distinct type names per module. The check in symbol fails when the set already holds
// 255 names and a new one arrives (255 + 1 >= 256), leaving room for the writer's own start type.
constexpr std::size_t kMaxTypeNames = 256;

// Carries the stream, the target module and the module name, so helpers can write symbols and
// report errors against the stream.
struct Writer {
    J7C_Stream* stream;
    QzmModule* module;
    std::string moduleName;

    // Every module symbol goes through here: a name the module format cannot hold, or a type
    // beyond the format's 256, is a fatal error (the module is then not kept).
    void symbol(int symbolClass, const std::string& name, const std::string& typeName, int32_t value,
                J7I_Identifier* identifier = nullptr)
    {
        // The statement is used only to place an error message, and it stays null for symbols that
        // have no identifier.
        J7T_Statement* statement = identifier != nullptr ? J7I_IdentifierStatement(identifier) : nullptr;
        auto& types = stream->typeNames;
        // The type-name set lives on the stream, so it counts every type used by any symbol of
        // this stream, and a name already present costs nothing.
        if (types.count(typeName) == 0) {
            // The writer's own start symbol holds one type ("START") already.
            if (types.size() + 1 >= kMaxTypeNames) {
                codeError(stream, statement, "Too many types in module (256)");
                return;
            }
            types.insert(typeName);
        }
        // A failed QZM_Symbol is reported, but the type name added above stays in the set.
        int status = QZM_Symbol(module, symbolClass, name.c_str(), typeName.c_str(), value);
        if (status != QZM_SUCCESS)
            codeError(stream, statement, "Failed to create symbol '" + name + "' : " + QZM_Message(status));
    }
};

// Overwrites two bytes already in the vector, high byte first, so 0x1234 becomes 0x12, 0x34. at +
// 1 must lie inside bytes, because operator[] does no bounds check.
void put16At(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value)
{
    bytes[at] = uint8_t(value >> 8);
    bytes[at + 1] = uint8_t(value);
}
// High half first, so 0x01020304 is stored as 01 02 03 04.
void put32At(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value)
{
    put16At(bytes, at, value >> 16);
    put16At(bytes, at + 2, value);
}

// The module identifier's "DLL_NAME" pragma ("name,number") as a DLLNAME symbol.
void dllName(Writer& w, J7I_Domain* domain)
{
    if (domain == nullptr)
        return;
    J7I_Identifier* id = J7I_FindDomainIdentifier(domain, J7I_DomainName(domain));
    const char* value = J7I_FindPragma(id, "DLL_NAME");
    if (value == nullptr)
        return;
    // Splits at the first comma: "LIB,12" gives the symbol name "LIB" and the value 12. strtol
    // stops at the first non-digit, so "LIB,x" gives 0 without an error.
    const char* comma = std::strchr(value, ',');
    if (comma == nullptr) {
        codeError(w.stream, J7I_IdentifierStatement(id), "Bad DLL_NAME pragma");
        return;
    }
    w.symbol(QZM_DLLNAME, std::string(value, comma), "DLL_NAME", int32_t(std::strtol(comma + 1, nullptr, 10)), id);
}

// A callback for HS_AllNames. It ignores the name, stores each value as a domain pointer, and
// returns 1 for every entry.
int usedDomain(void* context, const char*, TRV_Value value)
{
    static_cast<std::vector<J7I_Domain*>*>(context)->push_back(reinterpret_cast<J7I_Domain*>(value));
    return 1;
}

// Addresses from 0 in list order; an even psect at an odd address pads the psect before it.
uint32_t layOut(const std::vector<J7C_PSect*>& order)
{
    // Example: an even psect follows a 3-byte psect. The address 3 is odd, so a zero is appended
    // to the previous psect and the even psect starts at 4. The first psect is never padded,
    // because previous is still null. Padding grows the previous psect's bytes, so its length and
    // any end address taken from it include the pad.
    uint32_t address = 0;
    J7C_PSect* previous = nullptr;
    for (J7C_PSect* p : order) {
        if ((p->flags & 1) != 0 && address % 2 != 0 && previous != nullptr) {
            previous->bytes.push_back(0);
            ++address;
        }
        p->address = address;
        address += uint32_t(p->bytes.size());
        previous = p;
    }
    return address;
}

// Keeps the text before the first '.' and lowercases it, so "Main.J7" gives "main". A name with no
// dot is kept whole.
std::string sourceBase(const std::string& source)
{
    std::string base = source.substr(0, source.find('.'));
    for (char& c : base)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return base;
}

} // namespace
} // namespace vantor::jexa7

using namespace vantor::jexa7;

extern "C" {

// Returns the number of errors raised during this call. It returns 0 without doing anything for
// text streams or a null module.
int J7C_GenerateObjectCode(J7C_Stream* stream, QzmModule* module) noexcept
{
    if (!emitsPCode(stream) || module == nullptr)
        return 0;
    int before = stream->errors;
    stream->qzm = module;
    Writer w{stream, module, J7P_ModuleName(stream->module)};
    // The source name comes from the stream's sourceFile, then the module's source file, then the
    // module name plus ".j7" lowercased; for example "Alpha" gives "alpha.j7".
    std::string source = stream->sourceFile;
    if (source.empty() && J7P_ModuleSourceFile(stream->module) != nullptr)
        source = J7P_ModuleSourceFile(stream->module);
    if (source.empty()) {
        source = w.moduleName + ".j7";
        for (char& c : source)
            c = char(std::tolower(static_cast<unsigned char>(c)));
    }

    w.symbol(QZM_SOURCE, source, "CODE", 0);
    for (const auto& overlay : stream->overlays)
        w.symbol(QZM_C_OVERLAY_REF, overlay.first, "OVLY_ENTRY", 0);
    J7I_Domain* domain = J7P_ModuleDomain(stream->module);
    dllName(w, domain);
    if (domain != nullptr && domain->usedDomains != nullptr) {
        std::vector<J7I_Domain*> used;
        HS_AllNames(domain->usedDomains, usedDomain, &used);
        for (J7I_Domain* d : used)
            dllName(w, d);
    }
    // Each syscall recorded by callSyscall becomes a symbol whose value is its syscall number.
    for (const auto& call : stream->syscalls)
        w.symbol(QZM_SYSCALL, call.first, "SYSCALL_DEF", call.second);

    // Layout: constants (strings first), non-volatiles and their end marker, then code.
    bool hasNonVolatiles = !stream->nonvolatiles.empty();
    // An empty psect is appended after the non-volatiles; its laid-out address marks their end.
    // hasNonVolatiles is taken before the push, so no marker is added when there are none.
    if (hasNonVolatiles)
        stream->nonvolatiles.push_back(std::make_unique<J7C_PSect>());
    std::vector<J7C_PSect*> order;
    // The string psect is constants[0] (J7C_NewStream creates it first), so it is laid out at
    // address 0.
    for (auto* list : {&stream->constants, &stream->nonvolatiles, &stream->code})
        for (auto& p : *list)
            order.push_back(p.get());
    stream->codeSize = layOut(order);
    // Jump targets are accepted only if they are psects of this stream.
    std::set<const J7C_PSect*> mine(order.begin(), order.end());

    for (J7C_PSect* p : order) {
        // Fixups are visited last to first, so the symbols from one psect are written in the
        // reverse of their emission order.
        for (auto f = p->fixups.rbegin(); f != p->fixups.rend(); ++f) {
            // at is the absolute address of the field being patched; every resolved value below is
            // relative to it.
            uint32_t at = p->address + f->position;
            switch (f->kind) {
            case kJumpFixup: {
                J7C_PSect* target = f->target;
                // Labels name an identifier rather than a psect; its psect is looked up now that
                // every address is known.
                if (target == nullptr && f->node != nullptr)
                    target = static_cast<J7C_PSect*>(J7I_IdentifierPSect(f->node));
                if (target == nullptr || mine.count(target) == 0) {
                    codeError(stream, nullptr, "Jump to an unknown place");
                    break;
                }
                // Example: a target at 0x100 and a field at 0x180 give -0x80, stored as FF 80.
                int64_t displacement = int64_t(target->address) - int64_t(at);
                if (displacement < -32768 || displacement > 32767) {
                    codeError(stream, nullptr, "Jump out of range");
                    break;
                }
                put16At(p->bytes, f->position, uint32_t(displacement));
                break;
            }
            case kStringFixup:
                // A 32-bit self-relative offset to the string: with the string psect at 0, a
                // string offset of 10 and a field at 40, it stores -30 (0xFFFFFFE2).
                put32At(p->bytes, f->position, stream->stringPSect->address + f->stringOffset - at);
                break;
            case kSymbolFixup: {
                auto* target =
                    f->identifier != nullptr ? static_cast<J7C_PSect*>(J7I_IdentifierPSect(f->identifier)) : nullptr;
                // An external reference to a psect laid out in this stream is patched in place.
                // Every other reference or definition becomes a module symbol whose value is the
                // field's address, and the field keeps the zero written by nameSymbol.
                if (f->symbolClass == QZM_EXTERNAL && target != nullptr && mine.count(target) != 0) {
                    put32At(p->bytes, f->position, target->address - at);
                    break;
                }
                w.symbol(f->symbolClass, f->name, f->typeName, int32_t(at), f->identifier);
                break;
            }
            // Static fixups only register the field's address; the 32-bit offset written by
            // staticAddress stays in the bytes.
            case kStaticFixup: QZM_StaticData(module, at); break;
            default: break;
            }
        }
        // A psect's bytes are handed to the module only after all of its fixups are patched, and
        // psects go in layout order with any padding included.
        if (!p->bytes.empty())
            QZM_Code(module, p->bytes.data(), uint32_t(p->bytes.size()));
    }

    // Special symbol names are cut to 63 characters, as nameSymbol does for ordinary symbols.
    const std::string prefix = w.moduleName + ".";
    if (!stream->stringPSect->bytes.empty())
        w.symbol(QZM_GLOBAL, (prefix + "STRINGS").substr(0, 63), "STRINGS", int32_t(stream->stringPSect->address));
    // constants[1] is the first constant psect after the string psect, so this symbol exists only
    // when at least one more constant psect was made.
    if (stream->constants.size() > 1)
        w.symbol(QZM_GLOBAL, (prefix + "CONSTANTS").substr(0, 63), "CONSTANTS", int32_t(stream->constants[1]->address));
    if (hasNonVolatiles) {
        const J7C_PSect& last = *stream->nonvolatiles.back();
        w.symbol(QZM_CODE_VAR_START, (prefix + "$NONVOLSTART").substr(0, 63), "CODE",
                 int32_t(stream->nonvolatiles.front()->address));
        w.symbol(QZM_CODE_VAR_END, (prefix + "$NONVOLEND").substr(0, 63), "CODE",
                 int32_t(last.address + last.bytes.size()));
    }
    // The code symbol is named after the source file, not the module: "Main.j7" gives
    // "main.$CODE".
    if (!stream->code.empty())
        w.symbol(QZM_GLOBAL, (sourceBase(source) + ".$CODE").substr(0, 63), "CODE",
                 int32_t(stream->code.front()->address));

    // Only constants whose first expression is a number literal and whose value J7IC_ConstantValue
    // can compute become VALUE symbols; all others are skipped without an error.
    for (J7I_Identifier* constant : stream->values) {
        TRV_Value value = 0;
        J7E_Expression* list = J7IC_ConstantList(constant);
        J7E_Expression* first = J7E_NthExpression(list, 0);
        if (first == nullptr || J7E_ExpressionKind(first) != J7T_NUMBER ||
            !J7IC_ConstantValue(stream->module, constant, 0, &value))
            continue;
        w.symbol(QZM_VALUE, (prefix + J7I_IdentifierName(constant)).substr(0, 63),
                 symbolTypeName(J7I_IdentifierType(constant)), int32_t(value), constant);
    }
    // Cleared so that the queued constants are written once.
    stream->values.clear();
    return stream->errors - before;
}

} // extern "C"
