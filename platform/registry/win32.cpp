// The Win32-shaped registry calls: handle table, path walking, access checks and statuses, over
// the two registry files.
#include "registry/registry.h"

#include "base/error.h"
#include "registry/internal.h"
#include "registry/name_fold.h"
#include "registry/store.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace vantor {

using registry::KeyId;
using registry::Store;
using registry::StoreError;
using registry::WriteScope;

namespace {

// --- Stores, handles and locations ---

// A plain status to return, such as ERROR_FILE_NOT_FOUND; not an error worth a message.
struct Status {
    LONG code;
};

// One lock for the whole registry of the process: the SQLite connections are shared and every
// call is short. Recursive because a Transaction holds it across calls.
std::recursive_mutex& registryMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

Store& machineStore()
{
    static Store store("machine.db", {"HKEY_LOCAL_MACHINE", "HKEY_USERS"});
    return store;
}

Store& userStore()
{
    static Store store("user.db", {"HKEY_CURRENT_USER"});
    return store;
}

thread_local std::string t_errorText;

struct Handle {
    Store* store;
    std::uint64_t generation;
    KeyId id;
    REGSAM access;
};

std::map<std::uintptr_t, Handle>& handles()
{
    static std::map<std::uintptr_t, Handle> table;
    return table;
}

// Handle numbers count up from here and are never reused, so a closed handle stays invalid.
std::uintptr_t g_nextHandle = 0x10000;

// The thread's Transaction, if any: which stores it has begun a write on.
// Transactions nest: only the outermost commits; an inner one that ends without commit dooms
// the whole.
struct OpenTransaction {
    bool active = false;
    bool machineBegun = false;
    bool userBegun = false;
    int depth = 0;
    bool doomed = false;
};
OpenTransaction g_transaction;

bool isPredefined(HKEY key)
{
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_USERS;
}

// Where a handle points.
struct Location {
    Store* store;
    KeyId id;
    REGSAM access;
    bool predefined;
};

// Splits a subkey path into key names. A trailing "\" is allowed; an empty name elsewhere is not.
std::vector<std::string_view> splitPath(const char* subKey)
{
    std::vector<std::string_view> parts;
    if (!subKey)
        return parts;
    std::string_view path(subKey);
    if (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    if (path.empty())
        return parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('\\', start);
        const std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty())
            throw Status{ERROR_BAD_PATHNAME};
        if (registry::utf16Length(part) > kMaxKeyNameLength)
            throw Status{ERROR_INVALID_PARAMETER};
        parts.push_back(part);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return parts;
}

Store& storeOf(HKEY key)
{
    if (key == HKEY_CURRENT_USER)
        return userStore();
    if (isPredefined(key))
        return machineStore();
    const auto it = handles().find(static_cast<std::uintptr_t>(key));
    if (it == handles().end())
        throw Status{ERROR_INVALID_HANDLE};
    return *it->second.store;
}

// Opens the store behind key for reading (false: its file does not exist yet) or writing.
bool openStore(HKEY key, bool forWrite)
{
    const bool open = storeOf(key).open(forWrite);
    // A handle outlives the file it was opened on when that is deleted or replaced.
    if (!isPredefined(key) && !open)
        throw Status{ERROR_KEY_DELETED};
    return open;
}

// A write on store: joins the thread's Transaction when there is one.
void joinTransaction(Store& store)
{
    if (!g_transaction.active)
        return;
    bool& begun = (&store == &machineStore()) ? g_transaction.machineBegun : g_transaction.userBegun;
    if (!begun) {
        store.begin();
        begun = true;
    }
}

// Resolves key after its store has been opened. Nothing when a predefined root's key does not
// exist yet (HKEY_CLASSES_ROOT without Software\Classes); with forWrite, HKEY_CLASSES_ROOT's key
// is created (inside the caller's write scope).
std::optional<Location> locate(HKEY key, bool forWrite)
{
    if (isPredefined(key)) {
        Store& store = storeOf(key);
        switch (key) {
        case HKEY_CURRENT_USER: return Location{&store, store.root("HKEY_CURRENT_USER"), KEY_ALL_ACCESS, true};
        case HKEY_USERS: return Location{&store, store.root("HKEY_USERS"), KEY_ALL_ACCESS, true};
        case HKEY_LOCAL_MACHINE: return Location{&store, store.root("HKEY_LOCAL_MACHINE"), KEY_ALL_ACCESS, true};
        default: {
            KeyId id = store.root("HKEY_LOCAL_MACHINE");
            for (const char* name : {"Software", "Classes"}) {
                if (forWrite) {
                    bool created = false;
                    id = store.createChild(id, name, created);
                } else if (auto next = store.child(id, name)) {
                    id = *next;
                } else {
                    return std::nullopt;
                }
            }
            return Location{&store, id, KEY_ALL_ACCESS, true};
        }
        }
    }
    const auto it = handles().find(static_cast<std::uintptr_t>(key));
    if (it == handles().end())
        throw Status{ERROR_INVALID_HANDLE};
    Handle& handle = it->second;
    if (!handle.store->open(false) || handle.store->generation() != handle.generation)
        throw Status{ERROR_KEY_DELETED};
    if (!handle.store->alive(handle.id))
        throw Status{ERROR_KEY_DELETED};
    return Location{handle.store, handle.id, handle.access, false};
}

// The key for a read: nothing when its store's file does not exist yet or a predefined root's key
// is missing.
std::optional<Location> locateForRead(HKEY key)
{
    if (!openStore(key, false))
        return std::nullopt;
    return locate(key, false);
}

std::optional<KeyId> walk(Store& store, KeyId id, const std::vector<std::string_view>& parts)
{
    for (std::string_view part : parts) {
        auto next = store.child(id, part);
        if (!next)
            return std::nullopt;
        id = *next;
    }
    return id;
}

HKEY newHandle(Store& store, KeyId id, REGSAM access)
{
    const std::uintptr_t number = g_nextHandle++;
    handles().emplace(number, Handle{&store, store.generation(), id, access});
    return HKEY{number};
}

// Runs one call under the registry lock, turning failures into statuses.
template <class F>
LONG guarded(F&& body)
{
    std::lock_guard lock(registryMutex());
    machineStore().newCall();
    userStore().newCall();
    try {
        const LONG status = body();
        if (status == ERROR_SUCCESS)
            t_errorText.clear();
        return status;
    } catch (const Status& status) {
        t_errorText.clear();
        return status.code;
    } catch (const StoreError& e) {
        t_errorText = e.what();
        return e.status();
    } catch (const std::bad_alloc&) {
        t_errorText = "out of memory";
        return ERROR_OUTOFMEMORY;
    } catch (const std::exception& e) {
        t_errorText = e.what();
        return ERROR_REGISTRY_IO_FAILED;
    }
}

// --- Copying out names and data ---

FILETIME fileTime(std::int64_t unixMs)
{
    // FILETIME counts 100 ns steps since 1601-01-01.
    const auto ticks = static_cast<std::uint64_t>(unixMs + 11644473600000LL) * 10000u;
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// Copies a name into a caller's buffer with the ANSI enumeration conventions.
LONG copyName(const std::string& name, char* buffer, DWORD* size)
{
    if (!buffer || !size)
        throw Status{ERROR_INVALID_PARAMETER};
    if (name.size() + 1 > *size) {
        *size = static_cast<DWORD>(name.size());
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, name.data(), name.size());
    buffer[name.size()] = '\0';
    *size = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Copies data with RegQueryValueEx's size conventions.
LONG copyData(const std::string& bytes, BYTE* data, DWORD* size)
{
    if (data && !size)
        throw Status{ERROR_INVALID_PARAMETER};
    if (!size)
        return ERROR_SUCCESS;
    const auto needed = static_cast<DWORD>(bytes.size());
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data && needed > 0)
        std::memcpy(data, bytes.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

std::string_view valueNameOf(const char* name)
{
    return name ? std::string_view(name) : std::string_view();
}

} // namespace

// --- Keys and values ---

LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD, REGSAM desired, PHKEY result)
{
    return guarded([&]() -> LONG {
        if (!result)
            return ERROR_INVALID_PARAMETER;
        *result = HKEY{};
        const auto parts = splitPath(subKey);
        if (parts.empty() && isPredefined(key)) {
            *result = key;
            return ERROR_SUCCESS;
        }
        const auto location = locateForRead(key);
        if (!location)
            return ERROR_FILE_NOT_FOUND;
        const auto id = walk(*location->store, location->id, parts);
        if (!id)
            return ERROR_FILE_NOT_FOUND;
        *result = newHandle(*location->store, *id, desired);
        return ERROR_SUCCESS;
    });
}

LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM desired, const void*, PHKEY result,
                    DWORD* disposition)
{
    return guarded([&]() -> LONG {
        if (!result)
            return ERROR_INVALID_PARAMETER;
        *result = HKEY{};
        const auto parts = splitPath(subKey);
        if (parts.empty() && isPredefined(key)) {
            *result = key;
            if (disposition)
                *disposition = REG_OPENED_EXISTING_KEY;
            return ERROR_SUCCESS;
        }
        Store& store = storeOf(key);
        store.open(true);
        joinTransaction(store);
        WriteScope write(store);
        const auto location = locate(key, true);
        if (!parts.empty() && !(location->access & KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        KeyId id = location->id;
        bool created = false;
        for (std::string_view part : parts)
            id = store.createChild(id, part, created);
        write.commit();
        *result = newHandle(store, id, desired);
        if (disposition)
            *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    });
}

LONG RegCloseKey(HKEY key)
{
    return guarded([&]() -> LONG {
        if (isPredefined(key))
            return ERROR_SUCCESS;
        return handles().erase(static_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    });
}

LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize)
{
    return guarded([&]() -> LONG {
        const auto location = locateForRead(key);
        if (!location)
            return ERROR_FILE_NOT_FOUND;
        const auto value = location->store->value(location->id, valueNameOf(valueName));
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        if (type)
            *type = value->type;
        return copyData(value->data, data, dataSize);
    });
}

LONG RegSetValueEx(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize)
{
    return guarded([&]() -> LONG {
        const std::string_view name = valueNameOf(valueName);
        if (registry::utf16Length(name) > kMaxValueNameLength || (!data && dataSize > 0))
            return ERROR_INVALID_PARAMETER;
        Store& store = storeOf(key);
        store.open(true);
        joinTransaction(store);
        WriteScope write(store);
        const auto location = locate(key, true);
        if (!(location->access & KEY_SET_VALUE))
            return ERROR_ACCESS_DENIED;
        store.setValue(location->id, name, type,
                       std::string_view(reinterpret_cast<const char*>(data), data ? dataSize : 0));
        write.commit();
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, char* keyClass, DWORD* classSize,
                  FILETIME* lastWriteTime)
{
    return guarded([&]() -> LONG {
        if (!name || !nameSize)
            return ERROR_INVALID_PARAMETER;
        const auto location = locateForRead(key);
        if (!location)
            return ERROR_NO_MORE_ITEMS;
        const auto child = location->store->childAt(location->id, index);
        if (!child)
            return ERROR_NO_MORE_ITEMS;
        const LONG status = copyName(*child, name, nameSize);
        if (status != ERROR_SUCCESS)
            return status;
        if (keyClass && classSize && *classSize > 0)
            keyClass[0] = '\0';
        if (classSize)
            *classSize = 0;
        if (lastWriteTime) {
            const auto childId = location->store->child(location->id, *child);
            *lastWriteTime = fileTime(childId ? location->store->info(*childId).writtenMs : 0);
        }
        return ERROR_SUCCESS;
    });
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize)
{
    return guarded([&]() -> LONG {
        if (!name || !nameSize)
            return ERROR_INVALID_PARAMETER;
        const auto location = locateForRead(key);
        if (!location)
            return ERROR_NO_MORE_ITEMS;
        const auto value = location->store->valueAt(location->id, index);
        if (!value)
            return ERROR_NO_MORE_ITEMS;
        const LONG nameStatus = copyName(value->name, name, nameSize);
        if (type)
            *type = value->type;
        const LONG dataStatus = copyData(value->data, data, dataSize);
        return nameStatus != ERROR_SUCCESS ? nameStatus : dataStatus;
    });
}

LONG RegQueryInfoKey(HKEY key, char* keyClass, DWORD* classSize, DWORD*, DWORD* subKeys, DWORD* maxSubKeyLength,
                     DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength, DWORD* maxValueLength,
                     DWORD* securityDescriptorSize, FILETIME* lastWriteTime)
{
    return guarded([&]() -> LONG {
        registry::KeyInfo info;
        if (openStore(key, false)) {
            if (const auto location = locate(key, false))
                info = location->store->info(location->id);
        } else if (!isPredefined(key)) {
            return ERROR_INVALID_HANDLE;
        }
        if (keyClass && classSize && *classSize > 0)
            keyClass[0] = '\0';
        if (classSize)
            *classSize = 0;
        if (subKeys)
            *subKeys = info.subKeys;
        if (maxSubKeyLength)
            *maxSubKeyLength = info.maxSubKeyLength;
        if (maxClassLength)
            *maxClassLength = 0;
        if (values)
            *values = info.values;
        if (maxValueNameLength)
            *maxValueNameLength = info.maxValueNameLength;
        if (maxValueLength)
            *maxValueLength = info.maxValueLength;
        if (securityDescriptorSize)
            *securityDescriptorSize = 0;
        if (lastWriteTime)
            *lastWriteTime = fileTime(info.writtenMs);
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValue(HKEY key, const char* valueName)
{
    return guarded([&]() -> LONG {
        if (!openStore(key, false))
            return ERROR_FILE_NOT_FOUND;
        Store& store = storeOf(key);
        joinTransaction(store);
        WriteScope write(store);
        const auto location = locate(key, false);
        if (!location)
            return ERROR_FILE_NOT_FOUND;
        if (!(location->access & KEY_SET_VALUE))
            return ERROR_ACCESS_DENIED;
        if (!store.deleteValue(location->id, valueNameOf(valueName)))
            return ERROR_FILE_NOT_FOUND;
        write.commit();
        return ERROR_SUCCESS;
    });
}

namespace {

// The common part of RegDeleteKey and RegDeleteTree on a named subkey.
LONG deleteSubkey(HKEY key, const char* subKey, bool tree)
{
    const auto parts = splitPath(subKey);
    if (!openStore(key, false))
        return ERROR_FILE_NOT_FOUND;
    Store& store = storeOf(key);
    joinTransaction(store);
    WriteScope write(store);
    const auto location = locate(key, false);
    if (!location)
        return ERROR_FILE_NOT_FOUND;
    if (parts.empty() && location->predefined)
        return ERROR_ACCESS_DENIED;
    const auto id = walk(store, location->id, parts);
    if (!id)
        return ERROR_FILE_NOT_FOUND;
    if (!tree && store.hasChildren(*id))
        return ERROR_ACCESS_DENIED;
    store.deleteKey(*id);
    write.commit();
    return ERROR_SUCCESS;
}

} // namespace

LONG RegDeleteKey(HKEY key, const char* subKey)
{
    return guarded([&]() -> LONG { return deleteSubkey(key, subKey, false); });
}

LONG RegDeleteTree(HKEY key, const char* subKey)
{
    return guarded([&]() -> LONG {
        if (subKey && *subKey)
            return deleteSubkey(key, subKey, true);
        if (!openStore(key, false))
            return isPredefined(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
        Store& store = storeOf(key);
        joinTransaction(store);
        WriteScope write(store);
        const auto location = locate(key, false);
        if (!location)
            return ERROR_SUCCESS;
        store.clearKey(location->id);
        write.commit();
        return ERROR_SUCCESS;
    });
}

// --- Helpers for the registry library ---

std::string registryErrorText()
{
    return t_errorText;
}

namespace registry::detail {

LONG listSubkeys(HKEY key, std::vector<std::string>& names)
{
    names.clear();
    return guarded([&]() -> LONG {
        if (const auto location = locateForRead(key))
            names = location->store->children(location->id);
        return ERROR_SUCCESS;
    });
}

LONG listValues(HKEY key, std::vector<NamedValue>& list)
{
    list.clear();
    return guarded([&]() -> LONG {
        if (const auto location = locateForRead(key))
            for (auto& value : location->store->valueList(location->id))
                list.push_back(NamedValue{std::move(value.name), value.type, std::move(value.data)});
        return ERROR_SUCCESS;
    });
}

LONG readValueAt(HKEY root, const char* path, std::string_view name, Value& value)
{
    return guarded([&]() -> LONG {
        const auto parts = splitPath(path);
        const auto location = locateForRead(root);
        if (!location)
            return ERROR_FILE_NOT_FOUND;
        const auto id = walk(*location->store, location->id, parts);
        if (!id)
            return ERROR_FILE_NOT_FOUND;
        auto stored = location->store->value(*id, name);
        if (!stored)
            return ERROR_FILE_NOT_FOUND;
        value.type = stored->type;
        value.data = std::move(stored->data);
        return ERROR_SUCCESS;
    });
}

void beginTransaction()
{
    registryMutex().lock();
    if (g_transaction.depth == 0)
        g_transaction = OpenTransaction{true, false, false, 0, false};
    ++g_transaction.depth;
}

void commitTransaction()
{
    if (g_transaction.depth > 1) {
        --g_transaction.depth;
        registryMutex().unlock();
        return;
    }
    std::string failure = "the registry transaction was abandoned by an inner one";
    LONG status = g_transaction.doomed ? ERROR_REGISTRY_IO_FAILED : ERROR_SUCCESS;
    for (auto [store, begun] :
         {std::pair{&machineStore(), &g_transaction.machineBegun}, std::pair{&userStore(), &g_transaction.userBegun}}) {
        if (!*begun)
            continue;
        *begun = false;
        if (status != ERROR_SUCCESS) {
            store->rollback();
            continue;
        }
        try {
            store->commit();
        } catch (const StoreError& e) {
            store->rollback();
            status = e.status();
            failure = e.what();
        }
    }
    g_transaction = OpenTransaction{};
    registryMutex().unlock();
    if (status != ERROR_SUCCESS)
        throw Error(status, failure);
}

void rollbackTransaction() noexcept
{
    if (g_transaction.depth > 1) {
        --g_transaction.depth;
        g_transaction.doomed = true;
        registryMutex().unlock();
        return;
    }
    if (g_transaction.machineBegun)
        machineStore().rollback();
    if (g_transaction.userBegun)
        userStore().rollback();
    g_transaction = OpenTransaction{};
    registryMutex().unlock();
}

} // namespace registry::detail

} // namespace vantor
