#include "qtui/backing_store_prefault.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <sys/mman.h>
#include <system_error>
#include <unistd.h>

namespace vantor::qtui {

namespace {

// Faults the pages of [begin, begin + size) in, writable, without writing to them. The range
// stays valid however the window's owner changes it meanwhile: a range no longer mapped gives an
// error, one mapped again to something else is faulted in unchanged.
void populate(std::uintptr_t begin, std::size_t size)
{
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = begin & ~(page - 1);
    ::madvise(reinterpret_cast<void*>(first), size + (begin - first), MADV_POPULATE_WRITE);
}

} // namespace

BackingStorePrefault::BackingStorePrefault(QWidget& window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.isWindow())
        return;
    window.winId();
    QBackingStore* store = window.backingStore();
    if (!store)
        return;
    // The size the first paint asks for: that paint then keeps this image.
    store->resize(window.size());
    const auto* image = dynamic_cast<const QImage*>(store->paintDevice());
    if (!image || image->isNull())
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(image->constBits());
    const auto size = static_cast<std::size_t>(image->sizeInBytes());
    try {
        m_thread = std::thread(populate, begin, size);
    } catch (const std::system_error&) {
        // No thread: the first paint faults the image in, as without this.
    }
}

BackingStorePrefault::~BackingStorePrefault()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace vantor::qtui
