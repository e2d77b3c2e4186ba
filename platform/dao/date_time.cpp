// Date-time values and their text form in the databases.
#include "dao/date_time.h"

#include <cstdio>
#include <ctime>
#include <tuple>

namespace vantor::dao {

namespace {

// Gregorian rule: a century year is a leap year only when divisible by 400.
bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// `m` must be 1 to 12. SetDateTime calls this only after its month range test, because && stops at
// the first false term.
int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Reads exactly `count` decimal digits at `pos` and allows no sign. On failure `out` is left
// unchanged.
bool parseDigits(std::string_view text, std::size_t pos, std::size_t count, int& out)
{
    if (pos + count > text.size())
        return false;
    int v = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    out = v;
    return true;
}

} // namespace

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

// The parts are stored even when they are rejected, so the getters return them as given. The year
// must be 100 to 9999; February 29 of a year not divisible by 4 is invalid.
int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    m_year = year, m_month = month, m_day = day, m_hour = hour, m_minute = minute, m_second = second;
    const bool ok = year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
                    day <= daysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 &&
                    second >= 0 && second <= 59;
    m_status = ok ? valid : invalid;
    return ok ? 0 : 1;
}

COleDateTime COleDateTime::GetCurrentTime()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills a caller-owned struct. tm_year counts from 1900 and tm_mon from 0, hence
    // the offsets.
    localtime_r(&now, &local);
    return COleDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec);
}

COleDateTime COleDateTime::fromText(std::string_view text)
{
    COleDateTime result;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The length test runs first, so text[4] and the other indexes stay in range. A month of 13
    // passes parsing here and is rejected by SetDateTime.
    const bool dateOk = (text.size() == 10 || text.size() == 19) && parseDigits(text, 0, 4, y) && text[4] == '-' &&
                        parseDigits(text, 5, 2, mo) && text[7] == '-' && parseDigits(text, 8, 2, d);
    const bool timeOk =
        text.size() == 10 || (text.size() == 19 && text[10] == ' ' && parseDigits(text, 11, 2, h) && text[13] == ':' &&
                              parseDigits(text, 14, 2, mi) && text[16] == ':' && parseDigits(text, 17, 2, s));
    if (!dateOk || !timeOk) {
        // A malformed text keeps all parts zero.
        result.m_status = invalid;
        return result;
    }
    result.SetDateTime(y, mo, d, h, mi, s);
    return result;
}

std::string COleDateTime::toText() const
{
    if (m_status != valid)
        return {};
    char buffer[32];
    // Zero padding makes text order match time order: year 999 prints as 0999. A valid value needs
    // 19 characters plus the NUL.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", m_year, m_month, m_day, m_hour, m_minute,
                  m_second);
    return buffer;
}

std::string COleDateTime::Format(const char* format) const
{
    if (m_status != valid)
        return {};
    std::tm tm{};
    tm.tm_year = m_year - 1900;
    tm.tm_mon = m_month - 1;
    tm.tm_mday = m_day;
    tm.tm_hour = m_hour;
    tm.tm_min = m_minute;
    tm.tm_sec = m_second;
    // -1 leaves it to the C library to decide whether daylight saving time applies.
    tm.tm_isdst = -1;
    char buffer[256];
    // strftime returns 0 when the result does not fit in 256 bytes, which gives an empty string.
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    return std::string(buffer, n);
}

bool COleDateTime::operator==(const COleDateTime& other) const
{
    if (m_status != valid || other.m_status != valid)
        return m_status == other.m_status;
    return std::tie(m_year, m_month, m_day, m_hour, m_minute, m_second) ==
           std::tie(other.m_year, other.m_month, other.m_day, other.m_hour, other.m_minute, other.m_second);
}

bool COleDateTime::operator<(const COleDateTime& other) const
{
    if (m_status != valid || other.m_status != valid)
        return m_status < other.m_status;
    return std::tie(m_year, m_month, m_day, m_hour, m_minute, m_second) <
           std::tie(other.m_year, other.m_month, other.m_day, other.m_hour, other.m_minute, other.m_second);
}

} // namespace vantor::dao
