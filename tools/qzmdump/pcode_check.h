// The p-code of a compiled module seen from outside: a linear disassembly of its code area by the
// instruction set's operand kinds, and a structural check of what a compiler must have written
// (instruction boundaries, jump, string, symbol and static-data targets, frames). Both work on an
// image that vantor::qzm::checkImage has accepted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantor::qzmdump {

// The disassembly, one line per instruction or table entry; false and the reason when the code
// cannot be decoded (an instruction or table running past the end of the code).
bool disassemble(const unsigned char* image, std::string& text, std::string* reason);

// The invariants of a compiler's module; path (when given) is reopened with QZM_OpenModule.
// False and the first fault found.
bool verify(const unsigned char* image, std::size_t size, const char* path, std::string* reason);

} // namespace vantor::qzmdump
