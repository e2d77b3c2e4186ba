/*
 * Lists the places where a line may end. It walks the text once and merges two sources: Qt's line
 * boundaries and the end of each run of blanks. The text's end is always added.
 */
#include "lists/line_breaks.h"

#include <QTextBoundaryFinder>

namespace kvo::ui {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

std::vector<qsizetype> LineBreakPlaces(const QString& text)
{
    std::vector<qsizetype> places;
    const qsizetype size = text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    qsizetype allowed = finder.toNextBoundary(); // Qt's next break, -1 after its last
    for (qsizetype at = 1; at <= size; ++at) {
        // The only place inside a run of blanks is after its last blank. In "a  b" that is 3, not
        // 2.
        const bool afterBlanks = isBlank(text.at(at - 1)) && (at == size || !isBlank(text.at(at)));
        const bool byLanguage = at == allowed;
        // The finder only moves forward, so it advances once `at` reaches its boundary; `at`
        // visits every index, so none is skipped.
        if (byLanguage)
            allowed = finder.toNextBoundary();
        if (afterBlanks || byLanguage || at == size)
            places.push_back(at);
    }
    return places;
}

} // namespace kvo::ui
