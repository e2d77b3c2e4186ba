/*
 * Draws and measures the part lines of a catalogue list, both on screen and in print, and handles
 * checking lines, order quantities kept in a pick list, keys, double-clicks and tool tips.
 * DisplayItemCore and DrawItemContent walk one line's fields column by column through a TextBox,
 * which draws only when it holds a painter, so one pass gives both the painted item and its
 * height. Part keys are kept as requests in m_requests; a QEL queue and a price queue each send
 * one key at a time and move on when its answer comes, starting over when asked. One QEL button is
 * made per request and placed over the part number while an item is painted.
 */
#include "lists/list_ctrl.h"

#include "core/catalogue_text.h"
#include "core/kvo_value_store_client.h"
#include "core/pick_list.h"
#include "core/textline.h"
#include "framework/resource_ids.h"
#include "lists/line_breaks.h"
#include "lists/list_text.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QToolTip>

#include <algorithm>
#include <climits>
#include <cmath>

namespace kvo::ui {

namespace {

// The height of the rectangle that text is measured in, so that the bounding rectangle is never
// cut short by it.
constexpr int kLargeHeight = 1 << 20;
// A longer user note is cut to whole lines that fit in this many pixels.
constexpr int kUserNoteMaxHeight = 100;
const QColor kHighlightFill(0, 128, 128);
const QColor kPriceColour(255, 0, 0);
const QColor kNotesColour(0, 0, 128);
const QColor kUserNoteColour(0, 128, 0);
const QColor kMarkerPen(0, 128, 0);
const QColor kMarkerBrush(0, 192, 0);

// The text after the quantity text's last blank with one blank in front (the whole text
// without a blank).
QString QuantityShown(const std::string& quantity)
{
    // The last blank counts, so "per 2" shows as " 2".
    const auto blank = quantity.rfind(' ');
    if (blank == std::string::npos)
        return ListText(quantity);
    return QStringLiteral(" ") + ListText(quantity.substr(blank + 1));
}

// A blank after every ")" that no blank follows.
std::string SpaceAfterParentheses(const std::string& text)
{
    std::string out;
    // "(a)b" gives "(a) b", and a ")" at the end gets a blank after it too.
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == ')' && (i + 1 >= text.size() || text[i + 1] != ' '))
            out += ' ';
    }
    return out;
}

} // namespace

// --- List texts ---

QString FormattedPartNumber(const std::string& partNo)
{
    // FormatPartNumber works on this copy, which is then read back.
    std::string shown = partNo;
    FormatPartNumber(shown);
    return ListText(shown);
}

QString DescriptionText(const std::string& description)
{
    // Two or three digits, two or three, then three: the groups FormatPartNumber makes.
    static const QRegularExpression partNumber(
        QStringLiteral("(?<![0-9])([0-9]{2,3}) ([0-9]{2,3}) ([0-9]{3})(?![0-9])"));
    QString text = ListText(description);
    text.replace(partNumber, QStringLiteral("\\1\u00A0\\2\u00A0\\3"));
    return text;
}

QString ListText(const std::string& text)
{
    // The pair CR LF is replaced first so it gives one line feed. A lone CR then becomes a line
    // feed, and every other control character, NUL included, becomes a blank.
    QString out = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : out) {
        if (c == QLatin1Char('\r'))
            c = QLatin1Char('\n');
        else if (c.unicode() < 0x20 && c != QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return out;
}

namespace {

// Unlike the blanks in LineBreakPlaces, a line feed counts here, so trailing line feeds are not
// measured as part of a run.
bool IsBreakingBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\t');
}

// `text` with a line feed put into every run that no line break divides (the text between two
// places where a line may break: blanks, between ideographs, between Thai words) and
// that is wider than `room`, wherever its next character would no longer fit: word wrapping then
// keeps every line inside the room instead of letting a long run (a run of part numbers, a long
// compound) run past it. A character as printed (a letter and its marks, a pair of surrogates)
// is never divided.
QString BrokenToFit(const QFontMetrics& metrics, const QString& text, int room)
{
    QString out;
    out.reserve(text.size() + 8);
    qsizetype start = 0;
    // Each break place closes a run that starts at the previous place, or at 0 for the first run.
    for (const qsizetype end : LineBreakPlaces(text)) {
        // The blanks after a run print nothing where the line breaks.
        qsizetype runEnd = end;
        while (runEnd > start && IsBreakingBlank(text[runEnd - 1]))
            --runEnd;
        const QString run = text.mid(start, runEnd - start);
        // A run that fits is copied whole. A wider run is cut at grapheme boundaries: the piece
        // grows while piece..next fits, and is written out with a line feed when it does not.
        // Example with 10-pixel letters, room 25: "ABCDE" gives "AB\nCD\nE".
        if (metrics.horizontalAdvance(run) > room) {
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, run);
            qsizetype piece = 0;
            // At least one character a line.
            for (qsizetype stop = characters.toNextBoundary(); stop > 0;) {
                // toNextBoundary gives -1 after the run's end. The last piece is then written
                // without a line feed, and stop turns -1, which ends the loop.
                const qsizetype next = characters.toNextBoundary();
                if (next > 0 && metrics.horizontalAdvance(run.mid(piece, next - piece)) <= room) {
                    stop = next;
                    continue;
                }
                out += run.mid(piece, stop - piece);
                if (next > 0)
                    out += QLatin1Char('\n');
                piece = stop;
                stop = next;
            }
        } else {
            out += run;
        }
        // The blanks that were left out of the measurement are put back after the run.
        out += text.mid(runEnd, end - runEnd);
        start = end;
    }
    return out;
}

} // namespace

