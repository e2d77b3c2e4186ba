#include "printing/print_text.h"

#include "gdi/dc.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace kvo::ui {

namespace {

bool breaksWords(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\n');
}

// The end of the word that starts at `at` or after the blanks there.
qsizetype wordEnd(const QString& text, qsizetype at)
{
    while (at < text.size() && text.at(at) == QLatin1Char(' '))
        ++at;
    while (at < text.size() && text.at(at) != QLatin1Char(' '))
        ++at;
    return at;
}

// Breaks one paragraph (no line feeds; no word wider than `width`) into lines at its blanks.
void breakParagraph(const vantor::gdi::Dc& dc, const QString& paragraph, int width, int firstWidth,
                    std::vector<QString>& lines, std::size_t maxLines)
{
    const qsizetype size = paragraph.size();
    qsizetype start = 0;
    do {
        if (lines.size() > maxLines)
            return;
        const int room = lines.empty() ? firstWidth : width;
        // The line takes words while it stays within its room; `end` ends the last one taken.
        qsizetype end = -1;
        for (qsizetype next = wordEnd(paragraph, start); next > std::max(start, end); next = wordEnd(paragraph, next)) {
            if (dc.getTextExtent(paragraph.mid(start, next - start)).cx > room)
                break;
            end = next;
        }
        if (end < 0) {
            // A word too wide for a narrower first line starts on the next line; on a whole line it
            // is as narrow as shortening made it, and takes the line.
            if (room < width && start < size) {
                lines.emplace_back();
                continue;
            }
            // The paragraph's indentation gives way to it, else it would push the word's end, and
            // the mark of a shortened one, past the edge.
            while (start < size && paragraph.at(start) == QLatin1Char(' '))
                ++start;
            end = wordEnd(paragraph, start);
        }
        lines.push_back(paragraph.mid(start, end - start));
        // The blanks where the line breaks belong to neither line.
        start = end;
        while (start < size && paragraph.at(start) == QLatin1Char(' '))
            ++start;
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

QString WithLongWordsShortened(const vantor::gdi::Dc& dc, const QString& text, int width)
{
    QString result;
    result.reserve(text.size());
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && !breaksWords(text.at(end)))
            ++end;
        const QString word = text.mid(start, end - start);
        if (!word.isEmpty() && dc.getTextExtent(word).cx > width)
            result += ShortenedToWidth(dc, word, width);
        else
            result += word;
        if (end < text.size())
            result += text.at(end);
        start = end + 1;
    }
    return result;
}

std::vector<QString> PrintLines(const vantor::gdi::Dc& dc, const QString& text, int width, int firstWidth,
                                std::size_t maxLines)
{
    std::vector<QString> lines;
    // Blanks and line feeds at the end print nothing: without them, a line beyond `maxLines` says
    // that more text follows, even where that line is a blank one.
    QString shortened = WithLongWordsShortened(dc, text, width);
    qsizetype size = shortened.size();
    while (size > 0 && breaksWords(shortened.at(size - 1)))
        --size;
    shortened.truncate(size);
    for (qsizetype start = 0; start <= shortened.size() && lines.size() <= maxLines;) {
        qsizetype end = shortened.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = shortened.size();
        breakParagraph(dc, shortened.mid(start, end - start), width, firstWidth, lines, maxLines);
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
