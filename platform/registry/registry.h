// The registry: keys and typed values kept in SQLite files under $VANTOR_PREFIX/registry, reached
// through the Win32 calls that ported code makes (RegOpenKeyEx, RegQueryValueEx, ...) and through a
// few C++ helpers for new code.
//
// Storage. HKEY_LOCAL_MACHINE and HKEY_USERS live in "machine.db", HKEY_CURRENT_USER in "user.db";
// HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\Software\Classes. The files and their folder are made by
// the first write; reading a registry that does not exist yet finds nothing. Each file is opened
// once per process (and again when VANTOR_PREFIX changes or the file is deleted or replaced, which
// also ends the handles opened on it) in WAL mode, and every write is its own IMMEDIATE
// transaction that waits up to 5 s for another writer, so several processes may read and write at
// once.
//
// Names. Only "\" separates keys: "About/Left" is one key name. Key and value names keep the case
// they were created with and compare without case. Folding covers ASCII, Latin-1, Latin
// Extended-A, Greek and Cyrillic letters (upper-casing as Windows does for those); other
// characters compare exactly. Names are UTF-8. A key name is at most 255 characters and a value
// name at most 16383 (UTF-16 units, as Windows counts); longer names give ERROR_INVALID_PARAMETER.
// Every key has a default value, whose name is "" (or a null name).
//
// Order. Subkeys and values both enumerate by their upper-cased names, compared byte by byte
// (code point order); the default value, whose name is empty, comes first.
//
// Data. A value is a type and raw bytes, returned exactly as stored: REG_SZ and REG_EXPAND_SZ are
// UTF-8 plus a NUL, REG_DWORD four little-endian bytes, REG_MULTI_SZ each string NUL-terminated
// plus a final NUL. The registry does not check data against its type, as Windows does not.
//
// Sizes. Name buffers and the lengths of RegEnumKeyEx, RegEnumValue and RegQueryInfoKey count
// bytes of UTF-8 (the ANSI functions' "characters").
//
// Failures. Each function returns a Win32 status. A registry file that is not a registry
// (garbage, another database) gives ERROR_BADDB; one that cannot be opened ERROR_CANTOPEN or
// ERROR_ACCESS_DENIED; a write that still meets a lock after 5 s ERROR_BUSY. registryErrorText()
// then tells which file and why. Handles are checked: a null, closed or unknown handle gives
// ERROR_INVALID_HANDLE, one whose key (or registry file) was deleted meanwhile ERROR_KEY_DELETED.
#pragma once

#include "base/win32_types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantor {

// A key handle. HKEY{} is no handle.
enum class HKEY : std::uintptr_t {};
using PHKEY = HKEY*;
using REGSAM = DWORD;

struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

// The predefined roots, with their Windows values. They are always open; closing one does nothing.
inline constexpr HKEY HKEY_CLASSES_ROOT = HKEY{0x80000000u};
inline constexpr HKEY HKEY_CURRENT_USER = HKEY{0x80000001u};
inline constexpr HKEY HKEY_LOCAL_MACHINE = HKEY{0x80000002u};
inline constexpr HKEY HKEY_USERS = HKEY{0x80000003u};

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_LINK = 6;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Access rights. A handle opened without KEY_SET_VALUE cannot set or delete values, one without
// KEY_CREATE_SUB_KEY cannot create keys below it; the WOW64 view flags are accepted and ignored
// (there is one view).
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Limits, in characters (UTF-16 units).
inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxValueNameLength = 16383;

// Opens key\subKey (subKey null or "" opens key itself; for a predefined root that is the root's
// own handle). ERROR_FILE_NOT_FOUND when it does not exist. options is ignored.
LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM desired, PHKEY result);

// Opens key\subKey, creating it and every missing key on the path in one transaction.
// *disposition (when not null) receives REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY.
// keyClass, options and security are ignored.
LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options, REGSAM desired,
                    const void* security, PHKEY result, DWORD* disposition);

LONG RegCloseKey(HKEY key);

// Reads the value named valueName (null or "" = the default value). Sizes as Windows: with data
// null, *dataSize receives the size; with data too small, ERROR_MORE_DATA and *dataSize the size
// needed; otherwise the bytes are copied and *dataSize set. *type is set whenever the value exists.
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);

// Stores dataSize bytes as the value's data, replacing any earlier value of that name.
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);

// The index'th subkey in enumeration order; ERROR_NO_MORE_ITEMS past the last. *nameSize is the
// buffer's size in (including the NUL) and the name's length out (excluding it); a name that does
// not fit gives ERROR_MORE_DATA with *nameSize the length needed. keyClass receives "".
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved, char* keyClass, DWORD* classSize,
                  FILETIME* lastWriteTime);

// The index'th value in enumeration order, with the name and data conventions above.
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved, DWORD* type, BYTE* data,
                  DWORD* dataSize);

// Counts and longest lengths of the key's subkeys and values (every pointer may be null); the
// last write time is that of the key's creation or its latest value change. Keys have no class
// and no security descriptor: those come back as 0.
LONG RegQueryInfoKey(HKEY key, char* keyClass, DWORD* classSize, DWORD* reserved, DWORD* subKeys,
                     DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength,
                     DWORD* maxValueLength, DWORD* securityDescriptorSize, FILETIME* lastWriteTime);

