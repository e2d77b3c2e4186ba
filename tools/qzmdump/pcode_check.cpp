// Disassembly and verification of a module's p-code. Operand sizes come from the instruction
// set's table (EEP_Mnemonic); every displacement counts from the first byte of its own operand.
#include "pcode_check.h"

#include "data_records.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "qzm_internal.h"
#include "trevane/eep.h"
#include "trevane/qzm.h"

namespace vantor::qzmdump {
namespace {

// Turns the code area of a module image into a list of items (one per instruction, switch or node
// table entry, and rounding byte) and from that either prints a listing or checks the module's
// consistency. decode finds where code begins from the symbols and steps through it, using operand
// sizes from the instruction set's table. It resolves each operand to a target or a referenced
// symbol. disassemble prints the DATA sections before the items. verify runs the image check, a
// reopen, then opcode, target, symbol, static offset, data record and frame checks, in that order,
// and stops at the first fault with its text in reason.
constexpr int kSwitch = 83, kNode = 84;
// verify always reports opcodes in this range as undeclared.
constexpr int kUndeclaredFirst = 90, kUndeclaredLast = 95;
constexpr int kPadding = -2; // an item that is the code area's rounding byte (-1: a table entry)
constexpr int kLsa = 38;
constexpr int kEnumerationFrame = 4; // lists ordinals, not offsets within a size

// printf-style formatting into a 512-byte buffer; as with vsnprintf, longer text is cut at the
// buffer's end.
std::string format(const char* pattern, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

// The instruction set table is created once, on first use, and decode and verify share it for the
// rest of the run.
EEP_Module* instructions()
{
    static EEP_Module* set = EEP_NewModule();
    return set;
}

struct Symbol {
    int symbolClass;
    std::string name;
    std::string type;
    int32_t value;
};

// Collects the non-TYPE symbols with their type names resolved. TYPE records fill a 256-entry
// table by value, masked to a byte so that every index stays in range. Each other symbol takes the
// name at its type index at the moment it is met.
std::vector<Symbol> symbolsOf(const unsigned char* image)
{
    struct Walk {
        std::vector<std::string> types = std::vector<std::string>(256);
        std::vector<Symbol> symbols;
    } walk;
    QZMR_AllSymbols(
        image,
        [](void* context, const unsigned char* record, const char* name) {
            auto* w = static_cast<Walk*>(context);
            int c = QZMR_SymbolClass(record);
            if (c == QZM_TYPE)
                w->types[std::size_t(QZMR_SymbolValue(record)) & 0xFF] = name;
            else
                w->symbols.push_back({c, name, w->types[QZMR_SymbolType(record) & 0xFF], QZMR_SymbolValue(record)});
            return 1;
        },
        &walk);
    return walk.symbols;
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// One line of the listing. operand is the sign-extended operand. For an instruction's target it is
// a displacement from the operand's first byte, so target = at + 1 + operand; for a table entry,
// target = at + operand.
struct Item {
    uint32_t at;
    uint32_t length;
    int opcode; // -1 for a table entry, kPadding for the rounding byte
    int operandSize;
    int32_t operand;
    bool hasTarget;
    int64_t target;
    std::string label;     // mnemonic, or "DEFAULT"/"CASE" for table entries
    std::string reference; // a symbol that the operand stands for
};

// The decoded code area: where data ends and code begins, and every item after it.
struct Decoded {
    uint32_t codeStart = 0;
    uint32_t size = 0;
    const unsigned char* code = nullptr;
    std::vector<Symbol> symbols;
    std::vector<Item> items;
    std::set<uint32_t> starts; // instruction starts
};

// Reads a big-endian operand of 1, 2 or 4 bytes, sign-extended to 32 bits. Size 0, for
// instructions without an operand, gives 0.
int32_t signedValue(const unsigned char* p, int size)
{
    switch (size) {
    case 1: return int8_t(p[0]);
    case 2: return int16_t(uint16_t((p[0] << 8) | p[1]));
    case 4: return int32_t(vantor::be32(p));
    default: return 0;
    }
}

// Code begins at the ".$CODE" symbol; without one, after the non-volatile data, or (when there is
// only string and constant data) nowhere.
uint32_t codeStartOf(const std::vector<Symbol>& symbols, uint32_t size)
{
    bool data = false;
    int64_t nonvolEnd = -1;
    // A .$CODE global returns at once, clamped into the area. Otherwise the largest CODE_VAR_END
    // value is used. For example, with CODE_VAR_END at 0x20 and 0x48, code starts at 0x48. With
    // neither but a STRINGS global, code starts at the end of the area, so no instruction is
    // decoded.
    for (const Symbol& s : symbols) {
        if (s.symbolClass == QZM_GLOBAL && s.type == "CODE" && endsWith(s.name, ".$CODE"))
            return uint32_t(std::clamp<int64_t>(s.value, 0, size));
        if (s.symbolClass == QZM_CODE_VAR_END)
            nonvolEnd = std::max<int64_t>(nonvolEnd, s.value);
        if (s.symbolClass == QZM_GLOBAL && (s.type == "STRINGS" || s.type == "CONSTANTS"))
            data = true;
    }
    if (nonvolEnd >= 0)
        return uint32_t(std::clamp<int64_t>(nonvolEnd, 0, size));
    return data ? size : 0;
}

// Fills d from the image and walks from codeStart to the end, one instruction and its table at a
// time. On a fault it returns false with the reason and leaves the items decoded so far in d,
// which disassemble still prints.
bool decode(const unsigned char* image, Decoded& d, std::string* reason)
{
    d.size = QZMR_CodeSize(image);
    d.code = QZMR_CodeStart(image);
    d.symbols = symbolsOf(image);
    d.codeStart = codeStartOf(d.symbols, d.size);
    // Maps each operand position that is filled in from outside (EXTERNAL and VALUEREF symbols) to
    // the symbol's name, so that operand is shown as the name instead of as a displacement.
    std::map<uint32_t, std::string> references;
    for (const Symbol& s : d.symbols)
        if (s.symbolClass == QZM_EXTERNAL || s.symbolClass == QZM_VALUEREF)
            references[uint32_t(s.value)] = s.name;
    uint32_t at = d.codeStart;
    auto fail = [&](const std::string& text) {
        if (reason != nullptr)
            *reason = text;
        return false;
    };
    while (at < d.size) {
        // The writer rounds an odd code area up with one zero byte: that byte is no instruction.
        if (at + 1 == d.size && d.size % 2 == 0 && at > d.codeStart && d.code[at] == 0) {
            // Example: a 9-byte code area rounded to 10 has its last byte at 9; if that byte is
            // zero it becomes a PADDING item and the walk ends. The at > codeStart test keeps a
            // lone byte at the code start as an instruction.
            d.items.push_back({at, 1, kPadding, 0, 0, false, 0, "PADDING", ""});
            break;
        }
        int opcode = d.code[at];
        int kind = 0, operandSize = 0;
        // Every opcode gets a mnemonic and an operand size from the table; kind tells how the
        // operand is read.
        const char* mnemonic = EEP_Mnemonic(instructions(), opcode, &kind, &operandSize);
        if (at + 1 + uint32_t(operandSize) > d.size)
            return fail(format("instruction %s at %08X runs past the end of the code", mnemonic, at));
        Item item{at,
                  1u + uint32_t(operandSize),
                  opcode,
                  operandSize,
                  signedValue(d.code + at + 1, operandSize),
                  false,
                  0,
                  mnemonic,
                  ""};
        uint32_t operandAt = at + 1;
        // A TARGET operand is always a displacement. An ADDRESS operand is a symbol reference when
        // a symbol is filled in at that place, and a displacement otherwise. A LONG operand is
        // only tagged with a reference.
        if (kind == EEP_KIND_TARGET) {
            item.hasTarget = true;
            item.target = int64_t(operandAt) + item.operand;
        } else if (kind == EEP_KIND_ADDRESS) {
            auto found = references.find(operandAt);
            if (found != references.end())
                item.reference = found->second;
            else {
                item.hasTarget = true;
                item.target = int64_t(operandAt) + item.operand;
            }
        } else if (kind == EEP_KIND_LONG) {
            auto found = references.find(operandAt);
            if (found != references.end())
                item.reference = found->second;
        }
        // Only instructions enter starts, so table entries and the padding byte are never accepted
        // as places a jump may land.
        d.starts.insert(at);
        d.items.push_back(item);
        at += item.length;
        if (opcode == kSwitch || opcode == kNode) {
            // The table length is the instruction's last operand byte; a switch has one more
            // entry, and its first entry is DEFAULT. For example, a switch whose byte is 3 has 4
            // entries in the 8 bytes after it, while a node with 3 has 3. Each entry's
            // displacement counts from the entry itself.
            int entries = d.code[at - 1] + (opcode == kSwitch ? 1 : 0);
            if (at + 2u * uint32_t(entries) > d.size)
                return fail(format("table of %s at %08X runs past the end of the code", mnemonic, item.at));
            for (int i = 0; i < entries; ++i, at += 2) {
                int32_t displacement = signedValue(d.code + at, 2);
                d.items.push_back({at, 2, -1, 2, displacement, true, int64_t(at) + displacement,
                                   opcode == kSwitch && i == 0 ? "DEFAULT" : "CASE", ""});
            }
        }
    }
    return true;
}

// One listing line: the offset, the item's bytes and its label, then the operand, the target after
// '->', and the referenced symbol after '='.
std::string line(const Decoded& d, const Item& item)
{
    std::string text = format("%08X\t", item.at);
    for (uint32_t i = 0; i < item.length; ++i)
        text += format(i == 0 ? "%02X" : " %02X", d.code[item.at + i]);
    text += "\t" + item.label;
    // A line number is an unsigned 16-bit operand; every other operand is signed.
    if (item.operandSize > 0)
        text += format("\t%d", item.opcode == EEP_LINE ? int(uint16_t(item.operand)) : item.operand);
    if (item.hasTarget)
        text += format("\t-> %08X", uint32_t(item.target));
    if (!item.reference.empty())
        text += "\t= " + item.reference;
    return text + "\n";
}

// Helpers for verify. fail stores the text and returns false. inCode covers the code part
// [codeStart, size). isStart accepts only instruction starts.
struct Checker {
    const Decoded& d;
    std::string* reason;
    bool fail(const std::string& text)
    {
        if (reason != nullptr)
            *reason = text;
        return false;
    }
    bool inCode(int64_t offset) const { return offset >= d.codeStart && offset < d.size; }
    bool isStart(int64_t offset) const { return offset >= 0 && d.starts.count(uint32_t(offset)) != 0; }
    // Searches linearly for the instruction item that begins at offset; table entries and the
    // padding byte never match.
    const Item* instructionAt(int64_t offset) const
    {
        for (const Item& item : d.items)
            if (item.at == offset && item.opcode >= 0)
                return &item;
        return nullptr;
    }
};

// The range of the module's string data, or an empty one.
std::pair<int64_t, int64_t> stringRange(const Decoded& d)
{
    // The start is the last STRINGS global in symbol order. The end is the nearest boundary symbol
    // above the start, then cut at codeStart when code begins after the start. For example,
    // STRINGS at 0x10, CONSTANTS at 0x40 and code at 0x30 give [0x10, 0x30).
    int64_t start = -1;
    for (const Symbol& s : d.symbols)
        if (s.symbolClass == QZM_GLOBAL && s.type == "STRINGS")
            start = s.value;
    if (start < 0)
        return {0, 0};
    int64_t end = d.size;
    for (const Symbol& s : d.symbols) {
        bool boundary = (s.symbolClass == QZM_GLOBAL && (s.type == "CONSTANTS" || s.type == "CODE")) ||
                        s.symbolClass == QZM_CODE_VAR_START;
        if (boundary && s.value > start)
            end = std::min<int64_t>(end, s.value);
    }
    return {start, std::min<int64_t>(end, d.codeStart > start ? d.codeStart : end)};
}

// Copies the symbols into DataSymbol form and decodes the DATA sections of the area before the
// code.
bool dataSections(const Decoded& d, std::vector<DataSection>& sections, std::string* reason)
{
    std::vector<DataSymbol> symbols;
    for (const Symbol& s : d.symbols)
        symbols.push_back({s.symbolClass, s.name, s.type, s.value});
    return decodeDataSections(d.code, d.codeStart, symbols, sections, reason);
}

// A data record: its place and bytes, its kind (and the symbol defined there), then its fields:
// numbers, terms as the place they lead to ("->") or the outside symbol filled in there ("="),
// jumps as the record they lead to.
std::string dataLine(const Decoded& d, const DataRecord& record, const std::map<uint32_t, std::string>& references)
{
    std::string text = format("%08X\t", record.at);
    for (uint32_t i = 0; i < record.length; ++i)
        text += format(i == 0 ? "%02X" : " %02X", d.code[record.at + i]);
    text += "\t" + record.label;
    if (!record.symbol.empty())
        text += " " + record.symbol;
    for (const DataField& field : record.fields) {
        const std::string name = field.name;
        // Fields named Kind or Fixed are left out of the text.
        if (name == "Kind" || name == "Fixed")
            continue;
        switch (field.kind) {
        case DataField::Term:
            // A nonzero term prints its absolute place, the field's own position plus the
            // displacement: a term at 0x20 holding 0x14 leads to 00000034. A zero term prints the
            // outside symbol filled in at that place if there is one, and 0 otherwise.
            if (field.value != 0)
                text += format("\t%s -> %08X", field.name, field.at + uint32_t(field.value));
            else if (auto r = references.find(field.at); r != references.end())
                text += format("\t%s = %s", field.name, r->second.c_str());
            else
                text += format("\t%s 0", field.name);
            break;
        case DataField::Jump: text += format("\t%s -> %08X", field.name, field.at + uint32_t(field.value)); break;
        // A field named Code is printed in hex; every other number is printed in decimal.
        default: text += format(name == "Code" ? "\t%s 0x%08X" : "\t%s %d", field.name, field.value); break;
        }
    }
    return text + "\n";
}

std::map<uint32_t, std::string> referencesOf(const Decoded& d)
{
    std::map<uint32_t, std::string> references;
    for (const Symbol& s : d.symbols)
        if (s.symbolClass == QZM_EXTERNAL || s.symbolClass == QZM_VALUEREF)
            references[uint32_t(s.value)] = s.name;
    return references;
}

} // namespace

// Decodes even when the result will be partial. The text always lists the area before the code
// first and the items after it, and the return value is decode's result alone.
bool disassemble(const unsigned char* image, std::string& text, std::string* reason)
{
    Decoded d;
    bool ok = decode(image, d, reason);
    text.clear();
    // The data before the code: DATA sections record by record, anything else as a DATA range. A
    // section that decodes as no kind stays inside a range (--verify reports it).
    std::vector<DataSection> sections;
    // When any section fails to decode, the sections are dropped, so the whole area before the
    // code becomes a single DATA line.
    if (!dataSections(d, sections, nullptr))
        sections.clear();
    const std::map<uint32_t, std::string> references = referencesOf(d);
    uint32_t at = 0;
    // Gaps before, between and after sections become DATA lines giving their byte count. For
    // example, one section at [0x10, 0x40) with code from 0x60 gives DATA 16 at 00000000, the
    // section's records, then DATA 32 at 00000040.
    for (const DataSection& section : sections) {
        if (section.at > at)
            text += format("%08X\t\tDATA\t%u\n", at, section.at - at);
        for (const DataRecord& record : section.records)
            text += dataLine(d, record, references);
        at = section.end;
    }
    if (d.codeStart > at)
        text += format("%08X\t\tDATA\t%u\n", at, d.codeStart - at);
    for (const Item& item : d.items)
        text += line(d, item);
    return ok;
}

// The checks run in order and the first fault ends the run with its text in reason. When path is
// not null, the file is also reopened through QZM_OpenModule and then closed again.
bool verify(const unsigned char* image, std::size_t size, const char* path, std::string* reason)
{
    std::string why;
    if (vantor::qzm::checkImage(image, size, &why) != 0)
        return Checker{Decoded{}, reason}.fail("not a valid module: " + why);
    if (path != nullptr) {
        QzmModule* module = nullptr;
        if (QZM_OpenModule(&module, path) != 0)
            return Checker{Decoded{}, reason}.fail("the module does not reopen with QZM_OpenModule");
        QZM_CloseModule(module, 0, 1);
    }
    Decoded d;
    if (!decode(image, d, reason))
        return false;
    Checker c{d, reason};
    std::set<uint32_t> userPCodes;
    for (const Symbol& s : d.symbols)
        if (s.symbolClass == QZM_EXTREF)
            userPCodes.insert(uint32_t(s.value) - 1);
    auto strings = stringRange(d);
    for (const Item& item : d.items) {
        if (item.opcode >= kUndeclaredFirst && item.opcode <= kUndeclaredLast)
            return c.fail(format("undeclared opcode %d at %08X", item.opcode, item.at));
        if (item.opcode >= EEP_USER_FIRST && userPCodes.count(item.at) == 0)
            return c.fail(format("undeclared opcode %d at %08X", item.opcode, item.at));
        if (!item.hasTarget)
            continue;
        int kind = 0;
        if (item.opcode >= 0)
            EEP_Mnemonic(instructions(), item.opcode, &kind, nullptr);
        // Table entries and TARGET operands must land on an instruction start inside the code
        // part.
        if (item.opcode < 0 || kind == EEP_KIND_TARGET) {
            if (!c.inCode(item.target) || !c.isStart(item.target))
                return c.fail(format("%s at %08X goes to %08X, which is not an instruction start", item.label.c_str(),
                                     item.at, uint32_t(item.target)));
            continue;
        }
        // A resolved 32-bit reference: a string start, data, or an instruction start.
        if (item.target < 0 || item.target >= d.size)
            return c.fail(format("%s at %08X refers to %08X, outside the code", item.label.c_str(), item.at,
                                 uint32_t(item.target)));
        // Inside the string range a target must be the range start or follow a zero byte, which
        // ends the string before it. An LCA below both the strings and the code fails; other
        // targets below the strings pass. A target in the code must be an instruction start.
        if (item.target >= strings.first && item.target < strings.second) {
            if (item.target > strings.first && d.code[item.target - 1] != 0)
                return c.fail(format("%s at %08X refers to %08X, which is not the start of a string",
                                     item.label.c_str(), item.at, uint32_t(item.target)));
        } else if (item.opcode == EEP_LCA && strings.second > strings.first && item.target < d.codeStart &&
                   item.target < strings.first) {
            return c.fail(format("%s at %08X refers to %08X, outside the strings", item.label.c_str(), item.at,
                                 uint32_t(item.target)));
        } else if (c.inCode(item.target) && !c.isStart(item.target))
            return c.fail(format("%s at %08X refers to %08X, which is not an instruction start", item.label.c_str(),
                                 item.at, uint32_t(item.target)));
    }
    std::set<std::string> defined;
    for (const Symbol& s : d.symbols)
        if ((s.symbolClass == QZM_GLOBAL || s.symbolClass == QZM_LOCAL || s.symbolClass == QZM_ENTRY_POINT) &&
            s.type == "CODE")
            defined.insert(s.name);
    for (const Symbol& s : d.symbols) {
        if (s.symbolClass == QZM_EXTERNAL && defined.count(s.name) != 0)
            return c.fail(format("external '%s' names a function of this module", s.name.c_str()));
        // EXTERNAL and VALUEREF symbols mark a 4-byte operand to be filled in. The operand must
        // fit inside the code, which is checked only when there is code. In the code part, the
        // byte before it must begin an instruction with a 4-byte operand.
        bool reference = s.symbolClass == QZM_EXTERNAL || s.symbolClass == QZM_VALUEREF;
        if (reference && (s.value < 0 || int64_t(s.value) + 4 > d.size) && d.size > 0)
            return c.fail(format("symbol '%s' refers to %08X, outside the code", s.name.c_str(), uint32_t(s.value)));
        if (reference && c.inCode(s.value)) {
            const Item* owner = c.instructionAt(int64_t(s.value) - 1);
            if (owner == nullptr || owner->operandSize != 4)
                return c.fail(
                    format("symbol '%s' at %08X is not an instruction's operand", s.name.c_str(), uint32_t(s.value)));
        }
        // A function symbol inside the code part must be an instruction start; this check does not
        // cover one that lies before codeStart.
        bool function =
            (s.symbolClass == QZM_GLOBAL || s.symbolClass == QZM_LOCAL || s.symbolClass == QZM_ENTRY_POINT) &&
            s.type == "CODE";
        if (function && c.inCode(s.value) && !c.isStart(s.value))
            return c.fail(format("symbol '%s' at %08X is not an instruction start", s.name.c_str(), uint32_t(s.value)));
    }
    // Context for the static-offset callback. Each offset needs 4 bytes within the code, must be
    // the operand of an LSA when it lies in the code part, and must hold a value below the static
    // size. When one of these fails, the callback records the text in fault and returns 0.
    struct Statics {
        const Decoded& d;
        const Checker& c;
        uint32_t staticSize;
        std::string fault;
    } statics{d, c, QZMR_StaticSize(image), ""};
    QZMR_AllStaticOffsets(
        image,
        [](void* context, uint32_t offset) {
            auto* s = static_cast<Statics*>(context);
            if (uint64_t(offset) + 4 > s->d.size) {
                s->fault = format("static offset %08X lies outside the code", offset);
                return 0;
            }
            if (s->c.inCode(offset)) {
                const Item* owner = s->c.instructionAt(int64_t(offset) - 1);
                if (owner == nullptr || owner->opcode != kLsa) {
                    s->fault = format("static offset %08X is not the operand of an LSA", offset);
                    return 0;
                }
            }
            uint32_t value = vantor::be32(s->d.code + offset);
            if (value >= s->staticSize) {
                s->fault =
                    format("static offset %08X holds %u, beyond the static size %u", offset, value, s->staticSize);
                return 0;
            }
            return 1;
        },
        &statics);
    if (!statics.fault.empty())
        return c.fail(statics.fault);
    // DATA sections: each decodes as its kind; jumps between records land on record starts, and
    // a term leads to a string, a record or an instruction.
    std::vector<DataSection> sections;
    // A section that decodes as no kind fails verify with the reason given by decodeDataSections.
    if (!dataSections(d, sections, reason))
        return false;
    // Jumps may land only on real records, never on ALIGN or VALUES rows.
    std::set<uint32_t> records;
    for (const DataSection& section : sections)
        for (const DataRecord& record : section.records)
            if (record.label != "ALIGN" && record.label != "VALUES")
                records.insert(record.at);
    for (const DataSection& section : sections)
        for (const DataRecord& record : section.records)
            for (const DataField& field : record.fields) {
                const int64_t target = int64_t(field.at) + field.value;
                if (field.kind == DataField::Jump && records.count(uint32_t(target)) == 0)
                    return c.fail(format("%s %s at %08X goes to %08X, which is not a data record", record.label.c_str(),
                                         field.name, record.at, uint32_t(target)));
                if (field.kind != DataField::Term || field.value == 0)
                    continue;
                // A term leads to a string when it lies in the string range, either at its start
                // or after a zero byte. Otherwise it must lead to a record start or an instruction
                // start.
                const bool string = target >= strings.first && target < strings.second &&
                                    (target == strings.first || d.code[target - 1] == 0);
                if (!string && records.count(uint32_t(target)) == 0 && !c.isStart(target))
                    return c.fail(format("%s %s at %08X refers to %08X, which is no string, record or instruction",
                                         record.label.c_str(), field.name, record.at, uint32_t(target)));
            }
    // Within each frame, entry offsets must not decrease. Except in an enumeration frame, each
    // offset must lie in [0, size], the size itself included. On a fault the entry callback
    // returns 0 with the text.
    struct Frames {
        std::string fault;
    } frames;
    QZMR_AllFrames(
        image,
        [](void* context, const unsigned char* frame, const unsigned char*) {
            auto* f = static_cast<Frames*>(context);
            struct Entries {
                const unsigned char* frame;
                int last;
                std::string fault;
            } entries{frame, -1, ""};
            QZMR_AllEntries(
                frame,
                [](void* inner, const unsigned char* entry, const unsigned char*) {
                    auto* e = static_cast<Entries*>(inner);
                    int offset = QZMR_EntryOffset(entry);
                    if (offset < e->last) {
                        e->fault = format("frame '%s': entry '%s' at %d comes after one at %d",
                                          QZMR_FrameName(e->frame), QZMR_EntryName(entry), offset, e->last);
                        return 0;
                    }
                    bool bounded = QZMR_FrameClass(e->frame) != kEnumerationFrame;
                    if (bounded && (offset < 0 || offset > QZMR_FrameSize(e->frame))) {
                        e->fault =
                            format("frame '%s': entry '%s' at %d lies outside its size %d", QZMR_FrameName(e->frame),
                                   QZMR_EntryName(entry), offset, QZMR_FrameSize(e->frame));
                        return 0;
                    }
                    e->last = offset;
                    return 1;
                },
                &entries);
            // Each frame's result is copied into frames.fault, and the frame callback returns 0
            // whenever that text is not empty.
            f->fault = entries.fault;
            return f->fault.empty() ? 1 : 0;
        },
        &frames);
    if (!frames.fault.empty())
        return c.fail(frames.fault);
    return true;
}

} // namespace vantor::qzmdump
