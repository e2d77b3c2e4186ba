// The p-code instruction set: opcode mnemonics with their operand kinds, and the system-call table.
#include "trevane/eep.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "trevane/hs.h"
#include "trevane/sm.h"

namespace {

// Operand kinds run from 0 to 5, and kOperandSize gives each kind's operand size, so kind 3
// reports 4 and kind 4 reports 2. EEP_DeclarePCode refuses any other kind, which keeps
// EEP_Mnemonic's lookup in bounds.
constexpr int kKindCount = 6;
constexpr std::array<int, kKindCount> kOperandSize = {0, 1, 2, 4, 2, 4};

// A standard instruction that EEP_NewModule writes over the placeholder for its opcode.
struct NamedOpcode {
    int opcode;
    const char* mnemonic;
    int kind;
};

// The named instructions; every other opcode from 32 up keeps its placeholder name.
constexpr NamedOpcode kStandardOpcodes[] = {
    {32, "SLIT", 1},
    {33, "MLIT", 2},
    {34, "LIT", 3},
    {35, "LLB", 0},
    {36, "LLW", 0},
    {37, "LLA", 0},
    {38, "LSA", 3},
    {39, "LSI", 3},
    {40, "LCA", 5},
    {41, "LB", 0},
    {42, "LW", 0},
    {43, "SLB", 0},
    {44, "SLW", 0},
    {45, "SB", 0},
    {46, "SW", 0},
    {47, "ARGB", 0},
    {48, "ADD", 0},
    {49, "SUB", 0},
    {50, "MUL", 0},
    {51, "DIV", 0},
    {52, "REM", 0},
    {53, "NEG", 0},
    {54, "INV", 0},
    {55, "AND", 0},
    {56, "OR", 0},
    {57, "XOR", 0},
    {58, "NOT", 0},
    {59, "SL", 0},
    {60, "SR", 0},
    {61, "EQ", 0},
    {62, "NEQ", 0},
    {63, "GTR", 0},
    {64, "GE", 0},
    {65, "LESS", 0},
    {66, "LE", 0},
    {67, "JUMP", 4},
    {68, "JZ", 4},
    {69, "JNZ", 4},
    {70, "JN", 4},
    {71, "JNN", 4},
    {72, "ARGS", 0},
    {73, "CALL", 5},
    {74, "RET", 0},
    {75, "ALLOC", 2},
    {76, "DUP", 0},
    {77, "DUP2", 0},
    {78, "POP", 0},
    {79, "EXCH", 0},
    {80, "STOP", 0},
    {81, "SYSCALL", 2},
    {82, "LINE", 2},
    {83, "SWITCH", 1},
    {84, "NODE", 1},
    {85, "NOP", 0},
    {86, "SMUL", 0},
    {87, "SDIV", 0},
    {88, "LP", 0},
    {89, "CHECK", 0},
    {96, "ADW", 0},
    {97, "EXCEPTION", 4},
    {98, "RAISE", 0},
    {99, "END_EXCEPTION", 1},
    {100, "SEQ", 0},
    {101, "CVT", 1},
    {102, "ATTR", 1},
    {103, "CALLI", 0},
    {104, "COPYB", 0},
    {105, "STRCMP", 1},
    {106, "SBP", 0},
    {107, "SWP", 0},
    {108, "SLBP", 0},
    {109, "SLWP", 0},
    {110, "SP", 0},
    {111, "ROT3", 0},
    {112, "SHORT_SYSCALL", 1},
    {113, "START_VARIANT", 0},
    {114, "VARIANTARG", 2},
    {115, "DISPATCH", 3},
    {116, "CREATE", 0},
    {117, "RELEASE", 0},
    {118, "GET", 2},
    {119, "PUT", 2},
    {120, "FIND_SCOPE", 5},
    {121, "LOCAL_SCOPE", 0},
    {122, "FADD", 0},
    {123, "FSUB", 0},
    {124, "FMUL", 0},
    {125, "FDIV", 0},
    {126, "FREM", 0},
    {127, "FNEG", 0},
    {128, "FGTR", 0},
    {129, "FGE", 0},
    {130, "FLESS", 0},
    {131, "FLE", 0},
    {132, "FLOAT", 0},
    {133, "FIX", 0},
    {134, "BREAKPOINT", 2},
    {135, "ATTR", 2},
    {136, "FIND_DATA", 0},
    {137, "FIND_COM", 0},
    {138, "LLS", 0},
    {139, "SLS", 0},
    {140, "LS", 0},
    {141, "SS", 0},
    {142, "FIND_IMMEDIATE", 0},
    {143, "ATTR_INDEX", 2},
    {144, "SET_ATTR", 2},
    {145, "UPB", 0},
};

// Opcodes below 32 are shown as their number; the texts are constant so that no call can
// overwrite the text an earlier call handed out.
constexpr std::array<const char*, 32> kLiteralTexts = {"0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",
                                                       "11", "12", "13", "14", "15", "16", "17", "18", "19", "20", "21",
                                                       "22", "23", "24", "25", "26", "27", "28", "29", "30", "31"};

// Builds a placeholder name, for example "NUL(90)" from the format "NUL(%d)" and opcode 90.
std::string numbered(const char* format, int opcode)
{
    char text[32];
    std::snprintf(text, sizeof text, format, opcode);
    return text;
}

// Owning the text means a caller of EEP_DeclarePCode may reuse its own buffer afterwards.
struct OpcodeSlot {
    std::string mnemonic;
    int kind = 0;
};

struct SyscallSlot {
    std::unique_ptr<std::string> name; // null while the number has no name
    // Stays 0 until a name is declared for this number.
    uint32_t flags = 0;
};

bool validOpcode(int opcode)
{
    return opcode >= 0 && opcode < EEP_OPCODE_COUNT;
}
bool validSyscall(int number)
{
    return number >= 0 && number < EEP_SYSCALL_COUNT;
}

} // namespace

