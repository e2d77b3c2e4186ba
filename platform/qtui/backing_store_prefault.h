// The image of a large top-level window, faulted in on a thread of its own while the window is
// still being built. A window as large as the screen draws its first picture into several
// megabytes of fresh memory (on X11, memory shared with the server); faulting those pages in one
// by one in the first paint is a large part of the time until the window is seen.
#pragma once

#include <thread>

class QWidget;

namespace vantor::qtui {

class BackingStorePrefault {
public:
    // Where the window system is X11: makes `window`'s native window and its backing store at the
    // window's present size, as its first paint would, and has a thread fault the store's image in
    // without changing it. Elsewhere nothing: other platforms give their image only while a paint
    // is under way, and the offscreen one draws into ordinary memory.
    explicit BackingStorePrefault(QWidget& window);
    // Waits for the thread.
    ~BackingStorePrefault();
    BackingStorePrefault(const BackingStorePrefault&) = delete;
    BackingStorePrefault& operator=(const BackingStorePrefault&) = delete;

private:
    std::thread m_thread;
};

} // namespace vantor::qtui
