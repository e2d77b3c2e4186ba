// Other programs' windows on a real X server without a window manager (each case runs in an X
// session of its own, platform/testing/xsession.sh); this process's own windows stand for them,
// found by the process id they publish.
#include "qtui/x11_windows.h"

#include "x11_application_test.h"

#include <QApplication>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
namespace x11 = vantor::qtui::x11;

namespace {

class X11Windows : public X11ApplicationTest {
protected:
    void SetUp() override
    {
        X11ApplicationTest::SetUp();
        ASSERT_TRUE(x11::connected());
    }
    void TearDown() override
    {
        windows.clear();
        X11ApplicationTest::TearDown();
    }
    QWidget& window()
    {
        windows.push_back(std::make_unique<QWidget>());
        QWidget& w = *windows.back();
        w.resize(100, 100);
        w.show();
        settle();
        return w;
    }
    static xcb_connection_t* connection()
    {
        return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    }
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(20ms);
        }
        std::free(xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr));
    }
    // Events are handled until `done`, for at most ten seconds.
    template <typename Done>
    static bool arrives(Done done)
    {
        for (int i = 0; i < 500 && !done(); ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(20ms);
        }
        return done();
    }
    static long position(WId id)
    {
        const auto order = x11::topLevelWindows();
        return std::find(order.begin(), order.end(), static_cast<x11::WindowId>(id)) - order.begin();
    }
    static bool viewable(WId id)
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(
                connection(), xcb_get_window_attributes(connection(), static_cast<xcb_window_t>(id)), nullptr),
            &std::free);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    std::vector<std::unique_ptr<QWidget>> windows;
};

TEST_F(X11Windows, AWindowNamesItsProcessAndPopUpsAreNoTopLevelWindows)
{
    QWidget& own = window();
    EXPECT_TRUE(x11::windowExists(static_cast<x11::WindowId>(own.winId())));
    EXPECT_EQ(x11::windowProcess(static_cast<x11::WindowId>(own.winId())), ::getpid());
    EXPECT_LT(position(own.winId()), static_cast<long>(x11::topLevelWindows().size()));
    for (x11::WindowId none : {0u, 0x1FFFFFF0u}) {
        EXPECT_FALSE(x11::windowExists(none));
        EXPECT_FALSE(x11::windowProcess(none));
    }
    QMenu menu;
    menu.addAction("Entry");
    menu.popup(QPoint(10, 10));
    settle();
    ASSERT_TRUE(menu.isVisible());
    EXPECT_EQ(position(menu.winId()), static_cast<long>(x11::topLevelWindows().size()));
    EXPECT_FALSE(x11::windowManagerRunning());
}

TEST_F(X11Windows, TheFirstWindowOfAProcessIsRestoredAndRaised)
{
    QWidget& first = window();
    QWidget& second = window();
    ASSERT_LT(position(first.winId()), position(second.winId()));
    // Minimised (without a window manager: not mapped) below the other one: mapped and on top.
    first.hide();
    settle();
    ASSERT_FALSE(viewable(first.winId()));
    EXPECT_TRUE(x11::raiseWindowOfProcess(::getpid(), static_cast<x11::WindowId>(second.winId())));
    settle();
    EXPECT_TRUE(viewable(first.winId()));
    EXPECT_GT(position(first.winId()), position(second.winId()));

    // A process without windows, and no process.
    EXPECT_FALSE(x11::raiseWindowOfProcess(::getppid(), 0));
    EXPECT_FALSE(x11::raiseWindowOfProcess(0, 0));
}

// Without a window manager nothing is active, even where a manager that ended left its last
// active window on the root.
TEST_F(X11Windows, NoWindowIsActiveWithoutAWindowManager)
{
    QWidget& own = window();
    EXPECT_FALSE(x11::activeWindow());
    xcb_connection_t* c = connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> active(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 18, "_NET_ACTIVE_WINDOW"), nullptr), &std::free);
    ASSERT_TRUE(active);
    const auto id = static_cast<xcb_window_t>(own.winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, active->atom, XCB_ATOM_WINDOW, 32, 1, &id);
    settle();
    EXPECT_FALSE(x11::activeWindow());
    xcb_delete_property(c, root, active->atom);
    settle();
}

// The frame's extents a window manager sets on a window reach the window's nativeEvent as such;
// other properties and other windows' extents do not. The test sets the properties in the
// manager's stead.
class FrameWatcher : public QWidget {
public:
    int frameChanges = 0, otherChanges = 0;
    x11::WindowId watched = 0;

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override
    {
        if (x11::isFrameExtentsChange(eventType.constData(), message, watched))
            ++frameChanges;
        else if (x11::isFrameExtentsChange(eventType.constData(), message, static_cast<x11::WindowId>(winId())))
            ++otherChanges;
        return QWidget::nativeEvent(eventType, message, result);
    }
};

TEST_F(X11Windows, AChangeOfTheFrameExtentsIsToldApartFromOtherProperties)
{
    FrameWatcher watcher;
    watcher.resize(100, 100);
    watcher.show();
    settle();
    watcher.watched = static_cast<x11::WindowId>(watcher.winId());
    xcb_connection_t* c = connection();
    const auto intern = [c](const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    };
    const auto id = static_cast<xcb_window_t>(watcher.winId());
    const std::uint32_t extents[4] = {1, 1, 20, 5};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, intern("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32, 4, extents);
    const char title[] = "watched";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, intern("WM_ICON_NAME"), XCB_ATOM_STRING, 8, sizeof title - 1,
                        title);
    xcb_flush(c);
    EXPECT_TRUE(arrives([&] { return watcher.frameChanges > 0; }));
    EXPECT_EQ(watcher.frameChanges, 1);
    // The same change seen as another window's.
    watcher.watched = 0x1FFFFFF0u;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, intern("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32, 4, extents);
    xcb_flush(c);
    EXPECT_TRUE(arrives([&] { return watcher.otherChanges > 0; }));
    EXPECT_EQ(watcher.frameChanges, 1);
    const xcb_property_notify_event_t event{};
    EXPECT_FALSE(x11::isFrameExtentsChange("windows_generic_MSG", &event, static_cast<x11::WindowId>(id)));
}

} // namespace

// Under LeakSanitizer: the xcb platform's D-Bus and fontconfig keep process-long allocations that Qt
// never frees; they are not leaks of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}
