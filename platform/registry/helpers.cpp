// The C++ helpers, built on the Win32-shaped calls.
#include "registry/registry.h"

#include "base/error.h"
#include "base/text.h"
#include "registry/internal.h"
#include "registry/name_fold.h"

namespace vantor::registry {

namespace {

// Fallback text when the thread has no registry error text; a status not listed, such as 1234,
// gives "registry error 1234".
std::string describe(LONG status)
{
    switch (status) {
    case ERROR_FILE_NOT_FOUND: return "no such registry key or value";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_INVALID_HANDLE: return "invalid registry handle";
    case ERROR_INVALID_PARAMETER: return "invalid registry name (too long?)";
    case ERROR_BAD_PATHNAME: return "invalid registry key path";
    case ERROR_KEY_DELETED: return "the registry key was deleted";
    default: return "registry error " + std::to_string(status);
    }
}

[[noreturn]] void raise(LONG status, HKEY root, std::string_view path)
{
    // The thread's text, which names the registry file, wins over the generic description.
    std::string text = registryErrorText();
    std::string context = rootName(root);
    // Context joins the root's long name and the path: HKEY_CURRENT_USER and "Software\X" give
    // "HKEY_CURRENT_USER\Software\X"; a handle that is not predefined leaves only the path.
    if (!path.empty())
        context += (context.empty() ? "" : "\\") + std::string(path);
    throw Error(status, text.empty() ? describe(status) : text, context);
}

void check(LONG status, HKEY root, std::string_view path)
{
    if (status != ERROR_SUCCESS)
        raise(status, root, path);
}

// Opens root\path for reading; an empty Key when it does not exist.
Key openForRead(HKEY root, std::string_view path)
{
    Key key;
    const std::string subKey(path);
    // A missing key gives an empty Key instead of an exception; every other failure throws.
    const LONG status = RegOpenKeyEx(root, subKey.c_str(), 0, KEY_READ, key.out());
    if (status == ERROR_FILE_NOT_FOUND)
        return Key();
    check(status, root, path);
    return key;
}

// Creates every missing key on the path, so the result is never empty: failures throw;
// disposition, when given, tells new from existing.
Key openForWrite(HKEY root, std::string_view path, DWORD* disposition = nullptr)
{
    Key key;
    const std::string subKey(path);
    check(RegCreateKeyEx(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.out(),
                         disposition),
          root, path);
    return key;
}

} // namespace

Key& Key::operator=(Key&& other) noexcept
{
    // The self check keeps self-assignment from closing the handle it holds; the source is emptied
    // so only one Key closes the handle.
    if (this != &other) {
        close();
        m_key = std::exchange(other.m_key, HKEY{});
    }
    return *this;
}

PHKEY Key::out()
{
    // Closing first keeps a handle already held from leaking when the call overwrites it.
    close();
    return &m_key;
}

void Key::close()
{
    if (m_key != HKEY{})
        RegCloseKey(m_key);
    // Reset after closing, so a second close or the destructor does nothing.
    m_key = HKEY{};
}

std::optional<Value> readValue(HKEY root, std::string_view path, std::string_view name)
{
    const std::string subKey(path);
    Value value;
    // Key and value are found in one call; a missing key and a missing value both give nothing.
    const LONG status = detail::readValueAt(root, subKey.c_str(), name, value);
    if (status == ERROR_FILE_NOT_FOUND)
        return std::nullopt;
    check(status, root, path);
    return value;
}

void writeValue(HKEY root, std::string_view path, std::string_view name, DWORD type, std::string_view data)
{
    // One transaction, so that a value that cannot be stored leaves no new key behind.
    Transaction transaction;
    // Missing keys are created inside the transaction; if storing the value throws, the
    // transaction is destroyed uncommitted and those keys are rolled back.
    const Key key = openForWrite(root, path);
    const std::string valueName(name);
    check(RegSetValueEx(key.get(), valueName.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                        static_cast<DWORD>(data.size())),
          root, path);
    // Committed last; a failing commit throws and rolls everything back.
    transaction.commit();
}

std::optional<std::string> readString(HKEY root, std::string_view path, std::string_view name)
{
    auto value = readValue(root, path, name);
    // A value of another type gives nothing even though it exists.
    if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ))
        return std::nullopt;
    const std::size_t end = value->data.find('\0');
    // Drops the terminator and anything after it: "abc\0" gives "abc"; data without a NUL is kept
    // whole.
    if (end != std::string::npos)
        value->data.resize(end);
    return std::move(value->data);
}