// One blank's width is kept free before the right edge, and the result is at least 1. Example:
// left 100, right 300, blank 4 gives 196.
int TextBox::room(const QFont& font, int left, int right) const
{
    const int gap = QFontMetrics(font, device).horizontalAdvance(QLatin1Char(' '));
    return std::max(1, right - left - gap);
}

int TextBox::wrapped(const QFont& font, int left, int top, int right, const QString& text) const
{
    if (text.isEmpty())
        return 0;
    const int flags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;
    const int width = room(font, left, right);
    const QFontMetrics metrics(font, device);
    // Measuring and drawing use the same fitted text and width, so the height returned is the
    // height drawn. Without a painter the call only measures.
    const QString fitted = BrokenToFit(metrics, text, width);
    const QRect bounds = metrics.boundingRect(QRect(left, top, width, kLargeHeight), flags, fitted);
    if (painter) {
        // drawText clips to the rectangle as well.
        painter->setFont(font);
        painter->drawText(QRect(left, top, width, bounds.height()), flags, fitted);
    }
    return bounds.height();
}

// Draws one line, elided on the right to the room, and left-aligned when flags is 0. It returns
// the font's line height even when nothing is drawn.
int TextBox::line(const QFont& font, int left, int top, int right, const QString& text, int flags) const
{
    if (text.isEmpty())
        return 0;
    const QFontMetrics metrics(font, device);
    const int h = metrics.height();
    if (painter) {
        const int width = room(font, left, right);
        painter->setFont(font);
        painter->drawText(QRect(left, top, width, h),
                          Qt::TextSingleLine | Qt::AlignTop | (flags ? flags : int(Qt::AlignLeft)),
                          metrics.elidedText(text, Qt::ElideRight, width));
    }
    return h;
}

int TextBox::width(const QFont& font, const QString& text) const
{
    // Rounded up: what starts this far on never covers the text's last glyph.
    return text.isEmpty() ? 0 : static_cast<int>(std::ceil(QFontMetricsF(font, device).horizontalAdvance(text)));
}

int TextBox::height(const QFont& font, const QString& text) const
{
    // The height of the text's own bounding rectangle, not the font's line height.
    return QFontMetrics(font, device).boundingRect(text).height();
}

// Only a text that starts with 'X' gets the circle. The 'X' is dropped, and the text moves right
// by XMarkerWidth(size) whether or not a painter draws, so a measuring pass places the text the
// same way.
MarkedPartNumber DrawXMarker(QPainter* painter, const QString& text, int left, int top, int size)
{
    if (!text.startsWith(QLatin1Char('X')))
        return {text, left};
    if (painter) {
        painter->save();
        painter->setPen(QPen(kMarkerPen, 1));
        painter->setBrush(kMarkerBrush);
        // The pen's outline reaches one pixel past the rectangle: size + 1 pixels in all.
        painter->drawEllipse(QRect(left, top + size / 2, size, size));
        painter->restore();
    }
    return {text.mid(1), left + XMarkerWidth(size)};
}

// --- Drawing the lines ---

CKVOListCtrl::CKVOListCtrl(QWidget* parent) : CKVOListCtrlBase(parent)
{
    setMouseTracking(true);
}

CKVOListCtrl::~CKVOListCtrl() = default;

CKVOTextline* CKVOListCtrl::Line(int index) const
{
    // Null when the item has no data or its data is not a CKVOTextline.
    return dynamic_cast<CKVOTextline*>(ItemData(index));
}

