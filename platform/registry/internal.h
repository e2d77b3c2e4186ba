// What the C++ helpers need from the Win32-shaped layer beyond the Win32 calls: whole listings
// read in one statement, and joining the thread's Transaction. Internal to the registry library.
#pragma once

#include "registry/registry.h"

#include <string>
#include <vector>

namespace vantor::registry::detail {

// All subkey names / values of an open key, in enumeration order. A predefined root whose file
// does not exist yet lists nothing.
LONG listSubkeys(HKEY key, std::vector<std::string>& names);
LONG listValues(HKEY key, std::vector<NamedValue>& list);

void beginTransaction();
// Throws Error when a commit fails (everything is then rolled back).
void commitTransaction();
void rollbackTransaction() noexcept;

} // namespace vantor::registry::detail
