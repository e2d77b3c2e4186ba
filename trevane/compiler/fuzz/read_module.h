// Reads arbitrary bytes as a Jexa7 module source: written to a file in a folder of the caller's,
// read in mode 0 (parsed while read) and in mode 2 (split, then every section parsed). Shared by
// the fuzz target and the module mutation test.
#pragma once

#include <cstddef>
#include <string>

namespace jexa7fuzz {

// The worse of the two results.
int readModule(const unsigned char* data, std::size_t size, const std::string& folder);

} // namespace jexa7fuzz
