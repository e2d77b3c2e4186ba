// The stream and psect records behind the J7C functions, shared by the emission sources.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "trevane/j7c.h"

namespace vantor::jexa7 {

enum FixupKind { kJumpFixup = 0, kStringFixup = 1, kSymbolFixup = 2, kStaticFixup = 3 };

struct Fixup {
    int kind;
    uint32_t position;              // offset of the operand (or of the definition) in its psect
    J7C_PSect* target = nullptr;    // jumps to a psect
    J7I_Identifier* node = nullptr; // jumps to a tree node's psect
    uint32_t stringOffset = 0;
    int symbolClass = 0;
    std::string typeName;
    J7I_Identifier* identifier = nullptr;
    std::string name;
};

} // namespace vantor::jexa7

struct J7C_PSect {
    int flags = 0; // bit 0: starts at an even address
    std::vector<uint8_t> bytes;
    int last = -1; // the last opcode, for the peephole; -1 for none
    uint32_t address = 0;
    std::vector<vantor::jexa7::Fixup> fixups; // oldest first
    J7T_Statement* firstStatement = nullptr;
};

struct J7C_Stream {
    int target = J7C_PCODE;
    J7P_Module* module = nullptr;
    int32_t flags = 0;
    QzmModule* qzm = nullptr;
    FILE* file = nullptr;
    std::unordered_map<std::string, uint32_t> strings;
    std::vector<std::unique_ptr<J7C_PSect>> code, constants, nonvolatiles;
    J7C_PSect* stringPSect = nullptr;
    J7C_PSect* current = nullptr;
    uint32_t qzmFlags = 0;
    std::map<std::string, J7I_Identifier*> overlays;
    std::map<std::string, int> syscalls; // full name -> number
    int pass = 0;
    EEP_Module* syscallTable = nullptr;
    std::set<std::string> typeNames;     // handed to the module writer
    std::vector<J7I_Identifier*> values; // constants waiting for their VALUE symbols
    int errors = 0;
    std::string sourceFile; // the module's source file name
    uint32_t codeSize = 0;  // bytes written by J7C_GenerateObjectCode
};

namespace vantor::jexa7 {

// A fatal code-generation error: on p-code streams counted (on statement when given), on text
// streams written as a comment.
void codeError(J7C_Stream* stream, J7T_Statement* statement, const std::string& text);
// True for a stream that emits p-code into psects.
inline bool emitsPCode(const J7C_Stream* stream)
{
    return stream != nullptr && stream->target == J7C_PCODE;
}
// The stream's instruction set (mnemonics, for messages).
EEP_Module* instructionSet();
// The name of a type for symbols: the type identifier's name, "CODE" without one.
std::string symbolTypeName(J7I_Identifier* type);

} // namespace vantor::jexa7
