// Formats texts that come from data (language bundles, settings) with the program's values,
// printf-style but without printf: a text from a file never decides how the arguments are read.
//
// Usage: vantor::formatText(LoadString(1408), {code, name}) with ints, unsigned numbers, chars and
// texts as arguments. The conversions are %s %d %i %u %c %x %X, with an optional "l" or "h", an
// optional "-" or "0" flag and a width of at most kMaxFormatWidth ("%04d", "%08lX", "%-10s"); "%%"
// is a percent sign. Arguments are taken in order. A conversion whose argument is missing prints
// nothing; surplus arguments are ignored. A conversion that is not one of these ("%n", "%p",
// "%f", "%*d", "%.3s", a wider width) is refused: it is copied as it stands and takes no
// argument. %u, %x and %X print a negative argument of 32-bit range as its 32-bit pattern, as the
// Windows programs did ("%08lX" of the HRESULT -2147221164 gives "80040154"); %d of a text and %s of
// a number print them as they are.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace vantor {

inline constexpr int kMaxFormatWidth = 64;

class FormatArg {
public:
    FormatArg(std::string_view text) : m_value(std::string(text)) {}
    FormatArg(const std::string& text) : m_value(text) {}
    FormatArg(const char* text) : m_value(std::string(text ? text : "")) {}
    FormatArg(char c) : m_value(c) {}
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, bool>) FormatArg(T number)
    {
        if constexpr (std::is_signed_v<T>)
            m_value = static_cast<std::int64_t>(number);
        else
            m_value = static_cast<std::uint64_t>(number);
    }

    using Value = std::variant<std::string, std::int64_t, std::uint64_t, char>;
    const Value& value() const { return m_value; }

private:
    Value m_value;
};

std::string formatText(std::string_view format, std::span<const FormatArg> args);
inline std::string formatText(std::string_view format, std::initializer_list<FormatArg> args)
{
    return formatText(format, std::span<const FormatArg>(args.begin(), args.size()));
}

} // namespace vantor
