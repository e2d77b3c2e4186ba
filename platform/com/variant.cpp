/*
 * Builds, compares and converts Variant values. Each factory starts from a default Variant, sets
 * the type tag and fills one storage field: the integer-like types (I2, I4, BOOL, UI1, ERROR,
 * DISPATCH) and an array's lower bound share m_i4, while R4, R8 and DATE share m_r8. The raw
 * accessors therefore read back the field their type wrote. compareVariants gives the store's
 * equality by type, and the conversion functions serve clients, with parseLeadingInteger handling
 * text. The calendar helpers map day counts to civil dates and back, and kDateEpochDays is the
 * offset that lets dateText and nowAsDate translate between DATE numbers and day/month/year.
 */
#include "com/variant.h"

#include "base/text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/time.h>

namespace vantor::com {

// VT_NULL differs from the default-constructed VT_EMPTY; compareVariants treats each as equal only
// to its own kind.
Variant Variant::null()
{
    Variant v;
    v.m_type = VT_NULL;
    return v;
}

Variant Variant::fromI2(std::int16_t value)
{
    Variant v;
    v.m_type = VT_I2;
    // Widened into the shared 32-bit field; i2() casts back to 16 bits, so the round trip keeps
    // the value.
    v.m_i4 = value;
    return v;
}

Variant Variant::fromI4(std::int32_t value)
{
    Variant v;
    v.m_type = VT_I4;
    v.m_i4 = value;
    return v;
}

Variant Variant::fromR4(float value)
{
    Variant v;
    v.m_type = VT_R4;
    // The float is kept in the double field; r4() narrows it again, which restores the exact float
    // because every float is representable as a double.
    v.m_r8 = value;
    return v;
}

Variant Variant::fromR8(double value)
{
    Variant v;
    v.m_type = VT_R8;
    v.m_r8 = value;
    return v;
}

Variant Variant::fromCy(std::int64_t scaled)
{
    Variant v;
    v.m_type = VT_CY;
    v.m_cy = scaled;
    return v;
}

Variant Variant::fromDate(double date)
{
    Variant v;
    v.m_type = VT_DATE;
    v.m_r8 = date;
    return v;
}

Variant Variant::fromBstr(std::string text)
{
    Variant v;
    v.m_type = VT_BSTR;
    v.m_text = std::move(text);
    return v;
}

Variant Variant::fromDispatch(std::uint32_t handle)
{
    Variant v;
    v.m_type = VT_DISPATCH;
    // The unsigned handle is stored bit for bit in the signed field and dispatch() casts it back,
    // so 0xFFFFFFFF reads as -1 through i4() and as 0xFFFFFFFF through dispatch().
    v.m_i4 = static_cast<std::int32_t>(handle);
    return v;
}

Variant Variant::fromError(HRESULT code)
{
    Variant v;
    v.m_type = VT_ERROR;
    v.m_i4 = code;
    return v;
}

Variant Variant::fromBoolRaw(std::int16_t raw)
{
    Variant v;
    v.m_type = VT_BOOL;
    v.m_i4 = raw;
    return v;
}

Variant Variant::fromUi1(std::uint8_t value)
{
    Variant v;
    v.m_type = VT_UI1;
    v.m_i4 = value;
    return v;
}

Variant Variant::fromBstrArray(std::vector<std::string> items, std::int32_t lowerBound)
{
    Variant v;
    v.m_type = VT_ARRAY_BSTR;
    v.m_array = std::move(items);
    // The lower bound reuses m_i4 and is read back through arrayLowerBound().
    v.m_i4 = lowerBound;
    return v;
}

HRESULT compareVariants(const Variant& a, const Variant& b)
{
    // Type is checked first, so an I2 of 5 and an I4 of 5 are different (S_FALSE) even though
    // their numbers match.
    if (a.type() != b.type())
        return S_FALSE;
    bool equal = false;
    switch (a.type()) {
    case VT_EMPTY:
    case VT_NULL: equal = true; break;
    case VT_I2:
    // Raw 16-bit comparison: a BOOL holding 1 and one holding -1 are different.
    case VT_BOOL: equal = a.i2() == b.i2(); break;
    case VT_I4:
    case VT_ERROR:
    case VT_DISPATCH: equal = a.i4() == b.i4(); break;
    case VT_R4: equal = a.r4() == b.r4(); break;
    case VT_R8:
    // Plain double equality: a NaN never equals itself, so two NaN values compare as different,
    // while 0.0 and -0.0 compare as equal.
    case VT_DATE: equal = a.r8() == b.r8(); break;
    case VT_CY: equal = a.cy() == b.cy(); break;
    case VT_BSTR: equal = a.bstr() == b.bstr(); break;
    case VT_UI1: equal = a.ui1() == b.ui1(); break;
    // Arrays and any other type have no rule, which the caller sees as E_INVALIDARG rather than a
    // verdict.
    default: return E_INVALIDARG;
    }
    return equal ? S_OK : S_FALSE;
}

namespace {

std::string formatDouble(double value, int digits)
{
    char text[64];
    // %G with a precision counts significant digits and drops trailing zeros, so 0.5 gives "0.5"
    // and 1e20 at 15 digits gives "1E+20".
    std::snprintf(text, sizeof text, "%.*G", digits, value);
    return text;
}

std::string currencyText(std::int64_t scaled)
{
    const bool negative = scaled < 0;
    // Work in unsigned so that the most negative amount has a magnitude too.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    // Whole units are magnitude / 10000; for -12345 this gives "-1" with a fraction of 2345, so
    // the result is "-1.2345".
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / 10000);
    std::uint64_t fraction = magnitude % 10000;
    if (fraction) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04u", static_cast<unsigned>(fraction));
        std::string tail = digits;
        // Trailing zeros are dropped, so 15000 becomes "1.5"; the %04u padding keeps leading
        // zeros, so 7 becomes "0.0007".
        while (!tail.empty() && tail.back() == '0')
            tail.pop_back();
        text += "." + tail;
    }
    return text;
}