bool CKVOListCtrl::ShowsCheckBox(int index) const
{
    if (!DrawsCheckBox())
        return false;
    const CKVOTextline* line = Line(index);
    // A row without a text line shows a box. A line shows one when it has a part number or a maker
    // part number.
    return !line || !line->m_partNo.empty() || !line->m_makerPartNo.empty();
}

bool CKVOListCtrl::CheckBoxEnabled(int index) const
{
    const CKVOTextline* line = Line(index);
    // A line with only a maker part number shows a box that is disabled.
    return !line || !line->m_partNo.empty();
}

QFont CKVOListCtrl::LineFont(int index, const CKVOTextline& line) const
{
    // A checked line, or one whose format digit is '1', is bold throughout.
    return GetCheck(index) || line.m_formatDigit == '1' ? BoldFont() : NormalFont();
}

int CKVOListCtrl::MeasureItemHeight(int index)
{
    // Measures with no painter across the full client width. The colours only decide the pen and
    // the fill, which a measuring pass never uses.
    return DisplayItemCore(nullptr, index, QRect(0, 0, ClientWidth(), kFirstLineHeight), Qt::black, Qt::white);
}

void CKVOListCtrl::DisplayItem(QPainter& painter, int index, const QRect& rect, const QColor& text, const QColor& back)
{
    DisplayItemCore(&painter, index, rect, text, back);
}

