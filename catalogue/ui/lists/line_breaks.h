// Where a line of text may break: wherever its language allows (between ideographs, between Thai
// words, after a hyphen, after a line feed), as Qt's line-break rules give it, and after every run
// of blanks. Qt's rules keep figures and the blanks between them together ("97 46 686",
// "1989, 1990"), while Qt's own word wrap breaks at any blank: a blank breaks the line here too,
// so that a run of part numbers or years is never taken for one word.
#pragma once

#include <QString>

#include <vector>

namespace kvo::ui {

// The places, in increasing order, where a line of `text` may end: each is the index of the first
// character after the break; the text's end is the last (none for an empty text).
std::vector<qsizetype> LineBreakPlaces(const QString& text);

} // namespace kvo::ui
