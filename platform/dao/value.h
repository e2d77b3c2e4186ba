// A field or parameter value: NULL, a whole number, a floating number, text or a date-time.
#pragma once

#include "dao/date_time.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace vantor::dao {

class Value {
public:
    Value() = default; // NULL
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    Value(T v) : m_v(static_cast<std::int64_t>(v))
    {}
    Value(bool v) : m_v(static_cast<std::int64_t>(v ? -1 : 0)) {} // Jet's True is -1
    Value(double v) : m_v(v) {}
    Value(std::string v) : m_v(std::move(v)) {}
    Value(std::string_view v) : m_v(std::string(v)) {}
    Value(const char* v) : m_v(std::string(v)) {}
    Value(const COleDateTime& v)
    {
        if (v.GetStatus() == COleDateTime::valid)
            m_v = v;
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(m_v); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(m_v); }
    bool isDouble() const { return std::holds_alternative<double>(m_v); }
    bool isText() const { return std::holds_alternative<std::string>(m_v); }
    bool isDateTime() const { return std::holds_alternative<COleDateTime>(m_v); }

    // Conversions as DAO makes them when it assigns a field to a variable of another type: text
    // that is not a number gives 0; NULL gives 0, "" or a null date.
    std::int64_t toInteger() const;
    double toDouble() const;
    std::string toText() const;
    COleDateTime toDateTime() const;

    const std::variant<std::monostate, std::int64_t, double, std::string, COleDateTime>& variant() const { return m_v; }

    bool operator==(const Value& other) const { return m_v == other.m_v; }

private:
    std::variant<std::monostate, std::int64_t, double, std::string, COleDateTime> m_v;
};

} // namespace vantor::dao