int CKVOListCtrl::DisplayItemCore(QPainter* painter, int index, const QRect& rect, const QColor& text,
                                  const QColor& back)
{
    const CKVOTextline* line = Line(index);
    if (!line)
        return kFirstLineHeight;
    // A selected row is detected by its background being the highlight colour.
    const bool notSelected = back != HighlightColour();
    const TextBox box{painter, viewport()};
    const int indent = CheckBoxIndent();
    const char digit = line->m_formatDigit;
    const bool checked = GetCheck(index);

    if (painter) {
        painter->setPen(text);
        QRect fill = rect;
        // The fill starts after the check-box indent, so the box's area is not painted over.
        if (ShowsCheckBox(index))
            fill.setLeft(rect.left() + indent);
        // A highlighted line gets the teal fill only when it is not selected; otherwise nothing is
        // filled here.
        if (line->m_highlight) {
            if (notSelected)
                painter->fillRect(fill, kHighlightFill);
        } else {
            painter->fillRect(fill, back);
        }
    }
    const QFont lineFont = LineFont(index, *line);
    // An emphasised area is bold; any other area uses the line's font, which may already be bold.
    auto fontFor = [&](EmphasisArea area) { return IsEmphasised(digit, area, false) ? BoldFont() : lineFont; };
    const std::string key = PartKey(line->m_partNo);
    std::string price = key.empty() ? std::string() : FindPriceText(key);
    // A price of "0" counts as no price, so neither the red price line nor the wider usage column
    // comes from it.
    if (price == "0")
        price.clear();
    auto left = [&](PartLineColumn c) { return rect.left() + GetColumnLeft(static_cast<int>(c)); };
    const int top = rect.top() + 3;

    // Position, or the model text for a line without one.
    const std::string& position = line->m_position.empty() && !line->m_model.empty() ? line->m_model : line->m_position;
    const int posHeight = box.wrapped(fontFor(EmphasisArea::Position), left(PartLineColumn::Position) + indent, top,
                                      left(PartLineColumn::Description), ListText(ReflowPosition(position)));
    int bottom = rect.top() + posHeight + 3;

    // Dots above the description; the description's right edge depends on what follows it.
    const QString dots = ListText(line->m_dots);
    const int dotsWidth = box.width(DotsFont(), dots);
    box.line(DotsFont(), left(PartLineColumn::Description), top - 7, left(PartLineColumn::Usage) + dotsWidth * 2, dots);
    // The description is indented by one dots width, or two in the second edition. With 8-pixel
    // dots that is 8 or 16.
    const int descLeft = left(PartLineColumn::Description) + (SecondEdition() ? 2 * dotsWidth : dotsWidth);
    // The description ends at the usage column when usage, a reference or a price follows. It ends
    // at the quantity column when only a quantity follows, and at the part-number column
    // otherwise.
    int descRight = left(PartLineColumn::PartNumber);
    if (!line->m_usage.empty() || !line->m_referenceText.empty() || !price.empty())
        descRight = left(PartLineColumn::Usage);
    else if (!line->m_quantity.empty())
        descRight = left(PartLineColumn::Quantity);
    const QFont descFont = fontFor(EmphasisArea::Description);
    const int descHeight = box.wrapped(descFont, descLeft, top, descRight, DescriptionText(line->m_description));
    // The supplement sits under the description and may run on to the usage column.
    const int supplHeight =
        box.wrapped(descFont, descLeft, top + descHeight, left(PartLineColumn::Usage), ListText(line->m_supplDesc));
    const int descBottom = top + descHeight + supplHeight;

    // Usage with the reference text, then the price.
    std::string usage = line->m_usage;
    // The reference goes on its own line under the usage, since ListText turns "\r\n" into one
    // line feed. A line without usage shows only the reference.
    if (!usage.empty() && !line->m_referenceText.empty())
        usage += "\r\n" + line->m_referenceText;
    else if (usage.empty())
        usage = line->m_referenceText;
    const int usageHeight = box.wrapped(fontFor(EmphasisArea::Usage), left(PartLineColumn::Usage), top,
                                        left(PartLineColumn::Quantity), ListText(usage));
    // The price goes below both the usage and the position, so it never overlaps a position taller
    // than the usage.
    const int usageBottom = std::max(top + usageHeight, bottom);
    bottom = std::max(usageBottom, descBottom) + 3;
    if (!price.empty()) {
        // The price is red only when the row is not selected; a selected row keeps the text pen.
        if (painter && notSelected)
            painter->setPen(kPriceColour);
        const int h = box.line(BoldFont(), left(PartLineColumn::Usage), usageBottom, left(PartLineColumn::Quantity),
                               ListText(price));
        bottom = std::max(usageBottom + h, bottom) + 3;
        if (painter)
            painter->setPen(text);
    }

    // The quantity and the part number are single lines at the top, so they add no height and are
    // only drawn.
    if (painter) {
        box.line(fontFor(EmphasisArea::Quantity), left(PartLineColumn::Quantity), top, left(PartLineColumn::PartNumber),
                 QuantityShown(line->m_quantity), Qt::AlignHCenter);
        const int partLeft = left(PartLineColumn::PartNumber);
        const QString formatted = FormattedPartNumber(line->m_partNo);
        if (qelOpen()) {
            const QFontMetrics metrics(fontFor(EmphasisArea::PartNumber), viewport());
            const QRect extent(partLeft, top, metrics.horizontalAdvance(formatted), metrics.height());
            const int cx = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
            // The button covers the part number with a margin of two frame widths above and below
            // and four to the right. A frame width of 1 makes the rectangle 4 pixels taller and 4
            // wider.
            placeQelButton(index, extent.adjusted(0, -2 * cx, 4 * cx, 2 * cx));
        }
        const MarkedPartNumber shown = DrawXMarker(painter, formatted, partLeft, top, 7);
        box.line(fontFor(EmphasisArea::PartNumber), shown.left, top, left(PartLineColumn::Count), shown.text);
    }

    // Notes area under everything.
    const int areaLeft = left(PartLineColumn::Description) + 1;
    const int areaRight = left(PartLineColumn::Count);
    int areaTop = bottom;
    if (!line->m_allNotes.empty()) {
        if (painter && notSelected)
            painter->setPen(kNotesColour);
        areaTop += box.wrapped(fontFor(EmphasisArea::Notes), areaLeft, areaTop, areaRight, ListText(line->m_allNotes));
        if (painter)
            painter->setPen(text);
    }
    if (!line->m_userNote.empty()) {
        const QFont noteFont = fontFor(EmphasisArea::Notes);
        // The user note is measured before it is drawn, so an over-tall note can be cut first.
        const TextBox measure{nullptr, viewport()};
        QString note = ListText(line->m_userNote);
        int height = measure.wrapped(noteFont, areaLeft, areaTop, areaRight, note);
        // Cut to whole lines: with a 15-pixel "Test" height, 100 / 15 gives 6 lines and a height
        // of 90. CutUserNote then keeps that many lines of the note.
        if (height > kUserNoteMaxHeight) {
            const int lineHeight = std::max(1, measure.height(noteFont, QStringLiteral("Test")));
            const int lines = kUserNoteMaxHeight / lineHeight;
            height = lines * lineHeight;
            note = ListText(CutUserNote(line->m_userNote, lines));
        }
        if (painter) {
            if (notSelected)
                painter->setPen(kUserNoteColour);
            painter->save();
            // The clip keeps any wrapped line past the allowed height from spilling into the next
            // item.
            painter->setClipRect(QRect(areaLeft, areaTop, std::max(1, areaRight - areaLeft), height),
                                 Qt::IntersectClip);
            box.wrapped(noteFont, areaLeft, areaTop, areaRight, note);
            painter->restore();
            painter->setPen(text);
        }
        areaTop += height;
    }
    // A checked line adds a row with the order-quantity label and, after it, the quantity in bold,
    // red when not selected.
    if (checked) {
        const QString label = LoadString(ids::kOrderQuantityLabel);
        const int h = box.line(NormalFont(), areaLeft, areaTop, left(PartLineColumn::Quantity), label);
        const int labelWidth = box.width(NormalFont(), label);
        if (painter && notSelected)
            painter->setPen(kPriceColour);
        const int q = box.line(BoldFont(), areaLeft + labelWidth, areaTop, left(PartLineColumn::Quantity),
                               QString::number(line->m_orderQuantity));
        if (painter)
            painter->setPen(text);
        areaTop += std::max(h, q);
    }
    // Two pixels are added below the content, and the result is capped at kMaxItemHeight.
    return std::min(areaTop + 2 - rect.top(), kMaxItemHeight);
}

