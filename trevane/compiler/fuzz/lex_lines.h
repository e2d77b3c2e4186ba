// Lexes arbitrary bytes as Jexa7 source: each line (joined at a trailing "\") becomes a
// statement that is read to its end through every token call, split and printed. Shared by the
// fuzz target and the mutation test.
#pragma once

#include <cstddef>
#include <cstdio>

namespace jexa7fuzz {

// Returns the number of tokens read; messages are printed to sink (may be null).
std::size_t lexLines(const unsigned char* data, std::size_t size, FILE* sink);

} // namespace jexa7fuzz
