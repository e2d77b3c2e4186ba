/*
 * Keeps a process-wide table of styles keyed by the low 16 bits of their id, each a list of
 * attribute pairs that applyStyle sets on a widget. defineStyle stores its own copy of the pairs
 * with one pair added at the end. controlIcon draws each predefined style's icon on first request
 * and caches it. InitWidgetSet sets the class name, draws the default cursor, registers the faces
 * and the button factory, and defines one style per predefined entry pointing at its icon.
 * ExitWidgetSet empties only the style table; the icons and cursor stay.
 */
#include "viewer/widgets/widget_set.h"
#include "viewer/widgets/button_widget.h"

#include "viewer/widgets/text_runs.h"
#include "viewer/widgets/widget.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace vantor::viewer {

namespace {

std::map<std::uint16_t, std::vector<AttrPair>>& styles()
{
    static std::map<std::uint16_t, std::vector<AttrPair>> map;
    return map;
}

std::optional<QCursor>& cursorSlot()
{
    static std::optional<QCursor> cursor;
    return cursor;
}

const char* g_windowClassName = "WidgetSetWndClass";

bool styleIdInRange(AttrValue id)
{
    // Ids are keyed through std::uint16_t, so ids that differ by 65536 share a slot. Example: -7
    // and 65529 are one style, and -65536 and 0 are one style.
    return id >= -65536 && id <= 65535;
}

// Our own artwork for the control's icons: dark strokes on transparent 16 x 16 images.
QImage drawIcon(int number)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QPen(QColor(0, 0, 0), 1));
    switch (number) {
    case 148: // zoom in: a plus
        p.drawLine(3, 7, 12, 7);
        p.drawLine(7, 3, 7, 12);
        break;
    case 150: // zoom out: a minus
        p.drawLine(3, 7, 12, 7);
        break;
    case 152: // restore: two overlapping windows
        p.drawRect(5, 2, 8, 7);
        p.drawRect(2, 6, 8, 7);
        break;
    case 153: // flip: a double arrow
        p.drawLine(2, 7, 13, 7);
        p.drawLine(2, 7, 5, 4);
        p.drawLine(2, 7, 5, 10);
        p.drawLine(13, 7, 10, 4);
        p.drawLine(13, 7, 10, 10);
        break;
    case 154: // maximise: one large window
        p.drawRect(2, 2, 11, 11);
        p.drawLine(2, 3, 13, 3);
        break;
    case 167: // flip back: a turning arrow
        p.drawArc(3, 3, 10, 10, 30 * 16, 300 * 16);
        p.drawLine(12, 4, 12, 7);
        p.drawLine(12, 7, 9, 7);
        break;
    default: break;
    }
    return image;
}

// Cursor 162: an arrow outlined in white.
QCursor drawDefaultCursor()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QPoint arrow[] = {{0, 0}, {0, 12}, {3, 9}, {6, 14}, {8, 13}, {5, 8}, {9, 8}};
    p.setPen(QColor(255, 255, 255));
    p.setBrush(QColor(0, 0, 0));
    p.drawPolygon(arrow, 7);
    p.end();
    // The hot spot (0,0) is the arrow's tip.
    return QCursor(QPixmap::fromImage(image), 0, 0);
}

} // namespace

bool defineStyle(const StyleRecord* record)
{
    // A zero count with null pairs is accepted and gives a style holding only the added pair.
    if (!record || record->count < 0 || (record->count > 0 && !record->pairs) || !styleIdInRange(record->id))
        return false;
    std::vector<AttrPair> pairs(record->pairs, record->pairs + record->count);
    // The added pair always ends the list, after the record's own pairs. Redefining an id replaces
    // its whole list.
    pairs.push_back(AttrPair{attr::kLabelScalePicture, 1});
    styles()[std::uint16_t(record->id)] = std::move(pairs);
    return true;
}

const std::vector<AttrPair>* styleFor(AttrValue styleId)
{
    if (!styleIdInRange(styleId))
        return nullptr;
    auto it = styles().find(std::uint16_t(styleId));
    return it == styles().end() ? nullptr : &it->second;
}

bool applyStyle(GW_CWidget* widget, AttrValue styleId)
{
    const std::vector<AttrPair>* found = styleFor(styleId);
    if (!found || !widget)
        return false;
    // A copy: a handler of reason 3 may redefine the style while its pairs are being set.
    const std::vector<AttrPair> pairs = *found;
    widget->SetValues(pairs.data(), int(pairs.size()), 0);
    return true;
}

const QImage* controlIcon(int number)
{
    // Icons are drawn lazily on first request. They live in a static map, so a returned pointer
    // stays valid after later insertions. Numbers not named by any predefined style get null.
    static std::map<int, QImage> icons;
    bool known = false;
    for (const PredefinedStyle& s : kPredefinedStyles)
        known = known || s.icon == number;
    if (!known)
        return nullptr;
    auto it = icons.find(number);
    if (it == icons.end())
        it = icons.emplace(number, drawIcon(number)).first;
    return &it->second;
}

QCursor defaultWidgetCursor()
{
    // The slot is empty until InitWidgetSet fills it.
    return cursorSlot() ? *cursorSlot() : QCursor(Qt::ArrowCursor);
}

const char* widgetWindowClassName()
{
    return g_windowClassName;
}

bool InitWidgetSet()
{
    g_windowClassName = "vantor::viewer::WidgetWindow";
    cursorSlot() = drawDefaultCursor();
    registerDefaultFaces();
    setButtonFactory(&GWB_CButtonWidget::make);
    for (const PredefinedStyle& s : kPredefinedStyles) {
        const AttrPair pairs[] = {
            {attr::kButtonStripCell, s.stripCell},
            {attr::kLabelIcon, ptrValue(controlIcon(s.icon))},
            {attr::kShortcut, 0},
            {attr::kButtonHold, 0},
            {attr::kPrintable, 0},
        };
        const StyleRecord record{s.id, int(std::size(pairs)), pairs};
        // The result is ignored because every predefined id lies in range and each record has
        // pairs.
        defineStyle(&record);
    }
    return true;
}

void ExitWidgetSet()
{
    styles().clear();
}

} // namespace vantor::viewer
