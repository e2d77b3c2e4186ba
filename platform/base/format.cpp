#include "base/format.h"

#include <charconv>

namespace vantor {

namespace {

std::string digits(std::uint64_t value, int base, bool upper)
{
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, base);
    std::string text(buffer, end);
    if (upper)
        for (char& c : text)
            if (c >= 'a' && c <= 'f')
                c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The argument as the pattern a 32-bit program would have printed with %u or %x.
std::uint64_t asUnsigned(std::int64_t value)
{
    if (value < 0 && value >= INT32_MIN)
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
    return static_cast<std::uint64_t>(value);
}

std::string convert(char conversion, const FormatArg& arg)
{
    return std::visit(
        [conversion](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<T, char>) {
                if (conversion == 'c' || conversion == 's')
                    return v == '\0' ? std::string() : std::string(1, v);
                return convert(conversion, FormatArg(static_cast<int>(static_cast<unsigned char>(v))));
            } else {
                switch (conversion) {
                case 'c': return v == 0 ? std::string() : std::string(1, static_cast<char>(v));
                case 'd':
                case 'i':
                case 's': return std::to_string(v);
                case 'u':
                    if constexpr (std::is_same_v<T, std::int64_t>)
                        return digits(asUnsigned(v), 10, false);
                    else
                        return digits(v, 10, false);
                default: // x, X
                    if constexpr (std::is_same_v<T, std::int64_t>)
                        return digits(asUnsigned(v), 16, conversion == 'X');
                    else
                        return digits(v, 16, conversion == 'X');
                }
            }
        },
        arg.value());
}

std::string pad(std::string text, int width, bool left, bool zero)
{
    if (static_cast<int>(text.size()) >= width)
        return text;
    const std::size_t fill = static_cast<std::size_t>(width) - text.size();
    if (left)
        return text + std::string(fill, ' ');
    if (zero) {
        // Zeros go after a sign.
        const std::size_t at = (!text.empty() && text[0] == '-') ? 1 : 0;
        return text.insert(at, fill, '0');
    }
    return std::string(fill, ' ') + text;
}

} // namespace

std::string formatText(std::string_view format, std::span<const FormatArg> args)
{
    std::string out;
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // %[-|0][width][l|h]conversion
        std::size_t j = i + 1;
        bool left = false, zero = false;
        if (j < format.size() && (format[j] == '-' || format[j] == '0')) {
            left = format[j] == '-';
            zero = format[j] == '0';
            ++j;
        }
        int width = 0;
        bool tooWide = false;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
            width = width * 10 + (format[j] - '0');
            tooWide = tooWide || width > kMaxFormatWidth;
            if (tooWide)
                width = kMaxFormatWidth + 1;
            ++j;
        }
        if (j < format.size() && (format[j] == 'l' || format[j] == 'h'))
            ++j;
        const char conversion = j < format.size() ? format[j] : '\0';
        const bool known = conversion == 's' || conversion == 'd' || conversion == 'i' || conversion == 'u' ||
                           conversion == 'c' || conversion == 'x' || conversion == 'X';
        if (!known || tooWide) {
            // Refused: copied as it stands, up to and including the character that ended it.
            const std::size_t end = j < format.size() ? j + 1 : format.size();
            out.append(format.substr(i, end - i));
            i = end;
            continue;
        }
        if (next < args.size()) {
            const bool numeric = conversion != 's' && conversion != 'c';
            out += pad(convert(conversion, args[next]), width, left, zero && numeric);
        }
        ++next;
        i = j + 1;
    }
    return out;
}

} // namespace vantor
