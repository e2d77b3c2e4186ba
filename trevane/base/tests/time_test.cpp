// Time values, calendar fields, the time text and tool names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

#include "trevane/tid.h"
#include "trevane/tim.h"

namespace {

// Sets the local time zone for one test.
class TimeZone {
public:
    // Saves the earlier TZ and calls tzset so that local-time conversions use the new zone at
    // once; the destructor puts the earlier value back, or unsets TZ when there was none.
    explicit TimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone()
    {
        if (m_old.empty())
            unsetenv("TZ");
        else
            setenv("TZ", m_old.c_str(), 1);
        tzset();
    }

private:
    std::string m_old;
};

TEST(Time, TimeString)
{
    TimeZone utc("UTC");
    struct Case {
        long time;
        const char* text;
    };
    // UTC forms: the day padded with a space to two places, a three-letter month and 24-hour time
    // without seconds. 920642820 is 10655 × 86400 = 920592000 plus 14 × 3600 + 7 × 60 = 50820.
    const Case cases[] = {
        {920642820, " 5-Mar-1999 14:07"}, // 10655 days after 1 January 1970, plus 14:07
        {921229500, "12-Mar-1999 09:05"},
        {0, " 1-Jan-1970 00:00"},
        {946684799, "31-Dec-1999 23:59"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(TIM_TimeString(c.time), c.text) << c.time;

    // In a POSIX TZ a negative offset lies east of UTC. Objects are destroyed in reverse order, so
    // east restores UTC before utc restores the earlier zone.
    TimeZone east("XYZ-2"); // two hours ahead of UTC
    EXPECT_STREQ(TIM_TimeString(0), " 1-Jan-1970 02:00");
}

TEST(Time, UnpackFillsExactlyNineFields)
{
    TimeZone utc("UTC");
    struct {
        TIM_Fields fields;
        // Guard words after the fields, set to a fill pattern, catch any write past the nine
        // fields.
        int32_t guard[8];
    } out;
    for (int32_t& g : out.guard)
        g = 0x5A5A5A5A;
    EXPECT_EQ(TIM_UnpackTime(0, &out.fields), TIM_OK);
    const TIM_Fields& f = out.fields;
    EXPECT_EQ(f.seconds, 0);
    EXPECT_EQ(f.minutes, 0);
    EXPECT_EQ(f.hours, 0);
    EXPECT_EQ(f.day, 1);
    EXPECT_EQ(f.month, 0);
    EXPECT_EQ(f.year, 70);
    EXPECT_EQ(f.week_day, 4); // a Thursday
    EXPECT_EQ(f.year_day, 0);
    EXPECT_EQ(f.daylight, 0);
    for (int32_t g : out.guard)
        EXPECT_EQ(g, 0x5A5A5A5A) << "nothing written past the nine fields";
    static_assert(sizeof(TIM_Fields) == 9 * sizeof(int32_t));

    // 25 seconds after the first text case; year_day counts from 0, and 31 January days plus 28
    // February days plus 5 March days make the 64th day, 63.
    EXPECT_EQ(TIM_UnpackTime(920642845, &out.fields), TIM_OK);
    EXPECT_EQ(f.seconds, 25);
    EXPECT_EQ(f.minutes, 7);
    EXPECT_EQ(f.hours, 14);
    EXPECT_EQ(f.day, 5);
    EXPECT_EQ(f.month, 2);
    EXPECT_EQ(f.year, 99);
    EXPECT_EQ(f.year_day, 63);

    // Five hours west of UTC, the epoch falls on the previous day and year in local time.
    TimeZone west("XYZ+5");
    TIM_UnpackTime(0, &out.fields);
    EXPECT_EQ(f.year, 69) << "local time: 31 December 1969, 19:00";
    EXPECT_EQ(f.hours, 19);
}

TEST(Time, CurrentTimeAndMessages)
{
    const long before = static_cast<long>(std::time(nullptr));
    const long now = TIM_GetTime();
    EXPECT_GE(now, before);
    EXPECT_LE(now, before + 5);
    long converted = 7;
    // The call is reported as not implemented and leaves its output untouched.
    EXPECT_EQ(TIM_ConvertTime("1-Jan-2000", &converted), TIM_ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(converted, 7);
    EXPECT_STREQ(TIM_Message(0), "Successful");
    EXPECT_STREQ(TIM_Message(1), "Illegal date/time format");
    EXPECT_STREQ(TIM_Message(2), "Function not implemented");
}

TEST(ToolNames, SixteenDistinctRows)
{
    EXPECT_STREQ(TID_ToolName(0), "Jexa7");
    std::set<std::string> names;
    for (int id = 0; id < 16; ++id) {
        ASSERT_NE(TID_ToolName(id), nullptr) << id;
        names.insert(TID_ToolName(id));
    }
    EXPECT_EQ(names.size(), 16u);
    EXPECT_EQ(TID_ToolName(16), nullptr);
    EXPECT_EQ(TID_ToolName(-1), nullptr);
}

} // namespace