// Names map to numbers through the hash domain, and numbers map to names through the slots.
// EEP_NewSyscall fills both together.
struct EEP_Module {
    std::array<OpcodeSlot, EEP_OPCODE_COUNT> opcodes;
    HS_Domain* names = nullptr; // syscall name -> number
    std::vector<SyscallSlot> syscalls = std::vector<SyscallSlot>(EEP_SYSCALL_COUNT);
};

extern "C" {

void EEP_Initialise(void) noexcept
{
    HS_Initialise();
}

EEP_Module* EEP_NewModule(void) noexcept
{
    EEP_Initialise();
    auto* module = new EEP_Module;
    // Placeholder pass: "ILIT" below 32, "NUL(n)" up to EEP_USER_FIRST and "USER_PCODE(n)" from
    // there on, all with kind 0.
    for (int opcode = 0; opcode < EEP_OPCODE_COUNT; ++opcode) {
        std::string& text = module->opcodes[opcode].mnemonic;
        if (opcode < 32)
            text = "ILIT";
        else if (opcode < EEP_USER_FIRST)
            text = numbered("NUL(%d)", opcode);
        else
            text = numbered("USER_PCODE(%d)", opcode);
    }
    // This has to follow the placeholder pass so the standard names overwrite it. Numbers left
    // unnamed, such as 90, keep "NUL(90)".
    for (const NamedOpcode& named : kStandardOpcodes)
        module->opcodes[named.opcode] = {named.mnemonic, named.kind};
    module->names = HS_NewDomain();
    return module;
}

// A null module is ignored. The domain is released before the module that holds its pointer.
void EEP_DelModule(EEP_Module* module) noexcept
{
    if (module == nullptr)
        return;
    HS_DelDomain(module->names);
    delete module;
}

// Returns 0 with nothing changed for a null module or mnemonic, an opcode out of range or a kind
// outside 0 to 5; otherwise it stores copies and returns 1. Below 32 the stored values are never
// reported, since EEP_Mnemonic answers those opcodes with the number and kind 0.
int EEP_DeclarePCode(EEP_Module* module, int opcode, const char* mnemonic, int kind) noexcept
{
    if (module == nullptr || !validOpcode(opcode) || mnemonic == nullptr || kind < 0 || kind >= kKindCount)
        return 0;
    module->opcodes[opcode] = {mnemonic, kind};
    return 1;
}

// Kind and size stay 0 for an opcode out of range, for one below 32, or when the module is null.
// The text is null out of range, or from 32 up with a null module. Text taken from a module lasts
// until that opcode is redeclared or the module is deleted.
const char* EEP_Mnemonic(EEP_Module* module, int opcode, int* kind, int* size) noexcept
{
    int k = 0;
    const char* text = nullptr;
    if (validOpcode(opcode)) {
        if (opcode < 32) {
            text = kLiteralTexts[opcode];
        } else if (module != nullptr) {
            text = module->opcodes[opcode].mnemonic.c_str();
            k = module->opcodes[opcode].kind;
        }
    }
    if (kind != nullptr)
        *kind = k;
    if (size != nullptr)
        *size = kOperandSize[k];
    return text;
}

// A number at or above EEP_SYSCALL_COUNT raises SM_Exception before any other check. Negative
// numbers and null arguments just return 0.
int EEP_NewSyscall(EEP_Module* module, const char* name, int number, uint32_t flags) noexcept
{
    if (number >= EEP_SYSCALL_COUNT)
        SM_Exception("EEP : Syscall array exceeded");
    if (module == nullptr || name == nullptr || number < 0)
        return 0;
    SyscallSlot& slot = module->syscalls[number];
    // A taken number accepts only its own name again, returning 1 and keeping the first flags.
    if (slot.name)
        return *slot.name == name ? 1 : 0;
    // The slot is filled only after the domain accepts the name. So a name the domain refuses, as
    // it does one already bound to another number, leaves this slot free.
    if (HS_NewName(module->names, name, number) == nullptr)
        return 0;
    slot.name = std::make_unique<std::string>(name);
    slot.flags = flags;
    return 1;
}

// An unknown name gives 0, the same answer as a name declared at number 0.
int EEP_Syscall(EEP_Module* module, const char* name) noexcept
{
    TRV_Value number = 0;
    if (module == nullptr || name == nullptr || !HS_FindName(module->names, name, &number))
        return 0;
    return static_cast<int>(number);
}

const char* EEP_SyscallName(EEP_Module* module, int number) noexcept
{
    // A null module, a number out of range and an undeclared number all get this fixed text rather
    // than null.
    if (module == nullptr || !validSyscall(number) || !module->syscalls[number].name)
        return "<BAD SYSCALL>";
    return module->syscalls[number].name->c_str();
}

uint32_t EEP_SyscallFlags(EEP_Module* module, int number) noexcept
{
    if (module == nullptr || !validSyscall(number))
        return 0;
    return module->syscalls[number].flags;
}

} // extern "C"