// ERROR_FILE_NOT_FOUND when there is no such value.
LONG RegDeleteValue(HKEY key, const char* valueName);

// Deletes key\subKey with its values; ERROR_ACCESS_DENIED when it has subkeys (as Windows NT),
// ERROR_FILE_NOT_FOUND when missing. A predefined root cannot be deleted.
LONG RegDeleteKey(HKEY key, const char* subKey);

// Deletes key\subKey and everything below it; with subKey null, deletes the subkeys and values of
// key but keeps key itself.
LONG RegDeleteTree(HKEY key, const char* subKey);

// What the last failing call of this thread met, naming the registry file, or "" when the last
// failure was only a missing key or value.
std::string registryErrorText();

namespace registry {

// A value as stored: its type and raw bytes.
struct Value {
    DWORD type = REG_NONE;
    std::string data;
    bool operator==(const Value&) const = default;
};

struct NamedValue {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;
    bool operator==(const NamedValue&) const = default;
};

// The helpers below take a root (any open handle, usually a predefined one) and a key path below
// it. They return nothing (or false, or an empty list) for a missing key or value and throw
// vantor::Error (code = the Win32 status, context = the registry file or key) for any other failure.

std::optional<Value> readValue(HKEY root, std::string_view path, std::string_view name);
void writeValue(HKEY root, std::string_view path, std::string_view name, DWORD type, std::string_view data);

// A REG_SZ or REG_EXPAND_SZ value's text up to its first NUL; nothing for other types.
std::optional<std::string> readString(HKEY root, std::string_view path, std::string_view name);
void writeString(HKEY root, std::string_view path, std::string_view name, std::string_view text, DWORD type = REG_SZ);

// A REG_DWORD value of four bytes; nothing for other types or sizes.
std::optional<DWORD> readDword(HKEY root, std::string_view path, std::string_view name);
void writeDword(HKEY root, std::string_view path, std::string_view name, DWORD value);

bool keyExists(HKEY root, std::string_view path);
// The path with each key name spelled as stored ("software\\VANTOR" may give "Software\\Vantor");
// nothing when the key does not exist.
std::optional<std::string> storedPath(HKEY root, std::string_view path);
// Creates the key and any missing keys above it; true when the key itself was new.
bool createKey(HKEY root, std::string_view path);

// Subkey names and values in enumeration order.
std::vector<std::string> subkeys(HKEY root, std::string_view path);
std::vector<NamedValue> values(HKEY root, std::string_view path);

// False when there was nothing to delete.
bool deleteValue(HKEY root, std::string_view path, std::string_view name);
// A key without subkeys; throws Error(ERROR_ACCESS_DENIED) when it has some.
bool deleteKey(HKEY root, std::string_view path);
// A key with everything below it.
bool deleteTree(HKEY root, std::string_view path);

// REG_MULTI_SZ data: each string NUL-terminated plus a final NUL, and back. An empty list is one NUL.
std::string joinMultiString(const std::vector<std::string>& strings);
std::vector<std::string> splitMultiString(std::string_view data);

// REG_DWORD data: four little-endian bytes.
std::string dwordBytes(DWORD value);

// Root names: "HKLM", "HKEY_LOCAL_MACHINE", "HKCU", "HKEY_CURRENT_USER", "HKCR",
// "HKEY_CLASSES_ROOT", "HKU", "HKEY_USERS", in any case.
std::optional<HKEY> rootFromName(std::string_view name);
// The long name of a predefined root ("HKEY_LOCAL_MACHINE"); "" for other handles.
std::string rootName(HKEY root);
// Splits "HKLM\Software\X" into the root and the path below it ("Software\X"); nothing when the
// text does not start with a root name followed by "\" or its end.
std::optional<std::pair<HKEY, std::string>> splitRootedPath(std::string_view text);

// Owns an open key and closes it.
class Key {
public:
    Key() = default;
    explicit Key(HKEY key) : m_key(key) {}
    ~Key() { close(); }
    Key(Key&& other) noexcept : m_key(std::exchange(other.m_key, HKEY{})) {}
    Key& operator=(Key&& other) noexcept;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    HKEY get() const { return m_key; }
    // For RegOpenKeyEx and RegCreateKeyEx to fill; closes the key held so far.
    PHKEY out();
    void close();
    explicit operator bool() const { return m_key != HKEY{}; }

private:
    HKEY m_key{};
};

// Makes every registry write of this thread, until commit(), part of one transaction per
// registry file: a file is locked from the first write to it until the end. Destroying it without
// commit() rolls everything back. Transactions nest: only the outermost commits, and one inner
// transaction destroyed without commit() makes the outer commit() roll back and throw. Other threads of the process wait for it to end. (Two files
// cannot commit as one: should the second commit fail after the first, the first stays.)
class Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws Error when a commit fails; everything is then rolled back.
    void commit();

private:
    bool m_done = false;
};

} // namespace registry
} // namespace vantor
