// Text rules of the catalogue's part-line lists that do not depend on drawing: the position
// reflow, the user-note cut, the part key asked of the suite's services and the emphasis that a
// line's format digit selects.
#pragma once

#include <array>
#include <string>

namespace kvo::ui {

// A position text longer than 10 characters cut into pieces of 10, with a blank after a piece
// whose next character is "9"; the last, shorter piece follows unchanged.
std::string ReflowPosition(const std::string& position);

// The user note shortened to at most `lines` line feeds: the text is cut two characters before
// the place where the scan stopped (just after the last line feed passed, or the end of the
// text), and "..." is appended.
std::string CutUserNote(const std::string& note, int lines);

// The part number without blanks and without "X": the key the QEL and price services are asked.
std::string PartKey(const std::string& partNumber);

// The parts of a drawn line that a format digit can put in bold.
enum class EmphasisArea { Position, PartNumber, Description, Usage, Price, Notes, Quantity, OrderQuantity };

// True when `digit` puts `area` in bold; `printing` selects the printout's exceptions (digit "5"
// covers no price there, digit "6" not the order-quantity line).
bool IsEmphasised(char digit, EmphasisArea area, bool printing);

// The left offsets of the printed part line's five columns in a rectangle `width` units wide:
// 0, 12, 24, 65 and 95 % of it, each truncated to whole units.
std::array<int, 5> PartPrintColumns(int width);

// The columns moved right where their one-line texts need the room: `needed[c]` is the width that
// column c's widest heading or part number takes, a gap included, and column c + 1 starts no
// earlier than column c's start plus that. No column passes the quantity column (the last, which
// keeps its place): a text too wide for any layout is cut there rather than pushed off the page.
std::array<int, 5> FitPartPrintColumns(std::array<int, 5> columns, const std::array<int, 4>& needed);

} // namespace kvo::ui