QFont CKVOListCtrl::PrintBold(const QFont& font) const
{
    // A stored print bold wins; otherwise the bold of the given font is used.
    if (m_hasPrintBold)
        return m_printBold;
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    return bold;
}

int CKVOListCtrl::DrawItemContent(QPainter& painter, const CKVOTextline* line, const QRect& rect, const QFont& font,
                                  bool measureOnly, bool useOrderQuantity)
{
    const TextBox box{measureOnly ? nullptr : &painter, painter.device()};
    const QFont textFont = painter.font();
    // The line height is the alphabet sample's height plus a quarter, so 20 gives 25. A row
    // without a text line is just that high.
    const int alphabet = box.height(textFont, QString::fromLatin1(kAlphabet));
    const int lineHeight = alphabet + alphabet / 4;
    if (!line)
        return lineHeight;
    const int w = rect.width();
    const int x0 = rect.left();
    // The stored print columns are used only when they were made for this width; otherwise they
    // are worked out again.
    const std::array<int, 5> columns = w == m_printColumnsWidth ? m_printColumns : PartPrintColumns(w);
    const int x1 = rect.left() + columns[1];
    const int x2 = rect.left() + columns[2];
    const int x3 = rect.left() + columns[3];
    const int x4 = rect.left() + columns[4];
    // QRect::right() is left + width - 1, so + 1 gives the right edge itself.
    const int x5 = rect.right() + 1;
    const int top = rect.top();
    const char digit = line->m_formatDigit;
    const QFont bold = PrintBold(textFont);
    auto fontFor = [&](EmphasisArea area) { return IsEmphasised(digit, area, true) ? bold : textFont; };

    int height = lineHeight;
    std::string position = line->m_position;
    // In the second edition, or for catalogue 10, the model is appended to the position.
    if (SecondEdition() || line->m_catalogue == 10)
        position += line->m_model;
    const QString posText = ListText(SpaceAfterParentheses(position));
    const QFont posFont = fontFor(EmphasisArea::Position);
    // The position adds only the height its wrapped form has beyond one line: 60 against 20 adds
    // 40.
    const int single = TextBox{nullptr, painter.device()}.line(posFont, x0, top, x1, posText);
    const int multi = box.wrapped(posFont, x0, top, x1, posText);
    height += multi - single;

    const MarkedPartNumber partNo =
        DrawXMarker(box.painter, FormattedPartNumber(line->m_partNo), x1 + 3, top, kPrintedMarkerSize);
    box.line(fontFor(EmphasisArea::PartNumber), partNo.left, top, x2, partNo.text);

    const QString dots = ListText(line->m_dots);
    const int dotsWidth = box.width(font, dots);
    // The dots are raised by a third of their own height.
    box.line(font, x2, top - box.height(font, dots) / 3, x3, dots);
    const int descLeft = x2 + (SecondEdition() ? 3 * dotsWidth : dotsWidth);
    // Without usage or a reference, the description may run up to the quantity column.
    const int descRight = line->m_usage.empty() && line->m_referenceText.empty() ? x4 : x3;
    const QFont descFont = fontFor(EmphasisArea::Description);
    const int descHeight = box.wrapped(descFont, descLeft, top, descRight, DescriptionText(line->m_description));
    // The description, too, adds only what it has beyond a single line.
    height += std::max(0, descHeight - single);

    std::string usage = line->m_usage;
    if (!usage.empty() && !line->m_referenceText.empty())
        usage += "\r\n" + line->m_referenceText;
    else if (usage.empty())
        usage = line->m_referenceText;
    const int usageHeight = box.wrapped(fontFor(EmphasisArea::Usage), x3, top, x4, ListText(usage));

    const QString quantity =
        useOrderQuantity ? QString::number(line->m_orderQuantity) : QuantityShown(line->m_quantity);
    box.line(fontFor(EmphasisArea::Quantity), x4, top, x5, quantity);

    // The supplement is indented by the width of a "Z" and starts one line below the top.
    const int supplLeft = descLeft + box.width(descFont, QStringLiteral("Z"));
    height += box.wrapped(descFont, supplLeft, top + lineHeight, descRight, ListText(line->m_supplDesc));

    const QFont notesFont = fontFor(EmphasisArea::Notes);
    if (!line->m_allNotes.empty()) {
        // The notes reach over the usage column: they start below a usage taller than the rest.
        height = std::max(height, usageHeight);
        height += box.wrapped(notesFont, descLeft, top + height, x4, ListText("Note: " + line->m_allNotes));
    }
    if (!line->m_userNote.empty())
        height += box.wrapped(notesFont, descLeft, top + height, descRight, ListText("Note: " + line->m_userNote));
    // The usage column can be taller than everything else, and then it sets the height.
    return std::max(usageHeight, height);
}

