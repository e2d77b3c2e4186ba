// A printed list item drawn once into a recording of what it draws (its texts, marks and pictures,
// each with where it lies), so that an item taller than a page prints a page at a time: each page
// draws only what lies in its part of the item, and the item is cut only where no line of text
// and no mark lies across the cut.
#pragma once

#include <QBrush>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QString>
#include <QTransform>

#include <functional>
#include <vector>

class QPaintDevice;

namespace kvo::ui {

class ItemRecording {
public:
    // Records what `draw` draws with the painter it is given, on a device that measures as `like`
    // (the printer), the painter set up with `font` and `pen`. `height` is the item's height as
    // measured; the item's top is at 0.
    ItemRecording(const QPaintDevice& like, const QFont& font, const QPen& pen,
                  const std::function<void(QPainter&)>& draw, int height);

    int height() const { return m_height; }
    // The lowest place at most `limit` below the item's top where a cut crosses nothing drawn, if
    // that lies below `from`; `from` when none does.
    int CutAbove(int from, int limit) const;
    // Draws what lies in the part [from, to) of the item (what begins there) onto `painter`, with
    // the item's top at `top`, so that the part starts at top + from.
    void Replay(QPainter& painter, int from, int to, int top, int left, int right) const;

    // One thing the item drew, and the band of its height it takes.
    struct Drawing {
        enum class Kind { Text, Shape, Picture } kind = Kind::Text;
        QTransform transform;
        QPen pen;
        QBrush brush;
        QFont font;
        QPointF origin; // a text's baseline start
        QString text;
        QPainterPath path;
        QRectF target; // a picture's place and the part of it drawn there
        QPixmap pixmap;
        QRectF source;
        int top = 0, bottom = 0;
    };

private:
    std::vector<Drawing> m_drawings;          // by their tops
    std::vector<std::pair<int, int>> m_taken; // the bands that something takes, merged, by their tops
    int m_height = 0;
};

} // namespace kvo::ui
