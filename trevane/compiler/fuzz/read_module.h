// Reads arbitrary bytes as a Jexa7 module source: written to a file in a folder of the caller's,
// read in mode 0 (parsed while read) and in mode 2 (split, then every section parsed). Shared by
// the fuzz target and the module mutation test.
#pragma once

#include <cstddef>
#include <string>

namespace jexa7fuzz {

// The worse of the two results.
int readModule(const unsigned char* data, std::size_t size, const std::string& folder);

// Compiles the bytes as a module (read in mode 0, then the QZM driver with line numbers and debug
// frames) into folder/fuzz.qzm; a module that was kept is reopened with QZM_OpenModule, and
// removed. Aborts when a kept module does not open, or a module with errors leaves its file.
void compileModule(const unsigned char* data, std::size_t size, const std::string& folder);

} // namespace jexa7fuzz
