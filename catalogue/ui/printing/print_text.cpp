#include "printing/print_text.h"

#include "lists/line_breaks.h"

#include "gdi/dc.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace kvo::ui {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ');
}

bool breaksWords(QChar c)
{
    return isBlank(c) || c == QLatin1Char('\n');
}

// `text` from `start` to `end` without the blanks at its end, which print nothing at a line's end.
QString lineText(const QString& text, qsizetype start, qsizetype end)
{
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Breaks one paragraph (no line feeds) into lines where its language allows. A run that no break
// divides and that is wider than a whole line is shortened to it with the ellipsis.
void breakParagraph(const vantor::gdi::Dc& dc, const QString& paragraph, int width, int firstWidth,
                    std::vector<QString>& lines, std::size_t maxLines)
{
    const qsizetype size = paragraph.size();
    if (paragraph.trimmed().isEmpty()) {
        lines.emplace_back();
        return;
    }
    const std::vector<qsizetype> breaks = LineBreakPlaces(paragraph);
    // The first break after `start`.
    auto nextBreak = [&breaks](qsizetype start) {
        return std::size_t(std::upper_bound(breaks.begin(), breaks.end(), start) - breaks.begin());
    };
    qsizetype start = 0;
    do {
        if (lines.size() > maxLines)
            return;
        const int room = lines.empty() ? firstWidth : width;
        // A line ends at a break and holds more than blanks.
        const auto fits = [&](std::size_t b) {
            const QString text = lineText(paragraph, start, breaks[b]);
            return !text.trimmed().isEmpty() && dc.getTextExtent(text).cx <= room;
        };
        // The line takes runs while it stays within its room: the last break that fits is found by
        // doubling and halving, so that a line is measured a few times, not once per run (a
        // paragraph of ideographs has a break after every character).
        const std::size_t first = nextBreak(start);
        std::size_t fitting = breaks.size(), tooFar = breaks.size(); // none fits; none was too wide
        for (std::size_t offset = 0; first + offset < breaks.size(); offset = 2 * offset + 1) {
            const std::size_t b = first + offset;
            if (fits(b)) {
                fitting = b;
            } else if (!lineText(paragraph, start, breaks[b]).trimmed().isEmpty()) {
                tooFar = b;
                break;
            } // else only the indentation: neither fits nor is too wide
        }
        if (fitting != breaks.size()) {
            std::size_t low = fitting, high = tooFar; // `low` fits; `high` does not (or is the end)
            while (high - low > 1) {
                const std::size_t middle = low + (high - low) / 2;
                if (fits(middle))
                    low = middle;
                else
                    high = middle;
            }
            lines.push_back(lineText(paragraph, start, breaks[low]));
            start = breaks[low];
            continue;
        }
        // Not even the first run fits. On a narrower first line it starts on the next line.
        if (room < width) {
            lines.emplace_back();
            continue;
        }
        // The paragraph's indentation gives way to it, else it would push the run's end, and the
        // mark of a shortened one, past the edge; a run wider than the line is shortened to it.
        while (start < size && isBlank(paragraph.at(start)))
            ++start;
        const std::size_t next = nextBreak(start);
        const qsizetype end = next < breaks.size() ? breaks[next] : size;
        const QString run = lineText(paragraph, start, end);
        lines.push_back(dc.getTextExtent(run).cx <= width ? run : ShortenedToWidth(dc, run, width));
        start = end;
    } while (start < size);
}

} // namespace

QString PrintEllipsis()
{
    return QString(QChar(0x2026));
}

QString ShortenedToWidth(const vantor::gdi::Dc& dc, const QString& text, int width)
{
    const QString ellipsis = PrintEllipsis();
    // The beginning cut before `length`, or before the character `length` falls in: half of a pair
    // of surrogates is drawn as a box, wider than the whole, and a letter without the marks that
    // follow it is another letter.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    const auto beginning = [&text, &characters](qsizetype length) {
        characters.setPosition(length);
        if (!characters.isAtBoundary())
            length = std::max<qsizetype>(0, characters.toPreviousBoundary());
        return text.left(length);
    };
    // A longer beginning is never narrower: the longest that fits lies between `fits` and `tooLong`.
    qsizetype fits = 0, tooLong = text.size() + 1;
    while (tooLong - fits > 1) {
        const qsizetype middle = fits + (tooLong - fits) / 2;
        if (dc.getTextExtent(beginning(middle) + ellipsis).cx <= width)
            fits = middle;
        else
            tooLong = middle;
    }
    return beginning(fits) + ellipsis;
}

std::vector<QString> PrintLines(const vantor::gdi::Dc& dc, const QString& text, int width, int firstWidth,
                                std::size_t maxLines)
{
    std::vector<QString> lines;
    // Blanks and line feeds at the end print nothing: without them, a line beyond `maxLines` says
    // that more text follows, even where that line is a blank one.
    qsizetype size = text.size();
    while (size > 0 && breaksWords(text.at(size - 1)))
        --size;
    for (qsizetype start = 0; start < size && lines.size() <= maxLines;) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0 || end > size)
            end = size;
        if (end == start)
            lines.emplace_back();
        else
            breakParagraph(dc, text.mid(start, end - start), width, firstWidth, lines, maxLines);
        start = end + 1;
    }
    if (lines.size() <= maxLines)
        while (!lines.empty() && lines.back().trimmed().isEmpty())
            lines.pop_back();
    return lines;
}

void CutLines(const vantor::gdi::Dc& dc, std::vector<QString>& lines, std::size_t keep, int width, int firstWidth)
{
    keep = std::max<std::size_t>(keep, 1);
    if (lines.size() <= keep)
        return;
    lines.resize(keep);
    const int room = keep == 1 ? firstWidth : width;
    QString& last = lines.back();
    const QString marked = last + PrintEllipsis();
    last = dc.getTextExtent(marked).cx <= room ? marked : ShortenedToWidth(dc, last, room);
}

} // namespace kvo::ui
