// Text forms of registry values: reg.exe's display of a value, the type names, and the
// conversions between the registry's UTF-8 and the UTF-16LE bytes that .reg files carry.
#pragma once

#include "registry/registry.h"

#include <optional>
#include <string>
#include <string_view>

namespace vreg {

// "REG_SZ", "REG_DWORD", ...; "REG_UNKNOWN" for a type without a name.
std::string typeName(vantor::DWORD type);
std::optional<vantor::DWORD> typeFromName(std::string_view name);

// The data as reg.exe's query shows it: strings up to their first NUL, REG_DWORD (four bytes) as
// 0x and lower-case hex, REG_QWORD likewise, REG_MULTI_SZ joined with "\0", anything else as
// upper-case hex digits without separators.
std::string displayData(vantor::DWORD type, std::string_view data);

// UTF-8 to UTF-16LE bytes. Bytes that are not UTF-8 are taken as Windows-1252.
std::string utf8ToUtf16le(std::string_view utf8);
// UTF-16LE bytes to UTF-8. An unpaired surrogate, which is no character and which UTF-8 cannot
// carry, becomes U+FFFD and sets `unpaired`, so that a caller can refuse text that would change.
// Throws std::invalid_argument for an odd number of bytes.
std::string utf16leToUtf8(std::string_view bytes, bool& unpaired);

} // namespace vreg
