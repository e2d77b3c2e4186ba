#include "registry/store.h"

#include "base/error.h"
#include "base/prefix.h"
#include "registry/name_fold.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sqlite3.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vantor::registry {

namespace {

// Marks our files, so that some other SQLite database is not taken for a registry.
constexpr int kApplicationId = 0x56524547; // "VREG"
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 5000;

constexpr const char* kSchema = R"sql(
CREATE TABLE keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  fold TEXT NOT NULL,
  written INTEGER NOT NULL,
  UNIQUE(parent, fold));
CREATE TABLE vals(
  key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  fold TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY(key, fold));
)sql";

LONG statusOf(int rc)
{
    switch (rc & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA: return ERROR_BADDB;
    case SQLITE_CANTOPEN: return ERROR_CANTOPEN;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ERROR_BUSY;
    case SQLITE_NOMEM: return ERROR_OUTOFMEMORY;
    case SQLITE_FULL: return ERROR_CANTWRITE;
    default: return ERROR_REGISTRY_IO_FAILED;
    }
}

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// SQLite's own busy handler sleeps ever longer, up to 100 ms, between tries; a process that
// writes in a tight loop then holds the lock nearly every time the other one looks, and the other
// one gives up after a few dozen tries. Trying every fraction of a millisecond, at random moments,
// finds the short gaps between the other's transactions.
int retryBusy(void* startPtr, int count)
{
    auto& start = *static_cast<std::chrono::steady_clock::time_point*>(startPtr);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0)
        start = now;
    if (now - start > std::chrono::milliseconds(kBusyTimeoutMs))
        return 0;
    thread_local std::minstd_rand random(static_cast<unsigned>(::getpid()));
    std::this_thread::sleep_for(std::chrono::microseconds(100 + random() % 900));
    return 1;
}

} // namespace

// --- Statements ---

// A cached prepared statement, reset on leaving scope so that it holds no read lock.
class Store::Statement {
public:
    Statement(Store& store, const char* sql) : m_store(store), m_stmt(store.prepare(sql)) {}
    ~Statement()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int i, std::int64_t v)
    {
        check(sqlite3_bind_int64(m_stmt, i, v));
        return *this;
    }
    Statement& bind(int i, std::string_view text)
    {
        // An empty name must still be text, not NULL.
        check(sqlite3_bind_text(m_stmt, i, text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bindBlob(int i, std::string_view bytes)
    {
        // A zero-length blob must still be a blob, not NULL.
        check(sqlite3_bind_blob(m_stmt, i, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    // True while there is a row.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        m_store.fail(rc, "cannot read or write");
    }
    std::int64_t integer(int col) { return sqlite3_column_int64(m_stmt, col); }
    std::string text(int col)
    {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col))) : std::string();
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            m_store.fail(rc, "cannot prepare a query on");
    }
    Store& m_store;
    sqlite3_stmt* m_stmt;
};

// --- Opening, closing and transactions ---

Store::Store(std::string fileName, std::vector<std::string> roots)
    : m_fileName(std::move(fileName)), m_roots(std::move(roots))
{}

Store::~Store()
{
    close();
}

void Store::close() noexcept
{
    for (auto& [sql, stmt] : m_statements)
        sqlite3_finalize(stmt);
    m_statements.clear();
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_depth = 0;
    dropCache();
}

void Store::dropCache() noexcept
{
    m_rootIds.clear();
    m_childIds.clear();
    m_liveKeys.clear();
    m_values.clear();
    m_cacheVersion = -1;
    m_cacheChecked = false;
}

void Store::checkCache()
{
    if (m_cacheChecked)
        return;
    std::int64_t version = -1;
    {
        Statement q(*this, "PRAGMA data_version");
        if (q.step())
            version = q.integer(0);
    }
    if (version != m_cacheVersion || version < 0) {
        dropCache();
        m_cacheVersion = version;
    }
    m_cacheChecked = true;
}

void Store::fail(int rc, const std::string& what)
{
    std::string detail = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
    if ((rc & 0xFF) == SQLITE_NOTADB || (rc & 0xFF) == SQLITE_CORRUPT)
        throw StoreError(ERROR_BADDB,
                         "registry file " + m_path.string() + " is damaged or not a registry file (" + detail + ")");
    throw StoreError(statusOf(rc), what + " registry file " + m_path.string() + " (" + detail + ")");
}

sqlite3_stmt* Store::prepare(const char* sql)
{
    for (auto& [text, stmt] : m_statements)
        if (text == sql)
            return stmt;
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, "cannot query");
    m_statements.emplace_back(sql, stmt);
    return stmt;
}