// Days from 1970-01-01 to a civil date, and back (proleptic Gregorian).
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    // Counting years from March puts the leap day at the end of the year; tracing 1970-01-01 gives
    // y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    // Floor division for negative years, so an era always starts at a multiple of 400.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, long long& y, unsigned& m, unsigned& d)
{
    // The inverse of daysFromCivil: it shifts to the same March-based count, splits it into
    // 400-year eras of 146097 days, then recovers the year of the era, the day of the year and the
    // month.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// DATE day 0 is 30 December 1899.
const long long kDateEpochDays = daysFromCivil(1899, 12, 30);

long long parseLeadingInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    // Accumulation stops once the value passes 32 bits, which keeps value * 10 within long long;
    // the remaining digits are ignored.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i++] - '0');
        if (value > 0xFFFFFFFFLL)
            break;
    }
    // For "  -42abc" this returns -42; text without leading digits, such as "" or "x", returns 0.
    return negative ? -value : value;
}

} // namespace

std::optional<std::string> changeTypeToText(const Variant& value)
{
    switch (value.type()) {
    // EMPTY converts to the empty text, while NULL falls to the failing default.
    case VT_EMPTY: return std::string();
    case VT_I2:
    // BOOL goes through as its 16-bit number, so VARIANT_TRUE becomes "-1".
    case VT_BOOL: return std::to_string(value.i2());
    case VT_I4: return std::to_string(value.i4());
    case VT_UI1: return std::to_string(value.ui1());
    case VT_R4: return formatDouble(value.r4(), 7);
    case VT_R8: return formatDouble(value.r8(), 15);
    case VT_CY: return currencyText(value.cy());
    case VT_DATE: return dateText(value.r8());
    case VT_BSTR: return value.bstr();
    default: return std::nullopt;
    }
}

