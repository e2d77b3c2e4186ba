/*
 * Turns catalogue data into display text: part numbers split into blank-separated groups by their
 * length, "|"-separated option codes mapped to names through a name array the caller passes,
 * serial-number type codes mapped to fixed names, and whitespace trimmed from either end. The
 * functions share no state, and AppendCodeNames builds on CodesToNames.
 */
#include "core/catalogue_text.h"

#include <array>

namespace kvo {

namespace {

bool isWhite(char c)
{
    // Matches the six characters that std::isspace accepts in the C locale, so the result does not
    // depend on the current locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

bool FormatPartNumber(std::string& partNumber)
{
    const bool marked = !partNumber.empty() && partNumber[0] == 'X';
    std::string digits = marked ? partNumber.substr(1) : partNumber;
    // Example: "X1234567" is marked, so digits is "1234567" (7 characters), the groups are 2, 2
    // and 3, and the result is "X12 34 567".
    std::array<std::size_t, 3> groups{};
    switch (digits.size()) {
    case 7: groups = {2, 2, 3}; break;
    case 8: groups = {2, 3, 3}; break;
    case 9: groups = {3, 3, 3}; break;
    default: return false;
    }
    std::string grouped;
    std::size_t at = 0;
    for (std::size_t length : groups) {
        if (!grouped.empty())
            grouped += ' ';
        grouped += digits.substr(at, length);
        at += length;
    }
    partNumber = marked ? "X" + grouped : grouped;
    return true;
}

std::string CodesToNames(std::string_view codes, const std::vector<std::string>& names)
{
    std::string result;
    std::size_t start = 0;
    while (start < codes.size()) {
        std::size_t end = codes.find('|', start);
        if (end == std::string_view::npos)
            end = codes.size();
        // Only the leading digits of a segment count, so "03" gives 3 and a segment with no
        // leading digit gives 0; an empty segment, as in "03||05", therefore reads as code 0.
        long code = 0;
        for (char c : codes.substr(start, end - start)) {
            if (c < '0' || c > '9')
                break;
            code = code * 10 + (c - '0');
            // Stops reading once the value passes 1,000,000, so a long digit run cannot overflow;
            // such a code then fails the size check unless the array is that large.
            if (code > 1'000'000)
                break;
        }
        if (code >= 0 && static_cast<std::size_t>(code) < names.size()) {
            if (!result.empty())
                result += ", ";
            result += names[static_cast<std::size_t>(code)];
        }
        // Skips the separator. For "03|05|" the segments are "03" and "05", and the trailing "|"
        // ends the loop without adding an empty segment.
        start = end + 1;
    }
    return result;
}

void AppendCodeNames(std::string& target, std::string_view codes, const std::vector<std::string>& names)
{
    const std::string text = CodesToNames(codes, names);
    if (text.empty())
        return;
    if (!target.empty())
        target += ", ";
    target += text;
}

std::string SerialNumberTypeName(int type)
{
    switch (type) {
    case 1: return "Ch.";
    case 2: return "Gear box";
    case 3: return "Engine";
    case 4: return "Body";
    case 5: return "VIN";
    default: return {};
    }
}

std::string TrimRight(std::string_view text)
{
    std::size_t end = text.size();
    // Walks back from the end while the last kept character is whitespace; text that is all
    // whitespace gives an empty string.
    while (end > 0 && isWhite(text[end - 1]))
        --end;
    return std::string(text.substr(0, end));
}

std::string TrimLeft(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && isWhite(text[start]))
        ++start;
    return std::string(text.substr(start));
}

} // namespace kvo
