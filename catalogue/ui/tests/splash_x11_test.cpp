// The splash window on a real X server, under a window manager and without one (each case runs in an
// X session of its own, platform/testing/xsession.sh). The catalogue shows it before its main
// window, which it belongs to, and hides it a second after the main window is up or on the first
// key or click anywhere in the program: it must be seen in front of the main window all that time,
// or that click is lost on a window nobody sees.
#include "dialogs/splash_window.h"
#include "splash_bundle.h"

#include "qtui/x11_windows.h"
#include "x11_application_test.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace std::chrono_literals;
namespace x11 = vantor::qtui::x11;

namespace kvo::ui {
namespace {

const QColor kPictureColour(200, 40, 160);

class SplashOnX11 : public X11ApplicationTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(X11ApplicationTest::SetUp());
        ASSERT_TRUE(x11::connected());

        QImage picture(400, 240, QImage::Format_RGB32);
        picture.fill(kPictureColour);
        ASSERT_NO_FATAL_FAILURE(testing::loadSplashBundle(picture, R"({"1332": "Starting"})"));
    }
    void TearDown() override
    {
        testing::unloadSplashBundle();
        other.reset();
        owner.reset();
        X11ApplicationTest::TearDown();
    }

    // Events are handled until `done`, for at most thirty seconds.
    static bool arrives(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (!done() && std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(20ms);
        }
        return done();
    }
    // The window, mapped; under a window manager also framed and made the active window.
    static bool up(const QWidget& window)
    {
        return window.windowHandle() && window.windowHandle()->isExposed() &&
               (!x11::windowManagerRunning() || x11::activeWindow() == static_cast<x11::WindowId>(window.winId()));
    }
    // A window's place among the top-level windows, bottom to top; -1 while a window manager has
    // not taken it.
    static long place(const QWidget& window)
    {
        const auto order = x11::topLevelWindows();
        const auto it = std::find(order.begin(), order.end(), static_cast<x11::WindowId>(window.winId()));
        return it == order.end() ? -1 : it - order.begin();
    }
    // The screen shows the splash's picture near its top-left corner, away from its texts and bar.
    static bool seen(const SplashWindow& splash)
    {
        const QPoint at = splash.geometry().topLeft() + QPoint(10, 10);
        const QImage pixel = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
        return !pixel.isNull() && QColor(pixel.pixel(0, 0)) == kPictureColour;
    }
    static bool inFrontOf(const SplashWindow& splash, const QWidget& owner)
    {
        return place(owner) >= 0 && place(splash) > place(owner) && seen(splash);
    }

    // The catalogue's main window, whose X window exists before the splash is made, shown once the
    // splash is up; and a window of another program (played by this process) in front of it.
    void showSplashThenOwner()
    {
        owner = screenSizedWindow("owner");
        owner->winId();
        ShowSplash(owner.get(), Edition::First);
        splash = CurrentSplash();
        ASSERT_NE(splash, nullptr);
        ASSERT_TRUE(arrives([&] { return seen(*splash); })) << "the splash did not show";
        owner->show();
        ASSERT_TRUE(arrives([&] { return up(*owner); })) << "the window did not come up";
    }
    void showOtherInFront()
    {
        other = screenSizedWindow("other");
        other->show();
        ASSERT_TRUE(arrives([&] { return up(*other) && !seen(*splash); })) << "the other window did not come in front";
    }
    static std::unique_ptr<QWidget> screenSizedWindow(const QString& title)
    {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(title);
        window->resize(QGuiApplication::primaryScreen()->size());
        return window;
    }

    std::unique_ptr<QWidget> owner;
    std::unique_ptr<QWidget> other;
    SplashWindow* splash = nullptr;
};

// As the catalogue starts: the main window comes up behind the splash, or in front of it and the
// splash follows.
TEST_F(SplashOnX11, ItIsInFrontOfTheWindowItBelongsToOnceThatIsShown)
{
    ASSERT_NO_FATAL_FAILURE(showSplashThenOwner());
    EXPECT_TRUE(arrives([&] { return inFrontOf(*splash, *owner); }))
        << "the window came up in front of the splash (places " << place(*splash) << ", " << place(*owner) << ")";
    EXPECT_EQ(CurrentSplash(), splash);
}

// The program raises its main window itself (the suite's registration brings it to the front).
TEST_F(SplashOnX11, ItStaysInFrontOfTheWindowWhenTheProgramRaisesIt)
{
    ASSERT_NO_FATAL_FAILURE(showSplashThenOwner());
    ASSERT_TRUE(arrives([&] { return inFrontOf(*splash, *owner); }));
    ASSERT_NO_FATAL_FAILURE(showOtherInFront());
    owner->raise();
    owner->activateWindow();
    EXPECT_TRUE(arrives([&] { return up(*owner) && inFrontOf(*splash, *owner); }))
        << "the window came in front of the splash (places " << place(*splash) << ", " << place(*owner) << ")";
}

// The window manager brings the main window back to the front, as a task bar or the suite's toolbar
// asks it to after another program's window was in front.
TEST_F(SplashOnX11, ItStaysInFrontOfTheWindowWhenTheWindowManagerBringsItBack)
{
    if (!x11::windowManagerRunning())
        GTEST_SKIP() << "only a window manager brings a window back for another program";
    ASSERT_NO_FATAL_FAILURE(showSplashThenOwner());
    ASSERT_TRUE(arrives([&] { return inFrontOf(*splash, *owner); }));
    ASSERT_NO_FATAL_FAILURE(showOtherInFront());
    x11::restoreAndRaise(static_cast<x11::WindowId>(owner->winId()), 0);
    EXPECT_TRUE(arrives([&] { return up(*owner) && inFrontOf(*splash, *owner); }))
        << "the window came back in front of the splash (places " << place(*splash) << ", " << place(*owner) << ")";
}

} // namespace
} // namespace kvo::ui
