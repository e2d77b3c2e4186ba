// One registry file: the SQLite database that holds some of the roots, with the key and value
// operations the registry calls are built from. Internal to the registry library.
//
// Schema: keys(id, parent, name, fold, written) with UNIQUE(parent, fold), roots having a null
// parent; vals(key, name, fold, type, data) with PRIMARY KEY(key, fold). `fold` is the
// upper-cased name (name_fold.h), which both finds names without case and orders enumeration.
// Deleting a key row deletes its subkeys and values through ON DELETE CASCADE. Key ids come from
// AUTOINCREMENT so that the id of a deleted key is never given to a new one, which lets a stale
// handle be told from a live one.
//
// Key cache. Reading a value walks its key path one name at a time; the ids found (roots, children
// by folded name, keys known to exist) are kept, so that a walk already made costs no query. The
// cache holds only while nobody else writes: the first use in each registry call compares SQLite's
// data_version, which changes when another connection (another process) commits to the file, and
// drops everything when it moved. This connection's own writes keep it right: a created key is
// added, a deleted or cleared key drops everything (its subkeys went with it), and so does a
// rollback (keys created in it are gone) and re-opening another file.
//
// Value cache. The first read of a value reads all the values of its key in one statement; later
// reads of that key's values (by name, by index or the whole list) cost no query. It is checked
// and dropped with the key cache; a value this connection writes or deletes drops its key's list.
#pragma once

#include "base/win32_types.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vantor::registry {

// A failure with the Win32 status to report and a message naming the file.
class StoreError : public std::runtime_error {
public:
    StoreError(LONG status, const std::string& message) : std::runtime_error(message), m_status(status) {}
    LONG status() const { return m_status; }

private:
    LONG m_status;
};

using KeyId = std::int64_t;

struct StoredValue {
    std::string name;
    DWORD type = 0;
    std::string data;
};

struct KeyInfo {
    DWORD subKeys = 0;
    DWORD maxSubKeyLength = 0;
    DWORD values = 0;
    DWORD maxValueNameLength = 0;
    DWORD maxValueLength = 0;
    std::int64_t writtenMs = 0; // Unix time in milliseconds
};

class Store {
public:
    Store(std::string fileName, std::vector<std::string> roots);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Makes sure the database for the current prefix is open, re-opening it when the prefix
    // changed or the file was deleted or replaced. For reading, a file that does not exist is
    // left alone and false returned (the registry is empty); for writing it is created. Throws
    // StoreError.
    bool open(bool forWrite);
    // Changes whenever the store is re-opened on another file, so that old handles die.
    std::uint64_t generation() const { return m_generation; }
    // A new registry call begins: the key cache is checked against the file before its next use.
    void newCall() { m_cacheChecked = false; }
    const std::filesystem::path& path() const { return m_path; }

    KeyId root(std::string_view name);
    std::optional<KeyId> child(KeyId parent, std::string_view name);
    // Within a write: the child, created when missing (created set to true then).
    KeyId createChild(KeyId parent, std::string_view name, bool& created);
    bool alive(KeyId key);
    bool hasChildren(KeyId key);
    std::optional<std::string> childAt(KeyId key, std::int64_t index);
    std::vector<std::string> children(KeyId key);
    void deleteKey(KeyId key);
    void clearKey(KeyId key); // its subkeys and values

    std::optional<StoredValue> value(KeyId key, std::string_view name);
    std::optional<StoredValue> valueAt(KeyId key, std::int64_t index);
    std::vector<StoredValue> valueList(KeyId key);
    void setValue(KeyId key, std::string_view name, DWORD type, std::string_view data);
    bool deleteValue(KeyId key, std::string_view name);
    KeyInfo info(KeyId key);

    // Write transactions nest: the outermost begins (IMMEDIATE) and commits or rolls back.
    void begin();
    void commit();
    void rollback() noexcept;

private:
    class Statement;
    sqlite3_stmt* prepare(const char* sql);
    void exec(const char* sql);
    [[noreturn]] void fail(int rc, const std::string& what);
    void close() noexcept;
    void openFile(const std::filesystem::path& file, bool create);
    void ensureSchema();
    void touch(KeyId key);
    void checkCache();
    void dropCache() noexcept;
    struct CachedValue {
        std::string fold;
        StoredValue value;
    };
    // The key's values in enumeration order, read once (see the value cache above).
    const std::vector<CachedValue>& cachedValues(KeyId key);

    std::string m_fileName;
    std::vector<std::string> m_roots;
    std::filesystem::path m_path;
    sqlite3* m_db = nullptr;
    std::vector<std::pair<const char*, sqlite3_stmt*>> m_statements;
    std::uint64_t m_generation = 0;
    std::uint64_t m_device = 0; // of the file opened, to notice when it is replaced
    std::uint64_t m_inode = 0;
    int m_depth = 0;
    std::chrono::steady_clock::time_point m_busySince;

    // The key cache (see above).
    std::map<std::string, KeyId, std::less<>> m_rootIds;       // by folded name
    std::map<std::pair<KeyId, std::string>, KeyId> m_childIds; // by parent and folded name
    std::set<KeyId> m_liveKeys;
    std::map<KeyId, std::vector<CachedValue>> m_values; // by key, ordered by folded name
    std::int64_t m_cacheVersion = -1;                   // data_version the cache was last checked against
    bool m_cacheChecked = false;                        // within the current call
};

// RAII write transaction on one store.
class WriteScope {
public:
    explicit WriteScope(Store& store) : m_store(store) { m_store.begin(); }
    ~WriteScope()
    {
        if (!m_committed)
            m_store.rollback();
    }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;
    void commit()
    {
        m_store.commit();
        m_committed = true;
    }

private:
    Store& m_store;
    bool m_committed = false;
};

} // namespace vantor::registry