void Store::exec(const char* sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK)
        fail(rc, "cannot use");
}

bool Store::open(bool forWrite)
{
    const fs::path file = prefixDir() / "registry" / m_fileName;
    struct stat st {};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    // Inside a write the connection stays, whatever happens to the file meanwhile.
    if (m_db && (m_depth > 0 || (file == m_path && exists && st.st_dev == m_device && st.st_ino == m_inode)))
        return true;
    // Another prefix, or the file was deleted or replaced since it was opened: handles to keys
    // of the old file die with it.
    if (m_db) {
        close();
        ++m_generation;
    }
    m_path = file;
    std::error_code ec;
    if (!exists && !forWrite)
        return false;
    if (exists && st.st_uid == ::geteuid()) {
        // A registry written before it was made private (0644 in a 0755 prefix) is made so now.
        try {
            makePrefixPrivate();
        } catch (const vantor::Error&) {
            // The file is there: the prefix is too; its mode is its owner's affair.
        }
        const mode_t mask = prefixAccessMask();
        if ((st.st_mode & mask) != 0)
            ::chmod(file.c_str(), st.st_mode & 07777 & ~mask);
    }
    if (!exists) {
        try {
            makePrefixPrivate();
        } catch (const vantor::Error& e) {
            throw StoreError(ERROR_CANTOPEN,
                             "cannot create registry folder " + file.parent_path().string() + " (" + e.what() + ")");
        }
        // The folder and the file are the user's alone (with the group of a shared installation).
        const mode_t mask = prefixAccessMask();
        if (::mkdir(file.parent_path().c_str(), 0777 & ~mask) != 0 && errno != EEXIST)
            throw StoreError(ERROR_CANTOPEN, "cannot create registry folder " + file.parent_path().string() + " (" +
                                                 std::strerror(errno) + ")");
        // SQLite creates the file with 0644 less the umask, and its journal files with the file's
        // mode: an empty file of the right mode is made first.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666 & ~mask);
        if (fd >= 0) {
            ::fchmod(fd, 0666 & ~mask);
            ::close(fd);
        }
    }
    try {
        openFile(file, !exists);
        ensureSchema();
        if (::stat(file.c_str(), &st) == 0) {
            m_device = st.st_dev;
            m_inode = st.st_ino;
        }
    } catch (...) {
        close();
        throw;
    }
    return true;
}

void Store::openFile(const fs::path& file, bool create)
{
    int flags = SQLITE_OPEN_NOMUTEX;
    if (create || ::access(file.c_str(), W_OK) == 0)
        flags |= SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    else
        flags |= SQLITE_OPEN_READONLY;
    const int rc = sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, "cannot open");
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_handler(m_db, retryBusy, &m_busySince);
    // In WAL mode NORMAL never corrupts the file; a power cut may lose the last writes, as the
    // Windows registry's lazy flush may.
    exec("PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL");
}

