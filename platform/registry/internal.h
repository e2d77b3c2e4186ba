// What the C++ helpers need from the Win32-shaped layer beyond the Win32 calls: whole listings
// read in one statement, and joining the thread's Transaction. Internal to the registry library.
#pragma once

#include "registry/registry.h"

#include <string>
#include <string_view>
#include <vector>

namespace vantor::registry::detail {

// All subkey names / values of an open key, in enumeration order. A predefined root whose file
// does not exist yet lists nothing.
LONG listSubkeys(HKEY key, std::vector<std::string>& names);
LONG listValues(HKEY key, std::vector<NamedValue>& list);
// The value `name` of root\path, found and read in one call (one check of the file for others'
// changes where opening the key and querying it would make two). ERROR_FILE_NOT_FOUND for a
// missing key or value.
LONG readValueAt(HKEY root, const char* path, std::string_view name, Value& value);

void beginTransaction();
// Throws Error when a commit fails (everything is then rolled back).
void commitTransaction();
void rollbackTransaction() noexcept;

} // namespace vantor::registry::detail
