// Emission streams: psects, raw bytes, the peephole, literals, loads and stores, address
// arithmetic, line records, strings and symbol references.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "j7c_internal.h"
#include "j7t_internal.h"
#include "trevane/eep.h"
#include "trevane/hs.h"
#include "trevane/j7it.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"
#include "trevane/st.h"

namespace vantor::jexa7 {
// --- Helpers ---

namespace {

// The flag bit that layOut tests (flags & 1) to start a psect at an even address.
constexpr int kEven = 1;

// The instruction set made by J7C_Initialise. It is used here only to name opcodes in error
// messages.
EEP_Module* g_instructions = nullptr;
std::map<std::string, uint32_t>* g_moduleFlags = nullptr;

// Text streams get null and keep their current psect. Otherwise the new psect is appended to the
// list and becomes the current psect, so the bytes that follow go into it.
J7C_PSect* addPSect(J7C_Stream* s, std::vector<std::unique_ptr<J7C_PSect>>& list, int flags)
{
    if (!emitsPCode(s))
        return nullptr;
    list.push_back(std::make_unique<J7C_PSect>());
    list.back()->flags = flags;
    s->current = list.back().get();
    return s->current;
}

// The current psect, made when there is none yet (so that bytes are never lost).
J7C_PSect& current(J7C_Stream* s)
{
    // The psect made here is a plain code psect with no alignment.
    if (s->current == nullptr)
        J7C_NewPSect(s);
    return *s->current;
}

// put8, put16 and put32 append big-endian, matching the patching done by put16At and put32At.
void put8(J7C_PSect& p, uint32_t v)
{
    p.bytes.push_back(uint8_t(v));
}
void put16(J7C_PSect& p, uint32_t v)
{
    p.bytes.push_back(uint8_t(v >> 8));
    p.bytes.push_back(uint8_t(v));
}
void put32(J7C_PSect& p, uint32_t v)
{
    put16(p, v >> 16);
    put16(p, v);
}

// position is the psect length at this moment. Callers write the placeholder field right after, so
// the fixup points at the field's first byte. Clearing last stops the peephole from folding the
// opcode before the field into an opcode after it.
void addFixup(J7C_Stream* s, Fixup f)
{
    J7C_PSect& p = current(s);
    f.position = uint32_t(p.bytes.size());
    p.last = -1; // code before a fixup is never folded into code after it
    p.fixups.push_back(std::move(f));
}

void textOut(J7C_Stream* s, const std::string& text)
{
    if (s->file != nullptr)
        std::fputs(text.c_str(), s->file);
}

// A text for C or Java: quotes and backslashes escaped, control and high bytes in octal.
std::string quoted(const char* text)
{
    std::string out = "\"";
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c) {
        if (*c == '"' || *c == '\\') {
            out += '\\';
            out += char(*c);
        } else if (*c < 0x20 || *c >= 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\%03o", *c);
            out += buffer;
        } else
            out += char(*c);
    }
    return out + "\"";
}

// Copies the name from J7I_FullName, releases it with ST_Free, and gives an empty text when the
// result is null.
std::string fullName(J7I_Identifier* id)
{
    char* name = J7I_FullName(id);
    std::string text = name != nullptr ? name : "";
    ST_Free(name);
    return text;
}

// Emits count followed by CHECK, against the index the caller has already pushed. Nothing is
// emitted when range checks are off or count is not positive.
void rangeCheck(J7C_Stream* s, int32_t count)
{
    if ((s->flags & J7C_RANGE_CHECKS) != 0 && count > 0) {
        J7C_Literal(s, count);
        J7C_PCode(s, EEP_CHECK);
    }
}

int32_t elementSize(J7I_Identifier* type)
{
    return J7IT_TypeSizeof(type, 0);
}

// A numeric pragma value: true and *value when the whole text is a number.
bool numericPragma(const char* text, long* value)
{
    if (text == nullptr || *text == 0)
        return false;
    char* end = nullptr;
    *value = std::strtol(text, &end, 0);
    return end != nullptr && *end == 0;
}

} // namespace