void writeString(HKEY root, std::string_view path, std::string_view name, std::string_view text, DWORD type)
{
    std::string data(text);
    // Stored strings carry a terminating NUL; text with an inner NUL reads back cut at it.
    data += '\0';
    writeValue(root, path, name, type, data);
}

std::optional<DWORD> readDword(HKEY root, std::string_view path, std::string_view name)
{
    const auto value = readValue(root, path, name);
    if (!value || value->type != REG_DWORD || value->data.size() != 4)
        return std::nullopt;
    DWORD result = 0;
    for (int i = 3; i >= 0; --i)
        result = (result << 8) | static_cast<unsigned char>(value->data[static_cast<std::size_t>(i)]);
    return result;
}

void writeDword(HKEY root, std::string_view path, std::string_view name, DWORD value)
{
    writeValue(root, path, name, REG_DWORD, dwordBytes(value));
}

bool keyExists(HKEY root, std::string_view path)
{
    // Only a missing key gives false; other failures throw.
    return static_cast<bool>(openForRead(root, path));
}

std::optional<std::string> storedPath(HKEY root, std::string_view path)
{
    // An empty path gives "" since the loop does not run.
    if (!keyExists(root, path))
        return std::nullopt;
    std::string stored;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        // Each component is matched without case against the subkeys of the stored prefix built so
        // far: "software\VANTOR" finds "Software" under the root, then lists Software's subkeys
        // for "VANTOR".
        const std::string wanted = foldName(path.substr(start, end - start));
        std::string match;
        for (const std::string& name : subkeys(root, stored))
            if (foldName(name) == wanted)
                match = name;
        if (match.empty())
            return std::nullopt; // deleted meanwhile
        stored += (stored.empty() ? "" : "\\") + match;
        start = end + 1;
    }
    return stored;
}

bool createKey(HKEY root, std::string_view path)
{
    DWORD disposition = 0;
    // openForWrite throws on failure, so the disposition is always set here; the returned Key is
    // closed at once.
    openForWrite(root, path, &disposition);
    return disposition == REG_CREATED_NEW_KEY;
}

std::vector<std::string> subkeys(HKEY root, std::string_view path)
{
    std::vector<std::string> names;
    const Key key = openForRead(root, path);
    // A missing key gives an empty list, not an error.
    if (key)
        check(detail::listSubkeys(key.get(), names), root, path);
    return names;
}

std::vector<NamedValue> values(HKEY root, std::string_view path)
{
    std::vector<NamedValue> list;
    const Key key = openForRead(root, path);
    if (key)
        check(detail::listValues(key.get(), list), root, path);
    return list;
}

bool deleteValue(HKEY root, std::string_view path, std::string_view name)
{
    // Probing first makes a missing key return false instead of throwing from the writable open.
    const Key key = openForRead(root, path);
    if (!key)
        return false;
    // The read handle lacks KEY_SET_VALUE; reopen with it.
    Key writable;
    const std::string subKey(path);
    check(RegOpenKeyEx(root, subKey.c_str(), 0, KEY_ALL_ACCESS, writable.out()), root, path);
    const std::string valueName(name);
    const LONG status = RegDeleteValue(writable.get(), valueName.c_str());
    // A missing value is reported as nothing deleted.
    if (status == ERROR_FILE_NOT_FOUND)
        return false;
    check(status, root, path);
    return true;
}

