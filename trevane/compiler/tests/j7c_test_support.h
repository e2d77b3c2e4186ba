// Helpers for the code tests: emitting into a p-code stream, writing the module through
// J7C_GenerateObjectCode, reopening it with QZM_OpenModule and reading back its code, symbols,
// static offsets and flags.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "trevane/j7c.h"
#include "trevane/j7p.h"

namespace j7test {

struct Symbol {
    int symbolClass;
    std::string name;
    std::string type;
    int32_t value;
    bool operator==(const Symbol&) const = default;
};

struct Emitted {
    bool reopened = false;
    std::string code;            // hexadecimal, bytes separated by blanks
    std::vector<Symbol> symbols; // besides TYPE symbols and the start symbol, in file order
    std::vector<uint32_t> staticOffsets;
    uint32_t streamFlags = 0; // J7C_StreamQzmFlags
    int errors = 0;           // fatal errors J7C_GenerateObjectCode and the emission reported
};

// Bytes written out as "00 24 0A" (upper-case hexadecimal).
std::string hex(const std::vector<uint8_t>& bytes);

// Emits through `emit` on a new p-code stream of module, writes the module file `name` in the
// test's prefix and reads it back. The stream is deleted afterwards.
Emitted emitModule(J7P_Module* module, int32_t flags, const std::function<void(J7C_Stream*)>& emit,
                   const std::string& name = "unit");

// The symbols of one class.
std::vector<Symbol> ofClass(const std::vector<Symbol>& symbols, int symbolClass);

} // namespace j7test
