/*
 * Keeps one process-wide map from 32-bit tokens to contexts behind a single mutex, so registering,
 * removing and resolving tokens can happen on any thread. Registering hands out the next unused
 * nonzero token.
 */
#include "gdi/handles.h"

#include <mutex>
#include <unordered_map>

namespace vantor::gdi {

namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<DcHandle, Dc*> entries;
    DcHandle next = 0x00DC0001; // tokens look like nothing else a caller might pass
};

Table& table()
{
    static Table t;
    return t;
}

} // namespace

DcHandle registerDc(Dc& dc)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    DcHandle h = t.next;
    // Skipping 0 and tokens still in use matters once the counter wraps past the largest 32-bit
    // value.
    while (h == 0 || t.entries.contains(h))
        ++h;
    t.next = h + 1;
    t.entries.emplace(h, &dc);
    return h;
}

void unregisterDc(DcHandle handle)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.entries.erase(handle);
}

Dc* dcFromHandle(DcHandle handle)
{
    if (handle == 0)
        return nullptr;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.entries.find(handle);
    return it == t.entries.end() ? nullptr : it->second;
}

} // namespace vantor::gdi
