/*
 * Text and column arithmetic for the part-line lists that needs no painter; each function builds a
 * new result from its arguments and none keeps state.
 */
#include "lists/list_text.h"

#include <algorithm>

namespace kvo::ui {

std::string ReflowPosition(const std::string& position)
{
    constexpr std::size_t kPiece = 10;
    if (position.size() <= kPiece)
        return position;
    std::string out;
    std::size_t i = 0;
    // A 21-character text whose 11th character is "9" gives 10 characters, a blank, 10 more, then
    // the last one; with exactly 20 characters no blank follows the second piece, because nothing
    // follows it.
    while (position.size() - i >= kPiece) {
        out.append(position, i, kPiece);
        i += kPiece;
        if (i < position.size() && position[i] == '9')
            out += ' ';
    }
    out.append(position, i, std::string::npos);
    return out;
}

std::string CutUserNote(const std::string& note, int lines)
{
    std::size_t stop = note.size();
    int passed = 0;
    // With `lines` at 0 or below the loop does not run and the scan stops at the end of the text.
    for (std::size_t i = 0; i < note.size() && passed < lines; ++i) {
        if (note[i] == '\n' && ++passed == lines) {
            stop = i + 1;
            break;
        }
    }
    // With "ab\r\ncd" and one line, the line feed sits at index 3, so stop is 4 and cut is 2,
    // giving "ab..."; a note with fewer line feeds loses its last two characters, and "..." is
    // appended in every case.
    const std::size_t cut = stop >= 2 ? stop - 2 : 0;
    return note.substr(0, cut) + "...";
}

std::string PartKey(const std::string& partNumber)
{
    std::string key;
    // Only the blank and the upper-case "X" are dropped, wherever they occur; a lower-case "x"
    // stays.
    for (char c : partNumber)
        if (c != ' ' && c != 'X')
            key += c;
    return key;
}

bool IsEmphasised(char digit, EmphasisArea area, bool printing)
{
    // Any digit other than "1" through "6" bolds nothing.
    switch (digit) {
    case '1': return true;
    case '3': return area == EmphasisArea::Position || area == EmphasisArea::PartNumber;
    case '4': return area == EmphasisArea::Description;
    case '5':
        return area == EmphasisArea::Usage || area == EmphasisArea::Notes || (!printing && area == EmphasisArea::Price);
    case '6': return area == EmphasisArea::Quantity || (!printing && area == EmphasisArea::OrderQuantity);
    default: return false;
    }
}

std::array<int, 5> PartPrintColumns(int width)
{
    constexpr std::array<long long, 5> kPercent{0, 12, 24, 65, 95};
    std::array<int, 5> offsets{};
    for (std::size_t c = 0; c < offsets.size(); ++c)
        offsets[c] = static_cast<int>(static_cast<long long>(width) * kPercent[c] / 100);
    return offsets;
}

std::array<int, 5> FitPartPrintColumns(std::array<int, 5> columns, const std::array<int, 4>& needed)
{
    // Only the middle three columns move, left to right, so a pushed column can push the next:
    // {0,120,240,650,950} with needed {150,0,0,0} gives {0,150,240,650,950}; a negative need
    // counts as 0.
    for (std::size_t c = 1; c + 1 < columns.size(); ++c)
        columns[c] = std::min(std::max(columns[c], columns[c - 1] + std::max(0, needed[c - 1])), columns.back());
    return columns;
}

} // namespace kvo::ui