bool deleteKey(HKEY root, std::string_view path)
{
    const std::string subKey(path);
    const LONG status = RegDeleteKey(root, subKey.c_str());
    if (status == ERROR_FILE_NOT_FOUND)
        return false;
    // An access denial without file text is taken to come from the key having subkeys or being a
    // root, and gets that message in place of the generic one.
    if (status == ERROR_ACCESS_DENIED && registryErrorText().empty())
        throw Error(status, "the registry key has subkeys or is a root", rootName(root) + "\\" + subKey);
    check(status, root, path);
    return true;
}

bool deleteTree(HKEY root, std::string_view path)
{
    const std::string subKey(path);
    // An empty path would address the root itself; it is refused before any call.
    if (subKey.empty())
        throw Error(ERROR_ACCESS_DENIED, "a whole root cannot be deleted", rootName(root));
    const LONG status = RegDeleteTree(root, subKey.c_str());
    if (status == ERROR_FILE_NOT_FOUND)
        return false;
    check(status, root, path);
    return true;
}

// {"a","b"} gives "a\0b\0\0"; an empty list gives "\0". An empty string inside the list ends it
// when read back.
std::string joinMultiString(const std::vector<std::string>& strings)
{
    std::string data;
    for (const std::string& s : strings) {
        data += s;
        data += '\0';
    }
    data += '\0';
    return data;
}

std::vector<std::string> splitMultiString(std::string_view data)
{
    std::vector<std::string> strings;
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t end = data.find('\0', start);
        if (end == std::string_view::npos)
            end = data.size();
        // An empty string ends the list: "a\0b\0\0" gives {"a","b"}; data without a final NUL
        // still yields its last string.
        if (end == start)
            break; // the final NUL
        strings.emplace_back(data.substr(start, end - start));
        start = end + 1;
    }
    return strings;
}

std::string dwordBytes(DWORD value)
{
    std::string bytes(4, '\0');
    // Byte i holds bits 8i to 8i+7: 0x12345678 gives 78 56 34 12.
    for (std::size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

std::optional<HKEY> rootFromName(std::string_view name)
{
    static const std::pair<const char*, HKEY> kNames[] = {
        {"HKLM", HKEY_LOCAL_MACHINE}, {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {"HKCU", HKEY_CURRENT_USER},  {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {"HKCR", HKEY_CLASSES_ROOT},  {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {"HKU", HKEY_USERS},          {"HKEY_USERS", HKEY_USERS},
    };
    // The name must match a whole entry, without case: "hklm" matches, "HKLM2" does not.
    for (const auto& [text, root] : kNames)
        if (iequalsAscii(name, text))
            return root;
    return std::nullopt;
}

std::string rootName(HKEY root)
{
    switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    // Handles that are not predefined have no name.
    default: return {};
    }
}

std::optional<std::pair<HKEY, std::string>> splitRootedPath(std::string_view text)
{
    // Splits at the first backslash: "HKLM\Software\X" gives HKEY_LOCAL_MACHINE and "Software\X";
    // "HKCU" alone gives an empty path.
    const std::size_t slash = text.find('\\');
    const auto root = rootFromName(text.substr(0, slash));
    if (!root)
        return std::nullopt;
    return std::pair{*root, slash == std::string_view::npos ? std::string() : std::string(text.substr(slash + 1))};
}

Transaction::Transaction()
{
    // Joins or starts the thread's transaction for as long as this object lives.
    detail::beginTransaction();
}

Transaction::~Transaction()
{
    // Reached without commit, as when an exception leaves the scope, it rolls back.
    if (!m_done)
        detail::rollbackTransaction();
}

void Transaction::commit()
{
    // Marked done before committing, so a commit that throws, having already rolled back, is not
    // rolled back again by the destructor.
    m_done = true;
    detail::commitTransaction();
}

} // namespace vantor::registry
