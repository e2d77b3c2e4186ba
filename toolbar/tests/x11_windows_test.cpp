// Window operations on a real X server without a window manager (each case runs in an X session of
// its own, platform/testing/xsession.sh), and fakeapp on KAPLO as another program's window.
#include "process_helpers.h"

#include "toolbar/app/x11_windows.h"

#include "testing/test_prefix.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace std::chrono_literals;
namespace vt = vantor::valuestore::testing;

namespace {

// Each test builds its own QApplication on the xcb platform. TearDown undoes things in order: the
// child program, then the widgets, then the application, then any KAPLO processes.
class X11WindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fails the test rather than letting QApplication try to open a display that is not there.
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run me through platform/testing/xsession.sh";
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        // QApplication keeps references to argc and argv, so they are static and outlive every
        // application built from them.
        static int argc = 1;
        static char name[] = "x11_windows_test";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        // A non-null connection shows the xcb platform really loaded.
        ASSERT_NE(connection(), nullptr);
    }
    void TearDown() override
    {
        if (client) {
            client->kill(SIGKILL);
            client->wait(5s);
        }
        // The widgets must go before the QApplication they belong to.
        windows.clear();
        app.reset();
        // Only tests that registered KAPLO wait for it to exit. Whatever is still running after 15
        // seconds is killed, and the wait is repeated.
        if (kaplo && !vt::waitForNoKaplo(15s)) {
            for (pid_t pid : vt::kaploProcesses())
                ::kill(pid, SIGKILL);
            vt::waitForNoKaplo(10s);
        }
    }
    static xcb_connection_t* connection()
    {
        return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    }
    QWidget& window()
    {
        // Each widget sits in its own unique_ptr, so later push_backs never move it and the
        // returned reference stays valid until TearDown.
        windows.push_back(std::make_unique<QWidget>());
        QWidget& w = *windows.back();
        w.resize(100, 100);
        w.show();
        // Settling here means the widget is mapped and has a window id before the test uses it.
        settle();
        return w;
    }
    static void settle()
    {
        // About 100 ms of event processing lets Qt send its requests before the round trip.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(20ms);
        }
        xcb_aux_sync();
    }
    static void xcb_aux_sync()
    {
        xcb_connection_t* c = connection();
        // A reply to GetInputFocus arrives only after the server has handled every earlier request
        // on this connection; the reply itself is discarded.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    // The top-level windows of the root, bottom to top.
    static std::vector<xcb_window_t> stacking()
    {
        xcb_connection_t* c = connection();
        // The root of the connection's first screen.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        return {children, children + xcb_query_tree_children_length(tree.get())};
    }
    static long position(const std::vector<xcb_window_t>& order, WId id)
    {
        // A window not in the list gets order.size(), one past the topmost.
        return std::find(order.begin(), order.end(), static_cast<xcb_window_t>(id)) - order.begin();
    }

    std::unique_ptr<QApplication> app;
    std::vector<std::unique_ptr<QWidget>> windows;
    std::unique_ptr<vt::Child> client;
    bool kaplo = false;
};

TEST_F(X11WindowsTest, OwnWindowsExistAndRunUnknownOnesDoNot)
{
    QWidget& own = window();
    wexo::X11WindowOps ops(own);
    const auto id = ops.ownWindow();
    EXPECT_EQ(static_cast<WId>(id), own.winId());
    EXPECT_GT(id, 0);
    EXPECT_TRUE(ops.windowExists(id));
    EXPECT_TRUE(ops.programRunning(id)) << "our window carries our process id";
    // Zero, a negative id and a large id must all count as absent and not running.
    for (std::int32_t hwnd : {0, -5, 0x1FFFFFF0}) {
        EXPECT_FALSE(ops.windowExists(hwnd)) << hwnd;
        EXPECT_FALSE(ops.programRunning(hwnd)) << hwnd;
    }
}

TEST_F(X11WindowsTest, RaisingWithoutAWindowManagerMapsAndRestacks)
{
    QWidget& first = window();
    QWidget& second = window();
    wexo::X11WindowOps ops(first);
    // Without a window manager, a window mapped later starts above an earlier one; this checks
    // that before raising.
    ASSERT_LT(position(stacking(), first.winId()), position(stacking(), second.winId()));
    ops.restoreAndRaise(static_cast<std::int32_t>(first.winId()));
    settle();
    EXPECT_GT(position(stacking(), first.winId()), position(stacking(), second.winId()));

    // A window that is not mapped (minimised, without a window manager) is mapped again.
    second.hide();
    settle();
    // Restoring must map the hidden window as well as raise it.
    ops.restoreAndRaise(static_cast<std::int32_t>(second.winId()));
    settle();
    xcb_connection_t* c = connection();
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(second.winId())),
                                        nullptr),
        &std::free);
    ASSERT_TRUE(attributes);
    // Viewable means the window and all its ancestors are mapped.
    EXPECT_EQ(attributes->map_state, XCB_MAP_STATE_VIEWABLE);
}

TEST_F(X11WindowsTest, AKilledProgramsWindowCountsAsGone)
{
    vt::registerKaplo();
    kaplo = true;
    // fakeapp publishes its window id under A/About/Hwnd, which is polled every 100 ms for up to
    // 20 seconds.
    client = std::make_unique<vt::Child>(vantor::testing::program("fakeapp"), std::vector<std::string>{"--key", "A"});
    std::int32_t hwnd = 0;
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (hwnd <= 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(100ms);
        const auto run = vt::vsctl({"get", "A/About/Hwnd"});
        // A failed read leaves hwnd at 0, and a non-numeric output becomes 0 through atoi, so the
        // loop keeps polling.
        if (run.status == 0)
            hwnd = std::atoi(run.out.c_str());
    }
    ASSERT_GT(hwnd, 0) << "fakeapp did not publish its window";
    QWidget& own = window();
    wexo::X11WindowOps ops(own);
    EXPECT_TRUE(ops.windowExists(hwnd));
    EXPECT_TRUE(ops.programRunning(hwnd));
    client->kill(SIGKILL);
    ASSERT_TRUE(client->wait(10s));
    // Resetting the child keeps TearDown from killing it a second time.
    client.reset();
    // Gives the server time to handle the killed program's closed connection before the check.
    settle();
    EXPECT_FALSE(ops.programRunning(hwnd));
}

} // namespace

// Under LeakSanitizer: the xcb platform's D-Bus and fontconfig keep process-long allocations that Qt
// never frees; they are not leaks of ours.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer takes one suppression per line, so the entries are separated by newlines.
    return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}