void Store::ensureSchema()
{
    // Reading the header is what finds a garbage file. The tables and the application id are read
    // in one statement, so from one state of the file: another process may be creating it, and
    // its tables and id become visible together when its write commits.
    int applicationId = 0;
    int tables = 0;
    {
        Statement q(*this, "SELECT (SELECT count(*) FROM sqlite_master),"
                           " (SELECT application_id FROM pragma_application_id)");
        if (q.step()) {
            tables = static_cast<int>(q.integer(0));
            applicationId = static_cast<int>(q.integer(1));
        }
    }
    if (tables > 0 && applicationId != kApplicationId)
        throw StoreError(ERROR_BADDB, "registry file " + m_path.string() + " is not a registry file");

    if (tables == 0 || sqlite3_db_readonly(m_db, "main") == 0) {
        // WAL cannot be switched on inside a transaction, and the switch itself may meet another
        // process's lock without going through the busy handler.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
        for (;;) {
            const int rc = sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK)
                break;
            if ((rc & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() > deadline)
                fail(rc, "cannot set up");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (tables > 0) {
        Statement q(*this, "PRAGMA user_version");
        if (q.step() && q.integer(0) > kSchemaVersion)
            throw StoreError(ERROR_BADDB, "registry file " + m_path.string() + " was made by a newer version");
        return;
    }
    WriteScope write(*this);
    {
        Statement q(*this, "SELECT count(*) FROM sqlite_master");
        tables = q.step() ? static_cast<int>(q.integer(0)) : 0;
    }
    if (tables == 0) {
        exec(kSchema);
        exec(("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str());
        exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
        for (const std::string& root : m_roots)
            Statement(*this, "INSERT INTO keys(parent, name, fold, written) VALUES(NULL, ?1, ?2, ?3)")
                .bind(1, root)
                .bind(2, foldName(root))
                .bind(3, nowMs())
                .step();
    }
    write.commit();
}

void Store::begin()
{
    if (m_depth == 0)
        exec("BEGIN IMMEDIATE");
    ++m_depth;
}

void Store::commit()
{
    if (m_depth == 1) {
        exec("COMMIT");
    }
    --m_depth;
}

void Store::rollback() noexcept
{
    if (m_depth == 0)
        return;
    if (--m_depth > 0)
        return;
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // Keys created in the transaction are gone, also when SQLite already rolled it back itself.
    dropCache();
}

// --- Keys ---

KeyId Store::root(std::string_view name)
{
    checkCache();
    std::string fold = foldName(name);
    if (const auto it = m_rootIds.find(fold); it != m_rootIds.end())
        return it->second;
    Statement q(*this, "SELECT id FROM keys WHERE parent IS NULL AND fold = ?1");
    q.bind(1, fold);
    if (!q.step())
        throw StoreError(ERROR_BADDB, "registry file " + m_path.string() + " lacks the root " + std::string(name));
    const KeyId id = q.integer(0);
    m_rootIds.emplace(std::move(fold), id);
    m_liveKeys.insert(id);
    return id;
}

std::optional<KeyId> Store::child(KeyId parent, std::string_view name)
{
    checkCache();
    std::pair<KeyId, std::string> key{parent, foldName(name)};
    if (const auto it = m_childIds.find(key); it != m_childIds.end())
        return it->second;
    Statement q(*this, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
    q.bind(1, parent).bind(2, key.second);
    if (!q.step())
        return std::nullopt;
    const KeyId id = q.integer(0);
    m_childIds.emplace(std::move(key), id);
    m_liveKeys.insert(id);
    return id;
}

KeyId Store::createChild(KeyId parent, std::string_view name, bool& created)
{
    if (auto id = child(parent, name)) {
        created = false;
        return *id;
    }
    Statement(*this, "INSERT INTO keys(parent, name, fold, written) VALUES(?1, ?2, ?3, ?4)")
        .bind(1, parent)
        .bind(2, name)
        .bind(3, foldName(name))
        .bind(4, nowMs())
        .step();
    created = true;
    const KeyId id = sqlite3_last_insert_rowid(m_db);
    m_childIds.emplace(std::pair<KeyId, std::string>{parent, foldName(name)}, id);
    m_liveKeys.insert(id);
    return id;
}

bool Store::alive(KeyId key)
{
    checkCache();
    if (m_liveKeys.contains(key))
        return true;
    Statement q(*this, "SELECT 1 FROM keys WHERE id = ?1");
    q.bind(1, key);
    if (!q.step())
        return false;
    m_liveKeys.insert(key);
    return true;
}

bool Store::hasChildren(KeyId key)
{
    Statement q(*this, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
    q.bind(1, key);
    return q.step();
}

std::optional<std::string> Store::childAt(KeyId key, std::int64_t index)
{
    Statement q(*this, "SELECT name FROM keys WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2");
    q.bind(1, key).bind(2, index);
    if (!q.step())
        return std::nullopt;
    return q.text(0);
}

std::vector<std::string> Store::children(KeyId key)
{
    Statement q(*this, "SELECT name FROM keys WHERE parent = ?1 ORDER BY fold");
    q.bind(1, key);
    std::vector<std::string> names;
    while (q.step())
        names.push_back(q.text(0));
    return names;
}

void Store::deleteKey(KeyId key)
{
    std::optional<KeyId> parent;
    {
        Statement q(*this, "SELECT parent FROM keys WHERE id = ?1");
        q.bind(1, key);
        if (q.step())
            parent = q.integer(0);
    }
    // Its subkeys go with it: rather than find them in the cache, the cache goes.
    dropCache();
    Statement(*this, "DELETE FROM keys WHERE id = ?1").bind(1, key).step();
    if (parent)
        touch(*parent);
}

void Store::clearKey(KeyId key)
{
    dropCache();
    Statement(*this, "DELETE FROM keys WHERE parent = ?1").bind(1, key).step();
    Statement(*this, "DELETE FROM vals WHERE key = ?1").bind(1, key).step();
    touch(key);
}

// --- Values ---

const std::vector<Store::CachedValue>& Store::cachedValues(KeyId key)
{
    checkCache();
    if (const auto it = m_values.find(key); it != m_values.end())
        return it->second;
    Statement q(*this, "SELECT fold, name, type, data FROM vals WHERE key = ?1 ORDER BY fold");
    q.bind(1, key);
    std::vector<CachedValue> list;
    while (q.step())
        list.push_back(CachedValue{q.text(0), StoredValue{q.text(1), static_cast<DWORD>(q.integer(2)), q.text(3)}});
    return m_values.emplace(key, std::move(list)).first->second;
}

std::optional<StoredValue> Store::value(KeyId key, std::string_view name)
{
    const std::string fold = foldName(name);
    for (const CachedValue& cached : cachedValues(key))
        if (cached.fold == fold)
            return cached.value;
    return std::nullopt;
}

std::optional<StoredValue> Store::valueAt(KeyId key, std::int64_t index)
{
    const std::vector<CachedValue>& list = cachedValues(key);
    if (index < 0 || static_cast<std::uint64_t>(index) >= list.size())
        return std::nullopt;
    return list[static_cast<std::size_t>(index)].value;
}

std::vector<StoredValue> Store::valueList(KeyId key)
{
    std::vector<StoredValue> list;
    for (const CachedValue& cached : cachedValues(key))
        list.push_back(cached.value);
    return list;
}

void Store::setValue(KeyId key, std::string_view name, DWORD type, std::string_view data)
{
    // A value keeps the case of its name as first written, like a key.
    Statement(*this, "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                     "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data")
        .bind(1, key)
        .bind(2, name)
        .bind(3, foldName(name))
        .bind(4, static_cast<std::int64_t>(type))
        .bindBlob(5, data)
        .step();
    m_values.erase(key);
    touch(key);
}

bool Store::deleteValue(KeyId key, std::string_view name)
{
    Statement(*this, "DELETE FROM vals WHERE key = ?1 AND fold = ?2").bind(1, key).bind(2, foldName(name)).step();
    const bool deleted = sqlite3_changes(m_db) > 0;
    m_values.erase(key);
    if (deleted)
        touch(key);
    return deleted;
}

void Store::touch(KeyId key)
{
    Statement(*this, "UPDATE keys SET written = ?2 WHERE id = ?1").bind(1, key).bind(2, nowMs()).step();
}

KeyInfo Store::info(KeyId key)
{
    KeyInfo info;
    {
        Statement q(*this, "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0) FROM keys WHERE parent = ?1");
        q.bind(1, key);
        if (q.step()) {
            info.subKeys = static_cast<DWORD>(q.integer(0));
            info.maxSubKeyLength = static_cast<DWORD>(q.integer(1));
        }
    }
    {
        Statement q(*this, "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), "
                           "coalesce(max(length(data)), 0) FROM vals WHERE key = ?1");
        q.bind(1, key);
        if (q.step()) {
            info.values = static_cast<DWORD>(q.integer(0));
            info.maxValueNameLength = static_cast<DWORD>(q.integer(1));
            info.maxValueLength = static_cast<DWORD>(q.integer(2));
        }
    }
    {
        Statement q(*this, "SELECT written FROM keys WHERE id = ?1");
        q.bind(1, key);
        if (q.step())
            info.writtenMs = q.integer(0);
    }
    return info;
}

} // namespace vantor::registry
