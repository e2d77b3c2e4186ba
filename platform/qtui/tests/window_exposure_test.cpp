// A window shown on a real X server is drawn only once the server has exposed it (each case runs in
// an X session of its own, platform/testing/xsession.sh).
#include "qtui/window_exposure.h"

#include "x11_application_test.h"

#include <QApplication>
#include <QPaintEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

class CountingWindow : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

using WindowExposure = X11ApplicationTest;

TEST_F(WindowExposure, AWindowJustShownIsDrawnOnceTheServerHasExposedIt)
{
    CountingWindow window;
    window.resize(200, 100);
    window.show();
    // Before the exposure a repaint is dropped: nothing is drawn, however it is asked for.
    window.repaint();
    ASSERT_EQ(window.paints, 0);
    ASSERT_FALSE(window.windowHandle()->isExposed());

    EXPECT_TRUE(vantor::qtui::waitForExposure(window, 10s));
    EXPECT_TRUE(window.windowHandle()->isExposed());
    EXPECT_GE(window.paints, 1);
    // From now on a repaint draws at once.
    const int drawn = window.paints;
    window.repaint();
    EXPECT_EQ(window.paints, drawn + 1);
}

TEST_F(WindowExposure, AWindowNotShownIsNotWaitedFor)
{
    CountingWindow window;
    window.resize(200, 100);
    window.winId(); // a native window, never mapped
    // A wait would outlast the test's time limit.
    EXPECT_FALSE(vantor::qtui::waitForExposure(window, 1h));
    EXPECT_EQ(window.paints, 0);
}

} // namespace
