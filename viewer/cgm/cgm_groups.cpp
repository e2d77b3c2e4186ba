/*
 * Keeps two tables of groups for one sheet, filled by querying the CGM control through a
 * caller-supplied send function, and recolours them by state (1 clear, 2 selected). read() must
 * come first: it records the sheet that every later command names. It puts each group whose name
 * ends in x or X into the second table with that letter removed, and all other groups into the
 * first. Event texts are matched by their second line, the group name.
 */
#include "viewer/cgm/cgm_groups.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantor::viewer::cgm {

namespace {

bool isSeparator(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The integer value of a number's text as the C library's atoi reads it (sign, then digits).
double integerValue(std::string_view text)
{
    // Reads an optional sign, then leading digits only: "12.7" gives 12 and "abc" gives 0. The cap
    // at 1e10 keeps long digit runs from overflowing.
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    double value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), 1e10);
    return negative ? -value : value;
}

int halfUpTruncated(double value)
{
    // Adds 0.5 and truncates toward zero: 7 stays 7, while -3 becomes trunc(-2.5) = -2. The result
    // is clamped to the int range before conversion.
    const double v = std::trunc(value + 0.5);
    return static_cast<int>(
        std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

std::string secondLine(std::string_view text)
{
    // Example: "SHEET\nID\n" gives "ID". Text with no line end gives an empty string, and a second
    // line with no line end of its own runs to the end of the text.
    const std::size_t first = text.find('\n');
    if (first == std::string_view::npos)
        return {};
    const std::size_t end = text.find('\n', first + 1);
    return std::string(
        text.substr(first + 1, end == std::string_view::npos ? std::string_view::npos : end - first - 1));
}

std::string nameQuery(const std::string& sheet, const std::string& group)
{
    return "querygroup -s \"" + sheet + "\"-g " + group + " -e name -v";
}

} // namespace

GroupBoxValues parseGroupBox(std::string_view answer)
{
    int values[4] = {0, 0, 0, 0};
    std::size_t pos = 0;
    // The first value is read from the start of the answer, so only it can carry a sign; later
    // values begin at the next digit. Values that are not found stay 0.
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            while (pos < answer.size() && !(answer[pos] >= '0' && answer[pos] <= '9'))
                ++pos;
            if (pos >= answer.size())
                break;
        }
        std::size_t end = pos;
        while (end < answer.size() && !isSeparator(answer[end]))
            ++end;
        values[i] = halfUpTruncated(integerValue(answer.substr(pos, end - pos)));
        pos = end;
    }
    // The values are passed in the order first, fourth, third, second: "10 20 30 40" gives {10,
    // 40, 30, 20}.
    return GroupBoxValues{values[0], values[3], values[2], values[1]};
}

void CgmGroups::clear()
{
    table1_.clear();
    table2_.clear();
}

void CgmGroups::read(const CommandFunction& send, const std::string& sheet)
{
    sheet_ = sheet;
    clear();
    // Groups IsoO0, IsoO1, and so on are queried in turn. The loop ends when either table holds
    // kTableSize entries or kGroupLimit names have been tried. An empty answer skips only that
    // number.
    for (int n = 0;; ++n) {
        if (table2_.size() >= kTableSize || n >= kGroupLimit)
            break;
        const std::string group = "IsoO" + std::to_string(n);
        std::string id = send(nameQuery(sheet, group));
        const std::string box = send("querygroup -s \"" + sheet + "\"-g " + group + " -surro");
        if (!id.empty())
            id.pop_back(); // the line end
        if (!id.empty()) {
            GroupEntry entry{group, id, 1, parseGroupBox(box)};
            if (id.back() == 'x' || id.back() == 'X') {
                entry.id.pop_back();
                table2_.push_back(std::move(entry));
            } else {
                table1_.push_back(std::move(entry));
            }
        }
        if (table1_.size() >= kTableSize)
            break;
    }
}

void CgmGroups::colour(const CommandFunction& send, const GroupEntry& entry, bool secondTable, int state) const
{
    // Second-table entries turn blue when selected and white otherwise. First-table entries turn
    // white when selected and native otherwise.
    const char* name = secondTable ? (state == 2 ? "blue" : "white") : (state == 2 ? "white" : "native");
    send("changegroup -s \"" + sheet_ + "\" -g " + entry.group + " -co " + name);
}

void CgmGroups::changeGroupColour(const CommandFunction& send, const std::string& id, bool selected)
{
    const int state = selected ? 2 : 1;
    // Every entry with this id in either table is recoloured, so each copy of a repeated id
    // changes.
    for (int t = 0; t < 2; ++t)
        for (GroupEntry& e : t == 0 ? table1_ : table2_)
            if (e.id == id) {
                colour(send, e, t == 1, state);
                e.state = state;
            }
}

void CgmGroups::setAllGroupStates(const CommandFunction& send, bool selected, bool every)
{
    const int state = selected ? 2 : 1;
    for (int t = 0; t < 2; ++t)
        for (GroupEntry& e : t == 0 ? table1_ : table2_)
            if (every || e.state != state) {
                colour(send, e, t == 1, state);
                e.state = state;
            }
}

std::optional<GroupBoxValues> CgmGroups::groupBox(const std::string& id) const
{
    for (const auto* table : {&table1_, &table2_})
        for (const GroupEntry& e : *table)
            if (e.id == id)
                return e.box;
    return std::nullopt;
}

std::string CgmGroups::groupId(const CommandFunction& send, std::string_view eventText) const
{
    const std::string answer = send(nameQuery(sheet_, secondLine(eventText)));
    // The answer is cut at its first x, X, line end or tab, so "AB12x\n" gives "AB12".
    const std::size_t end = answer.find_first_of("xX\n\r\t");
    return answer.substr(0, end);
}

int CgmGroups::groupState(std::string_view eventText) const
{
    const std::string group = secondLine(eventText);
    for (const auto* table : {&table1_, &table2_})
        for (const GroupEntry& e : *table)
            if (e.group == group)
                return e.state;
    // 0 means the event's group is in neither table.
    return 0;
}

} // namespace vantor::viewer::cgm
