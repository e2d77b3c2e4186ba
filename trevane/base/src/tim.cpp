// Time values, local calendar fields and the tools' fixed time text.
#include "trevane/tim.h"

#include <cstring>
#include <ctime>

namespace {

tm localFields(long value)
{
    const time_t t = static_cast<time_t>(value);
    tm fields{};
    localtime_r(&t, &fields);
    return fields;
}

} // namespace

extern "C" {

long TIM_GetTime(void) noexcept
{
    return static_cast<long>(std::time(nullptr));
}

// The fields are copied one by one: the C library's struct tm has members beyond the nine.
int TIM_UnpackTime(long time, TIM_Fields* fields) noexcept
{
    const tm t = localFields(time);
    fields->seconds = t.tm_sec;
    fields->minutes = t.tm_min;
    fields->hours = t.tm_hour;
    fields->day = t.tm_mday;
    fields->month = t.tm_mon;
    fields->year = t.tm_year;
    fields->week_day = t.tm_wday;
    fields->year_day = t.tm_yday;
    fields->daylight = t.tm_isdst;
    return TIM_OK;
}

// Pieces of the C library's fixed form "Www Mmm dd hh:mm:ss yyyy\n", rearranged.
const char* TIM_TimeString(long time) noexcept
{
    static char text[32];
    const tm t = localFields(time);
    char fixed[64] = {};
    if (asctime_r(&t, fixed) == nullptr || std::strlen(fixed) < 24) {
        text[0] = '\0';
        return text;
    }
    std::memcpy(text, fixed + 8, 2);
    text[2] = '-';
    std::memcpy(text + 3, fixed + 4, 3);
    text[6] = '-';
    std::memcpy(text + 7, fixed + 20, 4);
    std::memcpy(text + 11, fixed + 10, 6);
    text[17] = '\0';
    return text;
}

int TIM_ConvertTime(const char*, long*) noexcept
{
    return TIM_ERR_NOT_IMPLEMENTED;
}

const char* TIM_Message(int code) noexcept
{
    switch (code) {
    case TIM_OK: return "Successful";
    case TIM_ERR_FORMAT: return "Illegal date/time format";
    case TIM_ERR_NOT_IMPLEMENTED: return "Function not implemented";
    default: return "Invalid reply code";
    }
}

void TIM_Initialise(void) noexcept {}

} // extern "C"