std::string toText(const Variant& value)
{
    // Booleans are handled before changeTypeToText, which would give "-1" or "0"; every type that
    // fails to convert becomes the empty text.
    if (value.type() == VT_BOOL)
        return value.i2() ? "True" : "False";
    return changeTypeToText(value).value_or(std::string());
}

std::int16_t toShort(const Variant& value)
{
    switch (value.type()) {
    case VT_I2:
    case VT_I4:
    case VT_BOOL:
    // The cast keeps the low 16 bits: an I4 of 70000 gives 4464.
    case VT_UI1: return static_cast<std::int16_t>(value.i4());
    // Text yields its leading integer, truncated the same way, so "12 apples" gives 12.
    case VT_BSTR: return static_cast<std::int16_t>(parseLeadingInteger(value.bstr()));
    default: return 0;
    }
}

bool toBool(const Variant& value)
{
    switch (value.type()) {
    case VT_I2:
    case VT_I4:
    case VT_BOOL:
    case VT_UI1: return static_cast<std::int16_t>(value.i4()) != 0;
    case VT_BSTR: {
        std::string_view text = value.bstr();
        // Spaces and tabs at both ends are trimmed so " true " matches; the leading-integer
        // fallback then makes "0" false and "-1" true.
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        if (iequalsAscii(text, "True"))
            return true;
        if (iequalsAscii(text, "False"))
            return false;
        return parseLeadingInteger(text) != 0;
    }
    default: return false;
    }
}

const char* varTypeName(VarType type)
{
    switch (type) {
    case VT_EMPTY: return "EMPTY";
    case VT_NULL: return "null";
    case VT_I2: return "short";
    case VT_I4: return "int";
    case VT_R4: return "float";
    case VT_R8: return "double float";
    case VT_CY: return "currency";
    case VT_DATE: return "date and time";
    case VT_BSTR: return "string";
    case VT_BOOL: return "boolean";
    case VT_UI1: return "unsigned character";
    default: return "unknown";
    }
}

std::string dateText(double date)
{
    // Non-finite dates and dates beyond 3e6 days give the empty text.
    if (!std::isfinite(date) || std::fabs(date) > 3e6)
        return std::string();
    // A negative DATE counts days back, but its fraction is still the time forward from midnight.
    const double whole = std::trunc(date);
    // Rounding to whole seconds can reach 86400; for example 0.9999999 rounds to 86400 seconds,
    // which carries into the next day and prints as "31/12/1899".
    long long seconds = std::llround(std::fabs(date - whole) * 86400.0);
    long long days = static_cast<long long>(whole);
    if (seconds >= 86400) {
        seconds -= 86400;
        // The carry moves away from zero, in the same direction in which trunc cut off the
        // fraction.
        days += date < 0 ? -1 : 1;
    }
    long long y;
    unsigned m, d;
    // Tracing -1.25: days -1, seconds 21600, giving "29/12/1899 06:00:00".
    civilFromDays(kDateEpochDays + days, y, m, d);
    char dayPart[32], timePart[32];
    std::snprintf(dayPart, sizeof dayPart, "%02u/%02u/%04lld", d, m, y);
    std::snprintf(timePart, sizeof timePart, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    // Zero seconds is checked first, so DATE 0 itself gives "30/12/1899" rather than "00:00:00".
    if (seconds == 0)
        return dayPart;
    if (days == 0)
        return timePart;
    return std::string(dayPart) + " " + timePart;
}

double nowAsDate()
{
    struct timeval tv {};
    ::gettimeofday(&tv, nullptr);
    std::time_t t = tv.tv_sec;
    struct tm local {};
    ::localtime_r(&t, &local);
    const long long days = daysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                         static_cast<unsigned>(local.tm_mday)) -
                           kDateEpochDays;
    const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + tv.tv_usec / 1e6;
    // Whole days since the DATE epoch plus the time of day as a fraction, so local noon on 1
    // January 1900 gives 2.5.
    return static_cast<double>(days) + seconds / 86400.0;
}

} // namespace vantor::com
