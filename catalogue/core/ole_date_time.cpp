/*
 * Converts between calendar parts and the day-count value, checks dates and reads and writes
 * database text. Every read goes through GetParts, which splits the value into days and rounded
 * seconds and then back into a calendar date. Construction uses daysFromCivil and checks its
 * result with civilFromDays.
 */
#include "ole_date_time.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

namespace kvo {

namespace {
// Days from 1899-12-30 to 1970-01-01.
constexpr long kUnixEpochDays = 25569;

// Days from 1970-01-01 for a proleptic Gregorian date, with March as the first month so that the
// leap day ends the year. For 2000-01-01 it gives 10957.
long daysFromCivil(int y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

// The inverse of daysFromCivil: 10957 gives back 2000, 1, 1.
void civilFromDays(long z, int& y, int& m, int& d)
{
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<long>(yoe) + era * 400 + (m <= 2));
}
} // namespace

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59 || year < 100 || year > 9999) {
        m_status = invalid;
        return;
    }
    int cy, cm, cd;
    // For 2000-01-01, 10957 plus 25569 gives 36526.
    const long days = daysFromCivil(year, unsigned(month), unsigned(day)) + kUnixEpochDays;
    civilFromDays(days - kUnixEpochDays, cy, cm, cd);
    // 31 April comes out as the day after 30 April, so the month differs and the value is marked
    // invalid.
    if (cd != day || cm != month) { // 31 April and the like
        m_status = invalid;
        return;
    }
    const double time = (hour * 3600 + minute * 60 + second) / 86400.0;
    // Before 1899-12-30 the OLE encoding keeps the time positive after a negative day count.
    m_dt = days >= 0 ? double(days) + time : double(days) - time;
}

COleDateTime COleDateTime::GetCurrentTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Local time, not UTC, and whole seconds only.
    localtime_r(&now, &local);
    return COleDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec);
}

std::optional<COleDateTime> COleDateTime::FromDatabaseText(std::string_view text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    const std::string t(text);
    const int n = std::sscanf(t.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail);
    // Six fields make a full stamp. Three fields are accepted only when the text is exactly ten
    // characters, so trailing text is rejected. A seventh field means trailing characters.
    if (!(n == 6 || (n == 3 && t.size() == 10)))
        return std::nullopt;
    // The constructor's range checks turn 2000-02-30 or 25:00:00 into nullopt.
    COleDateTime v(y, mo, d, h, mi, s);
    if (v.m_status != valid)
        return std::nullopt;
    return v;
}

bool COleDateTime::GetParts(int& year, int& month, int& day, int& hour, int& minute, int& second) const
{
    if (m_status != valid || !std::isfinite(m_dt))
        return false;
    const double whole = std::trunc(m_dt);
    long days = static_cast<long>(whole);
    // The fraction is taken as positive, so -1.25 gives 21600 seconds, 06:00, on day -1.
    long secs = std::lround(std::fabs(m_dt - whole) * 86400.0);
    // A fraction within half a second of a whole day rounds to 86400, which is carried into the
    // day count.
    if (secs >= 86400) { // rounding up to the next day
        secs -= 86400;
        days += m_dt >= 0 ? 1 : -1;
    }
    civilFromDays(days - kUnixEpochDays, year, month, day);
    // The same year range as the constructor, so text is never written for a date it could not
    // build.
    if (year < 100 || year > 9999)
        return false;
    hour = int(secs / 3600);
    minute = int(secs / 60 % 60);
    second = int(secs % 60);
    return true;
}

std::string COleDateTime::ToDatabaseText() const
{
    int y, mo, d, h, mi, s;
    if (!GetParts(y, mo, d, h, mi, s))
        return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
    return buf;
}

std::string COleDateTime::Format() const
{
    int y, mo, d, h, mi, s;
    if (!GetParts(y, mo, d, h, mi, s))
        return {};
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    std::locale user = std::locale::classic();
    try {
        // An empty name asks for the environment's locale.
        user = std::locale("");
    } catch (const std::runtime_error&) {
        // An unknown locale in the environment leaves the classic one.
    }
    std::ostringstream out;
    out.imbue(user);
    // As in FormatNoteDate, the time is shown only when it is not exactly midnight.
    out << std::put_time(&tm, (h || mi || s) ? "%x %X" : "%x");
    return out.str();
}

} // namespace kvo
