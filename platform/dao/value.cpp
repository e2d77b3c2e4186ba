// Conversions between field values.
#include "dao/value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vantor::dao {

// A double is rounded half away from zero by llround: 2.5 gives 3 and -2.5 gives -3. NaN and
// infinities give 0. Text is read by strtod through its leading number, so "12abc" gives 12 and
// "abc" gives 0. A date-time or NULL gives 0.
std::int64_t Value::toInteger() const
{
    if (const auto* i = std::get_if<std::int64_t>(&m_v))
        return *i;
    if (const auto* d = std::get_if<double>(&m_v))
        return std::isfinite(*d) ? static_cast<std::int64_t>(std::llround(*d)) : 0;
    if (const auto* s = std::get_if<std::string>(&m_v)) {
        const double d = std::strtod(s->c_str(), nullptr);
        return std::isfinite(d) ? static_cast<std::int64_t>(std::llround(d)) : 0;
    }
    return 0;
}

double Value::toDouble() const
{
    if (const auto* i = std::get_if<std::int64_t>(&m_v))
        return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&m_v))
        return *d;
    // strtod reads only the leading number, so non-numeric text gives 0.0. A date-time, like NULL,
    // falls through to 0.0.
    if (const auto* s = std::get_if<std::string>(&m_v))
        return std::strtod(s->c_str(), nullptr);
    return 0.0;
}

std::string Value::toText() const
{
    if (const auto* i = std::get_if<std::int64_t>(&m_v))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&m_v)) {
        char buffer[32];
        // %.15g keeps at most 15 significant digits: 1.0/3 gives "0.333333333333333". Its longest
        // output, such as "-1.23456789012345e-308", fits the 32 bytes.
        std::snprintf(buffer, sizeof buffer, "%.15g", *d);
        return buffer;
    }
    if (const auto* s = std::get_if<std::string>(&m_v))
        return *s;
    if (const auto* t = std::get_if<COleDateTime>(&m_v))
        return t->toText();
    // NULL gives the empty string.
    return {};
}

COleDateTime Value::toDateTime() const
{
    if (const auto* t = std::get_if<COleDateTime>(&m_v))
        return *t;
    if (const auto* s = std::get_if<std::string>(&m_v))
        return COleDateTime::fromText(*s);
    // Only NULL gives a default date. An integer or a double gives one whose status is set to
    // invalid.
    if (isNull())
        return COleDateTime();
    COleDateTime invalidValue;
    invalidValue.SetStatus(COleDateTime::invalid);
    return invalidValue;
}

} // namespace vantor::dao