void codeError(J7C_Stream* stream, J7T_Statement* statement, const std::string& text)
{
    if (stream != nullptr && !emitsPCode(stream)) {
        std::string safe = text;
        for (std::size_t at; (at = safe.find("*/")) != std::string::npos;)
            safe.replace(at, 2, "* /");
        textOut(stream, "/*ERROR - " + safe + " */\n");
        ++stream->errors; // the text is not what the module means: its driver reports failure
        return;
    }
    if (stream != nullptr)
        ++stream->errors;
    raise(statement, J7T_FATAL, text);
}

EEP_Module* instructionSet()
{
    J7C_Initialise();
    return g_instructions;
}

// A null type gives "CODE", the type name used for code symbols.
std::string symbolTypeName(J7I_Identifier* type)
{
    return type != nullptr ? J7I_IdentifierName(type) : "CODE";
}

} // namespace vantor::jexa7

using namespace vantor::jexa7;

extern "C" {

// --- Streams and program sections ---

J7C_Stream* J7C_NewStream(J7P_Module* module, int32_t flags) noexcept
{
    // The string psect is made first, which makes it constants[0]. current is then reset, so the
    // first code bytes open a fresh code psect instead of landing in the string psect.
    J7C_Initialise();
    auto* s = new J7C_Stream;
    s->module = module;
    s->flags = flags;
    s->syscallTable = module != nullptr ? J7P_SyscallData(module) : nullptr;
    s->stringPSect = J7C_ConstantPSect(s);
    s->current = nullptr;
    return s;
}

// Text streams start at pass 1 and have no string psect.
static J7C_Stream* newTextStream(int target, FILE* file, J7P_Module* module, int32_t flags)
{
    J7C_Initialise();
    auto* s = new J7C_Stream;
    s->target = target;
    s->file = file;
    s->module = module;
    s->flags = flags;
    s->pass = 1;
    return s;
}

J7C_Stream* J7C_NewCStream(FILE* file, J7P_Module* module, int32_t flags) noexcept
{
    return newTextStream(J7C_C, file, module, flags);
}

J7C_Stream* J7C_NewJavaStream(FILE* file, J7P_Module* module, int32_t flags) noexcept
{
    return newTextStream(J7C_JAVA, file, module, flags);
}

void J7C_DelStream(J7C_Stream* stream) noexcept
{
    delete stream;
}

// A null stream reports the p-code target.
int J7C_Target(const J7C_Stream* stream) noexcept
{
    return stream != nullptr ? stream->target : J7C_PCODE;
}
J7P_Module* J7C_Module(const J7C_Stream* stream) noexcept
{
    return stream != nullptr ? stream->module : nullptr;
}
int32_t J7C_StreamFlags(const J7C_Stream* stream) noexcept
{
    return stream != nullptr ? stream->flags : 0;
}
uint32_t J7C_StreamQzmFlags(const J7C_Stream* stream) noexcept
{
    return stream != nullptr ? stream->qzmFlags : 0;
}
FILE* J7C_CFile(const J7C_Stream* stream) noexcept
{
    return stream != nullptr ? stream->file : nullptr;
}
void J7C_SetCFile(J7C_Stream* stream, FILE* file) noexcept
{
    if (stream != nullptr)
        stream->file = file;
}
int J7C_GetPass(const J7C_Stream* stream) noexcept
{
    return stream != nullptr ? stream->pass : 0;
}
void J7C_NextPass(J7C_Stream* stream) noexcept
{
    if (stream != nullptr)
        ++stream->pass;
}
void J7C_SetSyscallTable(J7C_Stream* stream, EEP_Module* syscalls) noexcept
{
    if (stream != nullptr)
        stream->syscallTable = syscalls;
}
void J7C_SetSourceFile(J7C_Stream* stream, const char* name) noexcept
{
    if (stream != nullptr)
        stream->sourceFile = name != nullptr ? name : "";
}
uint32_t J7C_CodeSize(const J7C_Stream* stream) noexcept
{
    return stream != nullptr ? stream->codeSize : 0;
}
int J7C_ErrorCount(const J7C_Stream* stream) noexcept
{
    return stream != nullptr ? stream->errors : 0;
}

J7C_PSect* J7C_NewPSect(J7C_Stream* stream) noexcept
{
    return addPSect(stream, stream->code, 0);
}
// The code psect is aligned: layOut starts it at an even address.
J7C_PSect* J7C_EvenPSect(J7C_Stream* stream) noexcept
{
    return addPSect(stream, stream->code, kEven);
}
// Constant psects are aligned; data psects (below) share the constants list but are not aligned.
J7C_PSect* J7C_ConstantPSect(J7C_Stream* stream) noexcept
{
    return addPSect(stream, stream->constants, kEven);
}
J7C_PSect* J7C_DataPSect(J7C_Stream* stream) noexcept
{
    return addPSect(stream, stream->constants, 0);
}
// Non-volatile psects are aligned and are laid out between the constants and the code.
J7C_PSect* J7C_NonVolPSect(J7C_Stream* stream) noexcept
{
    return addPSect(stream, stream->nonvolatiles, kEven);
}
// A null psect is ignored and the current psect is kept.
void J7C_SetPSect(J7C_Stream* stream, J7C_PSect* psect) noexcept
{
    if (stream != nullptr && psect != nullptr)
        stream->current = psect;
}
J7C_PSect* J7C_CurrentPSect(const J7C_Stream* stream) noexcept
{
    return stream != nullptr ? stream->current : nullptr;
}
// Includes any pad byte layOut appended.
uint32_t J7C_PSectLength(const J7C_PSect* psect) noexcept
{
    return psect != nullptr ? uint32_t(psect->bytes.size()) : 0;
}

// --- Code bytes, p-code, jumps and labels ---

void J7C_Align(J7C_Stream* stream) noexcept
{
    // Evens the psect's own length, so the address is even only when the psect itself starts at an
    // even address.
    if (!emitsPCode(stream))
        return;
    if (current(stream).bytes.size() % 2 != 0)
        J7C_Code8(stream, 0);
}

void J7C_Code8(J7C_Stream* stream, int32_t value) noexcept
{
    if (!emitsPCode(stream))
        return;
    J7C_PSect& p = current(stream);
    put8(p, uint32_t(value));
    // Raw operand bytes clear last, so the peephole never takes them for an opcode; a SLIT 0
    // operand must not make a following ADD vanish.
    p.last = -1;
}
void J7C_Code16(J7C_Stream* stream, int32_t value) noexcept
{
    if (!emitsPCode(stream))
        return;
    J7C_PSect& p = current(stream);
    put16(p, uint32_t(value));
    p.last = -1;
}
void J7C_Code32(J7C_Stream* stream, int32_t value) noexcept
{
    if (!emitsPCode(stream))
        return;
    J7C_PSect& p = current(stream);
    put32(p, uint32_t(value));
    p.last = -1;
}

void J7C_PCode(J7C_Stream* stream, int opcode) noexcept
{
    if (!emitsPCode(stream))
        return;
    J7C_PSect& p = current(stream);
    // last is the opcode byte at the end of the psect, or -1 when anything else was written after
    // it.
    int last = p.last;
    auto replace = [&](int with) {
        p.bytes.back() = uint8_t(with);
        p.last = with;
    };
    // J7C_Literal emits small values as the opcode equal to the value, so last == 0 means a pushed
    // literal 0. Adding, subtracting, or-ing or shifting by 0 changes nothing, so the literal is
    // removed and the operator is not emitted.
    if (last == 0 &&
        (opcode == EEP_ADD || opcode == EEP_SUB || opcode == EEP_OR || opcode == EEP_SL || opcode == EEP_SR)) {
        p.bytes.pop_back();
        p.last = -1;
        return;
    }
    // Multiplying or dividing by a pushed literal 1 changes nothing, so both go.
    if (last == 1 && (opcode == EEP_MUL || opcode == EEP_DIV)) {
        p.bytes.pop_back();
        p.last = -1;
        return;
    }
    // LLA followed by a load or store folds into one local opcode: LLA, LB becomes LLB. Pointer
    // loads and stores take the word forms.
    if (last == EEP_LLA) {
        switch (opcode) {
        case EEP_LB: return replace(EEP_LLB);
        case EEP_LW:
        case EEP_LP: return replace(EEP_LLW);
        case EEP_SB: return replace(EEP_SLB);
        case EEP_SW:
        case EEP_SP: return replace(EEP_SLW);
        default: break;
        }
    }
    // A store followed by POP becomes its popping form. Because replace updates last, folds chain:
    // LLA, SW, POP ends as the single opcode SLWP.
    if (opcode == EEP_POP) {
        switch (last) {
        case EEP_SLB: return replace(EEP_SLBP);
        case EEP_SLW: return replace(EEP_SLWP);
        case EEP_SB: return replace(EEP_SBP);
        case EEP_SW: return replace(EEP_SWP);
        default: break;
        }
    }
    put8(p, uint32_t(opcode));
    p.last = opcode;
}

void J7C_PCode16(J7C_Stream* stream, int opcode, int32_t operand) noexcept
{
    if (!emitsPCode(stream))
        return;
    // Accepts either a signed or an unsigned 16-bit operand. After an error the opcode and the low
    // 16 bits of the operand are still written.
    if (operand < -32768 || operand > 65535)
        codeError(stream, nullptr,
                  std::string("Value out of range for ") + EEP_Mnemonic(instructionSet(), opcode, nullptr, nullptr));
    J7C_PCode(stream, opcode);
    J7C_Code16(stream, operand);
}

void J7C_Literal(J7C_Stream* stream, int32_t value) noexcept
{
    if (stream == nullptr)
        return;
    // Text streams write the value in decimal.
    if (!emitsPCode(stream)) {
        textOut(stream, std::to_string(value));
        return;
    }
    // Uses the shortest form: values 0..EEP_ILIT_LAST are a single opcode, -5 is SLIT plus one
    // byte, 1000 is MLIT plus two bytes, and 70000 is LIT plus four bytes.
    if (value >= 0 && value <= EEP_ILIT_LAST) {
        J7C_PCode(stream, value);
    } else if (value >= -128 && value <= 127) {
        J7C_PCode(stream, EEP_SLIT);
        J7C_Code8(stream, value);
    } else if (value >= -32768 && value <= 32767) {
        J7C_PCode(stream, EEP_MLIT);
        J7C_Code16(stream, value);
    } else {
        J7C_PCode(stream, EEP_LIT);
        J7C_Code32(stream, value);
    }
}

void J7C_Argument(J7C_Stream* stream, int32_t size) noexcept
{
    // Only one-byte arguments emit anything (ARGB); every other size emits no code.
    if (size == 1)
        J7C_PCode(stream, EEP_ARGB);
}

void J7C_Jump(J7C_Stream* stream, J7C_PSect* target) noexcept
{
    if (!emitsPCode(stream))
        return;
    // The fixup is recorded before the zero placeholder, so it points at the 16-bit field.
    // J7C_GenerateObjectCode later writes the displacement from that field to the target.
    Fixup f{};
    f.kind = kJumpFixup;
    f.target = target;
    addFixup(stream, std::move(f));
    J7C_Code16(stream, 0);
}

void J7C_Label(J7C_Stream* stream, J7I_Identifier* node) noexcept
{
    if (!emitsPCode(stream))
        return;
    // The target is the identifier's psect, looked up only at layout time, so a label may be
    // placed after the jump to it.
    Fixup f{};
    f.kind = kJumpFixup;
    f.node = node;
    addFixup(stream, std::move(f));
    J7C_Code16(stream, 0);
}

// --- Loads and stores ---

static void loadStore(J7C_Stream* stream, int32_t size, int access, bool store)
{
    // Rows are load and store; columns hold the local form, the plain form and the pointer form.
    // Bytes have no pointer form, so size 1 with access 2 is an error.
    static constexpr int kByte[2][3] = {{EEP_LLB, EEP_LB, -1}, {EEP_SLB, EEP_SB, -1}};
    static constexpr int kWord[2][3] = {{EEP_LLW, EEP_LW, EEP_LP}, {EEP_SLW, EEP_SW, EEP_SP}};
    int opcode = -1;
    if (access >= 0 && access <= 2) {
        // Sizes 2 and 4 share the word opcodes. Any other size, such as 3, or an access outside
        // 0..2 reports an illegal size and emits nothing.
        if (size == 1)
            opcode = kByte[store][access];
        else if (size == 2 || size == 4)
            opcode = kWord[store][access];
    }
    if (opcode < 0) {
        codeError(stream, nullptr, store ? "Store illegal size" : "Load illegal size");
        return;
    }
    J7C_PCode(stream, opcode);
}

void J7C_LoadValue(J7C_Stream* stream, int32_t size, int access) noexcept
{
    loadStore(stream, size, access, false);
}
void J7C_StoreValue(J7C_Stream* stream, int32_t size, int access) noexcept
{
    loadStore(stream, size, access, true);
}

void J7C_AddAddress(J7C_Stream* stream, int32_t element_size) noexcept
{
    // Expects the index under the base address. Size 1 adds them and size 4 uses ADW. Any other
    // size swaps the two, scales the index and adds: for size 8 and index 3, 24 is added to the
    // base.
    if (element_size == 1)
        J7C_PCode(stream, EEP_ADD);
    else if (element_size == 4)
        J7C_PCode(stream, EEP_ADW);
    else {
        J7C_PCode(stream, EEP_EXCH);
        J7C_Literal(stream, element_size);
        J7C_PCode(stream, EEP_MUL);
        J7C_PCode(stream, EEP_ADD);
    }
}

void J7C_LoadOffset(J7C_Stream* stream, int32_t size, int32_t offset, int32_t count, int32_t index) noexcept
{
    // A constant index folds into one literal: size 2, offset 4 and index 3 give 10.
    if (index >= 0) {
        J7C_Literal(stream, size * index + offset);
        return;
    }
    rangeCheck(stream, count);
    // A computed index is scaled only when size > 1. With offset 0, the literal 0 and its ADD are
    // removed by the peephole.
    if (size > 1) {
        J7C_Literal(stream, size);
        J7C_PCode(stream, EEP_MUL);
    }
    J7C_Literal(stream, offset);
    J7C_PCode(stream, EEP_ADD);
}

// The element's local address for a computed index: range check, base, scaled index added.
static void localElementAddress(J7C_Stream* stream, int32_t size, int32_t offset, int32_t count)
{
    rangeCheck(stream, count);
    J7C_Literal(stream, offset);
    J7C_PCode(stream, EEP_LLA);
    J7C_AddAddress(stream, size);
}

void J7C_LoadLocalValue(J7C_Stream* stream, int32_t size, int32_t offset, int32_t count, int32_t index) noexcept
{
    // A constant index needs no address arithmetic; the folded offset feeds a local-access load
    // directly.
    if (index >= 0) {
        J7C_Literal(stream, size * index + offset);
        J7C_LoadValue(stream, size, J7C_ACCESS_LOCAL);
        return;
    }
    localElementAddress(stream, size, offset, count);
    J7C_LoadValue(stream, size, J7C_ACCESS_ADDRESS);
}

void J7C_StoreLocalValue(J7C_Stream* stream, int32_t size, int32_t offset, int32_t count, int32_t index) noexcept
{
    if (index >= 0) {
        J7C_Literal(stream, size * index + offset);
        J7C_StoreValue(stream, size, J7C_ACCESS_LOCAL);
        return;
    }
    localElementAddress(stream, size, offset, count);
    J7C_StoreValue(stream, size, J7C_ACCESS_ADDRESS);
}

void J7C_LoadLocalAddress(J7C_Stream* stream, int32_t size, int32_t offset, int32_t count, int32_t index) noexcept
{
    if (index >= 0) {
        // Emits the literal followed by LLA, so a load or store emitted next folds into one local
        // opcode.
        J7C_Literal(stream, size * index + offset);
        J7C_PCode(stream, EEP_LLA);
        return;
    }
    localElementAddress(stream, size, offset, count);
}

void J7C_FindScope(J7C_Stream* stream, J7I_Identifier* identifier) noexcept
{
    // Emits FIND_SCOPE with an external reference to the identifier's scope owner.
    // J7C_LoadNonLocalValue wraps a local load between this and LOCAL_SCOPE, so the load reads the
    // owner's locals.
    J7I_Identifier* owner = J7I_GetScopeIdentifier(J7I_IdentifierScope(identifier));
    J7C_PCode(stream, EEP_FIND_SCOPE);
    J7C_Symbol(stream, QZM_EXTERNAL, J7IT_CodeType, owner);
}

void J7C_LoadNonLocalValue(J7C_Stream* stream, J7I_Identifier* identifier, int32_t size, int32_t offset, int32_t count,
                           int32_t index) noexcept
{
    J7C_FindScope(stream, identifier);
    J7C_LoadLocalValue(stream, size, offset, count, index);
    J7C_PCode(stream, EEP_LOCAL_SCOPE);
}

static void staticAddress(J7C_Stream* stream, int32_t offset)
{
    // For text streams LSA emits nothing and the function stops at the check below. For p-code,
    // the fixup marks the 32-bit offset that the object code registers as static data.
    J7C_PCode(stream, EEP_LSA);
    if (!emitsPCode(stream))
        return;
    Fixup f{};
    f.kind = kStaticFixup;
    addFixup(stream, std::move(f));
    J7C_Code32(stream, offset);
}

void J7C_LoadGlobalAddress(J7C_Stream* stream, int32_t size, int32_t offset, int32_t count, int32_t index) noexcept
{
    // A constant index folds into the static offset. A computed one is range-checked, then added
    // to the static base.
    if (index >= 0) {
        staticAddress(stream, size * index + offset);
        return;
    }
    rangeCheck(stream, count);
    staticAddress(stream, offset);
    J7C_AddAddress(stream, size);
}

void J7C_LoadConstantAddress(J7C_Stream* stream, J7I_Identifier* constant, int32_t count, int32_t index) noexcept
{
    J7I_Identifier* type = J7I_IdentifierType(constant);
    // A negative index means the caller already pushed it, so it is only range-checked. A positive
    // constant is pushed so that it sits under the address. Index 0 adds nothing; for example,
    // index 2 emits literal 2, LCA, the symbol, then the scaled add.
    if (index < 0)
        rangeCheck(stream, count);
    else if (index > 0)
        J7C_Literal(stream, index);
    J7C_PCode(stream, EEP_LCA);
    J7C_Symbol(stream, QZM_EXTERNAL, type, constant);
    if (index != 0)
        J7C_AddAddress(stream, elementSize(type));
}

static void loadElement(J7C_Stream* stream, J7I_Identifier* identifier, int32_t count, int32_t index)
{
    J7C_LoadConstantAddress(stream, identifier, count, index);
    J7I_Identifier* type = J7I_IdentifierType(identifier);
    // Constants of pointer type are read with pointer access; all others with address access.
    J7C_LoadValue(stream, elementSize(type), J7IT_PointerType(type) ? J7C_ACCESS_POINTER : J7C_ACCESS_ADDRESS);
}

void J7C_LoadConstant(J7C_Stream* stream, J7I_Identifier* constant, int32_t count, int32_t index) noexcept
{
    loadElement(stream, constant, count, index);
}

void J7C_LoadNonVolatile(J7C_Stream* stream, J7I_Identifier* nonvolatile, int32_t count, int32_t index) noexcept
{
    loadElement(stream, nonvolatile, count, index);
}

// --- Line numbers, strings and symbols ---

void J7C_LineNumber(J7C_Stream* stream, int32_t line) noexcept
{
    if (stream != nullptr && (stream->flags & J7C_LINE_NUMBERS) != 0)
        J7C_PCode16(stream, EEP_LINE, line);
}

void J7C_Statement(J7C_Stream* stream, J7T_Statement* statement) noexcept
{
    if (!emitsPCode(stream) || statement == nullptr)
        return;
    J7C_PSect& p = current(stream);
    // Only the first statement in each psect produces a line record; later ones are ignored.
    if (p.firstStatement != nullptr)
        return;
    p.firstStatement = statement;
    J7C_LineNumber(stream, J7T_StatementSourceLineNumber(statement));
}

void J7C_String(J7C_Stream* stream, const char* text) noexcept
{
    if (stream == nullptr)
        return;
    if (text == nullptr)
        text = "";
    if (!emitsPCode(stream)) {
        textOut(stream, quoted(text));
        return;
    }
    // Each distinct text is stored once with its NUL: "ab" at offset 0, then "cd" at offset 3. A
    // second "ab" reuses offset 0 and only adds a fixup.
    auto found = stream->strings.find(text);
    uint32_t offset;
    if (found != stream->strings.end())
        offset = found->second;
    else {
        J7C_PSect& strings = *stream->stringPSect;
        offset = uint32_t(strings.bytes.size());
        strings.bytes.insert(strings.bytes.end(), text, text + std::strlen(text) + 1);
        strings.last = -1;
        stream->strings.emplace(text, offset);
    }
    Fixup f{};
    f.kind = kStringFixup;
    f.stringOffset = offset;
    addFixup(stream, std::move(f));
    J7C_Code32(stream, 0);
}

static void nameSymbol(J7C_Stream* stream, int symbol_class, J7I_Identifier* type, const std::string& name,
                       J7I_Identifier* identifier)
{
    // Only references (EXTERNAL, VALUEREF) take a 32-bit field in the code. Definitions record a
    // fixup with no bytes, so the symbol's value is the address where it was declared.
    bool reference = symbol_class == QZM_EXTERNAL || symbol_class == QZM_VALUEREF;
    if (!emitsPCode(stream)) {
        if (!reference)
            return;
        // C names swap dots for underscores and are cut to 31 characters, so "Mod.Func" becomes
        // "Mod_Func". Java keeps the name as it is. Definitions write nothing in text.
        if (stream->target == J7C_C) {
            std::string c = name;
            for (char& ch : c)
                if (ch == '.')
                    ch = '_';
            textOut(stream, c.substr(0, 31));
        } else
            textOut(stream, name);
        return;
    }
    bool definition = symbol_class == QZM_GLOBAL || symbol_class == QZM_LOCAL || symbol_class == QZM_ENTRY_POINT ||
                      symbol_class == QZM_PCODE_DEF || symbol_class == QZM_EXTREF;
    if (!reference && !definition) {
        codeError(stream, nullptr, "Unknown symbol class");
        return;
    }
    Fixup f{};
    f.kind = kSymbolFixup;
    f.symbolClass = symbol_class;
    f.typeName = symbolTypeName(type);
    f.identifier = identifier;
    f.name = name.substr(0, 63);
    addFixup(stream, std::move(f));
    if (reference)
        J7C_Code32(stream, 0);
}

void J7C_Symbol(J7C_Stream* stream, int symbol_class, J7I_Identifier* type, J7I_Identifier* identifier) noexcept
{
    if (stream != nullptr)
        nameSymbol(stream, symbol_class, type, fullName(identifier), identifier);
}

void J7C_NameSymbol(J7C_Stream* stream, int symbol_class, J7I_Identifier* type, const char* name) noexcept
{
    if (stream != nullptr)
        nameSymbol(stream, symbol_class, type, name != nullptr ? name : "", nullptr);
}

// --- Calls ---

// The name a call writes: the full name for public functions, entry points and prototypes.
static std::string callName(J7I_Identifier* function)
{
    return J7IV_FunctionQualifiers(function) != J7IV_DEFINITION ? fullName(function) : J7I_IdentifierName(function);
}

void J7C_StartCall(J7C_Stream* stream, J7I_Identifier* function, int direct) noexcept
{
    if (stream == nullptr)
        return;
    if (emitsPCode(stream)) {
        J7C_PCode(stream, J7I_FindPragma(function, "DISPID") != nullptr ? EEP_START_VARIANT : EEP_ARGS);
        return;
    }
    std::string name = callName(function);
    if (stream->target == J7C_C) {
        for (char& ch : name)
            if (ch == '.')
                ch = '_';
        // A direct C call writes "name(" and an indirect one "(*name)(". J7C_Call later closes the
        // parenthesis.
        textOut(stream, direct ? name + "(" : "(*" + name + ")(");
    } else
        textOut(stream, name + "(");
}

static void callSyscall(J7C_Stream* stream, J7I_Identifier* function)
{
    std::string name = fullName(function);
    EEP_Module* table = stream->syscallTable;
    int number = EEP_Syscall(table, name.c_str());
    // The number is accepted only if the table maps it back to the same name.
    if (table == nullptr || name != EEP_SyscallName(table, number)) {
        codeError(stream, nullptr, "Bad syscall '" + name + "'");
        return;
    }
    // Numbers below 256 use the short form with a one-byte operand; larger ones take two bytes.
    if (number < 256) {
        J7C_PCode(stream, EEP_SHORT_SYSCALL);
        J7C_Code8(stream, number);
    } else {
        J7C_PCode(stream, EEP_SYSCALL);
        J7C_Code16(stream, number);
    }
    stream->qzmFlags |= EEP_SyscallFlags(table, number);
    if (const char* overlay = J7I_FindPragma(function, "JEXA7_OVERLAY"))
        stream->overlays[overlay] = function;
    if (const char* flag = J7I_FindPragma(function, "JEXA7_QZM_FLAG"))
        stream->qzmFlags |= J7C_ModuleFlag(flag);
    stream->syscalls[name] = number;
}

void J7C_Call(J7C_Stream* stream, J7I_Identifier* function, int direct) noexcept
{
    if (stream == nullptr)
        return;
    if (!emitsPCode(stream)) {
        textOut(stream, ")");
        return;
    }
    // An indirect call pushes the function value and calls through it.
    if (!direct) {
        J7I_PushValue(stream, function, 0);
        J7C_PCode(stream, EEP_CALLI);
        return;
    }
    switch (J7IV_FunctionClass(function)) {
    case J7IV_CLASS_FUNCTION:
    case J7IV_CLASS_TREE: {
        const char* pragma = J7I_FindPragma(function, "PCODE");
        long opcode = 0;
        if (pragma != nullptr && !numericPragma(pragma, &opcode)) {
            codeError(stream, nullptr, "PCode pragma has non-numeric value");
            opcode = 0;
        }
        // An opcode in 1..255 is emitted in place of a call, followed by an EXTREF to "$" plus the
        // function's domain name, which adds no code bytes. Function classes other than function,
        // tree and syscall emit nothing.
        if (opcode != 0) {
            if (opcode < 1 || opcode > 255) {
                codeError(stream, nullptr, "Value out of range for PCODE");
                return;
            }
            J7C_PCode(stream, int(opcode));
            J7C_NameSymbol(stream, QZM_EXTREF, J7IT_CodeType,
                           (std::string("$") + J7I_DomainName(J7I_IdentifierDomain(function))).c_str());
            return;
        }
        J7C_PCode(stream, EEP_CALL);
        J7C_Symbol(stream, QZM_EXTERNAL, J7IT_CodeType, function);
        return;
    }
    case J7IV_CLASS_SYSCALL: callSyscall(stream, function); return;
    default: return;
    }
}

void J7C_GlobalValue(J7C_Stream* stream, J7I_Identifier* constant) noexcept
{
    // Queued constants become VALUE symbols in J7C_GenerateObjectCode, which clears the queue.
    if (emitsPCode(stream) && constant != nullptr)
        stream->values.push_back(constant);
}

// --- Errors, pragmas and set-up ---

void J7C_Error(J7C_Stream* stream, const char* text) noexcept
{
    codeError(stream, nullptr, text != nullptr ? text : "");
}

uint32_t J7C_ModuleFlag(const char* name) noexcept
{
    J7C_Initialise();
    // Unknown names give 0; the only name in the table is "ALLOCATE_SPACE", with the value 128.
    if (name == nullptr || g_moduleFlags == nullptr)
        return 0;
    auto found = g_moduleFlags->find(name);
    return found != g_moduleFlags->end() ? found->second : 0;
}

void J7C_Initialise(void) noexcept
{
    // Runs its set-up once; later calls return at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    HS_Initialise();
    QZM_Initialise();
    EEP_Initialise();
    g_instructions = EEP_NewModule();
    g_moduleFlags = new std::map<std::string, uint32_t>{{"ALLOCATE_SPACE", 128}};
}

void J7C_CleanUp(void) noexcept
{
    // Releases the module-flag table made by J7C_Initialise.
    delete g_moduleFlags;
    g_moduleFlags = nullptr;
}

} // extern "C"