// --- Buttons, tool tips and selection ---

bool CKVOListCtrl::HasNoButton(int index) const
{
    const CKVOTextline* line = Line(index);
    // Lines without usage have no tool tip.
    return !line || line->m_usage.empty();
}

QString CKVOListCtrl::GetToolTipText(int index) const
{
    const CKVOTextline* line = Line(index);
    if (!line || line->m_usage.empty())
        return {};
    return LoadString(ids::kUsagePrefix) + ListText(line->m_usage);
}

void CKVOListCtrl::AddContextMenuItems(QMenu&, int) {}

void CKVOListCtrl::SelectAllItems()
{
    // Clears the highlight flag of every line and repaints only when some flag was set.
    bool any = false;
    for (int i = 0; i < Model().rowCount(); ++i) {
        if (CKVOTextline* line = Line(i); line && line->m_highlight) {
            line->m_highlight = 0;
            any = true;
        }
    }
    if (any)
        viewport()->update();
}

// --- Checks and quantities ---

void CKVOListCtrl::OnCheckChange(int index, bool checked)
{
    if (index < 0)
        return;
    std::vector<int> rows;
    // In a multi-row selection mode, every selected row changes, in row order.
    if (selectionMode() == QAbstractItemView::ExtendedSelection ||
        selectionMode() == QAbstractItemView::MultiSelection) {
        for (const QModelIndex& selected : selectionModel()->selectedIndexes())
            rows.push_back(selected.row());
        std::sort(rows.begin(), rows.end());
        // The selection holds the line only when the change came from within it.
        if (std::find(rows.begin(), rows.end(), index) == rows.end())
            rows = {index};
    } else {
        rows.push_back(index);
    }
    for (int row : rows) {
        // Each changed row starts again at an order quantity of 1. Its height is measured again,
        // since a checked line gains the order-quantity row.
        if (CKVOTextline* line = Line(row))
            line->m_orderQuantity = 1;
        SetCheck(row, checked);
        SetItemHeight(row);
        emit checkChanged(row);
    }
}

void CKVOListCtrl::ChangeQuantity(int index, char key)
{
    CKVOTextline* line = Line(index);
    if (!line || !m_pickList)
        return;
    const int q = line->m_orderQuantity;
    int d = 0;
    // '+' stops at INT_MAX. A digit sets the quantity: with q = 3, '5' gives d = 2 and '0' gives d
    // = -3.
    if (key == '+')
        d = q == INT_MAX ? 0 : 1;
    else if (key == '-')
        d = -1;
    else if (key >= '0' && key <= '9')
        d = (key - '0') - q;
    else
        return;
    m_pickList->AddToQuantity(*line, d);
    // A fall below 1 removes the pick list's copy and carries the rest on to the next copy found.
    // Example: a copy of 2 with d = -5 leaves -3, so that copy goes. A next copy of 4 then becomes
    // 1.
    for (;;) {
        CKVOPickList::POSITION copy = m_pickList->FindLine(*line);
        if (!copy)
            copy = m_pickList->FindPartNo(line->m_partNo);
        if (!copy)
            return;
        auto* item = const_cast<CKVOTextline*>(copy);
        const long long result = static_cast<long long>(item->m_orderQuantity) + d;
        // The sum is formed in long long, so it cannot overflow before it is clamped to INT_MAX.
        if (result >= 1) {
            item->m_orderQuantity = static_cast<int>(std::min<long long>(result, INT_MAX));
            break;
        }
        const bool sameObject = item == line;
        m_pickList->RemoveItem(copy);
        if (sameObject) {
            // The list showed the pick list's own copy: its row goes with it.
            line = nullptr;
            break;
        }
        // An exact zero removes the copy and stops; only a negative rest goes on.
        if (result == 0)
            break;
        d = static_cast<int>(result);
    }
    if (m_notifyPages)
        m_notifyPages(kQsPickListChanged);
    viewport()->update();
}

