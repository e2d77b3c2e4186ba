// PumpMessages (pending events, then idle counts, a quit request, nesting) and the busy cursor.
#include "qtui/busy_cursor.h"
#include "qtui/pump.h"
#include "qtui/testing/fake_services.h"
#include "qtui/testing/test_application.h"

#include "messages/testing/fake_message_service.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace vantor::qtui {
namespace {

class Pump : public ::testing::Test {
protected:
    void SetUp() override { testApplication(); }
    // Clears the idle handler and the pump hook, because both capture locals of the finished test,
    // and a later pump must not call them.
    void TearDown() override
    {
        setIdleHandler(nullptr);
        setPumpHook(nullptr);
    }
};

TEST_F(Pump, DispatchesWaitingEventsThenRunsIdleUntilItHasNoMoreWork)
{
    std::vector<std::string> order;
    QTimer::singleShot(0, [&] {
        order.push_back("posted");
        // Posted while pumping: still waiting when this round ends, so the next round takes it.
        QTimer::singleShot(0, [&] { order.push_back("posted by a handler"); });
    });
    // The handler gets a count that starts at 0 and is asked again while it returns true. It
    // returns false at count 2, which gives idle 0, 1 and 2.
    setIdleHandler([&](int count) {
        order.push_back("idle " + std::to_string(count));
        return count < 2;
    });
    // Returns true when no quit request came during the pump.
    EXPECT_TRUE(PumpMessages());
    const std::vector<std::string> expected = {"posted", "posted by a handler", "idle 0", "idle 1", "idle 2"};
    EXPECT_EQ(order, expected);
}

TEST_F(Pump, AQuitRequestEndsTheEventStepButNotTheIdleStep)
{
    std::vector<std::string> order;
    setIdleHandler([&](int) {
        order.push_back("idle");
        return false;
    });
    // quit() only acts inside exec(): run the pump from within the application's loop, with the
    // quit request waiting for it.
    bool result = true;
    QObject scope; // cancels the timer left waiting when the test ends
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            order.push_back("asks to quit");
            QCoreApplication::quit();
            QTimer::singleShot(0, &scope, [&] { order.push_back("after quit"); });
        });
        // Returns false because of the quit. The order below shows that the idle step still ran
        // after the event step ended.
        result = PumpMessages();
        // Ends the exec below once the pump has returned.
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    EXPECT_FALSE(result);
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "asks to quit");
    EXPECT_EQ(order[1], "idle");
}

TEST_F(Pump, TheHookSeesAPumpStartedInsideAnother)
{
    std::vector<std::pair<bool, int>> calls;
    // The hook is told whether a pump is starting or ending, with the depth. A pump nested in a
    // timer gives {true,1},{true,2},{false,2},{false,1}.
    setPumpHook([&](bool entering, int depth) { calls.emplace_back(entering, depth); });
    int depthInside = 0;
    QTimer::singleShot(0, [&] {
        depthInside = pumpDepth();
        PumpMessages();
    });
    PumpMessages();
    EXPECT_EQ(depthInside, 1);
    EXPECT_EQ(pumpDepth(), 0);
    const std::vector<std::pair<bool, int>> expected = {{true, 1}, {true, 2}, {false, 2}, {false, 1}};
    EXPECT_EQ(calls, expected);
}

TEST_F(Pump, AZeroIntervalTimerCannotHoldIt)
{
    QTimer busy;
    busy.setInterval(0);
    int ticks = 0;
    QObject::connect(&busy, &QTimer::timeout, [&] { ++ticks; });
    busy.start();
    EXPECT_TRUE(PumpMessages());
    EXPECT_GT(ticks, 0);
    // A zero-interval timer is always ready. The pump still returns, after at most kMaxPumpRounds
    // ticks.
    EXPECT_LE(ticks, kMaxPumpRounds);
}

TEST(DelayedMessages, AnswerAfterTheirDelayWhileTimersRun)
{
    testApplication();
    auto inner = std::make_shared<messages::FakeMessageService>();
    inner->answer(messages::Answer::No);
    // Waits 30 ms before giving the inner service's answer. The 1 ms timer ticks meanwhile, which
    // shows events keep running during the delay.
    DelayedMessageService delayed(inner, std::chrono::milliseconds(30));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    EXPECT_EQ(delayed.messageBox({"Save?", "KVO", messages::Buttons::YesNo, messages::Icon::None, 0, std::nullopt}),
              messages::Answer::No);
    EXPECT_GT(ticks, 0);
}

TEST(BusyCursorTest, NestedGuardsKeepTheCursorUntilTheOutermostEnds)
{
    testApplication();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        BusyCursor outer;
        {
            BusyCursor inner;
            // The guards are counted, and the cursor stays until the count drops back to 0.
            EXPECT_EQ(busyCursorDepth(), 2);
        }
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(busyCursorDepth(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
} // namespace vantor::qtui
