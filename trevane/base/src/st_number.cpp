// Number conversions between texts and 32-bit integers or doubles.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>

#include "trevane/st.h"

namespace {

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

} // namespace

extern "C" {

char* ST_IntChar(char* buffer, int32_t value, int base) noexcept
{
    const uint32_t bits = static_cast<uint32_t>(value);
    switch (base) {
    case ST_BASE_DECIMAL: std::snprintf(buffer, ST_INTCHAR_SIZE, "%ld", static_cast<long>(value)); return buffer;
    case ST_BASE_OCTAL: std::snprintf(buffer, ST_INTCHAR_SIZE, "%lo", static_cast<unsigned long>(bits)); return buffer;
    case ST_BASE_HEX: std::snprintf(buffer, ST_INTCHAR_SIZE, "%lX", static_cast<unsigned long>(bits)); return buffer;
    default: return nullptr;
    }
}

// Digits beyond the 32-bit range are still consumed; the value saturates and the call fails, so
// that no caller takes a wrapped number for the one written.
char* ST_CharInt(const char* text, int32_t* value, int base) noexcept
{
    if (base < ST_BASE_DECIMAL || base > ST_BASE_AUTO)
        return nullptr;
    const char* p = text;
    bool negative = false;
    int radix = 10;
    if ((base == ST_BASE_DECIMAL || base == ST_BASE_AUTO) && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    } else if (base == ST_BASE_OCTAL) {
        radix = 8;
    } else if (base == ST_BASE_HEX) {
        radix = 16;
    } else if (base == ST_BASE_AUTO && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        radix = 16;
        p += 2;
    } else if (base == ST_BASE_AUTO && p[0] == '0') {
        radix = 8;
    }

    // Decimal numbers are signed; octal and hexadecimal ones give the 32 bits of an unsigned value.
    const uint64_t limit = radix == 10 ? (negative ? 2147483648u : 2147483647u) : 0xFFFFFFFFu;
    uint64_t magnitude = 0;
    bool overflow = false;
    const char* start = p;
    for (int d = digitValue(*p); d < radix; d = digitValue(*++p)) {
        magnitude = magnitude * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
        if (magnitude > limit) {
            overflow = true;
            magnitude = limit;
        }
    }
    if (p == start) {
        *value = 0;
        return nullptr;
    }
    *value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                      : static_cast<int32_t>(static_cast<uint32_t>(magnitude));
    return overflow ? nullptr : const_cast<char*>(p);
}

// The accepted form is checked here; the value is then read exactly, so that long integer parts
// and more than nine fraction digits keep their worth.
char* ST_CharFloat(const char* text, double* value) noexcept
{
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    const char* intStart = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    const char* intEnd = p;
    const char* fracStart = p;
    const char* fracEnd = p;
    if (*p == '.') {
        fracStart = ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        fracEnd = p;
        if (fracEnd == fracStart)
            return nullptr;
    } else if (intEnd == intStart) {
        return nullptr;
    }
    std::string number(intStart, intEnd);
    if (number.empty())
        number = "0";
    if (fracEnd != fracStart) {
        number += '.';
        number.append(fracStart, fracEnd);
    }
    double result = 0;
    std::from_chars(number.data(), number.data() + number.size(), result, std::chars_format::fixed);
    *value = negative ? -result : result;
    return const_cast<char*>(p);
}

} // extern "C"
