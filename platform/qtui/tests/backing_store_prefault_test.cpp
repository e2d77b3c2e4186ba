// A window's image faulted in ahead of its first paint, on a real X server (each case runs in an X
// session of its own, platform/testing/xsession.sh).
#include "qtui/backing_store_prefault.h"

#include "x11_application_test.h"

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdint>
#include <sys/mman.h>
#include <utility>
#include <unistd.h>
#include <vector>

namespace {

class BackingStorePrefaultTest : public X11ApplicationTest {
protected:
    static const QImage* image(QWidget& window)
    {
        // The paint device is checked with dynamic_cast, so this is null both when the widget has
        // no backing store yet and when its paint device is not a QImage.
        return window.backingStore() ? dynamic_cast<const QImage*>(window.backingStore()->paintDevice()) : nullptr;
    }
    // How many of the image's pages are in memory, and how many it has.
    static std::pair<std::size_t, std::size_t> residentPages(const QImage& picture)
    {
        // mincore needs a page-aligned start, so the start is rounded down while the end is not.
        // The page count rounds up. For example, with 4096-byte pages, bits at 0x1010 and 8192
        // bytes: begin is 0x1000, end is 0x3010, and (0x2010 + 4095) / 4096 gives 3 pages.
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const auto begin = reinterpret_cast<std::uintptr_t>(picture.constBits()) & ~(page - 1);
        const auto end = reinterpret_cast<std::uintptr_t>(picture.constBits()) + picture.sizeInBytes();
        std::vector<unsigned char> resident((end - begin + page - 1) / page);
        // If mincore fails, no page is reported resident out of all of them, so the test's
        // equality check fails rather than passes.
        if (::mincore(reinterpret_cast<void*>(begin), end - begin, resident.data()) != 0)
            return {0, resident.size()};
        std::size_t in = 0;
        for (unsigned char r : resident)
            in += r & 1;
        return {in, resident.size()};
    }
};

// The prefault's scope ends before anything is inspected. The whole 640x480 image must then be
// resident. After show, exposure and a first repaint, the bits must sit at the same address, so
// the first paint did not replace the image.
TEST_F(BackingStorePrefaultTest, AWindowsImageIsInMemoryBeforeItsFirstPaintWhichKeepsIt)
{
    QWidget window;
    window.resize(640, 480);
    {
        const vantor::qtui::BackingStorePrefault prefault(window);
    } // the thread has ended
    const QImage* before = image(window);
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(before->size(), QSize(640, 480));
    const auto [in, pages] = residentPages(*before);
    EXPECT_EQ(in, pages);
    const uchar* bits = before->constBits();

    window.show();
    // WaitForMoreEvents blocks until the X server sends something, so this waits for exposure
    // without spinning.
    while (!window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window.repaint();
    ASSERT_NE(image(window), nullptr);
    EXPECT_EQ(image(window)->constBits(), bits);
}

TEST_F(BackingStorePrefaultTest, AChildWidgetIsLeftAlone)
{
    QWidget window;
    auto* child = new QWidget(&window);
    // A prefault made for a child must create no native window, neither for the child nor for its
    // parent.
    const vantor::qtui::BackingStorePrefault prefault(*child);
    EXPECT_FALSE(window.testAttribute(Qt::WA_WState_Created));
    EXPECT_FALSE(child->testAttribute(Qt::WA_WState_Created));
}

} // namespace
