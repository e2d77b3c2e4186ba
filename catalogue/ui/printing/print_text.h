// Text on paper in the device context's selected font: a text broken into the lines it prints as,
// where its language allows, a run too wide for any line shortened with an ellipsis, and a run of
// lines cut to a number of lines with the ellipsis where it was cut, so that no text is left out
// without a mark.
#pragma once

#include <QString>

#include <cstddef>
#include <limits>
#include <vector>

namespace vantor::gdi {
class Dc;
} // namespace vantor::gdi

namespace kvo::ui {

// The mark of a shortened text: "…".
QString PrintEllipsis();

// The longest beginning of `text` that, followed by the ellipsis, is at most `width` wide, followed
// by the ellipsis; the ellipsis alone when not one character fits. It ends between characters as
// printed (a letter and its marks, a pair of surrogates), never inside one. The cut is found by halving,
// so that a word of many thousand characters is measured a few times, not once per character.
QString ShortenedToWidth(const vantor::gdi::Dc& dc, const QString& text, int width);

// `text` broken into the lines it prints as: at its line feeds, and where its language allows a
// break (a blank, between ideographs, between Thai words) when the next run would make the line
// wider than `width` (the first line: `firstWidth`, which may be narrower; a run that does not fit
// a narrower first line starts on the second). Only a run that no such break divides and that is
// wider than `width` is shortened with the ellipsis; blanks at a line's end and blank lines at the
// end are left out. Stops once it has more than `maxLines` lines, since a caller that keeps no
// more needs no more.
std::vector<QString> PrintLines(const vantor::gdi::Dc& dc, const QString& text, int width, int firstWidth,
                                std::size_t maxLines = std::numeric_limits<std::size_t>::max());

// Keeps the first `keep` (at least one) of `lines`; when lines were left out, the last one kept
// ends in the ellipsis, shortened to `width` (`firstWidth` when it is the first line) where it
// would be wider.
void CutLines(const vantor::gdi::Dc& dc, std::vector<QString>& lines, std::size_t keep, int width, int firstWidth);

} // namespace kvo::ui
