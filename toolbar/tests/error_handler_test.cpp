// The common error handler: retry, skip, restart and end, with its log book lines.
#include "toolbar_fixture.h"

#include "toolbar/core/error_handler.h"

using namespace std::chrono_literals;

namespace wexo::testing {
namespace {

// The fixture adds a reader of the log book to the shared toolbar fixture.
class ErrorHandlerTest : public ToolbarTest {
protected:
    // Each line is cut at CRLF, and its text before the first " - " is dropped. Text after the
    // last CRLF is not returned.
    std::vector<std::string> logLines()
    {
        std::vector<std::string> lines;
        const std::string all = logBook();
        std::size_t begin = 0;
        for (auto end = all.find("\r\n"); end != std::string::npos; end = all.find("\r\n", begin)) {
            const std::string line = all.substr(begin, end - begin);
            lines.push_back(line.substr(line.find(" - ") + 3));
            begin = end + 2;
        }
        return lines;
    }
};

TEST_F(ErrorHandlerTest, AnUnknownAuthenticationServiceIsRetriedAtOnce)
{
    startToolbar();
    // Two failed calls with this error are retried with no pause, and the write still lands. They
    // leave one log line ending "Retried", and there is no end or restart.
    hub.failNextCalls(2, kErrUnknownAuthnService);
    toolbar->WriteValueStore("Some/Key", Variant::fromBstr("v"));
    EXPECT_EQ(text("Some/Key"), "v");
    EXPECT_EQ(logLines(), std::vector<std::string>{
                              "An error has occurred in frmToolbar_WriteValueStore Error Number -2147023149 Value "
                              "failed, Retried"});
    EXPECT_EQ(scheduler.paused, 0ms);
    EXPECT_TRUE(host.endStatus.empty());
}

TEST_F(ErrorHandlerTest, ACallOutDuringAnInputCallEndsTheToolbar)
{
    make();
    auto& handler = toolbar->errors();
    // This error ends at once without a retry. The handler shows a notice, pauses 1000 ms and ends
    // with status 0 without starting a new instance.
    EXPECT_EQ(handler.HandleError("xlate", kErrCantCallOutInInputSync, "Call refused"), ErrorAction::Terminate);
    EXPECT_EQ(logLines(), std::vector<std::string>{
                              "An error has occurred in xlate Error Number -2147417843 Call refused, Terminated"});
    EXPECT_EQ(host.notices, std::vector<std::string>{"Wexo Toolbar terminating"});
    EXPECT_EQ(scheduler.paused, 1000ms);
    EXPECT_EQ(host.endStatus, std::vector<int>{0});
    EXPECT_TRUE(host.restarts.empty());
    EXPECT_TRUE(handler.ending());
}

TEST_F(ErrorHandlerTest, TwelveErrorsWithinThreeSecondsRestartTheToolbar)
{
    make("", 1);
    // The restart count of 1 comes from make(), so the restart below is numbered 2.
    ASSERT_TRUE(toolbar->start([] { return false; }));
    auto& handler = toolbar->errors();
    int retries = 0;
    int calls = 0;
    // The throwing body runs 12 times: 11 retries of 250 ms each, then an abandon that pauses 1000
    // ms, for 2750 + 1000 = 3750 ms in all. Only two log lines are left, "Retried 10 times" and
    // "Abandoned".
    handler.guarded("Wexo_ShowToolBar", [&] {
        ++calls;
        throw ToolbarError(13, "Type mismatch");
    });
    // The loop adds one for each call below the eleventh, so 12 calls give 11.
    for (int i = 0; i < calls; ++i)
        retries += i < 11;
    EXPECT_EQ(calls, 12);
    EXPECT_EQ(scheduler.paused, 11 * 250ms + 1000ms);
    const std::string line = "An error has occurred in Wexo_ShowToolBar Error Number 13 Type mismatch, ";
    EXPECT_EQ(logLines(), (std::vector<std::string>{line + "Retried 10 times", line + "Abandoned"}));
    EXPECT_EQ(host.notices, std::vector<std::string>{"Wexo Toolbar error. Restarting"});
    // This start was the first restart: the next one is told so, and the time is recorded.
    EXPECT_EQ(host.restarts, std::vector<int>{2});
    EXPECT_EQ(host.endStatus, std::vector<int>{0});
    EXPECT_EQ(toolbar->ini().read("Crash", "Time"), formatTimeOfDay(scheduler.timeOfDay()));
    EXPECT_EQ(retries, 11);
}

TEST_F(ErrorHandlerTest, ARetryWindowClosesAfterThreeSeconds)
{
    make();
    auto& handler = toolbar->errors();
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(handler.HandleError("INI_Read", 5, "Bad"), ErrorAction::Retry);
    // Going by the 250 ms per retry of the previous test, the clock stands at 2750 ms. This pause
    // takes it to 3750 ms, past three seconds, so the twelfth error opens a new window instead of
    // ending.
    scheduler.pause(1000ms);
    EXPECT_EQ(handler.HandleError("INI_Read", 5, "Bad"), ErrorAction::Retry) << "a new window began";
    EXPECT_TRUE(host.endStatus.empty());
}

TEST(ErrorHandlerFormat, TimeOfDayIsPaddedToTwelveCharacters)
{
    // Seconds have four decimals and are zero-padded to 12 characters, so 86399.5 becomes
    // "0086399.5000".
    EXPECT_EQ(formatTimeOfDay(0), "0000000.0000");
    EXPECT_EQ(formatTimeOfDay(86399.5), "0086399.5000");
}

} // namespace
} // namespace wexo::testing