// --- Keys and mouse ---

int CKVOListCtrl::CharToItem(char key)
{
    const int current = GetCurrentIndex();
    // Only '+', '-' and '1' to '9' on a checked current line change the quantity; '0' is left to
    // the base view.
    const bool quantityKey = key == '+' || key == '-' || (key >= '1' && key <= '9');
    if (!quantityKey || current < 0 || !GetCheck(current))
        return -1;
    ChangeQuantity(current, key);
    return current;
}

void CKVOListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int current = GetCurrentIndex();
    const CKVOTextline* line = Line(current);
    // Only an enabled line with a part number toggles its check; the base handling runs in every
    // case.
    if (line && !line->m_partNo.empty() && (Model().flags(Model().index(current)) & Qt::ItemIsEnabled))
        OnCheckChange(current, !GetCheck(current));
    QListView::mouseDoubleClickEvent(event);
}

void CKVOListCtrl::keyPressEvent(QKeyEvent* event)
{
    const int current = GetCurrentIndex();
    if (event->key() == Qt::Key_Space) {
        const CKVOTextline* line = Line(current);
        // A row without a text line toggles too. Space is consumed even when nothing toggles.
        if (current >= 0 && !(line && line->m_partNo.empty()))
            OnCheckChange(current, !GetCheck(current));
        event->accept();
        return;
    }
    const QString text = event->text();
    // A single ASCII character is handed to CharToItem; when it changes a quantity, the view never
    // sees the key.
    if (text.size() == 1 && text[0].unicode() < 0x80 && CharToItem(static_cast<char>(text[0].unicode())) >= 0) {
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
    // The rule applies to the item that Page Down made current.
    if (event->key() == Qt::Key_PageDown && GetCurrentIndex() > 0)
        AfterPageDown();
}

void CKVOListCtrl::AfterPageDown()
{
    const int current = GetCurrentIndex();
    if (current < 0)
        return;
    const int clientHeight = viewport()->height();
    // Adds item heights from the current item down until they pass the client height, then scrolls
    // one item back to the top. Example: client 300, heights 120 each from current 5: the sum
    // passes 300 at item 7, so item 6 goes to the top.
    int y = 0;
    for (int i = current; i < Model().rowCount(); ++i) {
        y += GetItemHeight(i);
        if (y > clientHeight) {
            const int top = i > current ? i - 1 : current;
            scrollTo(Model().index(top), QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

bool CKVOListCtrl::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = ItemFromPoint(help->pos().x(), help->pos().y());
        if (index >= 0 && ItemData(index) && !HasNoButton(index)) {
            QToolTip::showText(help->globalPos(), GetToolTipText(index), viewport(), visualRect(Model().index(index)));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        // The event is taken in both cases, so the base view never shows a tip of its own.
        return true;
    }
    return CKVOListCtrlBase::viewportEvent(event);
}

// --- Part-number and price requests ---

void CKVOListCtrl::AddPartRequest(const std::string& partKey, int itemIndex)
{
    // A new request has no QEL flag, so no button, until its answer comes.
    m_requests.push_back({partKey, false, {}, itemIndex});
}

void CKVOListCtrl::AddPartRequest(const std::string& partKey, int itemIndex, const std::string& priceText)
{
    m_requests.push_back({partKey, false, priceText, itemIndex});
}

bool CKVOListCtrl::GetQelFlag(const std::string& partKey) const
{
    // A key asked for more than once answers from its first request.
    for (const PartRequest& request : m_requests)
        if (request.partKey == partKey)
            return request.qelFlag;
    return false;
}

std::string CKVOListCtrl::FindPriceText(const std::string& partKey) const
{
    for (const PartRequest& request : m_requests)
        if (request.partKey == partKey)
            return request.priceText;
    return {};
}

void CKVOListCtrl::sendQueued(Queue& queue, bool qel)
{
    // The queue sends the key at its cursor, marks itself busy and returns. Its answer moves the
    // cursor on, and the next call sends the next key. A set sender wins over the store.
    while (queue.cursor < m_requests.size()) {
        const std::string key = m_requests[queue.cursor].partKey;
        if (!key.empty()) {
            queue.busy = true;
            const RequestSender& send = qel ? m_sendQel : m_sendPrice;
            if (send)
                send(key);
            else if (m_store && qel)
                m_store->SendQelPartNumber(key);
            else if (m_store)
                m_store->SendPricePartNumber(key);
            return;
        }
        // No key to ask: the entry keeps "no button" / "no price".
        ++queue.cursor;
    }
    // Reached only when no key is left to send; one repaint then shows all answers.
    viewport()->update();
}

bool CKVOListCtrl::qelOpen() const
{
    return m_store ? m_store->IsQelOpen() : m_qelOpenWithoutStore;
}

QPushButton* CKVOListCtrl::QelButton(std::size_t entry) const
{
    // Null past the end, or when the button was deleted, since QPointer clears itself.
    return entry < m_qelButtons.size() ? m_qelButtons[entry].data() : nullptr;
}

void CKVOListCtrl::recreateQelButtons()
{
    // One hidden, unfocusable button is made per request, in request order, after all old buttons
    // are deleted.
    for (const QPointer<QPushButton>& button : m_qelButtons)
        delete button.data();
    m_qelButtons.clear();
    for (std::size_t k = 0; k < m_requests.size(); ++k) {
        auto* button = new QPushButton(FormattedPartNumber(m_requests[k].partKey), viewport());
        button->hide();
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, k] {
            // The key is looked up when the button is clicked, so a click after the requests
            // shrank does nothing.
            if (k >= m_requests.size() || m_requests[k].partKey.empty())
                return;
            const std::string key = m_requests[k].partKey;
            if (m_showInQel)
                m_showInQel(key);
            else if (m_store)
                m_store->ShowPartInQel(key);
        });
        m_qelButtons.emplace_back(button);
    }
}

void CKVOListCtrl::placeQelButton(int index, const QRect& textRect)
{
    for (std::size_t k = 0; k < m_requests.size() && k < m_qelButtons.size(); ++k) {
        // The first request for the item decides. A request without a key leaves its button as it
        // is.
        if (m_requests[k].itemIndex != index)
            continue;
        QPushButton* button = m_qelButtons[k].data();
        if (!button || m_requests[k].partKey.empty())
            return;
        if (!GetQelFlag(m_requests[k].partKey)) {
            button->hide();
            return;
        }
        button->setFont(SecondEdition() ? BoldFont() : NormalFont());
        // The geometry is set only when it changed, so painting does not move the button on every
        // pass.
        if (button->geometry() != textRect)
            button->setGeometry(textRect);
        button->show();
        return;
    }
}

void CKVOListCtrl::SendNextQelRequest(bool restart)
{
    if (restart) {
        m_qel.restart = true;
        // The buttons are made again at once. When an answer is still awaited, the queue waits:
        // OnQelAnswer sees restart and starts over, dropping that answer.
        recreateQelButtons();
        if (m_qel.busy)
            return;
        m_qel.cursor = 0;
        if (m_requests.empty()) {
            m_qel.restart = false;
            return;
        }
    }
    m_qel.restart = false;
    sendQueued(m_qel, true);
}

void CKVOListCtrl::OnQelAnswer(bool flag)
{
    m_qel.busy = false;
    if (m_qel.restart) {
        SendNextQelRequest(true);
        return;
    }
    if (m_qel.cursor >= m_requests.size())
        return;
    // The answer belongs to the request at the cursor, the one last sent.
    m_requests[m_qel.cursor].qelFlag = flag;
    ++m_qel.cursor;
    sendQueued(m_qel, true);
}

void CKVOListCtrl::SendNextPriceRequest(bool restart)
{
    if (restart) {
        m_price.restart = true;
        // As with the QEL queue, a restart during a pending question waits for its answer, which
        // is then dropped.
        if (m_price.busy)
            return;
        m_price.cursor = 0;
        if (m_requests.empty()) {
            m_price.restart = false;
            return;
        }
    }
    m_price.restart = false;
    sendQueued(m_price, false);
}

void CKVOListCtrl::OnPriceAnswer(const std::string& text)
{
    m_price.busy = false;
    if (m_price.restart) {
        SendNextPriceRequest(true);
        return;
    }
    if (m_price.cursor >= m_requests.size())
        return;
    PartRequest& answered = m_requests[m_price.cursor];
    answered.priceText = text;
    // The item index is read before the cursor moves on.
    const int item = answered.itemIndex;
    ++m_price.cursor;
    // A shown price is measured before the next question goes out; an answer without one only
    // after it (it can still shrink an item that showed an earlier price). The model relays a new
    // height to the view, which lays out once per event-loop turn.
    const bool shown = !text.empty() && text != "0";
    if (shown)
        SetItemHeight(item);
    sendQueued(m_price, false);
    if (!shown)
        SetItemHeight(item);
}

} // namespace kvo::ui
